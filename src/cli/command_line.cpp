// grivane-convert's options, parsed with getopt_long from one table that also writes --help.
#include "cli/command_line.h"

#include "cli/palette_syntax.h"
#include "cli/sprite_label.h"
#include "conversion/palette_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <getopt.h>
#include <string_view>
#include <utility>

#ifndef GRIVANE_VERSION
// A build that sets GRIVANE_VERSION has to give a string literal, quotes included, because
// versionText() joins it to the literals beside it at compile time. Without one, --version prints
// "grivane-convert unknown".
#define GRIVANE_VERSION "unknown"
#endif

namespace grivane {

namespace {

// Takes the option's value (empty for a switch); the words of a value the option refuses.
using ApplyOption = std::optional<std::string> (*)(ConvertOptions& options,
                                                   const std::string& value);

// One option: its spellings, its line in --help and what it does. Adding an option is adding a
// row here (and a field in ConvertOptions); a rule between options goes in checkCombinations.
struct OptionRow {
    char shortName;         // '\0' when there is none
    const char* longName;   // nullptr when there is none
    const char* valueName;  // nullptr for a switch
    const char* help;       // lines separated by '\n'
    // A plain function pointer, which a lambda without captures converts to, so that the whole
    // table can be constexpr. parseCommandLine() calls it while the options are still being filled
    // in, so it should not rely on another option's field; rules between options run afterwards,
    // in checkOptionRules().
    ApplyOption apply;
    // Given again, a value joins the ones before it, after a NUL, which no argument holds.
    bool repeatable = false;
};

// The spellings are matched exactly, case included, and kindSpellings() hands them out in this
// order.
constexpr std::pair<const char*, SpriteKind> kKinds[] = {
    {"genlib", SpriteKind::Genlib},
    {"graphlib", SpriteKind::Graphlib},
    {"graphlib-masked", SpriteKind::GraphlibMasked},
};

// Searches from the front and compares the whole text; the first match wins, and nullopt means
// that the table has no such name. The array is taken by reference so that its length is deduced.
template <typename Value, std::size_t N>
std::optional<Value> lookUp(const std::pair<const char*, Value> (&table)[N],
                            std::string_view name) {
    for (const auto& [text, value] : table) {
        if (name == text) return value;
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A count in plain decimal digits, no sign, within 1 to limit.
std::optional<int> positiveCount(std::string_view text, int limit) {
    // Nine digits are the most let through: 999999999 still fits a 32-bit int, so the loop below
    // cannot overflow whatever the limit is. Leading zeros count towards the nine: "007" is 7, but
    // "0000000001" is refused.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The loop gives 0 for "0", which is no count here. An option that counts from 0, as --frame
    // does, has to take "0" before it calls this.
    if (value < 1 || value > limit) return std::nullopt;
    return value;
}

// --help and --version are answered before any other option's value is looked at, so that
// "-h -k nonsense" still shows the help.
constexpr const char* kHelpName = "help";
// More than a machine's processors buys nothing; a batch takes at most 128 pictures ahead anyway.
constexpr int kMaxJobs = 1024;
constexpr const char* kVersionName = "version";

// A row's index is its identity: Scanned::values has one slot a row, and getopt_long's code for a
// long option is kLongCodeBase plus the index. --help lists the rows in this order and
// parseCommandLine() applies them in it. The codes and slots are computed from the table, so a new
// row may stand anywhere. Short names have to stay unique, as rowOf() takes the first that fits.
constexpr OptionRow kOptions[] = {
    {'k', "kind", "KIND", "genlib | graphlib | graphlib-masked (default graphlib)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         const std::optional<SpriteKind> kind = lookUp(kKinds, value);
         if (!kind)
             return "unknown kind " + quoted(value) + " (genlib, graphlib or graphlib-masked)";
         options.kind = *kind;
         return std::nullopt;
     }},
    {'f', "format", "FORMAT",
     "bin | asm | c | h (default asm); h: a C header\n"
     "that declares the BIN bytes, for C and C++",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // findOutputForm() gives a null pointer for an unknown word. The form chosen here is not
         // final: when --syntax is given too, parseCommandLine() looks it up again with the
         // syntax.
         const OutputForm* form = findOutputForm(value);
         if (!form) return "unknown format " + quoted(value) + " (bin, asm, c or h)";
         options.form = form;
         return std::nullopt;
     }},
    {'\0', "syntax", "SYNTAX",
     "for -f asm: motorola (dc.b/dc.w, the default; GNU\n"
     "as needs --mri) | gnu (.byte/.word, plain GNU as)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // Forms without a syntax are passed over, so an empty value matches none and is refused.
         // The syntax is just noted here; the form that goes with it is looked up at the end of
         // parseCommandLine(), after the rules have made sure that the format is asm.
         for (const OutputForm& form : outputForms()) {
             if (!form.syntax.empty() && form.syntax == value) {
                 options.syntax = form.syntax;
                 return std::nullopt;
             }
         }
         return "unknown syntax " + quoted(value) + " (motorola or gnu)";
     }},
    {'n', "name", "NAME",
     "sprite name, used verbatim as the label prefix, no\n"
     "control characters (default sprite; with -d, each\n"
     "picture's file name without extension made an\n"
     "identifier: hero-walk.png gives hero_walk)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // A line end in a name would end the label's line and start one of the name's own.
         if (hasControlCharacter(value)) {
             return "the sprite name " + quoted(value) + " holds a control character";
         }
         options.spriteName = value;
         return std::nullopt;
     }},
    {'p', "palette", "COLOURS",
     "WHITE,LIGHT,DARK,BLACK as RRGGBB hex, red first as\n"
     "on the web, a leading # allowed\n"
     "(default FFFFFF,C0C0C0,808080,000000)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // parsePalette() gives either the colours or the words of what is wrong with them; the
         // words are put after the value as it was typed.
         auto parsed = parsePalette(value);
         if (auto* error = std::get_if<std::string>(&parsed)) {
             return "bad palette " + quoted(value) + ": " + *error;
         }
         options.palette = std::get<PaletteSlots>(parsed);
         return std::nullopt;
     }},
    {'\0', "palette-file", "FILE",
     "read the palette from a .gpl, .pal, .act or .hex\n"
     "file, or a .png or .bmp swatch strip: its first\n"
     "four colours, and a masked palette's key",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // Refused when neither test takes the value: one knows the palette formats, the other the
         // swatch pictures. --write-palette below asks the first test alone, so a .png can give a
         // palette but cannot be written as one.
         if (!paletteFormatOf(value) && !isSwatchPictureName(value)) {
             return "--palette-file reads .gpl, .pal, .act, .hex, .png or .bmp files, not " +
                    quoted(value);
         }
         options.paletteFile = value;
         return std::nullopt;
     }},
    {'\0', "key", "RRGGBB",
     "graphlib-masked: the colour that is transparent;\n"
     "every other pixel must be of the palette",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // options.key stays unset without --key, so no colour has to stand for "no key". Whether
         // the kind has a use for a key is asked later, in checkPalette(), when -k has been
         // applied as well.
         const std::optional<ColorValue> key = parseWebColor(value);
         if (!key) return "bad key " + quoted(value) + ": give one colour RRGGBB";
         options.key = key;
         return std::nullopt;
     }},
    {'\0', "write-palette", "FILE",
     "one picture: also write the palette used as .gpl,\n"
     ".pal, .act or .hex, with the output, all or none",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (!paletteFormatOf(value)) {
             return "--write-palette writes .gpl, .pal, .act or .hex files, not " + quoted(value);
         }
         options.writePalette = value;
         return std::nullopt;
     }},
    {'a', "autodetect", nullptr,
     "fill the palette from each picture, exactly as the\n"
     "palette window's Autodetect does (not with -p); a\n"
     "picture of fewer or more than four colours is\n"
     "refused; with --nearest, the four most frequent\n"
     "colours of pixels of alpha 128 or more; masked,\n"
     "never the key: five colours or more need --key",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.autodetect = true;
         return std::nullopt;
     }},
    {'o', "output", "FILE", "one picture: write here; '-' or no -o: standard output",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "-o needs a file name ('-' for standard output)";
         // "-" is stored as an empty name, the same as no -o at all, so one test finds standard
         // output. standardOutputNamed keeps the difference between "-o -" and no -o. An empty
         // value is refused above, as it would otherwise pass for standard output.
         options.output = value == "-" ? std::string() : value;
         options.standardOutputNamed = value == "-";
         return std::nullopt;
     }},
    {'d', "output-dir", "DIR",
     "one or more pictures: write each to DIR/NAME.EXT,\n"
     "NAME the picture's file name without extension,\n"
     "EXT bin, asm or h (for c and h)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "-d needs a folder";
         options.outputDir = value;
         return std::nullopt;
     }},
    {'\0', "mkdir", nullptr, "with -d: create DIR and its missing parents first",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.makeOutputDir = true;
         return std::nullopt;
     }},
    {'j', "jobs", "N",
     "convert N pictures at once (default: one per CPU\n"
     "this process may run on; 1: one after the other)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         const std::optional<int> jobs = positiveCount(value, kMaxJobs);
         if (!jobs)
             return "bad job count " + quoted(value) + ": give 1 to " + std::to_string(kMaxJobs);
         // The count is 1 to kMaxJobs by now, so the cast to unsigned cannot wrap.
         options.jobs = static_cast<unsigned>(*jobs);
         return std::nullopt;
     }},
    {'\0', "if-changed", nullptr,
     "leave every file that already holds exactly the\n"
     "bytes to write as it is (its time kept, for ninja's\n"
     "restat); the others are written as without it",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.ifChanged = true;
         return std::nullopt;
     }},
    {'\0', "depfile", "FILE",
     "also write FILE, a make rule: every file the run\n"
     "writes depends on every file it reads (pictures,\n"
     "palette file, response files); for make's -include\n"
     "and ninja's or CMake's DEPFILE; kept when the same",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--depfile needs a file name";
         options.depfile = value;
         return std::nullopt;
     }},
    {'\0', "list-outputs", nullptr,
     "print the files the run would write, one a line,\n"
     "and write nothing (for CMake's OUTPUT lists and\n"
     "clean rules)",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.listOutputs = true;
         return std::nullopt;
     }},
    {'\0', "preview", "PNG",
     "one picture: also write a PNG of the sprite as it\n"
     "will look; the output and the preview are written\n"
     "both or neither",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--preview needs a file name";
         options.preview = value;
         return std::nullopt;
     }},
    {'\0', "nearest", nullptr,
     "every pixel of alpha 128 or more takes the palette\n"
     "colour nearest to its colour as stored (ties: Black,\n"
     "Light Gray, Dark Gray, White); every pixel below is\n"
     "White, or transparent with graphlib-masked: then\n"
     "transparency comes from alpha only",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.nearest = true;
         return std::nullopt;
     }},
    {'\0', "preview-changes", "PNG",
     "one picture: also write a PNG of the sprite with\n"
     "every pixel that matched no palette colour (or,\n"
     "with --nearest, that moved) in red",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--preview-changes needs a file name";
         options.previewChanges = value;
         return std::nullopt;
     }},
    {'q', "quiet", nullptr, "print no warnings and no progress line",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.quiet = true;
         return std::nullopt;
     }},
    {'\0', "strict", nullptr,
     "a picture that would draw a warning is an error:\n"
     "nothing is written for it",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.strict = true;
         return std::nullopt;
     }},
    {'v', "verbose", nullptr,
     "print the status line texts the windows would show,\n"
     "on stderr",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.verbose = true;
         return std::nullopt;
     }},
    {'\0', "frames", "WxH",
     "each picture is a sheet of frames of W x H pixels\n"
     "(up to 240 x 128; the sheet up to 4096 x 4096),\n"
     "numbered row by row from 0 and named NAME_k",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // "16x32" has its x at 2, and the parts "16" and "32" give frames 16 wide and 32 high.
         // Without an x, find() gives npos: the width is then read from the whole text and the
         // height is nullopt, so "16" is refused. A second x falls in the height's text, where it
         // is no digit, so "16x32x2" is refused too.
         const std::size_t x = value.find('x');
         const auto width = positiveCount(std::string_view(value).substr(0, x), kMaxPictureWidth);
         const auto height =
             x == std::string::npos
                 ? std::nullopt
                 : positiveCount(std::string_view(value).substr(x + 1), kMaxPictureHeight);
         if (!width || !height) {
             return "bad frame size " + quoted(value) + ": give WxH, 1x1 to " +
                    std::to_string(kMaxPictureWidth) + "x" + std::to_string(kMaxPictureHeight);
         }
         options.frames = FrameSize{*width, *height};
         return std::nullopt;
     }},
    {'\0', "frame", "N",
     "a layered picture (.aseprite, .ase): convert its\n"
     "frame N (from 0) alone; without it, a file of several\n"
     "frames is a sheet of them, named NAME_k",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // Counted from 0: the count of frames before it.
         const auto after = value == "0" ? std::optional<int>(0) : positiveCount(value, 4095);
         if (!after) return "bad frame " + quoted(value) + ": give 0 to 4095";
         options.frame = *after;
         return std::nullopt;
     }},
    {'\0', "layer", "NAME",
     "a layered picture: draw only the layer NAME, hidden\n"
     "or not (a group: its visible layers); repeatable",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         // The values of a repeated --layer arrive as one string, joined with NULs by scan():
         // "body", NUL, "arm" gives the layers body and arm. At the last piece find() returns npos
         // and substr() stops at the end of the string. The test for npos has to come before end +
         // 1, which would wrap to 0 and start the list again.
         for (std::size_t at = 0;;) {
             const std::size_t end = value.find('\0', at);
             options.layers.push_back(value.substr(at, end - at));
             if (end == std::string::npos) break;
             at = end + 1;
         }
         return std::nullopt;
     },
     true},
    {'\0', "tag", "NAME",
     "a layered picture: only the frames of its tag NAME,\n"
     "as a sheet numbered from 0 with the tag's animation",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--tag needs a tag's name";
         options.tag = value;
         return std::nullopt;
     }},
    {'\0', "skip-empty", nullptr,
     "with --frames: leave out frames that draw nothing;\n"
     "the others keep their numbers",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.skipEmpty = true;
         return std::nullopt;
     }},
    {'\0', "table", nullptr,
     "with --frames and a text form: end it in a table of\n"
     "the frames, NAME_frames and NAME_FRAME_COUNT (-f h\n"
     "has one always)",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.table = true;
         return std::nullopt;
     }},
    {'\0', "dedupe", nullptr,
     "with --frames: store frames of the same bytes once;\n"
     "the tables point at the one copy",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.dedupe = true;
         return std::nullopt;
     }},
    {'\0', "mirror", nullptr,
     "with --frames: also store each frame's mirror image\n"
     "(left to right) as NAME_k_mirror, in the tables\n"
     "NAME_frames_mirror",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.mirror = true;
         return std::nullopt;
     }},
    {'\0', "crop", nullptr,
     "with --frames: cut each frame to what it draws; the\n"
     "tables give its place in the cell (NAME_offsets),\n"
     "and a frame that draws nothing stores nothing (its\n"
     "entry is 0)",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.crop = true;
         return std::nullopt;
     }},
    {'\0', "index", "FILE",
     "with --frames and -f bin: also write FILE, the\n"
     "offset and size of each frame in the BIN file (with\n"
     "--check compare it, with --reverse read it)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--index needs a file name";
         options.index = value;
         return std::nullopt;
     }},
    {'\0', "animation", "NAME=K,K,...[@MS]",
     "with --frames: an animation of the frames K in this\n"
     "order, each shown MS milliseconds (default 100; or\n"
     "@MS,MS,... for one duration a frame), as\n"
     "NAME_NAME_frames, _durations and _LENGTH after the\n"
     "frame table, and with --preview PNG an animated\n"
     "PNG_NAME.png; repeatable",
     [](ConvertOptions& options, const std::string& values) -> std::optional<std::string> {
         // Split at the NULs as for --layer. Each animation is added before the next is parsed, so
         // the comparison of names covers the earlier values of the same string: "walk=0,1"
         // followed by "walk=2,3" is refused at the second. The first is in the options by then,
         // so after an error they are partly filled.
         for (std::size_t at = 0;;) {
             const std::size_t end = values.find('\0', at);
             const std::string value = values.substr(at, end - at);
             auto parsed = parseAnimation(value);
             if (auto* error = std::get_if<std::string>(&parsed)) {
                 return "bad animation " + quoted(value) + ": " + *error;
             }
             for (const Animation& other : options.animations) {
                 if (other.name == std::get<Animation>(parsed).name) {
                     return "two animations are named " + quoted(other.name);
                 }
             }
             options.animations.push_back(std::move(std::get<Animation>(parsed)));
             if (end == std::string::npos) break;
             at = end + 1;
         }
         return std::nullopt;
     },
     true},
    {'\0', "check", "DATA",
     "compare DATA with the picture's conversion and write\n"
     "nothing: exit 0 when they are the same bytes, 1 when\n"
     "they differ, 2 when DATA or the picture cannot be read",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--check needs a data file";
         options.check = value;
         return std::nullopt;
     }},
    {'\0', "reverse", nullptr,
     "read sprite data of the kind -k (BIN, ASM, C, GNU as\n"
     "or header, told apart by content) and write it as a\n"
     "PNG in the palette's colours, mask 0 transparent",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.reverse = true;
         return std::nullopt;
     }},
    {'w', "width", "WIDTH",
     "with --reverse: cut each sprite to this width, which\n"
     "lies in its last 16 (Genlib) or 8 pixels",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         const auto width = positiveCount(value, kMaxPictureWidth);
         if (!width) {
             return "bad width " + quoted(value) + ": give 1 to " +
                    std::to_string(kMaxPictureWidth);
         }
         options.width = *width;
         return std::nullopt;
     }},
    {'\0', "columns", "C",
     "with --reverse: several sprites in rows of C\n"
     "(default: all in one row)",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         const auto columns = positiveCount(value, 65536);
         if (!columns) return "bad column count " + quoted(value) + ": give 1 to 65536";
         options.columns = *columns;
         return std::nullopt;
     }},
    {'\0', "project", "FILE",
     "build every sprite of the project file FILE (TOML;\n"
     "see grivane-convert(1)); with --check (no DATA),\n"
     "compare every output instead of writing",
     [](ConvertOptions& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "--project needs a file name";
         options.project = value;
         return std::nullopt;
     }},
    {'h', kHelpName, nullptr, "usage with an example",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         // Nothing is printed here; the request is noted for the caller. parseCommandLine()
         // returns as soon as it has applied this row, so the other fields keep their defaults.
         options.request = ConvertOptions::Request::Help;
         return std::nullopt;
     }},
    {'V', kVersionName, nullptr, "the program's name, version and copyright",
     [](ConvertOptions& options, const std::string&) -> std::optional<std::string> {
         options.request = ConvertOptions::Request::Version;
         return std::nullopt;
     }},
};

