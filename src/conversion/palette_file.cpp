// Palette files: one reader a format over the bytes, each bounded by the file's own size, and
// one writer a format.
#include "conversion/palette_file.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace grivane {

namespace {

// Lines are counted from 1, so callers add one to a vector index; byte places are offsets counted
// from 0.
std::string placeOfLine(std::size_t line) { return "line " + std::to_string(line) + ": "; }
std::string placeOfByte(std::size_t byte) { return "byte " + std::to_string(byte) + ": "; }

// Only a count of exactly 1 takes the singular: "0 colours", "1 colour", "2 colours".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A token as a message quotes it: a long one cut, so that a hostile line makes a short message.
std::string quotedToken(std::string_view token) {
    constexpr std::size_t kLongest = 24;
    if (token.size() <= kLongest) return "'" + std::string(token) + "'";
    return "'" + std::string(token.substr(0, kLongest)) + "...'";
}

// LF is absent because linesOf has already split the text at it. CR is present, which is how the
// line ends of CR LF files disappear when a line is trimmed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Only A to Z change, whatever the locale; bytes outside ASCII are compared as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Lines end at LF; a CR before it (CR LF files) is trimmed with the other blanks.
std::vector<std::string_view> linesOf(std::span<const std::uint8_t> bytes) {
    // The lines are views into the file's bytes, not copies, so they hold only while those bytes
    // do.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // A line is stored before the test for the end, so even a text without LF gives one line, and
    // the readers may call lines.front() without a check. "a\nb\n" gives "a", "b" and an empty
    // piece, which is dropped below.
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The line end of the last line starts no line of its own.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

// The next blank-separated token of a line, taken off its front.
std::string_view nextToken(std::string_view& rest) {
    // Trimming first means that an empty token can only mean that nothing is left on the line.
    // From " 12 34 x" the token is "12" and " 34 x" remains.
    rest = trimmed(rest);
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    const std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

// A decimal number from 0 to limit, digits only.
std::optional<int> decimal(std::string_view token, int limit) {
    // Six digits make at most 999999, so the sum below cannot overflow an int. Leading zeros count
    // towards the six: "000255" passes, "0000255" does not.
    if (token.empty() || token.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

// channels numbers 0 to 255 off the front of a line; the words of what is wrong otherwise.
std::variant<std::array<int, 4>, std::string> channelValues(std::string_view& rest, int channels,
                                                            std::string_view expected) {
    // Alpha starts at 255, so an entry read with three channels counts as opaque.
    std::array<int, 4> values{0, 0, 0, 255};
    for (int i = 0; i < channels; ++i) {
        const std::string_view token = nextToken(rest);
        if (token.empty()) {
            // At this point i is the count of numbers already read: "10 20" under R G B reports
            // that it got 2 numbers.
            return "expected " + std::string(expected) + ", got " + plural(i, "number", "numbers");
        }
        const std::optional<int> value = decimal(token, 255);
        if (!value) return quotedToken(token) + " is not a number from 0 to 255";
        values[static_cast<std::size_t>(i)] = *value;
    }
    // What follows the last number is still in rest. A GIMP entry takes it as the name, while a
    // JASC line refuses it.
    return values;
}

// Returns -1 for a character that is no hexadecimal digit, so callers test for a negative value
// before they combine digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// After the last dot of the name's last part; empty without one.
std::string_view extensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    // A dot before the last slash belongs to a directory, so "my.dir/colours" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) {
        return {};
    }
    return fileName.substr(dot + 1);
}

// These names, in either case, turn a GIMP entry into the key. writePaletteFile writes
// "transparent" for the key, so the name must stay accepted here.
bool isKeyName(std::string_view name) {
    return equalsIgnoringCase(name, "transparent") || equalsIgnoringCase(name, "key");
}

using ReadResult = std::variant<PaletteEntries, std::string>;

// A line of a GIMP palette before its first colour that is a header: Name:, Columns: or (as one
// editor extends the format) Channels:, which sets the numbers an entry has. Nothing when the
// line is no header; the words when it is one with a bad value.
std::optional<std::string> gplHeader(std::string_view line, int& channels, bool& isHeader) {
    // Set in advance so that each return from a header branch, with or without an error, reports a
    // header. Only the fall-through at the end clears it, and readGpl then takes the line for an
    // entry.
    isHeader = true;
    if (line.starts_with("Name:")) return std::nullopt;
    if (line.starts_with("Columns:")) {
        // The 8 is the length of "Columns:". The value is checked but not kept, as it does not
        // affect the colours.
        if (decimal(trimmed(line.substr(8)), 256)) return std::nullopt;
        return std::string("Columns takes a number from 0 to 256");
    }
    if (line.starts_with("Channels:")) {
        const std::string_view value = trimmed(line.substr(9));
        if (value != "RGB" && value != "RGBA") {
            return "Channels must be RGB or RGBA, not " + quotedToken(value);
        }
        // Changes how the caller reads the entries from here on: with RGBA each entry must have
        // four numbers before its name.
        channels = value == "RGBA" ? 4 : 3;
        return std::nullopt;
    }
    isHeader = false;
    return std::nullopt;
}

// One "R G B [A] name" entry of a GIMP palette, into the colours or as the key.
std::optional<std::string> gplEntry(std::string_view line, int channels, PaletteEntries& entries,
                                    std::size_t number, std::size_t& keyLine) {
    // The numbers are taken off the front of line, this function's own copy of the view, so from
    // here on line holds only the entry's name.
    auto values = channelValues(line, channels, channels == 4 ? "R G B A" : "R G B");
    if (auto* error = std::get_if<std::string>(&values)) return *error;
    const std::array<int, 4>& rgba = std::get<std::array<int, 4>>(values);
    // An entry that is transparent by its alpha stands for the pixels of low alpha, which are
    // transparent in a masked sprite whatever their colour: it is neither slot nor key.
    if (rgba[3] < 128) return std::nullopt;
    const ColorValue color = colorFromRgb(rgba[0], rgba[1], rgba[2]);
    // The whole remaining name must match: "0 255 0 Transparent" is the key, but "0 255 0 key
    // colour" is an ordinary colour.
    if (!isKeyName(trimmed(line))) {
        entries.colors.push_back(color);
        return std::nullopt;
    }
    // A sprite has one key at most, so a second is an error that names the line of the first.
    // Entries dropped above for their low alpha do not count towards this.
    if (entries.key) {
        return "a second key entry (the first is on line " + std::to_string(keyLine) + ")";
    }
    entries.key = color;
    keyLine = number;
    return std::nullopt;
}

// GIMP: "GIMP Palette", then the header lines before the first colour, # comments and empty
// lines anywhere, and the entries.
ReadResult readGpl(std::span<const std::uint8_t> bytes) {
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (trimmed(lines.front()) != "GIMP Palette") {
        return placeOfLine(1) + "not a GIMP palette: the first line must be 'GIMP Palette'";
    }
    PaletteEntries entries;
    // Three channels hold until a Channels: line says otherwise, so files without that line read
    // as plain R G B.
    int channels = 3;
    bool colorSeen = false;
    std::size_t keyLine = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t number = i + 1;
        const std::string_view line = trimmed(lines[i]);
        if (line.empty() || line.front() == '#') continue;
        bool isHeader = false;
        std::optional<std::string> error;
        // Headers are looked for only until the first entry. After it, a line such as "Name: x" is
        // read as an entry and fails because "Name:" is not a number.
        if (!colorSeen) error = gplHeader(line, channels, isHeader);
        if (!error && !isHeader) {
            // Set before the entry is parsed, so an entry skipped for its low alpha also ends the
            // header.
            colorSeen = true;
            error = gplEntry(line, channels, entries, number, keyLine);
        }
        if (error) return placeOfLine(number) + *error;
    }
    return entries;
}

// JASC: "JASC-PAL", "0100", the count, then that many "R G B" lines; empty lines are passed over.
ReadResult readJascPal(std::span<const std::uint8_t> bytes) {
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (lines.size() < 3) {
        return placeOfLine(lines.size() + 1) + "the file ends inside the JASC-PAL header";
    }
    if (trimmed(lines[1]) != "0100") {
        return placeOfLine(2) + "the JASC-PAL version must be 0100, not " +
               quotedToken(trimmed(lines[1]));
    }
    constexpr int kMostColors = 65536;
    const std::optional<int> count = decimal(trimmed(lines[2]), kMostColors);
    if (!count) {
        return placeOfLine(3) + "the colour count " + quotedToken(trimmed(lines[2])) +
               " is not a number from 0 to " + std::to_string(kMostColors);
    }
    PaletteEntries entries;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::size_t number = i + 1;
        std::string_view rest = trimmed(lines[i]);
        if (rest.empty()) continue;
        // Tested before the line is parsed, so the list never grows past the announced count and a
        // surplus line is reported as such whatever it holds. Empty lines were skipped above and
        // do not count.
        if (entries.colors.size() == static_cast<std::size_t>(*count)) {
            return placeOfLine(number) + "more colours than the " + std::to_string(*count) +
                   " that line 3 announces";
        }
        auto values = channelValues(rest, 3, "R G B");
        if (auto* error = std::get_if<std::string>(&values)) return placeOfLine(number) + *error;
        // Unlike a GIMP entry, a JASC line has no name, so anything after the third number is an
        // error.
        if (!trimmed(rest).empty()) {
            return placeOfLine(number) + "expected R G B, got more: " + quotedToken(trimmed(rest));
        }
        const std::array<int, 4>& rgb = std::get<std::array<int, 4>>(values);
        entries.colors.push_back(colorFromRgb(rgb[0], rgb[1], rgb[2]));
    }
    // Too many colours were refused inside the loop, so only a shortfall is left to check. A count
    // of 0 with no colour lines passes here; paletteFromEntries is what demands four colours.
    if (entries.colors.size() < static_cast<std::size_t>(*count)) {
        return placeOfLine(lines.size() + 1) + "the file ends after " +
               std::to_string(entries.colors.size()) + " of the " + std::to_string(*count) +
               " colours that line 3 announces";
    }
    return entries;
}

// The caller must make sure that four bytes exist from at on. Each byte is widened to unsigned
// before its shift, since a promoted int shifted by 24 could reach the sign bit. The bytes 10 04
// 00 00 (hexadecimal) give 0x0410, which is 1040.
std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
unsigned littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
}
unsigned bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<unsigned>(bytes[at]) << 8 | bytes[at + 1];
}

