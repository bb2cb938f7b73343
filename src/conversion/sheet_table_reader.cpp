// Reading a sheet's frame table back from the text forms and from a BIN sheet's index.
#include "conversion/sheet_table_reader.h"

#include "conversion/picture_surface.h"
#include "conversion/plane_set.h"
#include "conversion/text_lines.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace grivane {

namespace {

using Constant = std::pair<std::string_view, std::string_view>;

// How one text form writes what the table reader looks for, line by line.
struct TableRule {
    // The label of a stored sprite that the line opens, before the table.
    std::optional<std::string_view> (*label)(std::string_view line);
    // Whether the table begins at this line. scanLines stops collecting sprite labels at the first
    // such line and collects lists from there on.
    bool (*tableStarts)(std::string_view line);
    // The name of the list that the line opens, in the table.
    std::optional<std::string_view> (*listOpens)(std::string_view line);
    // The values of a line of a list, separated by commas.
    std::optional<std::string_view> (*items)(std::string_view line);
    // The name and value of a line that defines a constant; asked of every line, before the table
    // and in it.
    std::optional<Constant> (*constant)(std::string_view line);
    // Both Graphlib kinds label a sprite twice (light, dark) where the arrays of the header
    // hold it whole.
    bool twoLabelsAGraphlibSprite;
};

// The result is a view into the line, so it lives only as long as the text does.
std::optional<std::string_view> afterPrefix(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix)) return std::nullopt;
    return line.substr(prefix.size());
}

// Serves the assembler rules both as label and as listOpens: the two look alike there, and only
// the place before or in the table tells them apart.
std::optional<std::string_view> colonLabel(std::string_view line) {
    if (!line.ends_with(':')) return std::nullopt;
    return line.substr(0, line.size() - 1);
}

// "NAME[] = {", "... NAME[] = {" and "... NAME[][2] = {" (C's pairs): NAME.
std::optional<std::string_view> arrayName(std::string_view line) {
    // The two endings cannot both match, since a pair array has "2]" before the equals sign. The
    // numbers removed are the lengths of the endings, 9 and 6 characters.
    if (line.ends_with("[][2] = {")) {
        line.remove_suffix(9);
    } else if (line.ends_with("[] = {")) {
        line.remove_suffix(6);
    } else {
        return std::nullopt;
    }
    // When the line has no space, rfind gives npos, and npos + 1 wraps to 0, so the whole rest is
    // the name.
    return line.substr(line.rfind(' ') + 1);
}

// Cuts at the first place where the separator stands: "ball_WIDTH equ 16" with an empty prefix and
// " equ " gives "ball_WIDTH" and "16". A line without the prefix or the separator defines no
// constant.
std::optional<Constant> splitConstant(std::string_view line, std::string_view prefix,
                                      std::string_view between) {
    if (!line.starts_with(prefix)) return std::nullopt;
    line.remove_prefix(prefix.size());
    const std::size_t at = line.find(between);
    if (at == std::string_view::npos) return std::nullopt;
    return Constant{line.substr(0, at), line.substr(at + between.size())};
}

// In this form the table starts at the first equ line, so the sprites' labels must all come before
// it.
constexpr TableRule kAsmRule{
    colonLabel,
    [](std::string_view line) {
        return !line.ends_with(':') && line.find(" equ ") != std::string_view::npos;
    },
    colonLabel,
    [](std::string_view line) {
        // A list may be written in longs or in words; both are read the same way, and a line with
        // another directive holds no values.
        if (auto rest = afterPrefix(line, " dc.l\t")) return rest;
        return afterPrefix(line, " dc.w\t");
    },
    [](std::string_view line) { return splitConstant(line, "", " equ "); },
    true,
};

