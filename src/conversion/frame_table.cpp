// The frame and animation tables of the text forms.
#include "conversion/frame_table.h"

#include <algorithm>
#include <map>

namespace grivane {

namespace {

// Collects the non-empty names in frame order, so a frame left out closes up the list: "a_0", "",
// "a_2" gives "a_0", "a_2". The marker "0" is not empty and keeps its place. The views point into
// storedAs, so they last only while those strings stay unchanged.
std::vector<std::string_view> namesOf(const std::vector<std::string>& storedAs) {
    std::vector<std::string_view> names;
    for (const std::string& stored : storedAs) {
        if (!stored.empty()) names.push_back(stored);
    }
    return names;
}

// Filters by the same test as namesOf, which keeps the offsets in step with the names: item i of
// one result belongs to item i of the other. Change both tests together.
std::vector<FrameOffset> offsetsOf(const std::vector<std::string>& storedAs,
                                   const std::vector<FrameOffset>& offsets) {
    std::vector<FrameOffset> kept;
    // The second bound covers a table without offsets: the result is then empty, however many
    // names there are.
    for (std::size_t i = 0; i < storedAs.size() && i < offsets.size(); ++i) {
        if (!storedAs[i].empty()) kept.push_back(offsets[i]);
    }
    return kept;
}

}  // namespace

std::vector<std::string_view> FrameTable::entries() const { return namesOf(storedAs); }
std::vector<std::string_view> FrameTable::mirrorEntries() const { return namesOf(mirrorStoredAs); }
std::vector<FrameOffset> FrameTable::entryOffsets() const { return offsetsOf(storedAs, offsets); }
std::vector<FrameOffset> FrameTable::mirrorEntryOffsets() const {
    return offsetsOf(mirrorStoredAs, mirrorOffsets);
}

namespace {

constexpr std::size_t kValuesPerLine = 8;

}  // namespace

// Goes through the pattern once. The inserted name and value are appended as they are and not
// scanned again, so a "%V" inside a name stays as text. A '%' before any other character, or at
// the end of the pattern, is copied.
void appendPattern(std::string& out, std::string_view pattern, const TableDialect& dialect,
                   std::string_view name, std::string_view value) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\n') {
            out += dialect.lineEnd;
        } else if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'N') {
            // The extra step skips the letter after '%', which would otherwise be printed after
            // the name.
            out += name, ++i;
        } else if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'V') {
            out += value, ++i;
        } else {
            out += c;
        }
    }
}

void appendList(std::string& out, const TableDialect& dialect, std::string_view open,
                std::string_view linePrefix, std::string_view itemPrefix,
                const std::vector<std::string>& items, std::string_view name) {
    appendPattern(out, open, dialect, name);
    // An empty initialiser is no C: an empty list of a form that closes its lists gets a 0.
    if (items.empty() && !dialect.listClose.empty()) {
        out += linePrefix, out += '0', out += dialect.lineEnd;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool first = i % kValuesPerLine == 0;
        // True for the eighth item of a line and for the final item. With ten items the lines end
        // at i = 7 and i = 9.
        const bool last = i + 1 == items.size() || (i + 1) % kValuesPerLine == 0;
        if (first) out += linePrefix;
        out += itemPrefix, out += items[i];
        if (!last) out += ',';
        if (last) {
            // The comma between items is left out at a line's end, so a dialect that needs one
            // there, as C does, supplies it as rowSeparator. The final item gets none.
            if (i + 1 < items.size()) out += dialect.rowSeparator;
            out += dialect.lineEnd;
        }
    }
    appendPattern(out, dialect.listClose, dialect, name);
}

// Builds the text from appendPattern for the constants and appendList for the lists. The count,
// the addresses and the offsets all rest on the table's entries, so frames left out are missing
// from each of them alike.
std::string frameTableText(const TableDialect& dialect, SpriteKind kind, const FrameTable& table,
                           std::string_view name) {
    const std::string base(name);
    const std::string_view part = kind == SpriteKind::Genlib ? "" : "_light";
    // A frame with nothing stored (--crop) is the null address; the prefix (C's &) only goes
    // before a label.
    const auto label = [&](std::string_view stored) {
        if (stored == kNothingStored) return std::string(stored);
        // For a Graphlib kind in the C dialect, "hero_0" becomes "&hero_0_light"; for Genlib it
        // becomes "&hero_0".
        return std::string(dialect.addressPrefix) + std::string(stored) + part.data();
    };
    std::vector<std::string> labels;
    for (const std::string_view entry : table.entries()) labels.push_back(label(entry));

    std::string out;
    appendPattern(out, dialect.constant, dialect, base + "_FRAME_COUNT",
                  std::to_string(labels.size()));
    appendPattern(out, dialect.constant, dialect, base + "_WIDTH",
                  std::to_string(table.frameWidth));
    appendPattern(out, dialect.constant, dialect, base + "_HEIGHT",
                  std::to_string(table.frameHeight));
    appendList(out, dialect, dialect.addressesOpen, dialect.addressLine, "", labels,
               base + "_frames");
    const auto pairs = [&](const std::vector<FrameOffset>& offsets, const std::string& listName) {
        std::vector<std::string> items;
        for (const FrameOffset& at : offsets) {
            // A pair is one item to appendList, so a line holds up to eight pairs, or sixteen
            // numbers. The C dialect gives "{3,4}", the two assembler dialects a bare "3,4".
            items.push_back(std::string(dialect.pairOpen) + std::to_string(at.x) + "," +
                            std::to_string(at.y) + std::string(dialect.pairClose));
        }
        appendList(out, dialect, dialect.pairsOpen, dialect.wordLine, "", items, listName);
    };
    if (!table.offsets.empty()) pairs(table.entryOffsets(), base + "_offsets");
    if (!table.mirrorStoredAs.empty()) {
        std::vector<std::string> mirrors;
        for (const std::string_view entry : table.mirrorEntries()) mirrors.push_back(label(entry));
        appendList(out, dialect, dialect.addressesOpen, dialect.addressLine, "", mirrors,
                   base + "_frames_mirror");
        if (!table.offsets.empty()) pairs(table.mirrorEntryOffsets(), base + "_offsets_mirror");
    }
    for (const Animation& animation : table.animations) {
        const std::string prefix = base + "_" + animation.name;
        std::vector<std::string> frames;
        std::vector<std::string> durations;
        for (std::size_t i = 0; i < animation.frames.size(); ++i) {
            // The animation's numbers index storedAs, with the frames left out still counted, and
            // not the shorter list of entries. Each must be within range and name a stored frame,
            // since an empty name would still be given its prefix and suffix here.
            frames.push_back(label(table.storedAs[static_cast<std::size_t>(animation.frames[i])]));
            durations.push_back(std::to_string(animation.durations[i]));
        }
        out += dialect.lineEnd;
        appendPattern(out, dialect.constant, dialect, prefix + "_LENGTH",
                      std::to_string(frames.size()));
        appendList(out, dialect, dialect.addressesOpen, dialect.addressLine, "", frames,
                   prefix + "_frames");
        appendList(out, dialect, dialect.wordsOpen, dialect.wordLine, "", durations,
                   prefix + "_durations");
    }
    return out;
}

