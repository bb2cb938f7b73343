// The reverse reader: BIN sprite files and Grivane's ASM and C texts back to grey levels.
#include "conversion/sprite_reader.h"

#include "conversion/output_form.h"
#include "conversion/picture_surface.h"
#include "conversion/text_lines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace grivane {

namespace {

// A number in the data, saturated so that a forged one of many digits stays an ordinary
// "too large" value.
constexpr std::uint32_t kSaturated = 0x1000000;

struct Head {
    std::uint32_t height = 0;
    std::uint32_t count = 0;  // Genlib words or Graphlib bytes a row
    bool operator==(const Head&) const = default;
};

// What one kind's data looks like, whatever form it takes.
struct Shape {
    int groupSize;        // pixels a data value of a plane covers
    bool graphlib;        // two sprites, light then dark, each behind its own head
    bool masked;          // a mask plane after each plane
    std::uint32_t limit;  // the largest data value
    const char* unit;     // what a data value is, for messages
};

Shape shapeOf(SpriteKind kind) {
    switch (kind) {
        case SpriteKind::Genlib:
            return {16, false, false, 0xFFFF, "word"};
        case SpriteKind::Graphlib:
            return {8, true, false, 0xFF, "byte"};
        case SpriteKind::GraphlibMasked:
            return {8, true, true, 0xFF, "byte"};
    }
    return {8, true, false, 0xFF, "byte"};
}

std::string spriteLabel(std::size_t index) { return "sprite " + std::to_string(index); }

std::string counted(std::uint64_t count, const char* unit) {
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// The counts of a head as a picture could give them; the reason when they cannot be.
std::optional<std::string> checkHead(const Shape& shape, const Head& head) {
    if (head.height == 0) return "the height is 0";
    if (head.count == 0) return "the width is 0";
    if (head.height > static_cast<std::uint32_t>(kMaxPictureHeight)) {
        return "the height " + std::to_string(head.height) + " is over " +
               std::to_string(kMaxPictureHeight);
    }
    const std::uint64_t width = std::uint64_t{head.count} * static_cast<unsigned>(shape.groupSize);
    if (width > static_cast<std::uint64_t>(kMaxPictureWidth)) {
        return "the width " + std::to_string(width) + " pixels (" + std::to_string(head.count) +
               " " + shape.unit + "s a row) is over " + std::to_string(kMaxPictureWidth);
    }
    return std::nullopt;
}

// BIN data: the bytes as the layouts write them.
class BinSource {
public:
    BinSource(const Shape& shape, std::span<const std::uint8_t> bytes)
        : shape_(shape), bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }
    DataPosition here() const { return {DataPosition::Unit::Byte, at_}; }
    DataPosition end() const { return {DataPosition::Unit::Byte, bytes_.size()}; }
    std::size_t headSize() const { return shape_.graphlib ? 4 : 2; }
    std::size_t left() const { return bytes_.size() - at_; }
    // How far the reading is, in bytes.
    std::size_t position() const { return at_; }
    std::size_t size() const { return bytes_.size(); }
    const char* leftOverText() const { return left() == 1 ? "byte" : "bytes"; }

    // Genlib heads are two bytes; Graphlib heads two big-endian words.
    std::optional<std::string> head(Head& head) {
        if (left() < headSize()) return "the data ends in a header";
        const std::uint8_t* b = bytes_.data() + at_;
        at_ += headSize();
        if (!shape_.graphlib) {
            head = {b[0], b[1]};
        } else {
            head = {static_cast<std::uint32_t>(b[0] << 8 | b[1]),
                    static_cast<std::uint32_t>(b[2] << 8 | b[3])};
        }
        return std::nullopt;
    }

    // rows x perRow data values into out: nothing when all are there, an empty reason when the
    // data ends first, with missing set to the bytes that are not there.
    std::optional<std::string> rows(std::uint32_t rows, std::uint32_t perRow,
                                    std::vector<std::uint32_t>& out, std::size_t& missing) {
        const std::size_t valueSize = shape_.graphlib ? 1 : 2;
        const std::size_t values = std::size_t{rows} * perRow;
        out.resize(values);
        if (left() < values * valueSize) {
            missing = values * valueSize - left();
            at_ = bytes_.size();
            return std::string{};
        }
        const std::uint8_t* b = bytes_.data() + at_;
        for (std::size_t i = 0; i < values; ++i) {
            out[i] =
                valueSize == 1 ? b[i] : static_cast<std::uint32_t>(b[2 * i] << 8 | b[2 * i + 1]);
        }
        at_ += values * valueSize;
        return std::nullopt;
    }

private:
    const Shape& shape_;
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// One line of a text that holds numbers: a head line or a data line.
struct NumberLine {
    std::size_t line = 0;
    std::vector<std::uint32_t> values;
};

// Text data, already cut into its lines of numbers.
class TextSource {
public:
    TextSource(const Shape& shape, std::vector<NumberLine> lines, std::size_t lastLine)
        : shape_(shape), lines_(std::move(lines)), lastLine_(lastLine) {}

    bool atEnd() const { return at_ == lines_.size(); }
    DataPosition here() const {
        return {DataPosition::Unit::Line, atEnd() ? lastLine_ : lines_[at_].line};
    }
    DataPosition end() const { return {DataPosition::Unit::Line, lastLine_}; }
    // How far the reading is, in lines of numbers.
    std::size_t position() const { return at_; }
    std::size_t size() const { return lines_.size(); }

    std::optional<std::string> head(Head& head) {
        const NumberLine& line = lines_[at_];
        if (line.values.size() != 2) {
            return "a head line holds the height and the width, not " +
                   counted(line.values.size(), "number");
        }
        head = {line.values[0], line.values[1]};
        ++at_;
        return std::nullopt;
    }

    // The same a line a row: an empty reason when the text ends first (missing set to the rows
    // that are not there), or the words for a row that is wrong, whose line is failedAt().
    std::optional<std::string> rows(std::uint32_t rows, std::uint32_t perRow,
                                    std::vector<std::uint32_t>& out, std::size_t& missing) {
        out.clear();
        for (std::uint32_t row = 0; row < rows; ++row) {
            if (atEnd()) {
                missing = rows - row;
                return std::string{};
            }
            const NumberLine& line = lines_[at_];
            if (line.values.size() != perRow) {
                failedAt_ = line.line;
                return "a row of this sprite holds " + counted(perRow, "number") + ", not " +
                       std::to_string(line.values.size());
            }
            for (const std::uint32_t value : line.values) {
                if (value > shape_.limit) {
                    failedAt_ = line.line;
                    return "the value " + std::to_string(value) + " does not fit a " + shape_.unit;
                }
            }
            out.insert(out.end(), line.values.begin(), line.values.end());
            ++at_;
        }
        return std::nullopt;
    }
    std::size_t failedAt() const { return failedAt_; }

private:
    const Shape& shape_;
    std::vector<NumberLine> lines_;
    std::size_t lastLine_;
    std::size_t at_ = 0;
    std::size_t failedAt_ = 0;
};

// Levels from the planes: dark bit high, light bit low; mask 0 is transparent.
SpriteImage blankSprite(const Head& head, const Shape& shape) {
    SpriteImage sprite;
    sprite.width = static_cast<int>(head.count) * shape.groupSize;
    sprite.height = static_cast<int>(head.height);
    sprite.levels.assign(static_cast<std::size_t>(sprite.width) * head.height, 0);
    return sprite;
}

SpriteImage genlibSprite(const Head& head, const Shape& shape,
                         const std::vector<std::uint32_t>& words) {
    SpriteImage sprite = blankSprite(head, shape);
    std::size_t pixel = 0;
    for (std::size_t pair = 0; pair + 1 < words.size(); pair += 2) {
        for (int bit = 15; bit >= 0; --bit) {
            sprite.levels[pixel++] = static_cast<std::uint8_t>((words[pair] >> bit & 1u) << 1 |
                                                               (words[pair + 1] >> bit & 1u));
        }
    }
    return sprite;
}

SpriteImage graphlibSprite(const Head& head, const Shape& shape,
                           const std::vector<std::uint32_t>& light,
                           const std::vector<std::uint32_t>& dark,
                           const std::vector<std::uint32_t>& mask) {
    SpriteImage sprite = blankSprite(head, shape);
    std::size_t pixel = 0;
    for (std::size_t i = 0; i < light.size(); ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            if (shape.masked && !(mask[i] >> bit & 1u)) {
                sprite.levels[pixel++] = kTransparentLevel;
            } else {
                sprite.levels[pixel++] =
                    static_cast<std::uint8_t>((dark[i] >> bit & 1u) << 1 | (light[i] >> bit & 1u));
            }
        }
    }
    return sprite;
}

// Every sprite of the data, one after another, in either form.
template <typename Source>
std::variant<std::vector<SpriteImage>, SpriteDataError> readAll(const Shape& shape, Source& source,
                                                                WorkMeter* meter) {
    constexpr bool isText = std::is_same_v<Source, TextSource>;
    const char* const ends = isText ? "the text ends" : "the data ends";
    std::vector<SpriteImage> sprites;
    std::size_t pixels = 0;  // of every sprite so far, at the padded width
    std::vector<std::uint32_t> light, dark, mask, skipped;
    beginWorkShare(meter, "of the sprites read", source.size());
    while (!source.atEnd()) {
        reachWork(meter, source.position());
        const std::string label = " (" + spriteLabel(sprites.size()) + ")";
        if constexpr (!isText) {
            if (source.left() < source.headSize() && !sprites.empty()) {
                const std::string count = std::to_string(source.left());
                return SpriteDataError{source.here(), count + " " + source.leftOverText() +
                                                          " left over after " +
                                                          spriteLabel(sprites.size() - 1)};
            }
        }
        // A fault inside one plane names where that plane failed.
        auto planes = [&](const char* what, std::uint32_t rows, std::uint32_t perRow,
                          std::vector<std::uint32_t>& out) -> std::optional<SpriteDataError> {
            const DataPosition start = source.here();
            std::size_t missing = 0;
            const std::optional<std::string> failure = source.rows(rows, perRow, out, missing);
            if (!failure) return std::nullopt;
            if (failure->empty()) {
                const std::string unit =
                    isText ? (missing == 1 ? "row" : "rows") : (missing == 1 ? "byte" : "bytes");
                return SpriteDataError{source.end(), std::string(ends) + " in the " + what + label +
                                                         ", " + std::to_string(missing) + " " +
                                                         unit + " short"};
            }
            if constexpr (isText) {
                return SpriteDataError{{DataPosition::Unit::Line, source.failedAt()},
                                       *failure + label};
            } else {
                return SpriteDataError{start, *failure + label};
            }
        };

        const DataPosition headAt = source.here();
        Head head;
        if (const auto failure = source.head(head)) {
            return SpriteDataError{headAt, *failure + label};
        }
        if (const auto wrong = checkHead(shape, head)) {
            return SpriteDataError{headAt, *wrong + label};
        }
        // Hostile data of many tiny sprites must not take unbounded memory.
        pixels += std::size_t{head.height} * head.count * static_cast<unsigned>(shape.groupSize);
        if (sprites.size() == kMaxSprites || pixels > kMaxSpritePixels) {
            return SpriteDataError{headAt, "more sprites than can be read back: at most " +
                                               std::to_string(kMaxSprites) + " sprites of " +
                                               std::to_string(kMaxSpritePixels) + " pixels in all" +
                                               label};
        }
        const std::uint32_t perRow = shape.graphlib ? head.count : 2 * head.count;
        if (!shape.graphlib) {
            if (auto error = planes("words", head.height, perRow, dark)) return *error;
            sprites.push_back(genlibSprite(head, shape, dark));
            continue;
        }
        if (auto error = planes("light plane", head.height, perRow, light)) return *error;
        if (shape.masked) {
            if (auto error = planes("light sprite's mask", head.height, perRow, mask)) {
                return *error;
            }
        }
        const DataPosition darkAt = source.here();
        if (source.atEnd()) {
            return SpriteDataError{source.end(),
                                   std::string(ends) + " before the dark sprite" + label};
        }
        Head darkHead;
        if (const auto failure = source.head(darkHead)) {
            return SpriteDataError{darkAt, *failure + label};
        }
        if (!(darkHead == head)) {
            return SpriteDataError{
                darkAt, "the dark sprite's header (height " + std::to_string(darkHead.height) +
                            ", " + counted(darkHead.count, "byte") +
                            " a row) disagrees with the light sprite's (height " +
                            std::to_string(head.height) + ", " + counted(head.count, "byte") +
                            " a row)" + label};
        }
        if (auto error = planes("dark plane", head.height, perRow, dark)) return *error;
        if (shape.masked) {
            if (auto error = planes("dark sprite's mask", head.height, perRow, skipped)) {
                return *error;
            }
        }
        sprites.push_back(graphlibSprite(head, shape, light, dark, mask));
    }
    return sprites;
}

// A Grivane text holds printable characters (UTF-8 included), TABs and line ends only; every
// Graphlib sprite file starts with a zero byte, and a Genlib one with its count of words, so
// almost every sprite file holds some other control character.
bool looksLikeText(std::span<const std::uint8_t> data) {
    if (data.empty()) return false;
    return std::none_of(data.begin(), data.end(), [](std::uint8_t c) {
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
    });
}

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::uint32_t> parseNumber(std::string_view text, std::string_view hexPrefix) {
    const bool hex = text.starts_with(hexPrefix);
    if (hex) text.remove_prefix(hexPrefix.size());
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = digitValue(c, hex);
        if (digit < 0) return std::nullopt;
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                        kSaturated);
    }
    return value;
}