// The same scheme as kAsmRule in the other assembler's spelling: .set opens the table and defines
// the constants, with a comma between name and value.
constexpr TableRule kGnuAsmRule{
    colonLabel,
    [](std::string_view line) { return line.starts_with("\t.set\t"); },
    colonLabel,
    [](std::string_view line) {
        if (auto rest = afterPrefix(line, "\t.long\t")) return rest;
        return afterPrefix(line, "\t.word\t");
    },
    [](std::string_view line) { return splitConstant(line, "\t.set\t", ","); },
    true,
};

constexpr TableRule kCRule{
    [](std::string_view line) -> std::optional<std::string_view> {
        // An array of open size ends in " = {" too, but is a list of the table and not a sprite,
        // so it is ruled out first. Of "TYPE NAME = {" the last word is left once the 4 characters
        // of the ending are off.
        if (!line.ends_with(" = {") || line.ends_with("[] = {")) return std::nullopt;
        line.remove_suffix(4);
        return line.substr(line.rfind(' ') + 1);
    },
    [](std::string_view line) { return line.starts_with("#define "); },
    arrayName,
    [](std::string_view line) { return afterPrefix(line, "\t"); },
    [](std::string_view line) { return splitConstant(line, "#define ", " "); },
    true,
};

constexpr TableRule kHeaderRule{
    [](std::string_view line) -> std::optional<std::string_view> {
        // An array of pointers begins with the same words as a sprite's bytes; the star tells it
        // apart, so that it is not counted as a sprite.
        if (!line.starts_with("static const unsigned char ") ||
            line.starts_with("static const unsigned char *")) {
            return std::nullopt;
        }
        return arrayName(line);
    },
    [](std::string_view line) { return line.starts_with("static const unsigned char *const "); },
    arrayName,
    [](std::string_view line) { return afterPrefix(line, "    "); },
    [](std::string_view line) { return splitConstant(line, "#define ", " "); },
    false,
};

// The rule of a Grivane text, told by its first line that is not empty (as the sprite reader
// tells the forms apart).
const TableRule* ruleOf(std::string_view text) {
    // The text is passed by value, so nextLine uses up only this copy and scanLines still starts
    // at the top.
    std::string_view line;
    std::size_t number = 0;
    // The loop has no body: it stops at the first line with something on it. A text of blank lines
    // leaves the line empty, which fits none of the tests below.
    while (nextLine(text, line, number) && line.empty()) {
    }
    if (line.starts_with("/*") || line.starts_with("#")) return &kHeaderRule;
    if (line == "\t.even" || line.starts_with("\t.globl\t")) return &kGnuAsmRule;
    if (line.ends_with(" = {")) return &kCRule;
    if (line.ends_with(':')) return &kAsmRule;
    // No known form, which readTextTable takes as a text without a table and not as an error.
    return nullptr;
}

// One value of a list with the line it stands on, kept so that a later error can point there.
struct ListItem {
    std::string_view text;  // '&', '{' and '}' taken off
    std::size_t line = 0;
};

// What the text holds of its sprites' labels and its table, line by line.
struct TableLines {
    // Like the names and values below, these are views into the scanned text, which must outlive
    // this struct.
    std::vector<std::string_view> labels;  // before the table, in order
    std::vector<std::pair<std::string_view, std::vector<ListItem>>> lists;  // in the table
    std::map<std::string_view, std::string_view, std::less<>> constants;    // anywhere
    bool hasTable = false;
};

// Takes a line's values apart at the commas: "{3,5},{0,2}," gives 3, 5, 0 and 2, so pairs end up
// as a flat run of numbers. The empty piece after a closing comma is dropped, and blanks stay part
// of an item.
void addItems(std::string_view values, std::size_t number, std::vector<ListItem>& items) {
    for (;;) {
        const std::size_t comma = values.find(',');
        // Without a comma left, the count is npos and substr takes all the rest, which is the last
        // item.
        std::string_view item = values.substr(0, comma);
        while (!item.empty() && (item.front() == '&' || item.front() == '{')) item.remove_prefix(1);
        while (!item.empty() && item.back() == '}') item.remove_suffix(1);
        if (!item.empty()) items.push_back({item, number});
        if (comma == std::string_view::npos) return;
        values.remove_prefix(comma + 1);
    }
}