// Also the answer "no such row" of rowNamed() and rowOf(). It is one past the last index, so it
// has to be tested for before it is used on kOptions or Scanned::values.
constexpr std::size_t kOptionCount = std::size(kOptions);

// getopt_long's code for a long option: past every character, so it never meets a short one.
constexpr int kLongCodeBase = 256;

// Compares whole names, without their dashes: "out" is not "output". rowOf() and noteRefusal()
// depend on this to turn away the abbreviations that getopt_long would take.
bool hasLongName(const OptionRow& row, std::string_view name) {
    return row.longName != nullptr && name == row.longName;
}

bool isRequestRow(const OptionRow& row) {
    return hasLongName(row, kHelpName) || hasLongName(row, kVersionName);
}

std::size_t rowNamed(std::string_view longName) {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (hasLongName(kOptions[i], longName)) return i;
    }
    return kOptionCount;
}

// "--name=value" to "--name".
std::string_view optionPart(std::string_view argument) {
    return argument.substr(0, argument.find('='));
}

// The value each option was last given (as with every Unix tool, the last one counts), the
// pictures, and the first thing getopt_long could not take.
struct Scanned {
    // One slot a row of kOptions, at the same index. Unset means that the option was not given; a
    // switch that was given holds an empty string. Whether an option was given is therefore
    // has_value(), not whether the text is empty.
    std::optional<std::string> values[kOptionCount];
    std::vector<std::string> pictures;
    // Kept apart from otherError because parseCommandLine() reports it first, even when the other
    // fault stands earlier on the line: "--quiet=1 --nonsense" is answered with the unknown option
    // --nonsense.
    std::optional<std::string> unknownOption;
    std::optional<std::string> otherError;
};

