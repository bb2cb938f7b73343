// The Genlib, Graphlib and masked Graphlib layouts, BIN and text; docs/formats.md has every byte.
#include "conversion/sprite_layouts.h"

#include "conversion/packing.h"
#include "conversion/plane_set.h"
#include "conversion/plane_walk.h"

#include <algorithm>
#include <cstring>

namespace grivane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A short fixed piece of text. It is copied as a whole block of kPieceCapacity bytes, which is
// one move, and the cursor then advances by its real size; the buffer keeps that much slack.
constexpr std::size_t kPieceCapacity = 8;
struct Piece {
    char text[kPieceCapacity];
    std::size_t size;
};
constexpr Piece piece(std::string_view text) {
    Piece result{};
    for (std::size_t i = 0; i < text.size(); ++i) result.text[i] = text[i];
    result.size = text.size();
    return result;
}

// What differs between the two text dialects; a data line is the opener, then the values, each
// behind its prefix, then the row separator on every row but the last, then CR LF.
struct Dialect {
    Piece firstPrefix;
    Piece laterPrefix;
    Piece rowSeparator;
};
constexpr Dialect kAsm{piece("$"), piece(",$"), piece("")};
constexpr Dialect kC{piece("0x"), piece(",0x"), piece(",")};
constexpr Piece kLineEndPiece = piece(kLineEnd);

const Dialect& dialectFor(OutputFormat format) { return format == OutputFormat::C ? kC : kAsm; }

// The data lines of one plane, written through a cursor into a buffer sized up front for the
// longest possible lines, as the walk delivers groups.
template <std::size_t Digits>
class DataLines {
public:
    DataLines(const Dialect& dialect, std::string_view opener, int rows, int valuesPerRow)
        : dialect_(dialect), opener_(piece(opener)) {
        const std::size_t perValue =
            std::max(dialect.firstPrefix.size, dialect.laterPrefix.size) + Digits;
        const std::size_t perRow = opener_.size + dialect.rowSeparator.size + kLineEnd.size() +
                                   static_cast<std::size_t>(valuesPerRow) * perValue;
        text_.resize(static_cast<std::size_t>(rows) * perRow + kPieceCapacity);
        cursor_ = text_.data();
    }

    // hex is what bin2hex8 or bin2hex made of the group: exactly Digits characters.
    void add(int index, const std::string& hex) {
        if (index == 0) put(opener_);
        put(index == 0 ? dialect_.firstPrefix : dialect_.laterPrefix);
        std::memcpy(cursor_, hex.data(), Digits);
        cursor_ += Digits;
    }
    void endRow(bool last) {
        if (!last) put(dialect_.rowSeparator);
        put(kLineEndPiece);
    }
    std::string_view text() const {
        return {text_.data(), static_cast<std::size_t>(cursor_ - text_.data())};
    }

private:
    void put(const Piece& piece) {
        std::memcpy(cursor_, piece.text, kPieceCapacity);
        cursor_ += piece.size;
    }

    const Dialect& dialect_;
    Piece opener_;
    std::string text_;
    char* cursor_;
};

std::string decimal(int value) { return std::to_string(value); }

struct Geometry {
    int height;
    int paddedWidth;
    int groupsPerRow;
};

Geometry geometryFor(const PictureSurface& picture, int groupSize) {
    const int padded = paddedWidth(picture.width(), groupSize);
    return {picture.height(), padded, padded / groupSize};
}

// The head and data lines of a Graphlib sprite (light or dark) in either dialect; the masked
// kind adds its mask lines after the plane's.
void appendGraphlibBlock(std::string& out, const Dialect& dialect, std::string_view spriteName,
                         std::string_view suffix, const Geometry& geometry,
                         std::string_view planeLines, const std::string_view* maskLines) {
    const std::string counts = decimal(geometry.height) + "," + decimal(geometry.groupsPerRow);
    out += spriteName;
    if (&dialect == &kAsm) {
        out += suffix, out += ":", out += kLineEnd;
        out += " dc.w\t", out += counts, out += kLineEnd;
        out += planeLines;
        if (maskLines) out += kLineEnd, out += *maskLines;
    } else {
        out += suffix, out += " = {", out += kLineEnd;
        out += "\t", out += counts, out += ",", out += kLineEnd;
        out += "{", out += planeLines;
        if (maskLines) out += "},", out += kLineEnd, out += "{", out += *maskLines;
        out += "}};", out += kLineEnd;
    }
}

}  // namespace