// One pass with two states. Before the table only labels and constants are gathered; from its
// first line on, lists and constants. What the names mean is left to readTextTable.
TableLines scanLines(std::string_view text, const TableRule& rule, WorkMeter* meter) {
    TableLines found;
    std::string_view line;
    std::size_t number = 0;
    // Points into the last element of found.lists. Growing that vector can move its elements, so
    // the pointer is set anew right after each emplace_back.
    std::vector<ListItem>* list = nullptr;
    // nextLine shortens the text as it goes, so the full size is kept here to work out how much
    // has been read.
    const std::size_t size = text.size();
    beginWorkShare(meter, "of the text read for a frame table", size);
    while (nextLine(text, line, number)) {
        reachWork(meter, size - text.size());
        // Stands before the test for the table because constants count on both sides of it.
        // emplace keeps the first value when a name is defined twice.
        if (auto constant = rule.constant(line)) found.constants.emplace(*constant);
        // The line that starts the table is not skipped: in the header form it also opens the
        // first list, and so must reach listOpens below.
        if (!found.hasTable && rule.tableStarts(line)) found.hasTable = true;
        if (!found.hasTable) {
            if (auto label = rule.label(line)) found.labels.push_back(*label);
            continue;
        }
        if (auto name = rule.listOpens(line)) {
            found.lists.emplace_back(*name, std::vector<ListItem>{});
            list = &found.lists.back().second;
        } else if (auto values = rule.items(line); values && list) {
            addItems(*values, number, *list);
        } else if (!line.empty() && line != "};" && line != " even" && line != "\t.even") {
            // Another kind of line ends the list, so that values after it are not added to it.
            // Blank lines, closing braces and alignment directives leave the list open.
            list = nullptr;
        }
    }
    return found;
}

SpriteDataError lineError(std::size_t line, std::string reason) {
    return {{DataPosition::Unit::Line, std::max<std::size_t>(line, 1)}, std::move(reason)};
}

// NAME_WIDTH and NAME_HEIGHT of the table whose frame list is NAME_frames.
std::optional<SpriteDataError> readCell(const TableLines& lines, std::string_view prefix,
                                        std::size_t line, SheetTable& table) {
    // Looks up one size by prefix and suffix, and writes it to out only when it is good; otherwise
    // the result is the reason.
    const auto size = [&](const char* suffix, int limit, int& out) -> std::optional<std::string> {
        const std::string name = std::string(prefix) + suffix;
        const auto found = lines.constants.find(name);
        const std::optional<int> value =
            found == lines.constants.end() ? std::nullopt : plainDecimal(found->second, limit);
        // A missing constant, a value that is no number within the limit and a 0 all end in the
        // same message. 0 needs its own test because plainDecimal has only an upper limit.
        if (!value || *value == 0)
            return "the frame table has no " + name + " of 1 to " + std::to_string(limit);
        out = *value;
        return std::nullopt;
    };
    if (auto reason = size("_WIDTH", kMaxPictureWidth, table.frameWidth)) {
        return lineError(line, *reason);
    }
    if (auto reason = size("_HEIGHT", kMaxPictureHeight, table.frameHeight)) {
        return lineError(line, *reason);
    }
    return std::nullopt;
}

