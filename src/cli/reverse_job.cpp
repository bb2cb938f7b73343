// Sprite data to a PNG: the reverse reader, the layout in rows, the PNG writer.
#include "cli/reverse_job.h"

#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/data_file.h"
#include "cli/output_clashes.h"
#include "conversion/sheet_table_reader.h"
#include "conversion/sprite_reader.h"
#include "conversion/status_texts.h"
#include "picture/picture_loader.h"
#include "picture/png_writer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace grivane {

namespace {

// Transparent pixels (no colour) get alpha 0; the plain kinds have none and need no alpha.
std::optional<std::vector<std::uint8_t>> pngOf(const PictureSurface& picture, bool withAlpha) {
    std::vector<std::uint32_t> pixels;
    // Widened before multiplying: two sides of 1,000,000, the most runReverse lets through, make
    // 10^12 pixels, which a 32-bit int cannot hold.
    pixels.reserve(static_cast<std::size_t>(picture.width()) *
                   static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        for (const ColorValue color : picture.row(y)) {
            // Packed as 0xAARRGGBB: red 0x12, green 0x34 and blue 0x56 give the opaque 0xFF123456,
            // while kNoColor gives 0.
            pixels.push_back(color == kNoColor
                                 ? 0u
                                 : 0xFF000000u | static_cast<std::uint32_t>(redOf(color)) << 16 |
                                       static_cast<std::uint32_t>(greenOf(color)) << 8 |
                                       static_cast<std::uint32_t>(blueOf(color)));
        }
    }
    return encodeArgbPng(picture.width(), picture.height(), pixels, picture.width(), withAlpha);
}

// Data that fails to read as the kind given but reads cleanly as another: the words that say
// so, or nothing.
std::string kindHint(SpriteKind given, std::span<const std::uint8_t> bytes) {
    // The whole data is read again under each other kind, in the list's order, and the first that
    // reads without an error is named, even if a later one would read too. No meter is passed, so
    // these trials are not counted as steps.
    for (const auto& [name, kind] : kindSpellings()) {
        if (kind == given ||
            !std::holds_alternative<std::vector<SpriteImage>>(readSprites(kind, bytes))) {
            continue;
        }
        return "; it reads as " + std::string(name) + " data: try -k " + std::string(name);
    }
    return "";
}

// A picture given where data belongs: the words that say so, or nothing. BIN data opens with a
// zero byte or a word count of 1 to 15, a text with a label: no sprite data opens as these do.
std::string pictureHint(std::span<const std::uint8_t> bytes) {
    // The length is tested first, so data shorter than the signature, empty data included, is not
    // read past its end. The cast is for a signed char: '\x89' would be -119 there and would not
    // equal the byte 137.
    const auto opensWith = [bytes](std::string_view signature) {
        return bytes.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), bytes.begin(),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    const char* format = opensWith("\x89PNG\r\n\x1a\n")               ? "PNG"
                         : opensWith("GIF87a") || opensWith("GIF89a") ? "GIF"
                         : opensWith("\xff\xd8\xff")                  ? "JPEG"
                                                                      : nullptr;
    if (!format) return "";
    return "; it is a " + std::string(format) +
           " picture, not sprite data: convert it without --reverse";
}

}  // namespace

std::variant<ReverseJob, UsageError> planReverse(const ConvertOptions& options) {
    ReverseJob job;
    job.data = options.pictures.front();
    job.index = options.index;
    job.kind = options.kind;
    job.palette = options.palette.value_or(PaletteSlots::defaults());
    job.layout = {options.width, options.columns};
    job.output = options.output;
    job.listOnly = options.listOutputs;
    // Clashes are refused while planning, as runReverse itself compares no paths. They are refused
    // under --list-outputs too.
    if (wouldOverwrite(job.output, job.data)) {
        return UsageError{job.output + " would overwrite the data " + job.data};
    }
    if (!job.index.empty() && wouldOverwrite(job.output, job.index)) {
        return UsageError{job.output + " would overwrite the index " + job.index};
    }
    // A transparent pixel of the PNG loads as the picture box's colour.
    if (auto problem = reversePaletteProblem(job.kind, job.palette, kPictureBoxBackground)) {
        return UsageError{"--reverse: " + *problem};
    }
    return job;
}