std::vector<std::uint8_t> genlibBytes(const PictureSurface& picture, const PaletteSlots& slots) {
    const Geometry geometry = geometryFor(picture, 16);
    // H, Ww, then a dark and a light big-endian word per group, rows from the top.
    std::vector<std::uint8_t> bytes(2 + 4 * static_cast<std::size_t>(geometry.groupsPerRow) *
                                            static_cast<std::size_t>(geometry.height));
    bytes[0] = static_cast<std::uint8_t>(geometry.height);
    bytes[1] = static_cast<std::uint8_t>(geometry.groupsPerRow);
    walkPlanes(
        picture, slots, PlaneSet::TwoPlane, 16, geometry.paddedWidth,
        [&](const GroupStep& step) {
            std::uint8_t* at = bytes.data() + 2 +
                               4 * (static_cast<std::size_t>(step.row) *
                                        static_cast<std::size_t>(geometry.groupsPerRow) +
                                    static_cast<std::size_t>(step.index));
            const auto dark = bin2str(step.dark);
            const auto light = bin2str(step.light);
            at[0] = dark[0], at[1] = dark[1], at[2] = light[0], at[3] = light[1];
        },
        [](int) {});
    return bytes;
}

std::string genlibText(const PictureSurface& picture, const PaletteSlots& slots,
                       OutputFormat format, std::string_view spriteName) {
    const Geometry geometry = geometryFor(picture, 16);
    const Dialect& dialect = dialectFor(format);
    DataLines<4> body(dialect, &dialect == &kAsm ? " dc.w\t" : "\t", geometry.height,
                      2 * geometry.groupsPerRow);
    walkPlanes(
        picture, slots, PlaneSet::TwoPlane, 16, geometry.paddedWidth,
        [&](const GroupStep& step) {
            body.add(step.index, bin2hex(step.dark));
            body.add(1, bin2hex(step.light));  // the light word always follows its dark word
        },
        [&](int row) { body.endRow(row == geometry.height - 1); });

    const std::string counts = decimal(geometry.height) + "," + decimal(geometry.groupsPerRow);
    std::string text;
    text.reserve(body.text().size() + spriteName.size() + 32);
    if (&dialect == &kAsm) {
        text += spriteName, text += ":", text += kLineEnd;
        text += " dc.b\t", text += counts, text += kLineEnd;
        text += body.text();
    } else {
        text += "BGS ", text += spriteName, text += " = {", text += kLineEnd;
        text += "\t", text += counts, text += ",", text += kLineEnd;
        text += "{", text += body.text();
        text += "}};", text += kLineEnd;
    }
    return text;
}