// NAME_offsets, a pair an entry, or the header's NAME_k_X and NAME_k_Y; none: every frame at 0, 0.
std::optional<SpriteDataError> readOffsets(const TableLines& lines, std::string_view prefix,
                                           const std::vector<ListItem>& entries,
                                           SheetTable& table) {
    // The list is tried first and, when there is one, decides alone; the single constants are
    // looked up only without it.
    const std::string listName = std::string(prefix) + "_offsets";
    for (const auto& [name, items] : lines.lists) {
        if (name != listName) continue;
        // Keeps items[i + 1] below in range and the offsets in step with the entries: 3 frames
        // need exactly 6 numbers.
        if (items.size() != 2 * entries.size()) {
            return lineError(items.empty() ? 0 : items.front().line,
                             listName + " holds " + std::to_string(items.size()) +
                                 " numbers, not an x and a y for each of the " +
                                 std::to_string(entries.size()) + " frames");
        }
        for (std::size_t i = 0; i < items.size(); i += 2) {
            // Offsets count from 0, so the largest is one less than the largest picture size.
            const auto x = plainDecimal(items[i].text, kMaxPictureWidth - 1);
            const auto y = plainDecimal(items[i + 1].text, kMaxPictureHeight - 1);
            if (!x || !y)
                return lineError(items[i].line, "'" + std::string(items[i].text) + "," +
                                                    std::string(items[i + 1].text) +
                                                    "' is no offset within a frame");
            table.offsets.push_back({*x, *y});
        }
        return std::nullopt;
    }
    for (const ListItem& entry : entries) {
        // The constants carry the entry's own label: entry "ball_2" looks for ball_2_X and
        // ball_2_Y.
        const auto x = lines.constants.find(std::string(entry.text) + "_X");
        const auto y = lines.constants.find(std::string(entry.text) + "_Y");
        if (x == lines.constants.end() || y == lines.constants.end()) {
            // An entry without both constants still gets an offset, 0, 0, because offsets are
            // matched to entries by position.
            table.offsets.push_back({});
            continue;
        }
        const auto xValue = plainDecimal(x->second, kMaxPictureWidth - 1);
        const auto yValue = plainDecimal(y->second, kMaxPictureHeight - 1);
        if (!xValue || !yValue) {
            return lineError(entry.line, "the offset of " + std::string(entry.text) +
                                             " is no offset within a frame");
        }
        table.offsets.push_back({*xValue, *yValue});
    }
    return std::nullopt;
}

}  // namespace

// Finds the form, scans the text once, then resolves the first list's labels to sprite numbers and
// adds cell size and offsets. No rule or no list means there is no table; once a list is found,
// what does not fit is an error with its line. The result holds numbers only, so it may outlive
// the data.
std::variant<std::optional<SheetTable>, SpriteDataError> readTextTable(
    SpriteKind kind, std::span<const std::uint8_t> data, std::size_t spriteCount,
    WorkMeter* meter) {
    // Views the bytes as characters without copying; all names and values found below point into
    // this data.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    const TableRule* rule = ruleOf(text);
    if (!rule) return std::optional<SheetTable>{};
    const TableLines lines = scanLines(text, *rule, meter);
    if (!lines.hasTable || lines.lists.empty()) return std::optional<SheetTable>{};
    const auto& [listName, entries] = lines.lists.front();
    // The line blamed for faults of the table as a whole: that of its first entry, or 0 for an
    // empty list.
    const std::size_t at = entries.empty() ? 0 : entries.front().line;
    if (!listName.ends_with("_frames")) {
        return lineError(at, "the table opens with " + std::string(listName) + ", not NAME_frames");
    }
    // Takes off the 7 characters of "_frames": "ball_frames" leaves "ball", from which ball_WIDTH
    // and ball_offsets are built.
    const std::string_view prefix = listName.substr(0, listName.size() - 7);

    // A sprite's first label is what the table points at.
    const std::size_t step = rule->twoLabelsAGraphlibSprite && kind != SpriteKind::Genlib ? 2 : 1;
    // Besides catching a text whose labels and sprites disagree, this keeps labels[i * step] below
    // within the vector.
    if (lines.labels.size() != step * spriteCount) {
        return lineError(at, "the text labels " + std::to_string(lines.labels.size()) +
                                 " sprites' parts where it holds " + std::to_string(spriteCount) +
                                 " sprites");
    }
    std::map<std::string_view, std::size_t> spriteOf;
    // With two labels a sprite, 3 sprites have 6 labels, and labels 0, 2 and 4 name sprites 0, 1
    // and 2. Second labels are left out, so an entry that names one is refused.
    for (std::size_t i = 0; i < spriteCount; ++i) spriteOf.emplace(lines.labels[i * step], i);

    SheetTable table;
    if (auto error = readCell(lines, prefix, at, table)) return *error;
    // A table of no frames holds one 0 in C and the header.
    const bool none = entries.size() == 1 && entries.front().text == "0" && spriteCount == 0;
    // The conditional makes a vector of its own, a copy of the entries or an empty one, and the
    // range-for keeps it alive for the whole loop.
    for (const ListItem& entry : none ? std::vector<ListItem>{} : entries) {
        // This mark is no label, so it must be tested before the lookup, which would refuse it.
        if (entry.text == kNothingStored) {
            table.entries.push_back(kNoSprite);
            continue;
        }
        const auto sprite = spriteOf.find(entry.text);
        if (sprite == spriteOf.end()) {
            return lineError(entry.line, "the frame table names " + std::string(entry.text) +
                                             ", the first label of no sprite of the text");
        }
        // Several frames may name the same sprite; each then gets the same number.
        table.entries.push_back(sprite->second);
    }
    // Gets the same choice of entries as the loop above, so that offsets and entries come out
    // equally long.
    if (auto error = readOffsets(lines, prefix, none ? std::vector<ListItem>{} : entries, table)) {
        return *error;
    }
    return std::optional<SheetTable>(std::move(table));
}

