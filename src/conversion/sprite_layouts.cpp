// The Genlib, Graphlib and masked Graphlib layouts, BIN and text; docs/formats.md has every byte.
#include "sprite_layouts.h"

#include "packing.h"
#include "plane_set.h"
#include "plane_walk.h"

namespace grivane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// What differs between the two text dialects; a data line is the opener, then the values, each
// behind its prefix, then the row separator on every row but the last, then CR LF.
struct Dialect {
    std::string_view firstPrefix;
    std::string_view laterPrefix;
    std::string_view rowSeparator;
};
constexpr Dialect kAsm{"$", ",$", ""};
constexpr Dialect kC{"0x", ",0x", ","};

const Dialect& dialectFor(OutputFormat format) { return format == OutputFormat::C ? kC : kAsm; }

// The data lines of one plane, written straight into one string as the walk delivers groups.
class DataLines {
public:
    DataLines(const Dialect& dialect, std::string_view opener, std::size_t reserve)
        : dialect_(dialect), opener_(opener) {
        text_.reserve(reserve);
    }

    void add(int index, std::string_view hex) {
        if (index == 0) text_ += opener_;
        text_ += index == 0 ? dialect_.firstPrefix : dialect_.laterPrefix;
        text_ += hex;
    }
    void endRow(bool last) {
        if (!last) text_ += dialect_.rowSeparator;
        text_ += kLineEnd;
    }
    const std::string& text() const { return text_; }

private:
    const Dialect& dialect_;
    std::string_view opener_;
    std::string text_;
};

// Enough for the data lines of one plane: opener, row separator and CR LF, values and prefixes.
std::size_t dataReserve(int height, int valuesPerRow, int digits) {
    return static_cast<std::size_t>(height) *
           (8 + static_cast<std::size_t>(valuesPerRow) * (static_cast<std::size_t>(digits) + 3));
}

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
                         const std::string& planeLines, const std::string* maskLines) {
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
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 + 4 * static_cast<std::size_t>(geometry.groupsPerRow) *
                          static_cast<std::size_t>(geometry.height));
    bytes.push_back(static_cast<std::uint8_t>(geometry.height));
    bytes.push_back(static_cast<std::uint8_t>(geometry.groupsPerRow));
    walkPlanes(
        picture, slots, PlaneSet::TwoPlane, 16, geometry.paddedWidth,
        [&](const GroupStep& step) {
            const auto dark = bin2str(step.dark);
            const auto light = bin2str(step.light);
            bytes.insert(bytes.end(), {dark[0], dark[1], light[0], light[1]});
        },
        [](int) {});
    return bytes;
}