// getopt_long keeps its place in globals; they are put back afterwards, so that parsing
// leaves no trace (a test may parse many command lines in one process).
class GetoptStateScope {
public:
    GetoptStateScope()
        : optind_(::optind), opterr_(::opterr), optopt_(::optopt), optarg_(::optarg) {
        ::optind = 0;  // 0, not 1: glibc then also forgets the ordering and any half-read cluster
        ::opterr = 0;
    }
    // Runs when scan() returns, after the last read of ::optind there. Whatever is wanted of
    // getopt_long's globals has to be copied before that.
    ~GetoptStateScope() {
        ::optind = optind_;
        ::opterr = opterr_;
        ::optopt = optopt_;
        ::optarg = optarg_;
    }
    // A copy would put the globals back a second time, at a moment that has nothing to do with the
    // scan.
    GetoptStateScope(const GetoptStateScope&) = delete;
    GetoptStateScope& operator=(const GetoptStateScope&) = delete;

private:
    int optind_;
    int opterr_;
    int optopt_;
    char* optarg_;
};

// getopt_long's spellings of the table: the short options' string and the long options.
struct GetoptTables {
    std::string shortOptions = "-:";  // pictures in order, without permuting; ':' for missing
    std::vector<option> longOptions;
};

// Built from kOptions, the short options' string is "-:k:f:n:p:ao:d:j:qvw:hV", where a ':' after a
// letter marks an option that takes a value. Among the long ones --kind, in row 0, has the code
// 256 and --format the code 257. The names are not copied: the entries point at the table's own
// literals.
GetoptTables getoptTables() {
    GetoptTables tables;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionRow& row = kOptions[i];
        if (row.shortName != '\0') {
            tables.shortOptions += row.shortName;
            if (row.valueName) tables.shortOptions += ':';
        }
        if (row.longName) {
            // The null flag makes getopt_long return the code; with a pointer there it would store
            // the code and return 0.
            tables.longOptions.push_back({row.longName,
                                          row.valueName ? required_argument : no_argument, nullptr,
                                          kLongCodeBase + static_cast<int>(i)});
        }
    }
    // getopt_long is told no length; it reads the long options up to an entry of zeros.
    tables.longOptions.push_back({nullptr, 0, nullptr, 0});
    return tables;
}