// For messages: what the line held, short and printable.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 24)) {
        out += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
    }
    if (text.size() > 24) out += "...";
    return out;
}

struct Lexed {
    std::vector<NumberLine> lines;
    std::size_t lastLine = 0;
};

// How the lines of one text form hold their numbers: the values of a line (nothing when the line
// is passed over or, with foreign set, is no line of the form), the form's name for messages and
// its hexadecimal prefix.
struct LineRule {
    std::optional<std::string_view> (*values)(std::string_view line, bool& foreign);
    // The first line of the frame table after a sheet's frames, where the sprites end.
    bool (*tableStarts)(std::string_view line);
    const char* textName;
    std::string_view hexPrefix;
};

std::optional<std::string_view> asmValues(std::string_view line, bool& foreign) {
    // A data line never ends in ':', so a label is told apart whatever the name holds.
    if (line.ends_with(':')) return std::nullopt;
    if (line.starts_with(" dc.b\t") || line.starts_with(" dc.w\t")) return line.substr(6);
    foreign = true;
    return std::nullopt;
}

std::optional<std::string_view> gnuAsmValues(std::string_view line, bool& foreign) {
    if (line.ends_with(':') || line == "\t.even" || line.starts_with("\t.globl\t")) {
        return std::nullopt;
    }
    if (line.starts_with("\t.byte\t") || line.starts_with("\t.word\t")) return line.substr(7);
    foreign = true;
    return std::nullopt;
}