// A head of 2 or 8 bytes, then the rows. A 16x16 sprite takes 2 + 4 * 1 * 16 = 66 bytes in Genlib,
// 8 + 2 * 2 * 16 = 72 in Graphlib and 8 + 4 * 2 * 16 = 136 masked. The width must be the padded
// one, or the division would drop the last group.
std::size_t binSpriteSize(SpriteKind kind, const SpriteImage& sprite) {
    const auto height = static_cast<std::size_t>(sprite.height);
    switch (kind) {
        case SpriteKind::Genlib:
            return 2 + 4 * static_cast<std::size_t>(sprite.width / 16) * height;
        case SpriteKind::Graphlib:
            return 8 + 2 * static_cast<std::size_t>(sprite.width / 8) * height;
        case SpriteKind::GraphlibMasked:
            return 8 + 4 * static_cast<std::size_t>(sprite.width / 8) * height;
    }
    return 0;
}

namespace {

// Reads size bytes, highest first: 01 20 gives 0x0120 = 288. The caller must have checked that
// they lie within the span, and size may be at most 4, as more would shift the first bytes out.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Byte positions count from 0, unlike lines, so the position is passed on unchanged.
SpriteDataError byteError(std::size_t at, std::string reason) {
    return {{DataPosition::Unit::Byte, at}, std::move(reason)};
}

// Past the animations, which a picture does not show: where the offsets begin, or nothing when
// the index ends inside them.
std::optional<std::size_t> pastAnimations(std::span<const std::uint8_t> index, std::size_t at,
                                          std::uint32_t count) {
    // Each animation is a 2-byte length and then 4 bytes for each unit of it. The start must not
    // lie past the end of the index, or the subtractions here would wrap; each round keeps to
    // that.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (index.size() - at < 2) return std::nullopt;
        const std::size_t length = bigEndian(index, at, 2);
        // Divides what is left instead of multiplying the length: with 10 bytes left, a length of
        // 2 just fits, (10 - 2) / 4 = 2; with 9 left it does not.
        if ((index.size() - at - 2) / 4 < length) return std::nullopt;
        at += 2 + 4 * length;
    }
    return at;
}

}  // namespace