std::string genlibText(const PictureSurface& picture, const PaletteSlots& slots,
                       OutputFormat format, std::string_view spriteName) {
    const Geometry geometry = geometryFor(picture, 16);
    const Dialect& dialect = dialectFor(format);
    DataLines body(dialect, &dialect == &kAsm ? " dc.w\t" : "\t",
                   dataReserve(geometry.height, 2 * geometry.groupsPerRow, 4));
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

std::vector<std::uint8_t> graphlibBytes(const PictureSurface& picture, const PaletteSlots& slots) {
    const Geometry geometry = geometryFor(picture, 8);
    const std::size_t planeSize = static_cast<std::size_t>(geometry.groupsPerRow) *
                                  static_cast<std::size_t>(geometry.height);
    // Two sprites, light then dark, each a header of two big-endian words and its plane.
    std::vector<std::uint8_t> bytes(8 + 2 * planeSize, 0);
    const std::size_t lightAt = 4;
    const std::size_t darkAt = 8 + planeSize;
    for (const std::size_t header : {std::size_t{0}, 4 + planeSize}) {
        bytes[header + 1] = static_cast<std::uint8_t>(geometry.height);
        bytes[header + 3] = static_cast<std::uint8_t>(geometry.groupsPerRow);
    }
    walkPlanes(
        picture, slots, PlaneSet::TwoPlane, 8, geometry.paddedWidth,
        [&](const GroupStep& step) {
            const std::size_t at = static_cast<std::size_t>(step.row) *
                                       static_cast<std::size_t>(geometry.groupsPerRow) +
                                   static_cast<std::size_t>(step.index);
            bytes[lightAt + at] = bin2str8(step.light);
            bytes[darkAt + at] = bin2str8(step.dark);
        },
        [](int) {});
    return bytes;
}

std::string graphlibText(const PictureSurface& picture, const PaletteSlots& slots,
                         OutputFormat format, std::string_view spriteName) {
    const Geometry geometry = geometryFor(picture, 8);
    const Dialect& dialect = dialectFor(format);
    const std::string_view opener = &dialect == &kAsm ? " dc.b\t" : "\t";
    const std::size_t reserve = dataReserve(geometry.height, geometry.groupsPerRow, 2);
    DataLines light(dialect, opener, reserve);
    DataLines dark(dialect, opener, reserve);
    walkPlanes(
        picture, slots, PlaneSet::TwoPlane, 8, geometry.paddedWidth,
        [&](const GroupStep& step) {
            light.add(step.index, bin2hex8(step.light));
            dark.add(step.index, bin2hex8(step.dark));
        },
        [&](int row) {
            light.endRow(row == geometry.height - 1);
            dark.endRow(row == geometry.height - 1);
        });

    std::string text;
    text.reserve(2 * reserve + 2 * spriteName.size() + 64);
    appendGraphlibBlock(text, dialect, spriteName, "_light", geometry, light.text(), nullptr);
    text += kLineEnd;
    appendGraphlibBlock(text, dialect, spriteName, "_dark", geometry, dark.text(), nullptr);
    return text;
}

std::vector<std::uint8_t> graphlibMaskedBytes(const PictureSurface& picture,
                                              const PaletteSlots& slots) {
    const Geometry geometry = geometryFor(picture, 8);
    const std::size_t planeSize = static_cast<std::size_t>(geometry.groupsPerRow) *
                                  static_cast<std::size_t>(geometry.height);
    // Two masked sprites, light then dark, each a header, its plane and its own copy of the mask.
    std::vector<std::uint8_t> bytes(8 + 4 * planeSize, 0);
    const std::size_t lightAt = 4;
    const std::size_t lightMaskAt = 4 + planeSize;
    const std::size_t darkAt = 8 + 2 * planeSize;
    const std::size_t darkMaskAt = 8 + 3 * planeSize;
    for (const std::size_t header : {std::size_t{0}, 4 + 2 * planeSize}) {
        bytes[header + 1] = static_cast<std::uint8_t>(geometry.height);
        bytes[header + 3] = static_cast<std::uint8_t>(geometry.groupsPerRow);
    }
    walkPlanes(
        picture, slots, PlaneSet::Masked, 8, geometry.paddedWidth,
        [&](const GroupStep& step) {
            const std::size_t at = static_cast<std::size_t>(step.row) *
                                       static_cast<std::size_t>(geometry.groupsPerRow) +
                                   static_cast<std::size_t>(step.index);
            const std::uint8_t mask = bin2str8(step.mask);
            bytes[lightAt + at] = bin2str8(step.light);
            bytes[lightMaskAt + at] = mask;
            bytes[darkAt + at] = bin2str8(step.dark);
            bytes[darkMaskAt + at] = mask;
        },
        [](int) {});
    return bytes;
}

std::string graphlibMaskedText(const PictureSurface& picture, const PaletteSlots& slots,
                               OutputFormat format, std::string_view spriteName) {
    const Geometry geometry = geometryFor(picture, 8);
    const Dialect& dialect = dialectFor(format);
    const std::string_view opener = &dialect == &kAsm ? " dc.b\t" : "\t";
    const std::size_t reserve = dataReserve(geometry.height, geometry.groupsPerRow, 2);
    DataLines light(dialect, opener, reserve);
    DataLines dark(dialect, opener, reserve);
    DataLines mask(dialect, opener, reserve);
    walkPlanes(
        picture, slots, PlaneSet::Masked, 8, geometry.paddedWidth,
        [&](const GroupStep& step) {
            light.add(step.index, bin2hex8(step.light));
            dark.add(step.index, bin2hex8(step.dark));
            mask.add(step.index, bin2hex8(step.mask));
        },
        [&](int row) {
            const bool last = row == geometry.height - 1;
            light.endRow(last), dark.endRow(last), mask.endRow(last);
        });

    std::string text;
    text.reserve(4 * reserve + 2 * spriteName.size() + 96);
    appendGraphlibBlock(text, dialect, spriteName, "_light", geometry, light.text(), &mask.text());
    text += kLineEnd;
    appendGraphlibBlock(text, dialect, spriteName, "_dark", geometry, dark.text(), &mask.text());
    return text;
}

std::vector<std::uint8_t> spriteBytes(SpriteKind kind, const PictureSurface& picture,
                                      const PaletteSlots& slots) {
    switch (kind) {
        case SpriteKind::Genlib: return genlibBytes(picture, slots);
        case SpriteKind::Graphlib: return graphlibBytes(picture, slots);
        case SpriteKind::GraphlibMasked: return graphlibMaskedBytes(picture, slots);
    }
    return {};
}

std::string spriteText(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& slots,
                       OutputFormat format, std::string_view spriteName) {
    switch (kind) {
        case SpriteKind::Genlib: return genlibText(picture, slots, format, spriteName);
        case SpriteKind::Graphlib: return graphlibText(picture, slots, format, spriteName);
        case SpriteKind::GraphlibMasked:
            return graphlibMaskedText(picture, slots, format, spriteName);
    }
    return {};
}

}  // namespace grivane