std::optional<std::string_view> cValues(std::string_view line, bool& foreign) {
    if (line == "}," || line == "}};" || line.ends_with(" = {")) return std::nullopt;
    std::string_view values = line;
    if (values.starts_with('{')) values.remove_prefix(1);
    if (!values.starts_with('\t')) {
        foreign = true;
        return std::nullopt;
    }
    values.remove_prefix(1);
    if (values.ends_with(',')) values.remove_suffix(1);
    return values;
}

// The table opens with its frame count: an equate, a symbol set, a macro.
bool asmTableStarts(std::string_view line) {
    return !line.ends_with(':') && line.find(" equ ") != std::string_view::npos;
}
bool gnuAsmTableStarts(std::string_view line) { return line.starts_with("\t.set\t"); }
bool cTableStarts(std::string_view line) { return line.starts_with("#define "); }

constexpr LineRule kAsmLines{asmValues, asmTableStarts, "an ASM text", "$"};
constexpr LineRule kGnuAsmLines{gnuAsmValues, gnuAsmTableStarts, "a GNU as text", "0x"};
constexpr LineRule kCLines{cValues, cTableStarts, "a C text", "0x"};

// The text's lines of numbers, with labels, names and braces dropped.
std::variant<Lexed, SpriteDataError> lexText(std::string_view text, const LineRule& rule,
                                             WorkMeter* meter) {
    Lexed lexed;
    std::size_t number = 0;
    std::string_view line;
    const std::size_t size = text.size();
    beginWorkShare(meter, "of the text read", size);
    while (nextLine(text, line, number)) {
        reachWork(meter, size - text.size());
        if (line.empty()) continue;
        if (rule.tableStarts(line)) break;
        const DataPosition at{DataPosition::Unit::Line, number};
        bool foreign = false;
        const std::optional<std::string_view> found = rule.values(line, foreign);
        if (foreign) {
            return SpriteDataError{
                at, "'" + shown(line) + "' is no line of " + std::string(rule.textName)};
        }
        if (!found) continue;
        std::string_view values = *found;
        NumberLine numbers{number, {}};
        for (;;) {
            const std::size_t comma = values.find(',');
            const std::string_view part = values.substr(0, comma);
            const auto value = parseNumber(part, rule.hexPrefix);
            if (!value) return SpriteDataError{at, "'" + shown(part) + "' is not a number"};
            numbers.values.push_back(*value);
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
        lexed.lines.push_back(std::move(numbers));
    }
    lexed.lastLine = number;
    if (lexed.lines.empty()) {
        return SpriteDataError{{DataPosition::Unit::Line, std::max<std::size_t>(number, 1)},
                               "the text holds no sprite"};
    }
    return lexed;
}

std::variant<std::vector<SpriteImage>, SpriteDataError> readBin(const Shape& shape,
                                                                std::span<const std::uint8_t> data,
                                                                WorkMeter* meter) {
    if (data.empty()) return SpriteDataError{{}, "the data is empty"};
    BinSource source(shape, data);
    return readAll(shape, source, meter);
}

// The header holds each sprite file's bytes as an array of unsigned char, "0x00, 0x01, ...";
// the arrays' bytes one after another are read as BIN data, and a fault is named by the line
// of its byte.
std::variant<std::vector<SpriteImage>, SpriteDataError> readHeader(const Shape& shape,
                                                                   std::string_view text,
                                                                   WorkMeter* meter) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> lineOfByte;
    int pictureWidth = 0;
    bool inArray = false;
    std::size_t number = 0;
    std::size_t closing = 1;  // the line that ends the last array
    std::string_view line;
    const std::size_t size = text.size();
    beginWorkShare(meter, "of the text read", size);
    while (nextLine(text, line, number)) {
        reachWork(meter, size - text.size());
        if (!inArray) {
            // "#define NAME_WIDTH 10": the first one is the picture's (or each frame's) width.
            const std::size_t blank = line.rfind(' ');
            if (pictureWidth == 0 && line.starts_with("#define ") &&
                blank != std::string_view::npos && line.substr(0, blank).ends_with("_WIDTH")) {
                pictureWidth =
                    static_cast<int>(parseNumber(line.substr(blank + 1), "0x").value_or(0));
            }
            // The table of frames holds pointers, not bytes.
            inArray = line.starts_with("static const unsigned char ") &&
                      !line.starts_with("static const unsigned char *") && line.ends_with("[] = {");
            continue;
        }
        if (line == "};") {
            inArray = false;
            closing = number;
            continue;
        }
        const DataPosition at{DataPosition::Unit::Line, number};
        std::string_view values = line;
        while (values.starts_with(' ')) values.remove_prefix(1);
        if (values.ends_with(',')) values.remove_suffix(1);
        for (;;) {
            const std::size_t comma = values.find(',');
            const std::string_view part = values.substr(0, comma);
            const auto value = parseNumber(part, "0x");
            if (!value) return SpriteDataError{at, "'" + shown(part) + "' is not a number"};
            if (*value > 0xFF) {
                return SpriteDataError{
                    at, "the value " + std::to_string(*value) + " does not fit a byte"};
            }
            bytes.push_back(static_cast<std::uint8_t>(*value));
            lineOfByte.push_back(number);
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
            if (values.starts_with(' ')) values.remove_prefix(1);
        }
    }
    if (inArray) {
        return SpriteDataError{{DataPosition::Unit::Line, std::max<std::size_t>(number, 1)},
                               "the text ends inside an array"};
    }
    if (bytes.empty()) {
        return SpriteDataError{{DataPosition::Unit::Line, std::max<std::size_t>(number, 1)},
                               "the text holds no sprite"};
    }
    auto read = readBin(shape, bytes, meter);
    if (auto* error = std::get_if<SpriteDataError>(&read)) {
        const std::size_t byte = error->at.value;
        error->at = {DataPosition::Unit::Line,
                     byte < lineOfByte.size() ? lineOfByte[byte] : closing};
        return read;
    }
    auto& sprites = std::get<std::vector<SpriteImage>>(read);
    const bool fits = std::all_of(sprites.begin(), sprites.end(), [&](const SpriteImage& sprite) {
        return pictureWidth > sprite.width - shape.groupSize && pictureWidth <= sprite.width;
    });
    if (fits) {
        for (SpriteImage& sprite : sprites) sprite.pictureWidth = pictureWidth;
    }
    return read;
}