// The first text put into a slot stays, so of several unknown options the one furthest left is
// reported.
void note(std::optional<std::string>& slot, std::string text) {
    if (!slot) slot = std::move(text);
}

// What getopt_long refused ('?' or ':'), in the words of the option as spelt in current.
void noteRefusal(int code, std::string_view current, Scanned& scanned) {
    // glibc leaves optopt 0 after a long name it does not know or finds ambiguous, the option's
    // code (256 or more) after a known long option whose value is missing or unwanted, and the
    // character itself after a refused short option. The start of current alone would not tell
    // which of these it was.
    const bool isLong = current.starts_with("--") && (::optopt == 0 || ::optopt >= kLongCodeBase);
    const std::string spelled =
        isLong ? std::string(optionPart(current)) : std::string("-") + char(::optopt);
    // An abbreviation of a long name is no name of the option (getopt_long would take it): it
    // is unknown, whatever else is wrong with it.
    const bool exact = isLong && ::optopt >= kLongCodeBase &&
                       hasLongName(kOptions[::optopt - kLongCodeBase], spelled.substr(2));
    // "--quiet=1" comes with the code of quiet and is spelt in full, so it ends at "unexpected
    // value after '--quiet'". "--qui=1" comes with the same code, but the spelling is not the
    // row's name, so it is an unknown option. A "-k" at the very end comes as ':' and gives
    // "missing value after '-k'".
    if (isLong && !exact) {
        note(scanned.unknownOption, "unknown option " + quoted(spelled));
    } else if (code == ':') {
        note(scanned.otherError, "missing value after " + quoted(spelled));
    } else if (isLong) {
        note(scanned.otherError, "unexpected value after " + quoted(spelled));
    } else {
        note(scanned.unknownOption, "unknown option " + quoted(spelled));
    }
}