namespace {

// Writes the high byte first: 0x1234 becomes 12 34. Bits above the low 16 are dropped.
void appendWord(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Writes the upper word before the lower, so 0x00012345 becomes 00 01 23 45.
void appendLong(std::vector<std::uint8_t>& out, std::size_t value) {
    appendWord(out, value >> 16 & 0xFFFF);
    appendWord(out, value & 0xFFFF);
}

}  // namespace

std::vector<std::uint8_t> binFrameIndex(const FrameTable& table,
                                        std::span<const StoredFrame> stored) {
    // The place of each stored sprite by its name, as offset and size. The keys are views of the
    // names in stored, which outlive this map.
    std::map<std::string_view, std::pair<std::size_t, std::size_t>> placeOf;
    std::size_t offset = 0;
    for (const StoredFrame& frame : stored) {
        // The offset is the sum of the sizes before this sprite, so stored must be in the order of
        // the file. Sizes 10, 6 and 8 give the offsets 0, 10 and 16. Entries that share a name
        // find the same place.
        placeOf[frame.name] = {offset, frame.size};
        offset += frame.size;
    }
    // Holds views into table.storedAs, which stays unchanged during the call.
    const std::vector<std::string_view> entries = table.entries();
    const auto appendEntries = [&](std::vector<std::uint8_t>& out,
                                   const std::vector<std::string_view>& names) {
        for (const std::string_view entry : names) {
            // Nothing stored: offset and size 0.
            const auto [at, size] =
                entry == kNothingStored ? std::pair<std::size_t, std::size_t>{} : placeOf.at(entry);
            // A name that is neither the marker nor in stored does not get this far: the map's
            // at() throws std::out_of_range.
            appendLong(out, at);
            appendLong(out, size);
        }
    };
    std::vector<std::uint8_t> out;
    // This count also tells a reader how long the mirror and offset parts are, as neither is
    // written with a count of its own.
    appendWord(out, entries.size());
    appendWord(out, static_cast<std::size_t>(table.frameWidth));
    appendWord(out, static_cast<std::size_t>(table.frameHeight));
    appendWord(out, table.animations.size());
    appendEntries(out, entries);
    // An animation's frame is shown by its entry: the frames kept before it in the sheet.
    for (const Animation& animation : table.animations) {
        appendWord(out, animation.frames.size());
        for (std::size_t i = 0; i < animation.frames.size(); ++i) {
            const auto frame = static_cast<std::size_t>(animation.frames[i]);
            // Turns a sheet position into an entry number by counting the names kept before it.
            // With "a_0", "", "a_2" stored, frame 2 has one kept name before it and is written as
            // entry 1.
            const auto before = std::count_if(
                table.storedAs.begin(), table.storedAs.begin() + static_cast<std::ptrdiff_t>(frame),
                [](const std::string& name) { return !name.empty(); });
            appendWord(out, static_cast<std::size_t>(before));
            appendWord(out, static_cast<std::size_t>(animation.durations[i]));
        }
    }
    if (!table.mirrorStoredAs.empty()) appendEntries(out, table.mirrorEntries());
    if (!table.offsets.empty()) {
        // The first pass writes the entries' offsets and the second the mirrors'. The pointer only
        // tells the passes apart; the values come from the filtered lists, so they match the
        // entries written above.
        for (const auto* offsets : {&table.offsets, &table.mirrorOffsets}) {
            const bool mirrors = offsets == &table.mirrorOffsets;
            // Without mirrors the index ends after the entries' own offsets.
            if (mirrors && table.mirrorStoredAs.empty()) break;
            for (const FrameOffset& at :
                 mirrors ? table.mirrorEntryOffsets() : table.entryOffsets()) {
                appendWord(out, static_cast<std::size_t>(at.x));
                appendWord(out, static_cast<std::size_t>(at.y));
            }
        }
    }
    return out;
}

}  // namespace grivane