template <const LineRule& rule>
std::variant<std::vector<SpriteImage>, SpriteDataError> readLexed(SpriteKind kind,
                                                                  std::string_view text,
                                                                  WorkMeter* meter) {
    auto lexed = lexText(text, rule, meter);
    if (auto* error = std::get_if<SpriteDataError>(&lexed)) return *error;
    Lexed& lines = std::get<Lexed>(lexed);
    const Shape shape = shapeOf(kind);
    TextSource source(shape, std::move(lines.lines), lines.lastLine);
    return readAll(shape, source, meter);
}

std::variant<std::vector<SpriteImage>, SpriteDataError> readHeaderText(SpriteKind kind,
                                                                       std::string_view text,
                                                                       WorkMeter* meter) {
    return readHeader(shapeOf(kind), text, meter);
}

std::variant<std::vector<SpriteImage>, SpriteDataError> readText(SpriteKind kind,
                                                                 std::span<const std::uint8_t> data,
                                                                 WorkMeter* meter) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::string_view rest = text;
    std::string_view line;
    std::size_t number = 0;
    while (nextLine(rest, line, number) && line.empty()) {
    }
    if (line.empty()) {
        return SpriteDataError{{DataPosition::Unit::Line, std::max<std::size_t>(number, 1)},
                               "the text holds no sprite"};
    }
    // Every Grivane text opens with a label (ASM), a named initialiser (C), an alignment (GNU as)
    // or a comment (the header).
    const std::span<const OutputForm> forms = outputForms();
    for (auto form = forms.rbegin(); form != forms.rend(); ++form) {
        if (form->reader && form->reader->opens(line)) return form->reader->read(kind, text, meter);
    }
    return SpriteDataError{{DataPosition::Unit::Line, number},
                           "not one of Grivane's texts: it should open with a label "
                           "'NAME:' or an initialiser 'NAME = {'"};
}