// The size is tested first, so a tag that would run past the end is simply not there and no byte
// outside the file is compared.
bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    return bytes.size() >= at + tag.size() &&
           std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// RIFF: "RIFF", its size, "PAL ", then chunks (id, size, data padded to even); the "data" chunk
// holds a version word, a count word and four bytes a colour: red, green, blue, flags.
ReadResult readRiffPal(std::span<const std::uint8_t> bytes) {
    // Twelve bytes hold the RIFF tag, the size and the form type, so the reads at 4 and 8 below
    // stay inside the file.
    if (bytes.size() < 12)
        return placeOfByte(bytes.size()) + "the file ends inside the RIFF header";
    if (!hasTag(bytes, 8, "PAL ")) return placeOfByte(8) + "a RIFF file, but not of a palette";
    // The stored size leaves out the tag and itself, hence the 8: a size of 1040 ends the data at
    // byte 1048. The sum is made in 64 bits so that a size near the 32-bit limit does not wrap. A
    // file may be longer than this; the bytes after end are not read.
    const std::uint64_t end = std::uint64_t{8} + littleEndian32(bytes, 4);
    if (end > bytes.size()) {
        return placeOfByte(4) + "the RIFF size says " + std::to_string(end) +
               " bytes, the file has " + std::to_string(bytes.size());
    }
    std::uint64_t at = 12;
    // A chunk header takes 8 bytes, so the loop runs only while a whole one fits before end.
    while (at + 8 <= end) {
        const std::uint64_t size = littleEndian32(bytes, static_cast<std::size_t>(at + 4));
        // This check is what lets the code below index the chunk: once it passes, the chunk's
        // bytes lie before end, which is itself within the file.
        if (at + 8 + size > end) {
            return placeOfByte(static_cast<std::size_t>(at + 4)) + "a chunk of " +
                   std::to_string(size) + " bytes runs past the end of the RIFF data";
        }
        if (hasTag(bytes, static_cast<std::size_t>(at), "data")) {
            const std::size_t data = static_cast<std::size_t>(at + 8);
            // The version and the count take two bytes each and must be there before the count is
            // read.
            if (size < 4) {
                return placeOfByte(data) + "the data chunk holds " + std::to_string(size) +
                       " bytes, too few for its version and count";
            }
            // The count follows the version word, which is passed over unread.
            const unsigned count = littleEndian16(bytes, data + 2);
            // The need is the 4 leading bytes and 4 for each colour: 256 colours take 1028. A
            // chunk may hold more than that, and the surplus is ignored.
            if (4 + std::uint64_t{4} * count > size) {
                return placeOfByte(data + 2) + std::to_string(count) + " colours need " +
                       std::to_string(4 + 4 * count) + " bytes, the data chunk holds " +
                       std::to_string(size);
            }
            PaletteEntries entries;
            for (unsigned i = 0; i < count; ++i) {
                // Entries are four bytes apart, though only the first three make the colour; the
                // fourth holds flags.
                const std::size_t color = data + 4 + 4 * std::size_t{i};
                entries.colors.push_back(
                    colorFromRgb(bytes[color], bytes[color + 1], bytes[color + 2]));
            }
            return entries;
        }
        // Chunks other than "data" are skipped with their pad byte: a size of 5 moves on by 8 + 5
        // + 1 = 14. The step is at least 8, so the loop ends even when chunk sizes are 0.
        at += 8 + size + (size & 1);
    }
    // One to seven bytes are left over, too few for a chunk header. Otherwise the chunks ended in
    // order, and the message below says that none of them was the data.
    if (at < end)
        return placeOfByte(static_cast<std::size_t>(at)) +
               "the RIFF data ends inside a chunk header";
    return placeOfByte(static_cast<std::size_t>(end)) + "the RIFF palette has no data chunk";
}