namespace {

// What a table of the data (or the index) says, or the problem that stops it.
std::optional<std::optional<SheetTable>> tableOf(const ReverseJob& job,
                                                 std::span<const std::uint8_t> bytes,
                                                 const std::vector<SpriteImage>& sprites,
                                                 JobReport& report) {
    // The nested optional has three answers: an empty outer one means a problem is already in the
    // report, a filled outer one around an empty inner one means there is no table, and both
    // filled hold the table.
    if (job.index.empty()) {
        auto read = readTextTable(job.kind, bytes, sprites.size(), job.meter);
        if (auto* error = std::get_if<SpriteDataError>(&read)) {
            report.problems.push_back({job.data, describe(*error)});
            return std::nullopt;
        }
        // The inner optional is wrapped as it is, so that "no table" still comes out as a filled
        // outer optional and does not pass for a failure.
        return std::get<std::optional<SheetTable>>(read);
    }
    // BIN data is told by its length: the sizes the sprites take in BIN form must add up to
    // exactly the bytes read. Two sprites of 20 bytes each pass in 40 bytes of data; 41 bytes are
    // refused, before the index file is read.
    std::size_t size = 0;
    for (const SpriteImage& sprite : sprites) size += binSpriteSize(job.kind, sprite);
    if (size != bytes.size()) {
        report.problems.push_back({job.data, "--index indexes BIN data, which this is not"});
        return std::nullopt;
    }
    auto index = readDataFile(job.index);
    if (auto* reason = std::get_if<std::string>(&index)) {
        report.problems.push_back({job.index, *reason});
        return std::nullopt;
    }
    auto read = readBinIndex(job.kind, std::get<std::vector<std::uint8_t>>(index), sprites);
    if (auto* error = std::get_if<SpriteDataError>(&read)) {
        report.problems.push_back({job.index, describe(*error)});
        return std::nullopt;
    }
    return std::optional<SheetTable>(std::get<SheetTable>(std::move(read)));
}

// The sprites to lay out: the data's own, or with a table its frames in their cells.
std::optional<std::vector<SpriteImage>> spritesOf(const ReverseJob& job, JobReport& report) {
    auto data = readDataFile(job.data);
    if (auto* reason = std::get_if<std::string>(&data)) {
        report.problems.push_back({job.data, *reason});
        return std::nullopt;
    }
    const auto& bytes = std::get<std::vector<std::uint8_t>>(data);
    auto read = readSprites(job.kind, bytes, job.meter);
    if (auto* error = std::get_if<SpriteDataError>(&read)) {
        // The hints are worked out on failure only, as kindHint may read the data several times
        // over. A hint with nothing to say is empty, so both can simply be appended.
        report.problems.push_back(
            {job.data, describe(*error) + kindHint(job.kind, bytes) + pictureHint(bytes)});
        return std::nullopt;
    }
    auto& sprites = std::get<std::vector<SpriteImage>>(read);
    const std::optional<std::optional<SheetTable>> table = tableOf(job, bytes, sprites, report);
    if (!table) return std::nullopt;
    // Without a table the sprites go out as stored. The name is a reference into the variant, so
    // without the move the vector would be copied.
    if (!*table) return std::move(sprites);
    // A layout width of 0 is not held against the table. With frames 24 wide, -w 24 passes and -w
    // 32 is refused.
    if (job.layout.width != 0 && job.layout.width != (*table)->frameWidth) {
        report.problems.push_back(
            {job.data, "-w " + std::to_string(job.layout.width) + " is not the frames' width " +
                           std::to_string((*table)->frameWidth) + " that the table gives"});
        return std::nullopt;
    }
    auto frames = framesInCells(job.kind, **table, sprites, job.meter);
    if (auto* reason = std::get_if<std::string>(&frames)) {
        report.problems.push_back({job.data, *reason});
        return std::nullopt;
    }
    return std::get<std::vector<SpriteImage>>(std::move(frames));
}

}  // namespace

// Each stage that fails adds its problem to the report and ends the run, and writing comes last,
// so a failure in reading, layout or PNG making leaves the output untouched.
JobReport runReverse(const ReverseJob& job, FileSystem& fileSystem) {
    JobReport report;
    const std::optional<std::vector<SpriteImage>> sprites = spritesOf(job, report);
    if (!sprites) return report;
    auto laid = layOutSprites(*sprites, job.kind, job.palette, job.layout, job.meter);
    if (auto* reason = std::get_if<std::string>(&laid)) {
        report.problems.push_back({job.data, *reason});
        return report;
    }
    const PictureSurface& picture = std::get<PictureSurface>(laid);
    // Added before the size check, so the line stays in the report even when a later step fails.
    // With a table it counts frames, not stored sprites: one sprite shown in three frames counts
    // as 3.
    report.statusLines.push_back(" " + std::to_string(sprites->size()) +
                                 (sprites->size() == 1 ? " sprite" : " sprites") +
                                 " read into a picture of " + std::to_string(picture.width()) +
                                 "x" + std::to_string(picture.height()) + " (pixels).");
    // libpng writes no row or column of more than a million pixels; the sprites in rows of
    // --columns fit.
    constexpr int kPngSideMost = 1'000'000;
    // A side of exactly 1,000,000 passes. The test comes before pngOf, which would otherwise fill
    // a buffer of four bytes a pixel for a picture that is then refused.
    if (picture.width() > kPngSideMost || picture.height() > kPngSideMost) {
        report.problems.push_back(
            {job.data, "the picture would be " + std::to_string(picture.width()) + "x" +
                           std::to_string(picture.height()) + " pixels, more than the " +
                           std::to_string(kPngSideMost) +
                           " a PNG can have across or down; give --columns"});
        return report;
    }
    beginWork(job.meter, "making the PNG", 0);
    const auto png = pngOf(picture, job.kind == SpriteKind::GraphlibMasked);
    if (!png) {
        report.problems.push_back(
            {job.output.empty() ? "standard output" : job.output, "the PNG could not be made"});
        return report;
    }
    // Under --list-outputs the PNG has been made all the same, so problems up to here are reported
    // as in a real run; only the write and the done line are left out.
    if (!job.listOnly) {
        if (auto error = writeOutput({job.output}, *png, fileSystem)) {
            report.problems.push_back(
                {job.output.empty() ? error->path : job.output, error->reason});
            return report;
        }
        report.statusLines.emplace_back(kDoneText);
    }
    // Reached only when the write succeeded or was left out, so an output that failed is not
    // listed.
    if (!job.output.empty()) report.files = {job.output};
    return report;
}

}  // namespace grivane