// The row of an option getopt_long took; kOptionCount for an abbreviated long name, which is
// noted as unknown.
std::size_t rowOf(int code, std::string_view current, Scanned& scanned) {
    // getopt_long takes any unambiguous beginning of a long name: "--qui" arrives here with the
    // code of quiet. The spelling on the command line is compared with the row's name and refused
    // when it is shorter, so a new option that begins alike cannot make a spelling that used to
    // work ambiguous. A "=value" is cut off before the comparison.
    if (code >= kLongCodeBase) {
        const auto row = static_cast<std::size_t>(code - kLongCodeBase);
        if (hasLongName(kOptions[row], optionPart(current).substr(2))) return row;
        note(scanned.unknownOption, "unknown option " + quoted(optionPart(current)));
        return kOptionCount;
    }
    // A short option's code is its own character. Rows without a short name are passed over, so
    // their '\0' can match nothing.
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (kOptions[i].shortName != '\0' && kOptions[i].shortName == code) return i;
    }
    return kOptionCount;  // cannot happen: every code comes from the table
}

// Goes over the command line once and judges no value. Element 0 is the program's name and is not
// looked at. Values and pictures are copied into strings, so the result depends neither on the
// arguments nor on getopt_long's globals, which are put back on return.
Scanned scan(std::span<const char* const> arguments) {
    const GetoptTables tables = getoptTables();
    // getopt_long takes char* const*, but only reorders the pointers (here, in order, not even
    // that) and never writes the strings.
    std::vector<char*> argv;
    for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
    // The list ends in a null pointer, as main's argv does; argc does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());

    Scanned scanned;
    const GetoptStateScope state;
    for (;;) {
        // The only element a long option can be: it always starts an element of its own.
        const int index = ::optind == 0 ? 1 : ::optind;  // 0 only before the first call
        const std::string_view current =
            index < argc ? arguments[static_cast<std::size_t>(index)] : "";
        const int code = ::getopt_long(argc, argv.data(), tables.shortOptions.c_str(),
                                       tables.longOptions.data(), nullptr);
        if (code == -1) break;
        // The '-' at the head of shortOptions makes getopt_long hand over each picture as code 1
        // at its place among the options, so options may stand before and after the pictures. A
        // lone "-" comes this way too, as it is no option.
        if (code == 1) {
            scanned.pictures.emplace_back(::optarg);
        } else if (code == '?' || code == ':') {
            noteRefusal(code, current, scanned);
        } else if (const std::size_t row = rowOf(code, current, scanned); row != kOptionCount) {
            // For a switch getopt_long leaves optarg null, which must not be made into a string,
            // so the row is asked first whether it takes a value.
            std::string value = kOptions[row].valueName ? std::string(::optarg) : std::string();
            // The NUL is added as a character; as the string literal "\0" it would add nothing.
            // Two --layer options a and b are kept as the three characters a, NUL, b. For an
            // option that is not repeatable the later value replaces the earlier one.
            if (kOptions[row].repeatable && scanned.values[row])
                value = *scanned.values[row] + '\0' + value;
            scanned.values[row] = std::move(value);
        }
    }
    // getopt_long stops at "--" and leaves optind at the element after it. The rest are pictures
    // even when they begin with a dash: "-- -odd.png" names the picture -odd.png.
    for (int i = ::optind; i < argc; ++i) scanned.pictures.emplace_back(arguments[i]);
    return scanned;
}

using Given = std::function<bool(const char* longName)>;

// --depfile and --list-outputs name files: a run of standard output alone has none.
std::optional<std::string> checkBuildFiles(const ConvertOptions& options, const Given& given) {
    if (given("depfile") && given("list-outputs")) {
        return "--list-outputs writes nothing: it cannot be combined with --depfile";
    }
    // options.output is empty for "-o -" as well as without -o, so both are refused here unless
    // there is a folder.
    if (given("depfile") && options.output.empty() && options.outputDir.empty()) {
        return "--depfile needs -o FILE or -d DIR: its rule is for files written";
    }
    return std::nullopt;
}

std::optional<std::string> checkReverse(const ConvertOptions& options, const Given& given) {
    // checkOptionRules() returns with this function's answer, so the checks after it do not run
    // with --reverse: an option they would have dealt with has to stand in this list to be
    // refused. --index is not in it, as --reverse reads that file.
    for (const char* other :
         {"format", "name",          "autodetect", "output-dir", "preview", "preview-changes",
          "frames", "skip-empty",    "check",      "mkdir",      "frame",   "layer",
          "key",    "write-palette", "table",      "animation",  "dedupe",  "if-changed",
          "tag",    "mirror",        "crop"}) {
        if (given(other)) return "--reverse cannot be combined with --" + std::string(other);
    }
    if (!given("kind")) return "--reverse needs -k KIND, the kind of the data";
    // The data file is given in the place of a picture, so it is counted in options.pictures.
    if (options.pictures.size() != 1) return "--reverse takes one data file";
    return checkBuildFiles(options, given);
}

// A file named as layered may be a sheet of its own frames, which is known once it is read.
bool namedLayered(const std::string& picture) {
    // The text after the last dot is compared, whatever its case: "hero.ASE" is layered. A dot in
    // a folder's name does no harm, as "v1.2/hero" gives "2/hero", which is neither extension.
    const std::size_t dot = picture.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = picture.substr(dot + 1);
    // tolower() is defined for the values of unsigned char and EOF; where char is signed, a byte
    // of a non-ASCII file name would be negative without the inner cast.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "aseprite" || extension == "ase";
}

