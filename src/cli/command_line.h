// grivane-convert's command line as a plain value, and its help and version texts.
#pragma once

#include "conversion/animation.h"
#include "conversion/output_form.h"
#include "conversion/palette_slots.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_sheet.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace grivane {

// Paths and names are the bytes the caller gave, never re-encoded: every file name that
// exists can be named.
struct ConvertOptions {
    enum class Request { Convert, Help, Version };
    Request request = Request::Convert;

    SpriteKind kind = SpriteKind::Graphlib;
    // -f with --syntax: a row of the form table, the windows' forms and the tool's own.
    const OutputForm* form = &outputForm(OutputFormat::Asm);
    std::string_view syntax;  // --syntax as given, a spelling of the table's; empty when not given
    std::optional<std::string> spriteName;  // -n; otherwise "sprite", or with -d from each picture
    std::optional<PaletteSlots> palette;    // -p; otherwise the defaults, unless autodetect
    std::string paletteFile;                // --palette-file; empty when not given
    std::optional<ColorValue> key;          // --key: the masked kind's transparent colour
    std::string writePalette;               // --write-palette; empty when not given
    bool autodetect = false;
    std::string output;                // -o; empty for standard output ("-" is taken as that too)
    bool standardOutputNamed = false;  // -o -: standard output even when it is a terminal
    std::string outputDir;             // -d; empty when not given
    bool makeOutputDir = false;        // --mkdir: -d's folder and its parents are created
    bool ifChanged = false;            // --if-changed: files holding the bytes already are kept
    std::string depfile;               // --depfile: the make rule of the run; empty when not given
    bool listOutputs = false;          // --list-outputs: the files are named, none written
    unsigned jobs = 0;                 // -j: pictures at once; 0: one per CPU it may run on
    std::string preview;               // --preview; empty when not given
    std::string previewChanges;        // --preview-changes; empty when not given
    bool nearest = false;              // --nearest: every pixel takes the nearest slot colour
    bool strict = false;               // --strict: a picture that would draw a warning is an error
    bool quiet = false;                // -q: no warnings
    bool verbose = false;
    std::optional<FrameSize> frames;    // --frames: each picture is a sheet of frames of this size
    bool skipEmpty = false;             // --skip-empty
    std::optional<int> frame;           // --frame: a layered picture's frame
    std::vector<std::string> layers;    // --layer, each time given: a layered picture's layers
    std::string tag;                    // --tag: a layered picture's frames of this tag alone
    bool table = false;                 // --table: the text forms end in a table of the frames
    bool dedupe = false;                // --dedupe: frames of the same bytes are stored once
    bool mirror = false;                // --mirror: each frame's mirror image is stored too
    bool crop = false;                  // --crop: each frame is cut to what it draws
    std::string index;                  // --index FILE: a BIN sheet's frame index; empty: none
    std::vector<Animation> animations;  // --animation, in the order given
    std::string check;                  // --check DATA; empty when not given
    bool reverse = false;               // --reverse: the pictures are sprite data, read back
    int width = 0;                      // -w, with --reverse; 0 when not given
    int columns = 0;                    // --columns, with --reverse; 0 when not given
    std::vector<std::string> pictures;  // with --reverse, the one data file
    std::string project;                // --project FILE; empty when not given
    bool checkProject = false;          // --check with --project: every output compared
};

// What was wrong, in words without the program name or the hint ("unknown option '-x'").
struct UsageError {
    std::string message;
};

// arguments[0] is the program, as in argv. Touches nothing outside itself (getopt_long's
// state is reset and argv is copied): the same arguments always give the same result.
std::variant<ConvertOptions, UsageError> parseCommandLine(std::span<const char* const> arguments);

// The option of this long name takes value as it does on the command line (a repeatable option
// once for each value); the words of a value it refuses. The project file's keys go through here.
std::optional<std::string> applyOption(ConvertOptions& options, std::string_view longName,
                                       const std::string& value);

// The rules between options that parseCommandLine applies once every option has its value;
// given tells which long options were given. The words of the first rule broken.
std::optional<std::string> checkOptionRules(const ConvertOptions& options,
                                            const std::function<bool(const char*)>& given);

// The spellings of -k, as --help lists them.
std::vector<std::pair<std::string_view, SpriteKind>> kindSpellings();

// Every option as the table spells it, for the completion scripts: the short name ('\0' when
// none), the long name (nullptr when none), the value's name (nullptr for a switch) and the help.
struct OptionSpelling {
    char shortName;
    const char* longName;
    const char* valueName;
    const char* help;
};
std::vector<OptionSpelling> optionSpellings();

std::string helpText();
std::string versionText();

}  // namespace grivane