// Both kinds share the .pal extension, so the content decides. The RIFF tag is tested on the raw
// bytes first, before a binary file is split into lines; readJascPal relies on the first line
// having been matched here.
ReadResult readPal(std::span<const std::uint8_t> bytes) {
    if (hasTag(bytes, 0, "RIFF")) return readRiffPal(bytes);
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (trimmed(lines.front()) == "JASC-PAL") return readJascPal(bytes);
    return placeOfByte(0) + "neither a JASC-PAL text nor a RIFF palette";
}

// 256 colours of 3 bytes make 768; the optional count and transparent index, two bytes each, bring
// it to 772.
constexpr std::size_t kActTable = 768;
constexpr std::size_t kActWithTrailer = 772;
constexpr unsigned kActNoTransparent = 0xFFFF;

// Photoshop: 256 colours of three bytes, then optionally the count and the transparent index,
// big-endian words (0xFFFF: none).
ReadResult readAct(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kActTable) {
        return placeOfByte(bytes.size()) + "the file ends after " + std::to_string(bytes.size()) +
               " of the 768 bytes of its colour table";
    }
    if (bytes.size() != kActTable && bytes.size() != kActWithTrailer) {
        return placeOfByte(kActTable) + std::to_string(bytes.size() - kActTable) +
               " bytes follow the colour table; an .act file has 0 or 4 (its count and "
               "transparent index)";
    }
    // Without the trailer all 256 entries count as colours and there is no key.
    std::size_t count = 256;
    std::optional<std::size_t> transparent;
    if (bytes.size() == kActWithTrailer) {
        count = bigEndian16(bytes, kActTable);
        // The upper bound also keeps the loop below inside the colour table, since entry 255 ends
        // at byte 767.
        if (count == 0 || count > 256) {
            return placeOfByte(kActTable) + "the colour count " + std::to_string(count) +
                   " is not 1 to 256";
        }
        const unsigned index = bigEndian16(bytes, kActTable + 2);
        if (index != kActNoTransparent) {
            // An index at or past the count would never be met by the loop below, and the key
            // would be lost without a word.
            if (index >= count) {
                return placeOfByte(kActTable + 2) + "the transparent index " +
                       std::to_string(index) + " is not one of the " +
                       plural(count, "colour", "colours");
            }
            transparent = index;
        }
    }
    PaletteEntries entries;
    for (std::size_t i = 0; i < count; ++i) {
        const ColorValue color = colorFromRgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
        // The transparent entry becomes the key and leaves the list, so later colours move up by
        // one. With 5 colours and index 0, the first slot is taken from entry 1.
        if (transparent && *transparent == i) {
            entries.key = color;
        } else {
            entries.colors.push_back(color);
        }
    }
    return entries;
}