// The sheet's options need a sheet: --frames, or pictures that may be layered sheets.
bool mayBeSheets(const ConvertOptions& options) {
    // all_of() is true of an empty list, so that case is ruled out first. A single flat picture
    // among layered ones makes the answer false unless --frames is given.
    return options.frames ||
           (!options.pictures.empty() &&
            std::all_of(options.pictures.begin(), options.pictures.end(), namedLayered));
}

// With -d a BIN sheet's frames are files named after the sprite: a '/' in the name would put
// them somewhere else than the folder.
std::optional<std::string> checkFrameFileNames(const ConvertOptions& options, const Given& given) {
    // All these have to hold: "npc/walk" is refused for a BIN sheet with -d, but not with -o,
    // where the frames share one file. Without -n the sprite name is unset and there is nothing to
    // look at.
    if (options.frames && isBin(*options.form) && given("output-dir") && options.spriteName &&
        options.spriteName->find('/') != std::string::npos) {
        return "the sprite name " + quoted(*options.spriteName) +
               " names the frames' files in the -d folder: it cannot hold a '/'";
    }
    return std::nullopt;
}

// '-' stands for a standard stream where the data goes or comes from; as the name of a further
// file written it would make a file named '-' in the current folder, which is never meant.
std::optional<std::string> checkDashFiles(const ConvertOptions& options) {
    // With --check or --reverse the index is read, not written, and the null pointer below takes
    // it out of the list. The other names are looked at in every mode; one that was not given is
    // empty and passes.
    const bool indexWritten = options.check.empty() && !options.reverse;
    const std::pair<const std::string*, const char*> written[] = {
        {&options.preview, "--preview"},
        {&options.previewChanges, "--preview-changes"},
        {&options.depfile, "--depfile"},
        {indexWritten ? &options.index : nullptr, "--index"},
    };
    for (const auto& [file, option] : written) {
        if (file && *file == "-") {
            return std::string(option) + " needs a file name, not '-'";
        }
    }
    return std::nullopt;
}

std::optional<std::string> checkTables(const ConvertOptions& options, const Given& given) {
    // Asked before the rules on forms below, so a flat picture with --table and -f bin is first
    // told that --table needs --frames.
    for (const char* option : {"table", "index", "animation", "dedupe", "mirror", "crop"}) {
        if (given(option) && !mayBeSheets(options))
            return "--" + std::string(option) + " needs --frames";
    }
    if (options.table && isBin(*options.form)) {
        return "--table applies to the text forms; a BIN sheet's table is --index FILE";
    }
    if (given("index") && !isBin(*options.form)) return "--index needs -f bin";
    if (given("index") && given("output-dir")) {
        return "--index indexes one BIN file; with -d each frame is a file of its own";
    }
    if (!options.animations.empty() && isBin(*options.form) && !given("index")) {
        return "--animation with -f bin needs --index FILE";
    }
    return std::nullopt;
}

std::optional<std::string> checkCheck(const ConvertOptions& options, const Given& given) {
    // --mkdir is missing from the list because it needs -d, which is refused here; checkOutputs(),
    // which runs next, then refuses --mkdir alone. It also refuses a --check without a picture,
    // which passes the count below.
    for (const char* other : {"output", "output-dir", "preview", "preview-changes", "write-palette",
                              "depfile", "list-outputs"}) {
        if (given(other))
            return "--check writes nothing: it cannot be combined with --" + std::string(other);
    }
    if (options.pictures.size() > 1) return "--check takes one picture";
    return std::nullopt;
}

std::optional<std::string> checkPictures(const ConvertOptions& options) {
    if (options.pictures.empty()) return "no picture given";
    if (options.pictures.size() > 1) {
        // One picture without -d goes to -o or standard output. Several need a folder, where each
        // gets a name of its own. The three files asked about next have one name a run, so several
        // pictures would write over each other's.
        if (options.outputDir.empty()) return "several pictures need -d DIR";
        if (!options.preview.empty()) return "--preview takes one picture";
        if (!options.previewChanges.empty()) return "--preview-changes takes one picture";
        if (!options.writePalette.empty()) return "--write-palette takes one picture";
    }
    return std::nullopt;
}

// Where the palette comes from: typed, a file or the picture, one of them; and the key.
std::optional<std::string> checkPalette(const ConvertOptions& options) {
    // options.palette is set by -p alone at this point; a palette file is still just a name, and
    // --autodetect a flag. That is why the three sources can be told apart here.
    if (options.palette && options.autodetect) return "-p and -a cannot be combined";
    if (!options.paletteFile.empty()) {
        if (options.palette) return "-p and --palette-file cannot be combined";
        if (options.autodetect) return "-a and --palette-file cannot be combined";
    }
    // With --reverse the key passes this test whatever the kind, and checkReverse() then refuses
    // it as an option that --reverse does not go with.
    if (options.key && options.kind != SpriteKind::GraphlibMasked && !options.reverse) {
        return "--key applies to -k graphlib-masked only";
    }
    return std::nullopt;
}

std::optional<std::string> checkOutputs(const ConvertOptions& options, const Given& given) {
    // Asks whether the options were given, not what they hold: "-o -" leaves options.output empty
    // and would slip through a test of the name.
    if (given("output-dir") && given("output")) return "-o and -d cannot be combined";
    if (given("mkdir") && !given("output-dir")) return "--mkdir needs -d DIR";
    if (given("syntax") && options.form->format != "asm") return "--syntax applies to -f asm only";
    if (auto error = checkBuildFiles(options, given)) return error;
    return checkPictures(options);
}

// A layered picture's frame is one frame, a tag several, and --frames cuts a flat picture.
std::optional<std::string> checkLayered(const Given& given) {
    if (given("tag") && given("frame")) return "--tag and --frame cannot be combined";
    if (given("tag") && given("frames"))
        return "--tag takes a layered picture's frames, not --frames";
    return std::nullopt;
}