// Walks the index front to back: an 8-byte header (entry count, cell width, cell height, animation
// count), 8 bytes an entry, the animations, then the offsets if there are some. Each part's length
// is checked before it is read, because bigEndian does not check.
std::variant<SheetTable, SpriteDataError> readBinIndex(SpriteKind kind,
                                                       std::span<const std::uint8_t> index,
                                                       const std::vector<SpriteImage>& sprites) {
    if (index.size() < 8) return byteError(index.size(), "the index ends in its header");
    const std::uint32_t count = bigEndian(index, 0, 2);
    SheetTable table;
    table.frameWidth = static_cast<int>(bigEndian(index, 2, 2));
    table.frameHeight = static_cast<int>(bigEndian(index, 4, 2));
    if (table.frameWidth < 1 || table.frameWidth > kMaxPictureWidth || table.frameHeight < 1 ||
        table.frameHeight > kMaxPictureHeight) {
        return byteError(2, "the frames of " + std::to_string(table.frameWidth) + "x" +
                                std::to_string(table.frameHeight) +
                                " pixels are outside 1x1 to 240x128");
    }
    // Whole entries that fit after the header: an index of 31 bytes has room for (31 - 8) / 8 = 2.
    if ((index.size() - 8) / 8 < count) {
        return byteError(index.size(),
                         "the index ends in its entries, " + std::to_string(count) + " of them");
    }
    std::map<std::size_t, std::size_t> spriteAt;  // BIN offset -> sprite
    // The sprites lie one after another in the BIN file, so each starts where the sizes before it
    // add up to: two Genlib sprites of 16x16 start at 0 and 66.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        spriteAt.emplace(offset, i);
        offset += binSpriteSize(kind, sprites[i]);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // An entry is two 4-byte numbers, the start in the BIN file and the size there.
        const std::size_t at = 8 + 8 * std::size_t{i};
        const std::uint32_t start = bigEndian(index, at, 4);
        const std::uint32_t size = bigEndian(index, at + 4, 4);
        // Size 0 marks a frame that shows nothing. It is tested before the lookup, so its start
        // does not matter.
        if (size == 0) {
            table.entries.push_back(kNoSprite);
            continue;
        }
        // Only the exact start of a sprite is found; a place inside one is refused.
        const auto sprite = spriteAt.find(start);
        if (sprite == spriteAt.end()) {
            return byteError(at, "entry " + std::to_string(i) + " points at byte " +
                                     std::to_string(start) +
                                     ", where no sprite of the data starts");
        }
        // The error points 4 bytes into the entry, at the size and not at the start.
        if (binSpriteSize(kind, sprites[sprite->second]) != size) {
            return byteError(at + 4,
                             "entry " + std::to_string(i) + " says " + std::to_string(size) +
                                 " bytes, but its sprite has " +
                                 std::to_string(binSpriteSize(kind, sprites[sprite->second])));
        }
        table.entries.push_back(sprite->second);
    }
    // The check of the entries above makes sure that this start lies within the index, as
    // pastAnimations needs.
    const std::optional<std::size_t> rest =
        pastAnimations(index, 8 + 8 * std::size_t{count}, bigEndian(index, 6, 2));
    if (!rest) return byteError(index.size(), "the index ends in its animations");
    // After the animations: with --mirror the mirrors' entries (8 bytes each), with --crop an x
    // and a y word an entry and a mirror's entry; told apart by what is left.
    const std::size_t left = index.size() - *rest;
    const std::size_t n = count;
    // Without x and y words every frame keeps this 0, 0, and the table is already complete at the
    // return below.
    table.offsets.assign(count, {});
    if (left == 0 || left == 8 * n) return table;
    // With 3 entries, 12 bytes are their offsets alone, and 48 are 24 of mirrors' entries, 12 of
    // offsets and 12 of the mirrors' offsets.
    if (left != 4 * n && left != 16 * n) {
        return byteError(*rest, std::to_string(left) +
                                    " bytes after the animations, neither the mirrors' entries "
                                    "nor an x and a y for each of the " +
                                    std::to_string(count) + " entries");
    }
    // In the longer form the mirrors' entries come first and are stepped over. The mirrors' own
    // offsets at the end are not read.
    const std::size_t at = *rest + (left == 16 * n ? 8 * n : 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Taken as they stand, 0 to 65535; framesInCells checks them against the cell.
        table.offsets[i] = {static_cast<int>(bigEndian(index, at + 4 * i, 2)),
                            static_cast<int>(bigEndian(index, at + 4 * i + 2, 2))};
    }
    return table;
}