// One colour a line, with or without a leading #, as parseWebColor takes it. The format marks no
// entry as transparent, so the key stays empty.
ReadResult readHex(std::span<const std::uint8_t> bytes) {
    const std::vector<std::string_view> lines = linesOf(bytes);
    PaletteEntries entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.empty()) continue;
        const std::optional<ColorValue> color = parseWebColor(line);
        if (!color) return placeOfLine(i + 1) + quotedToken(line) + " is not a colour RRGGBB";
        entries.colors.push_back(*color);
    }
    return entries;
}

// Must stay in the order of entriesToWrite, because the GIMP writer pairs names and colours by
// index.
constexpr std::array<const char*, 4> kSlotNames = {"White", "Light Gray", "Dark Gray", "Black"};

// The slots in file order, then the key.
std::vector<ColorValue> entriesToWrite(const PaletteSlots& palette, std::optional<ColorValue> key) {
    // The same order in which paletteFromEntries asks for its four colours. The key has to come
    // last: the GIMP writer names whatever follows the four slots "transparent", and the .act
    // writer gives the key index 4.
    std::vector<ColorValue> colors = {palette.white, palette.lightGray, palette.darkGray,
                                      palette.black};
    if (key) colors.push_back(*key);
    return colors;
}

void append(std::vector<std::uint8_t>& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The format must take exactly three ints. The longest line in use, "255 255 255" with CR LF, is
// 13 characters, well within the buffer; a longer format would be cut by snprintf.
std::string rgbLine(ColorValue color, const char* format) {
    char line[32];
    std::snprintf(line, sizeof line, format, redOf(color), greenOf(color), blueOf(color));
    return line;
}

}  // namespace