// The project file says everything a command line would; the run's own manner is the caller's.
std::optional<std::string> checkProject(const ConvertOptions& options, const Given& given) {
    // Goes through the whole table instead of a list of refused names, so a new option is refused
    // with --project until it is let through here. The first one in table order is reported,
    // whatever the order on the command line.
    for (const OptionRow& row : kOptions) {
        if (!row.longName || !given(row.longName)) continue;
        const std::string_view name = row.longName;
        if (name == "project" || name == "verbose" || name == "quiet" || name == "jobs") continue;
        if (name == "depfile" || name == "list-outputs") {
            // The flag is asked, not given("check"): the bare --check was taken out of the
            // arguments before they were scanned, so it has no value in Scanned. Without it,
            // --depfile and --list-outputs go with a project.
            if (!options.checkProject) continue;
            return "--check writes nothing: it cannot be combined with --" + std::string(name);
        }
        return "--project cannot be combined with --" + std::string(name) +
               "; the project file says it";
    }
    if (!options.pictures.empty()) return "--project takes no picture; the project file names them";
    return std::nullopt;
}

}  // namespace

// Meant for options that have all been applied, as the rules compare finished fields. given tells
// whether an option was named at all, even with its default value, and is asked by long name
// without dashes. The order counts: a file named '-' is refused in every mode, --project then ends
// with rules of its own, and --reverse ends after the palette and layer rules, so the checks below
// it can suppose an ordinary conversion or a --check. The first error found is the one returned.
std::optional<std::string> checkOptionRules(const ConvertOptions& options, const Given& given) {
    if (auto error = checkDashFiles(options)) return error;
    if (given("project")) return checkProject(options, given);
    if (auto error = checkPalette(options)) return error;
    if (auto error = checkLayered(given)) return error;
    if (options.reverse) return checkReverse(options, given);
    if (given("width")) return "-w needs --reverse";
    if (given("columns")) return "--columns needs --reverse";
    if (options.skipEmpty && !mayBeSheets(options)) return "--skip-empty needs --frames";
    if (auto error = checkTables(options, given)) return error;
    if (auto error = checkFrameFileNames(options, given)) return error;
    if (!options.check.empty()) {
        if (auto error = checkCheck(options, given)) return error;
    }
    return checkOutputs(options, given);
}

// Sets one option by its long name, without the dashes, through the same row as the command line,
// so a bad value is refused in the same words. The rules between options are not looked at; that
// is checkOptionRules(). For --layer and --animation a further call adds to the values already
// there, where for the other options it replaces them.
std::optional<std::string> applyOption(ConvertOptions& options, std::string_view longName,
                                       const std::string& value) {
    const std::size_t row = rowNamed(longName);
    if (row == kOptionCount) return "unknown option '--" + std::string(longName) + "'";
    return kOptions[row].apply(options, value);
}

namespace {

// With --project, --check takes no DATA: every output of the project is compared. It is taken
// out before getopt_long, which would take the next argument as its value.
bool takeProjectCheck(std::vector<const char*>& arguments) {
    // What follows "--" is pictures, so a file named "--project" there does not count. The
    // elements are char pointers: compared with a string_view they are compared as text, where two
    // pointers would be compared as addresses.
    const auto end = std::find(arguments.begin(), arguments.end(), std::string_view("--"));
    const bool project = std::any_of(arguments.begin(), end, [](std::string_view argument) {
        return argument == "--project" || argument.starts_with("--project=");
    });
    if (!project) return false;
    const auto check = std::find(arguments.begin(), end, std::string_view("--check"));
    if (check == end) return false;
    // Left in, "--check --project game.toml" would have getopt_long take "--project" as the DATA
    // of --check and game.toml as a picture. Erasing makes the iterators from here on invalid, end
    // among them, so nothing may use them afterwards. The spelling "--check=DATA" is not matched
    // and stays in the list.
    arguments.erase(check);
    return true;
}

}  // namespace

std::variant<ConvertOptions, UsageError> parseCommandLine(std::span<const char* const> given) {
    // A copy of the pointers, as takeProjectCheck() may take one out; the strings themselves
    // remain the caller's.
    std::vector<const char*> arguments(given.begin(), given.end());
    const bool checkProject = takeProjectCheck(arguments);
    const Scanned scanned = scan(arguments);
    // Comes before the requests below, so "--help --nonsense" is an error and shows no help.
    if (scanned.unknownOption) return UsageError{*scanned.unknownOption};
    if (scanned.otherError) return UsageError{*scanned.otherError};

    ConvertOptions options;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        // The row of help stands before that of version, so with both given the help is shown. The
        // options returned hold the request and nothing else: no picture, and no rule has been
        // checked.
        if (isRequestRow(kOptions[i]) && scanned.values[i]) {
            kOptions[i].apply(options, *scanned.values[i]);
            return options;
        }
    }
    // Values are applied in the table's order, not in that of the command line. Of two bad values
    // the one whose row comes first is reported: "-f nonsense -k nonsense" complains of the kind.
    // Each row is applied at most once, with the values of a repeatable option already joined.
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (!scanned.values[i]) continue;
        if (auto error = kOptions[i].apply(options, *scanned.values[i])) {
            return UsageError{std::move(*error)};
        }
    }
    // The pictures and checkProject have to be set before the rules run, as checkOptionRules()
    // reads both.
    options.pictures = scanned.pictures;
    options.checkProject = checkProject;
    const Given givenOption = [&](const char* longName) {
        // rowNamed() gives kOptionCount for a name that is not in the table, and there is no slot
        // there. The rules may therefore ask for long names of kOptions and no others.
        return scanned.values[rowNamed(longName)].has_value();
    };
    if (auto error = checkOptionRules(options, givenOption)) return UsageError{std::move(*error)};
    // Comes last, when -f and --syntax have both been applied and the rules have refused a syntax
    // for any format but asm. "-f asm --syntax gnu" thus ends with the form that has this format
    // and this syntax. Without --syntax the form stays as -f or the default left it.
    if (!options.syntax.empty())
        options.form = findOutputForm(options.form->format, options.syntax);
    return options;
}