// Gives one frame for each entry, in order. Each starts as a full cell of nothing and then gets
// its stored sprite's levels copied in; the first sprite that does not fit ends the whole work
// with a message.
std::variant<std::vector<SpriteImage>, std::string> framesInCells(
    SpriteKind kind, const SheetTable& table, const std::vector<SpriteImage>& stored,
    WorkMeter* meter) {
    const int group = groupSize(kind);
    const std::uint8_t nothing = kind == SpriteKind::GraphlibMasked ? kTransparentLevel : 0;
    // A table of many entries (of nothing, say) must not take unbounded memory: its cells are
    // bounded as the sprites of one data file are.
    const std::size_t cellPixels =
        static_cast<std::size_t>(table.frameWidth) * static_cast<std::size_t>(table.frameHeight);
    // The count is tested first, so the multiplication runs only with a bounded number of entries.
    if (table.entries.size() > kMaxSprites ||
        table.entries.size() * cellPixels > kMaxSpritePixels) {
        return "the table's " + std::to_string(table.entries.size()) + " frames of " +
               std::to_string(table.frameWidth) + "x" + std::to_string(table.frameHeight) +
               " pixels are more than " + std::to_string(kMaxSpritePixels) + " pixels";
    }
    std::vector<SpriteImage> frames;
    frames.reserve(table.entries.size());
    beginWork(meter, "frames placed", table.entries.size());
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        reachWork(meter, i);
        SpriteImage frame;
        frame.width = table.frameWidth;
        frame.height = table.frameHeight;
        frame.levels.assign(
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height),
            nothing);
        // The blank cell is still added, so that frame numbers stay those of the table.
        if (table.entries[i] == kNoSprite) {
            frames.push_back(std::move(frame));
            continue;
        }
        // at() throws for a number that is no stored sprite, so the table must have been read for
        // these same sprites.
        const SpriteImage& sprite = stored.at(table.entries[i]);
        // A table with fewer offsets than entries puts the remaining sprites at the default
        // offset.
        const FrameOffset at = i < table.offsets.size() ? table.offsets[i] : FrameOffset{};
        // The sprite's own width lies in its last group, which must begin inside the cell.
        if (at.x + sprite.width - group >= table.frameWidth ||
            at.y + sprite.height > table.frameHeight) {
            return "frame " + std::to_string(i) + "'s sprite of " + std::to_string(sprite.width) +
                   "x" + std::to_string(sprite.height) + " pixels at " + std::to_string(at.x) +
                   "," + std::to_string(at.y) + " does not fit its cell of " +
                   std::to_string(table.frameWidth) + "x" + std::to_string(table.frameHeight);
        }
        // Cuts off padding that sticks out on the right. With groups of 8, a sprite 16 wide at x
        // 10 in a cell 20 wide passes the test, as 10 + 16 - 8 = 18 is below 20, and 10 columns
        // are copied. At x 12 the sum is 20 and it is refused.
        const int width = std::min(sprite.width, table.frameWidth - at.x);
        // The height needs no cut, because the test above refuses a sprite that reaches below the
        // cell.
        for (int y = 0; y < sprite.height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Levels lie row by row, so a row is the cell's width long and not the sprite's.
                // The sprite's levels replace the nothing under them, transparent ones too.
                frame.levels[static_cast<std::size_t>(at.y + y) *
                                 static_cast<std::size_t>(frame.width) +
                             static_cast<std::size_t>(at.x + x)] = sprite.levelAt(x, y);
            }
        }
        frames.push_back(std::move(frame));
    }
    reachWork(meter, frames.size());
    return frames;
}

}  // namespace grivane