// One leading # is optional, and after it exactly six digits of either case must remain, so the
// short form "#F80" is refused. "#FF8000" gives 15 * 16 + 15 = 255, then 8 * 16 + 0 = 128, then 0.
std::optional<ColorValue> parseWebColor(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<int, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return colorFromRgb(channels[0], channels[1], channels[2]);
}

// Goes by the name alone, in either case, so "A.GPL" is a GIMP palette. A name without an
// extension, or with another one, gives nothing.
std::optional<PaletteFormat> paletteFormatOf(std::string_view fileName) {
    const std::string_view extension = extensionOf(fileName);
    constexpr std::pair<std::string_view, PaletteFormat> kExtensions[] = {
        {"gpl", PaletteFormat::Gpl},
        {"pal", PaletteFormat::Pal},
        {"act", PaletteFormat::Act},
        {"hex", PaletteFormat::Hex},
    };
    for (const auto& [name, format] : kExtensions) {
        if (equalsIgnoringCase(extension, name)) return format;
    }
    return std::nullopt;
}

// Such files are pictures rather than palette files, and paletteFormatOf gives nothing for them;
// the colours of a decoded picture come from paletteFromSwatches.
bool isSwatchPictureName(std::string_view fileName) {
    const std::string_view extension = extensionOf(fileName);
    return equalsIgnoringCase(extension, "png") || equalsIgnoringCase(extension, "bmp");
}

std::variant<PaletteEntries, std::string> readPaletteFile(PaletteFormat format,
                                                          std::span<const std::uint8_t> bytes) {
    // The size limits are tested before a reader runs, so the work and the memory of each reader
    // are bounded. Errors come back as the string alternative, not as exceptions.
    if (bytes.empty()) return std::string("the file is empty");
    if (bytes.size() > kMaxPaletteFileBytes) {
        return placeOfByte(kMaxPaletteFileBytes) + "a palette file is at most 1 MiB";
    }
    switch (format) {
        case PaletteFormat::Gpl:
            return readGpl(bytes);
        case PaletteFormat::Pal:
            return readPal(bytes);
        case PaletteFormat::Act:
            return readAct(bytes);
        case PaletteFormat::Hex:
            return readHex(bytes);
    }
    // Reached only when format holds none of the values handled above.
    return std::string("unknown palette format");
}

