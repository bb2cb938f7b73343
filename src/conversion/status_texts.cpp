// The status line texts; the encoders' texts are one table row per sprite kind.
#include "conversion/status_texts.h"

namespace grivane {

namespace {

struct KindTexts {
    std::string_view binWidth;
    std::string_view textWidth;
    std::string_view creating;  // without its leading blank
    bool textFormBlank;         // whether the text forms' creating text starts with a blank
};

// The masked kind's text forms lack the leading blank that every other status text has; the
// Genlib BIN width text lacks the full stop and trailing blank of the others.
constexpr KindTexts kTexts[] = {
    {" Width is not n*16, sprite will be adapted", " Width is not n*16, sprite will be adapted. ",
     "Creating Genlib sprite, Format: ", true},
    {" Width is not n*8, sprite will be adapted. ", " Width is not n*8, sprite will be adapted. ",
     "Creating Graphlib sprite, Format: ", true},
    {" Width is not n*8, sprite will be adapted. ", " Width is not n*8, sprite will be adapted. ",
     "Creating Graphlib masked sprite, Format: ", false},
};

const KindTexts& textsFor(SpriteKind kind) { return kTexts[static_cast<int>(kind)]; }

}  // namespace

std::string_view widthText(SpriteKind kind, OutputFormat format) {
    const KindTexts& texts = textsFor(kind);
    return format == OutputFormat::Bin ? texts.binWidth : texts.textWidth;
}

std::string creatingText(SpriteKind kind, OutputFormat format, std::string_view path) {
    const KindTexts& texts = textsFor(kind);
    std::string text;
    if (format == OutputFormat::Bin || texts.textFormBlank) text += ' ';
    text += texts.creating;
    switch (format) {
        case OutputFormat::Bin:
            text += "BIN in file ";
            text += path;
            text += "... ";
            break;
        case OutputFormat::Asm:
            text += "ASM...";
            break;
        case OutputFormat::C:
            text += "C...";
            break;
    }
    return text;
}

std::string imageSizeText(int width, int height) {
    return " Image " + std::to_string(width) + "x" + std::to_string(height) + " (pixels).";
}

std::string loadFailureText(std::string_view path, std::string_view reason) {
    std::string text = " Could not load ";
    text += path;
    text += ": ";
    text += reason;
    text += '.';
    return text;
}

std::string pickingText(std::string_view slotName) {
    return std::string(" Choose color for ") + std::string(slotName);
}

std::string tooManyColorsText(int colors) {
    return " " + std::to_string(colors) +
           " colors found: only four are used, check the palette before Create!";
}

std::string autodetectStatusText(const AutodetectResult& result) {
    // The slots keep only four of them, and Create! would make the others White or transparent.
    if (result.pictureColors > 4) return tooManyColorsText(result.pictureColors);
    if (result.distinctColors >= 4) return " Colors detected!";
    // With fewer colours one colour stands in two slots and "Create!" would give its pixels the
    // wrong grey level: say so instead of claiming success.
    const int count = result.distinctColors;
    return " Only " + std::to_string(count) + (count == 1 ? " color" : " colors") +
           " found: check the palette before Create!";
}

std::string writeFailureText(const FileError& error) {
    if (error.inPlace) return " " + error.path + ": " + error.reason + ".";
    return " Could not write " + error.path + ": " + error.reason + ". Nothing was changed.";
}

std::string sheetStatusText(int frames, int frameWidth, int frameHeight, std::size_t converted) {
    return " Sheet of " + std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
           std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + " (pixels), " +
           std::to_string(converted) + " converted.";
}

}  // namespace grivane