// The lexing rule of a text of the forms whose lines hold numbers, told by its first line.
const LineRule* lineRuleOf(std::string_view text) {
    std::string_view rest = text;
    std::string_view line;
    std::size_t number = 0;
    while (nextLine(rest, line, number) && line.empty()) {
    }
    if (line.starts_with("/*") || line.starts_with("#")) return nullptr;
    if (line == "\t.even" || line.starts_with("\t.globl\t")) return &kGnuAsmLines;
    if (line.ends_with(" = {")) return &kCLines;
    if (line.ends_with(':')) return &kAsmLines;
    return nullptr;
}

}  // namespace

constinit const TextReader kAsmReader{[](std::string_view line) { return line.ends_with(':'); },
                                      readLexed<kAsmLines>};
constinit const TextReader kCReader{[](std::string_view line) { return line.ends_with(" = {"); },
                                    readLexed<kCLines>};
constinit const TextReader kGnuAsmReader{
    [](std::string_view line) { return line == "\t.even" || line.starts_with("\t.globl\t"); },
    readLexed<kGnuAsmLines>};
constinit const TextReader kHeaderReader{
    [](std::string_view line) { return line.starts_with("/*") || line.starts_with("#"); },
    readHeaderText};

std::optional<int> rowAtLine(SpriteKind kind, std::span<const std::uint8_t> data,
                             std::size_t line) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    const LineRule* rule = lineRuleOf(text);
    if (!rule) return std::nullopt;
    auto lexed = lexText(text, *rule, nullptr);
    const auto* lines = std::get_if<Lexed>(&lexed);
    if (!lines) return std::nullopt;
    // Each head line is followed by its plane's rows, and in the masked kind the mask's.
    const int planes = kind == SpriteKind::GraphlibMasked ? 2 : 1;
    for (std::size_t at = 0; at < lines->lines.size();) {
        const NumberLine& head = lines->lines[at++];
        if (head.values.empty() || head.line == line) return std::nullopt;
        const std::size_t height = std::min<std::size_t>(head.values[0], kMaxPictureHeight);
        for (std::size_t row = 0;
             row < static_cast<std::size_t>(planes) * height && at < lines->lines.size();
             ++row, ++at) {
            if (lines->lines[at].line == line) return static_cast<int>(row % height) + 1;
        }
    }
    return std::nullopt;
}

std::variant<std::vector<SpriteImage>, SpriteDataError> readSprites(
    SpriteKind kind, std::span<const std::uint8_t> data, WorkMeter* meter) {
    const Shape shape = shapeOf(kind);
    if (!looksLikeText(data)) return readBin(shape, data, meter);
    // A sprite file of only printable bytes (a large all-black Genlib sprite can be one) is
    // still read as one when it is no text.
    auto text = readText(kind, data, meter);
    if (std::holds_alternative<std::vector<SpriteImage>>(text)) return text;
    auto bin = readBin(shape, data, meter);
    if (std::holds_alternative<std::vector<SpriteImage>>(bin)) return bin;
    return text;
}

}  // namespace grivane