PaletteEntries paletteFromSwatches(const PictureSurface& stored,
                                   std::span<const std::uint8_t> alpha) {
    constexpr std::size_t kMostColors = 256;
    PaletteEntries entries;
    const auto width = static_cast<std::size_t>(stored.width());
    // Columns are the outer loop, so colours are gathered top to bottom within a column, then from
    // left to right. In a picture of 2 by 2 the order is (0,0), (0,1), (1,0), (1,1), and the first
    // four distinct colours become the slots.
    for (int x = 0; x < stored.width(); ++x) {
        for (int y = 0; y < stored.height(); ++y) {
            // The alpha values lie row by row although the walk goes by columns, so the index is
            // worked out for each pixel: at width 4, x = 1 and y = 2 give 9.
            const std::size_t at =
                static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
            // Transparent pixels add no colour, and a pixel beyond the end of alpha counts as
            // opaque. No key is taken from a picture.
            if (at < alpha.size() && alpha[at] < 128) continue;
            const ColorValue color = stored.Point(x, y);
            // Only the first sight of a colour adds it, which keeps the order of the swatches. The
            // linear search stays short because the list stops at 256 colours.
            if (std::find(entries.colors.begin(), entries.colors.end(), color) !=
                entries.colors.end()) {
                continue;
            }
            entries.colors.push_back(color);
            // Leaving here bounds the search above for a picture with many colours; later colours
            // are dropped without an error.
            if (entries.colors.size() == kMostColors) return entries;
        }
    }
    return entries;
}

std::variant<FilePalette, std::string> paletteFromEntries(const PaletteEntries& entries) {
    const std::vector<ColorValue>& colors = entries.colors;
    // The key is held apart and does not count: a file with three colours and a key is refused.
    if (colors.size() < 4) {
        return "the file holds " + plural(colors.size(), "colour", "colours") +
               "; a palette needs four, White, Light Gray, Dark Gray and Black";
    }
    // Only the first four colours are used, but the full count is passed on, so a caller can tell
    // that the file held more.
    return FilePalette{{colors[0], colors[1], colors[2], colors[3]}, entries.key, colors.size()};
}

std::vector<std::uint8_t> writePaletteFile(PaletteFormat format, const PaletteSlots& palette,
                                           std::optional<ColorValue> key) {
    const std::vector<ColorValue> colors = entriesToWrite(palette, key);
    std::vector<std::uint8_t> bytes;
    switch (format) {
        case PaletteFormat::Gpl:
            // gplHeader accepts these lines when the file is read back. No Channels: line is
            // written, so the entries are read with three numbers.
            append(bytes, "GIMP Palette\nName: Grivane\nColumns: 0\n#\n");
            for (std::size_t i = 0; i < colors.size(); ++i) {
                append(bytes, rgbLine(colors[i], "%3d %3d %3d\t"));
                // The fifth entry exists only when there is a key, and isKeyName recognises this
                // name when the file is read.
                append(bytes, i < kSlotNames.size() ? kSlotNames[i] : "transparent");
                append(bytes, "\n");
            }
            break;
        case PaletteFormat::Pal:
            // The count includes the key, so it is 4 or 5. This text has no mark for a key: read
            // back, it is an ordinary fifth colour.
            append(bytes, "JASC-PAL\r\n0100\r\n" + std::to_string(colors.size()) + "\r\n");
            for (const ColorValue color : colors) append(bytes, rgbLine(color, "%d %d %d\r\n"));
            break;
        case PaletteFormat::Act: {
            // Zeros fill the whole table first, so entries after the ones written stay 0; the
            // count in the trailer keeps readAct from taking them as colours.
            bytes.assign(kActWithTrailer, 0);
            for (std::size_t i = 0; i < colors.size(); ++i) {
                bytes[3 * i] = static_cast<std::uint8_t>(redOf(colors[i]));
                bytes[3 * i + 1] = static_cast<std::uint8_t>(greenOf(colors[i]));
                bytes[3 * i + 2] = static_cast<std::uint8_t>(blueOf(colors[i]));
            }
            // The key follows the four slots in colors, so its index is 4. The word is written
            // high byte first: 00 04 with a key, FF FF without one.
            const unsigned transparent = key ? 4 : kActNoTransparent;
            // With 4 or 5 colours the high byte of the count is 0 and the low byte holds all of
            // it.
            bytes[kActTable] = 0;
            bytes[kActTable + 1] = static_cast<std::uint8_t>(colors.size());
            bytes[kActTable + 2] = static_cast<std::uint8_t>(transparent >> 8);
            bytes[kActTable + 3] = static_cast<std::uint8_t>(transparent & 0xFF);
            break;
        }
        case PaletteFormat::Hex:
            // Two digits a channel with leading zeros, so each line has the six digits that
            // parseWebColor requires. As in the JASC text, the key is a plain fifth line.
            for (const ColorValue color : colors) append(bytes, rgbLine(color, "%02x%02x%02x\n"));
            break;
    }
    return bytes;
}

}  // namespace grivane