namespace {

// --help's words around the options' lines.
constexpr const char* kHelpHead =
    "Usage: grivane-convert [OPTIONS] PICTURE...\n"
    "       grivane-convert --reverse -k KIND [-p PALETTE] [-w WIDTH] [--columns C]\n"
    "                       [-o OUT.png] DATA\n"
    "       grivane-convert --check DATA [OPTIONS] PICTURE\n"
    "       grivane-convert [--check] [-v] [-q] [-j N] [--depfile FILE]\n"
    "                       [--list-outputs] --project FILE\n"
    "Converts pictures of at most 240 x 128 pixels, drawn in four grey levels, into\n"
    "sprite data for Genlib or Graphlib: a binary sprite file, assembler source or a\n"
    "C initialiser, byte for byte what the Grivane windows produce. Pictures may be\n"
    "BMP, PNG, GIF, JPEG, layered .aseprite files or any other format Qt reads; a\n"
    "pixel that is not fully opaque is taken over the picture box's background,\n"
    "C0C0FF. A PICTURE of '-' is standard input. An argument @FILE stands for the\n"
    "words of FILE, split as GCC splits its response files (blanks between words,\n"
    "'...' and \"...\" quoted, a backslash taking the next character).\n"
    "\n"
    "Options:\n";
// Begins with a line end because the last option's help has just ended its own line; this leaves
// one empty line after the options.
constexpr const char* kHelpTail =
    "\n"
    "Text output has CR LF line ends, exactly as the output window shows it; -f h\n"
    "and --syntax gnu, which the windows do not write, have LF line ends. Assemble\n"
    "-f asm with GNU as for the 68000 as 'as --mri', or any assembler that reads\n"
    "dc.b and dc.w; --syntax gnu with plain 'as' (m68k-linux-gnu-as on Debian). Files\n"
    "are written whole or not at all: after an error an existing file is left as it\n"
    "was. An output that is one of the pictures or another output is refused.\n"
    "\n"
    "A pixel of a colour in no palette slot becomes White (transparent with\n"
    "graphlib-masked) and draws a warning on stderr; see --nearest, --strict, -q.\n"
    "\n"
    "With --frames each frame of a sheet is converted as a picture of its own,\n"
    "named NAME_k: texts one after another with one empty line between them, BIN\n"
    "files back to back (with -d, one DIR/NAME_k.bin a frame). --reverse reads BIN,\n"
    "ASM or C data back into a PNG that converts to the same bytes again; --check\n"
    "names where the data first differs: frame, line and row, or byte.\n"
    "\n"
    "Exit status: 0 when every picture was converted; 1 when a picture could not be\n"
    "used, data could not be read back or an output could not be written (the other\n"
    "pictures are still converted); 2 for a usage error. With --check, as cmp: 0\n"
    "the same, 1 different, 2 trouble (a data file or picture that cannot be read).\n"
    "\n"
    "Examples:\n"
    "  grivane-convert -k genlib -f c -n hero -o hero.h hero.png\n"
    "  grivane-convert -f h -n ship -o ship.h ship.png\n"
    "  grivane-convert -k graphlib-masked -f bin --mkdir -d build/sprites \\\n"
    "      sprites/*.png\n"
    "  grivane-convert --frames 16x16 -n walk -o walk.asm walk.png\n"
    "  grivane-convert --reverse -k graphlib --columns 4 -o back.png walk.asm\n"
    "  grivane-convert --check walk.asm --frames 16x16 -n walk walk.png\n"
    "  grivane-convert -p FFFFFF,AAAAAA,555555,000000 --preview ship-look.png \\\n"
    "      -o ship.asm ship.png\n"
    "  grivane-convert -k graphlib-masked -a --key FF00FF --write-palette ship.gpl \\\n"
    "      -o ship.asm ship.png\n";

// One option's lines: the names up to the help column, the words, continuation lines under the
// words.
void appendOptionHelp(std::string& text, const OptionRow& row) {
    constexpr std::size_t kHelpColumn = 25;
    std::string names = "  ";
    // Without a short name two blanks stand in its place, and two more in that of the comma and
    // blank after it, so that the long names line up in one column.
    names += row.shortName != '\0' ? std::string("-") + row.shortName : std::string("  ");
    if (row.longName) {
        names += row.shortName != '\0' ? ", --" : "  --";
        names += row.longName;
    }
    if (row.valueName) names += std::string(" ") + row.valueName;
    // Names too long for the column stand on a line of their own.
    bool first = names.size() < kHelpColumn - 1;
    if (first)
        names.resize(kHelpColumn - 1, ' ');
    else
        text += names + '\n';
    std::string_view help = row.help;
    for (;;) {
        // Without a further '\n' end is npos, and substr(0, npos) is the rest of the text. The
        // loop has to stop there, as end + 1 would wrap to 0, remove nothing and print the last
        // line for ever.
        const std::size_t end = help.find('\n');
        text += first ? names + ' ' : std::string(kHelpColumn, ' ');
        text += help.substr(0, end);
        text += '\n';
        first = false;
        if (end == std::string_view::npos) break;
        help.remove_prefix(end + 1);
    }
}

}  // namespace

std::vector<std::pair<std::string_view, SpriteKind>> kindSpellings() {
    // Built from the table's range; each name becomes a view of a string literal, so the result
    // stays valid for the whole run.
    return {std::begin(kKinds), std::end(kKinds)};
}

std::vector<OptionSpelling> optionSpellings() {
    std::vector<OptionSpelling> spellings;
    // The rows come out in the table's order, the order of --help, each with its help text
    // unwrapped as it stands there, '\n' between the lines.
    for (const OptionRow& row : kOptions) {
        spellings.push_back({row.shortName, row.longName, row.valueName, row.help});
    }
    return spellings;
}

std::string helpText() {
    std::string text = kHelpHead;
    // The lines come from the rows that the parser uses, so an option added to kOptions is in the
    // help without a change here.
    for (const OptionRow& row : kOptions) appendOptionHelp(text, row);
    return text + kHelpTail;
}

std::string versionText() {
    // The version is joined to the name as neighbouring literals, which is why the macro has to be
    // a literal and cannot be a variable.
    return "grivane-convert " GRIVANE_VERSION
           "\n"
           "Copyright (C) 2026 the Grivane developers. MIT licence.\n";
}

}  // namespace grivane