namespace {

// Both Graphlib kinds: two sprites, light then dark, each a header of two big-endian words
// (height, bytes per row) and its plane; the masked kind puts its own copy of the mask after
// each plane.
// masked is a template parameter so that the plain kind's walk carries no mask work at all.
template <bool masked>
std::vector<std::uint8_t> graphlibLayoutBytes(const PictureSurface& picture,
                                              const PaletteSlots& slots) {
    const Geometry geometry = geometryFor(picture, 8);
    const std::size_t planeSize =
        static_cast<std::size_t>(geometry.groupsPerRow) * static_cast<std::size_t>(geometry.height);
    const std::size_t spriteSize = 4 + (masked ? 2 : 1) * planeSize;
    std::vector<std::uint8_t> bytes(2 * spriteSize, 0);
    for (const std::size_t header : {std::size_t{0}, spriteSize}) {
        bytes[header + 1] = static_cast<std::uint8_t>(geometry.height);
        bytes[header + 3] = static_cast<std::uint8_t>(geometry.groupsPerRow);
    }
    std::uint8_t* const light = bytes.data() + 4;
    std::uint8_t* const dark = bytes.data() + spriteSize + 4;
    walkPlanes(
        picture, slots, masked ? PlaneSet::Masked : PlaneSet::TwoPlane, 8, geometry.paddedWidth,
        [&](const GroupStep& step) {
            const std::size_t at = static_cast<std::size_t>(step.row) *
                                       static_cast<std::size_t>(geometry.groupsPerRow) +
                                   static_cast<std::size_t>(step.index);
            light[at] = bin2str8(step.light);
            dark[at] = bin2str8(step.dark);
            if constexpr (masked)
                light[planeSize + at] = dark[planeSize + at] = bin2str8(step.mask);
        },
        [](int) {});
    return bytes;
}

template <bool masked>
std::string graphlibLayoutText(const PictureSurface& picture, const PaletteSlots& slots,
                               OutputFormat format, std::string_view spriteName) {
    const Geometry geometry = geometryFor(picture, 8);
    const Dialect& dialect = dialectFor(format);
    const std::string_view opener = &dialect == &kAsm ? " dc.b\t" : "\t";
    DataLines<2> light(dialect, opener, geometry.height, geometry.groupsPerRow);
    DataLines<2> dark(dialect, opener, geometry.height, geometry.groupsPerRow);
    DataLines<2> mask(dialect, opener, masked ? geometry.height : 0, geometry.groupsPerRow);
    walkPlanes(
        picture, slots, masked ? PlaneSet::Masked : PlaneSet::TwoPlane, 8, geometry.paddedWidth,
        [&](const GroupStep& step) {
            light.add(step.index, bin2hex8(step.light));
            dark.add(step.index, bin2hex8(step.dark));
            if constexpr (masked) mask.add(step.index, bin2hex8(step.mask));
        },
        [&](int row) {
            const bool last = row == geometry.height - 1;
            light.endRow(last), dark.endRow(last);
            if constexpr (masked) mask.endRow(last);
        });

    std::string text;
    const std::string_view maskLines = mask.text();
    const std::string_view* const maskPart = masked ? &maskLines : nullptr;
    text.reserve(light.text().size() + dark.text().size() + 2 * maskLines.size() +
                 2 * spriteName.size() + 96);
    appendGraphlibBlock(text, dialect, spriteName, "_light", geometry, light.text(), maskPart);
    text += kLineEnd;
    appendGraphlibBlock(text, dialect, spriteName, "_dark", geometry, dark.text(), maskPart);
    return text;
}

}  // namespace

std::vector<std::uint8_t> graphlibBytes(const PictureSurface& picture, const PaletteSlots& slots) {
    return graphlibLayoutBytes<false>(picture, slots);
}

std::string graphlibText(const PictureSurface& picture, const PaletteSlots& slots,
                         OutputFormat format, std::string_view spriteName) {
    return graphlibLayoutText<false>(picture, slots, format, spriteName);
}

std::vector<std::uint8_t> graphlibMaskedBytes(const PictureSurface& picture,
                                              const PaletteSlots& slots) {
    return graphlibLayoutBytes<true>(picture, slots);
}

std::string graphlibMaskedText(const PictureSurface& picture, const PaletteSlots& slots,
                               OutputFormat format, std::string_view spriteName) {
    return graphlibLayoutText<true>(picture, slots, format, spriteName);
}

std::vector<std::uint8_t> spriteBytes(SpriteKind kind, const PictureSurface& picture,
                                      const PaletteSlots& slots) {
    switch (kind) {
        case SpriteKind::Genlib:
            return genlibBytes(picture, slots);
        case SpriteKind::Graphlib:
            return graphlibBytes(picture, slots);
        case SpriteKind::GraphlibMasked:
            return graphlibMaskedBytes(picture, slots);
    }
    return {};
}

std::string spriteText(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& slots,
                       OutputFormat format, std::string_view spriteName) {
    switch (kind) {
        case SpriteKind::Genlib:
            return genlibText(picture, slots, format, spriteName);
        case SpriteKind::Graphlib:
            return graphlibText(picture, slots, format, spriteName);
        case SpriteKind::GraphlibMasked:
            return graphlibMaskedText(picture, slots, format, spriteName);
    }
    return {};
}

}  // namespace grivane
