// grivane-convert's command line and -p syntax, parsed in-process (the wording of usage errors
// is checked on the real tool in grivane_convert_test), the labels -d makes from file names and
// the escaping of names in messages.
#include "cli/command_line.h"

#include "cli/message_text.h"
#include "cli/palette_syntax.h"
#include "cli/sprite_label.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using Arguments = std::vector<std::string>;

// Runs one command line through the real parser and hands back whichever alternative it gives. The
// argv pointers lead into the strings of arguments, and callers usually pass a temporary list that
// dies at the end of their statement. Tests that keep the returned options and read them later
// therefore rely on the options holding their own copies of the text.
std::variant<ConvertOptions, UsageError> parse(const Arguments& arguments) {
    // The first element stands where main would have the program's name, so the arguments under
    // test start at index 1. No closing null pointer is appended as in main's argv.
    std::vector<const char*> argv = {"grivane-convert"};
    // An empty argument is still pushed as an element of its own. The cases that give an empty
    // value, such as -n "", depend on that.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parseCommandLine(argv);
}

// For lines that have to be accepted. A usage error is recorded as a failure with its message, and
// default options are returned so that the calling test runs on. ADD_FAILURE is used because
// gtest's fatal ASSERT macros return without a value and do not compile in a function that returns
// one.
ConvertOptions parsed(const Arguments& arguments) {
    auto result = parse(arguments);
    if (const auto* error = std::get_if<UsageError>(&result)) {
        ADD_FAILURE() << "usage error: " << error->message;
        return {};
    }
    return std::get<ConvertOptions>(result);
}

// Builds the text that SCOPED_TRACE shows for a failing case: {"-k", "genlib"} becomes "-k
// genlib". Nothing is quoted, so an empty argument shows at most as an extra space.
std::string joined(const Arguments& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
    return text;
}

// The text has red first, as on the web, but the stored number has red in its lowest byte: #123456
// is red 12, green 34, blue 56 and is kept as 0x00563412. Pure red, ff0000, thus becomes
// 0x000000FF. The cases also fix that the '#' is optional for each colour separately and that hex
// digits may be of either case.
TEST(PaletteSyntax, AcceptsFourWebColorsAndStoresThemRedLow) {
    const struct {
        const char* text;
        PaletteSlots expected;
    } cases[] = {
        {"FFFFFF,C0C0C0,808080,000000", PaletteSlots::defaults()},
        {"#ff0000,#00FF00,0000ff,#123456", {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00563412}},
        {"000000,000000,000000,000000", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parsePalette(c.text);
        // gtest evaluates the streamed text only when the assertion fails. That matters here,
        // because std::get<std::string> would throw on a result that holds a palette.
        ASSERT_TRUE(std::holds_alternative<PaletteSlots>(result)) << std::get<std::string>(result);
        EXPECT_EQ(std::get<PaletteSlots>(result), c.expected);
    }
}

// The empty text counts as one bad colour, not as a list of none. A comma after the fourth colour
// already means "more", so the empty piece behind it is not reported as a colour. At most one '#'
// is accepted, blanks are not trimmed, and a bad piece is quoted exactly as it was given, with its
// '#' or its blank.
TEST(PaletteSyntax, RefusesAnythingElseWithItsReason) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "'' is not a colour RRGGBB"},
        {"FFFFFF", "expected four colours WHITE,LIGHT,DARK,BLACK, got 1"},
        {"FFFFFF,C0C0C0,808080", "expected four colours WHITE,LIGHT,DARK,BLACK, got 3"},
        {"FFFFFF,C0C0C0,808080,000000,111111",
         "expected four colours WHITE,LIGHT,DARK,BLACK, got more"},
        {"FFFFFF,C0C0C0,808080,000000,", "expected four colours WHITE,LIGHT,DARK,BLACK, got more"},
        {"FFFFFF,,808080,000000", "'' is not a colour RRGGBB"},
        {"FFFFF,C0C0C0,808080,000000", "'FFFFF' is not a colour RRGGBB"},
        {"FFFFFFF,C0C0C0,808080,000000", "'FFFFFFF' is not a colour RRGGBB"},
        {"GGGGGG,C0C0C0,808080,000000", "'GGGGGG' is not a colour RRGGBB"},
        {"##FFFFFF,C0C0C0,808080,000000", "'##FFFFFF' is not a colour RRGGBB"},
        {"FFFFFF, C0C0C0,808080,000000", "' C0C0C0' is not a colour RRGGBB"},
        {"0xFFFFFF,C0C0C0,808080,000000", "'0xFFFFFF' is not a colour RRGGBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parsePalette(c.text);
        // This has to be fatal: on a palette, the std::get<std::string> below would throw instead
        // of reporting a plain failure.
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), c.reason);
    }
}

TEST(CommandLine, DefaultsAreGraphlibAsmToStandardOutput) {
    const ConvertOptions options = parsed({"ship.png"});
    EXPECT_EQ(options.request, ConvertOptions::Request::Convert);
    EXPECT_EQ(options.kind, SpriteKind::Graphlib);
    // Forms are compared by address, not by content. This works only as long as outputForm returns
    // a reference to the same object on each call.
    EXPECT_EQ(options.form, &outputForm(OutputFormat::Asm));
    // No name given is a state apart from an empty name, which -n "" yields and which counts as
    // given.
    EXPECT_FALSE(options.spriteName);
    EXPECT_FALSE(options.palette);
    EXPECT_FALSE(options.autodetect);
    // An empty output stands for standard output; "-o -" is turned into the same empty value.
    EXPECT_TRUE(options.output.empty());
    EXPECT_TRUE(options.outputDir.empty());
    EXPECT_TRUE(options.preview.empty());
    EXPECT_FALSE(options.verbose);
    EXPECT_EQ(options.pictures, Arguments{"ship.png"});
}

// The four spellings cover separate values, --name=value and values glued to the short letter. In
// the third, -v comes after the picture, so options must still be recognised once a picture has
// been seen.
TEST(CommandLine, ShortLongAndAttachedFormsAgree) {
    const Arguments spellings[] = {
        {"-k", "genlib", "-f", "c", "-n", "hero", "-o", "hero.h", "-v", "hero.png"},
        {"--kind", "genlib", "--format", "c", "--name", "hero", "--output", "hero.h", "--verbose",
         "hero.png"},
        {"--kind=genlib", "--format=c", "--name=hero", "--output=hero.h", "hero.png", "-v"},
        {"-kgenlib", "-fc", "-nhero", "-ohero.h", "-v", "hero.png"},
    };
    for (const Arguments& arguments : spellings) {
        SCOPED_TRACE(joined(arguments));
        const ConvertOptions options = parsed(arguments);
        EXPECT_EQ(options.kind, SpriteKind::Genlib);
        EXPECT_EQ(options.form, &outputForm(OutputFormat::C));
        EXPECT_EQ(options.spriteName, "hero");
        EXPECT_EQ(options.output, "hero.h");
        EXPECT_TRUE(options.verbose);
        EXPECT_EQ(options.pictures, Arguments{"hero.png"});
    }
}

TEST(CommandLine, ValuesThatLookSpecialAreKeptAsGiven) {
    // "-" is not kept as a file name: it ends as the empty output, just as if -o had not been
    // given.
    EXPECT_TRUE(parsed({"-o", "-", "a.png"}).output.empty());
    EXPECT_EQ(parsed({"-n", "", "a.png"}).spriteName, "");
    // An option that needs a value takes the next argument even if it looks like an option. Here
    // "-k" becomes the name, no kind is set, and a.png is left as the picture.
    EXPECT_EQ(parsed({"-n", "-k", "a.png"}).spriteName, "-k");
    // After "--" nothing is read as an option, which is how a picture whose name starts with '-'
    // can be given.
    EXPECT_EQ(parsed({"--", "-odd.png"}).pictures, Arguments{"-odd.png"});
    EXPECT_EQ(parsed({"-k", "graphlib-masked", "-f", "bin", "a.png"}).kind,
              SpriteKind::GraphlibMasked);
    EXPECT_EQ(parsed({"-p", "#FFFFFF,#AAAAAA,#555555,#000000", "a.png"}).palette,
              (PaletteSlots{0x00FFFFFF, 0x00AAAAAA, 0x00555555, 0x00000000}));
    const ConvertOptions batch = parsed({"-a", "-d", "out", "a.png", "b/c.gif"});
    EXPECT_TRUE(batch.autodetect);
    EXPECT_EQ(batch.outputDir, "out");
    EXPECT_EQ(batch.pictures, (Arguments{"a.png", "b/c.gif"}));
}

// Bytes pass through as given, whatever the locale: a name that is no UTF-8, "-" for standard
// input, pictures before, between and after options in their order.
TEST(CommandLine, PathsAreTheArgumentBytesInOrder) {
    // The first -v is the option; the second stands after "--" and is therefore a picture. The
    // lone "-" stays in the list at its own place, between b\xff.png and a.png.
    const ConvertOptions options =
        parsed({"b\xff.png", "-d", "out\xff", "-", "-v", "a.png", "--", "-v"});
    EXPECT_EQ(options.outputDir, "out\xff");
    EXPECT_EQ(options.pictures, (Arguments{"b\xff.png", "-", "a.png", "-v"}));
    EXPECT_EQ(parsed({"-o", "out\xff.bin", "-"}).output, "out\xff.bin");
}

// The texts of getopt_long's own errors are ours, and an abbreviated long option, which it
// would take, is unknown as it always was. The first unknown option is named before any other
// error.
TEST(CommandLine, OptionsGetoptLongWouldTakeOrWordItsOwnWay) {
    // In "-vx" the v is accepted and only the x is named, as '-x'. For "--out=x" the message
    // leaves out the value. The line with -J holds three errors: a bad kind, an unknown option and
    // an -f without a value; the unknown option wins although it is neither first nor last. With
    // both kind and format bad, the kind is reported.
    const struct {
        Arguments arguments;
        const char* message;
    } cases[] = {
        {{"--verb", "a.png"}, "unknown option '--verb'"},
        {{"--out=x", "a.png"}, "unknown option '--out'"},
        {{"--kin", "genlib", "a.png"}, "unknown option '--kin'"},
        {{"-vx", "a.png"}, "unknown option '-x'"},
        {{"a.png", "--kind"}, "missing value after '--kind'"},
        {{"-vk"}, "missing value after '-k'"},
        {{"--verbose=yes", "a.png"}, "unexpected value after '--verbose'"},
        {{"-k", "x", "-J", "a.png", "-f"}, "unknown option '-J'"},
        {{"-k", "nonsense", "-f", "nonsense", "a.png"},
         "unknown kind 'nonsense' (genlib, graphlib or graphlib-masked)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto result = parse(c.arguments);
        // A line that is wrongly accepted ends the whole test here, so later cases do not run; the
        // trace above tells which line it was.
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_EQ(std::get<UsageError>(result).message, c.message);
    }
    // The last value given counts; parsing twice gives the same result.
    EXPECT_EQ(parsed({"-k", "nonsense", "-k", "genlib", "a.png"}).kind, SpriteKind::Genlib);
    // getopt_long keeps its place in globals such as optind, so state left over from one parse
    // could spoil the next within the same process. The overridden 'nonsense' above also passes
    // without an error, so a kind must not be refused before a later -k had its chance to replace
    // it.
    EXPECT_EQ(parsed({"-k", "genlib", "a.png"}).kind, SpriteKind::Genlib);
}

// -j takes a plain count; without it the batch picks its own (0).
TEST(CommandLine, JobsAreACountFromOneTo1024) {
    // 0 can mean "not given" without doubt, because "-j 0" is refused below and so no user can
    // enter it.
    EXPECT_EQ(parsed({"-d", "o", "a.png"}).jobs, 0u);
    EXPECT_EQ(parsed({"-j", "1", "-d", "o", "a.png"}).jobs, 1u);
    EXPECT_EQ(parsed({"--jobs=1024", "a.png"}).jobs, 1024u);
    EXPECT_EQ(parsed({"-j7", "a.png"}).jobs, 7u);
    // 0 and 1025 lie just outside the two ends of the range. "-1" reaches the parser as the value
    // of -j, not as an option. A sign, trailing letters or an empty text are refused rather than
    // read as far as they make sense.
    for (const char* value : {"0", "1025", "-1", "+2", "2x", ""}) {
        SCOPED_TRACE(value);
        const auto result = parse({"-j", value, "a.png"});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_EQ(std::get<UsageError>(result).message,
                  "bad job count '" + std::string(value) + "': give 1 to 1024");
    }
}

TEST(CommandLine, SheetsReverseAndCheckTakeTheirValuesAndRules) {
    const ConvertOptions sheet = parsed({"--frames", "16x8", "--skip-empty", "-d", "o", "a.png"});
    // Width comes first, in the option as in FrameSize: 16x8 is 16 wide and 8 high.
    EXPECT_EQ(sheet.frames, (FrameSize{16, 8}));
    EXPECT_TRUE(sheet.skipEmpty);
    // With --reverse the roles turn round: the operand a.bin is the data to read, though it still
    // arrives in pictures, and -o names the picture a.png.
    const ConvertOptions reverse =
        parsed({"--reverse", "-k", "genlib", "-w", "20", "--columns", "8", "-o", "a.png", "a.bin"});
    EXPECT_TRUE(reverse.reverse);
    EXPECT_EQ(reverse.width, 20);
    EXPECT_EQ(reverse.columns, 8);
    EXPECT_EQ(reverse.pictures, Arguments{"a.bin"});
    EXPECT_EQ(parsed({"--check", "a.asm", "a.png"}).check, "a.asm");

    // An option refused in a combination is named by its long form however it was typed: -a is
    // reported as --autodetect, and -o under --check as --output. The size limits are tested one
    // step past each side, 241x8 and 8x129. --reverse insists on -k, whereas a conversion falls
    // back to Graphlib. An animation's message quotes the whole value first and then the part that
    // is wrong, as in 'walk=0@0' and then '0'.
    const struct {
        Arguments arguments;
        const char* message;
    } cases[] = {
        {{"--frames", "16", "a.png"}, "bad frame size '16': give WxH, 1x1 to 240x128"},
        {{"--frames", "0x8", "a.png"}, "bad frame size '0x8': give WxH, 1x1 to 240x128"},
        {{"--frames", "241x8", "a.png"}, "bad frame size '241x8': give WxH, 1x1 to 240x128"},
        {{"--frames", "8x129", "a.png"}, "bad frame size '8x129': give WxH, 1x1 to 240x128"},
        {{"--frames", "+8x8", "a.png"}, "bad frame size '+8x8': give WxH, 1x1 to 240x128"},
        {{"--skip-empty", "a.png"}, "--skip-empty needs --frames"},
        {{"--table", "a.png"}, "--table needs --frames"},
        {{"--frames", "8x8", "-f", "bin", "--table", "a.png"},
         "--table applies to the text forms; a BIN sheet's table is --index FILE"},
        {{"--frames", "8x8", "--index", "i.bin", "a.png"}, "--index needs -f bin"},
        {{"--frames", "8x8", "-f", "bin", "--index", "i", "-d", "o", "a.png"},
         "--index indexes one BIN file; with -d each frame is a file of its own"},
        // '-' as a further file written would be a file named '-'.
        {{"--preview", "-", "a.png"}, "--preview needs a file name, not '-'"},
        {{"-o", "a.asm", "--preview-changes", "-", "a.png"},
         "--preview-changes needs a file name, not '-'"},
        {{"--depfile", "-", "-o", "a.asm", "a.png"}, "--depfile needs a file name, not '-'"},
        {{"--frames", "8x8", "-f", "bin", "-o", "a.bin", "--index", "-", "a.png"},
         "--index needs a file name, not '-'"},
        {{"--depfile", "-", "--project", "g.toml"}, "--depfile needs a file name, not '-'"},
        {{"--frames", "8x8", "-f", "bin", "-n", "../up", "-d", "o", "a.png"},
         "the sprite name '../up' names the frames' files in the -d folder: it cannot hold a '/'"},
        {{"--frames", "8x8", "-f", "bin", "--animation", "a=0", "a.png"},
         "--animation with -f bin needs --index FILE"},
        {{"--frames", "8x8", "--animation", "walk", "a.png"},
         "bad animation 'walk': give NAME=FRAME,FRAME,...[@MS]"},
        {{"--frames", "8x8", "--animation", "1walk=0", "a.png"},
         "bad animation '1walk=0': the animation name '1walk' is no identifier (letters, digits, "
         "_)"},
        {{"--frames", "8x8", "--animation", "walk=0,x", "a.png"},
         "bad animation 'walk=0,x': bad frame number 'x'"},
        {{"--frames", "8x8", "--animation", "walk=0@0", "a.png"},
         "bad animation 'walk=0@0': bad duration '0': give 1 to 65535 ms"},
        {{"--frames", "8x8", "--animation", "w=0", "--animation", "w=1", "a.png"},
         "two animations are named 'w'"},
        // With --check the index is compared, and it is still a BIN sheet's.
        {{"--check", "a.asm", "--frames", "8x8", "--index", "i", "a.png"}, "--index needs -f bin"},
        {{"--reverse", "-k", "genlib", "--table", "a.bin"},
         "--reverse cannot be combined with --table"},
        {{"--reverse", "a.bin"}, "--reverse needs -k KIND, the kind of the data"},
        {{"--reverse", "-k", "genlib", "-f", "c", "a.bin"},
         "--reverse cannot be combined with --format"},
        {{"--reverse", "-k", "genlib", "-a", "a.bin"},
         "--reverse cannot be combined with --autodetect"},
        {{"--reverse", "-k", "genlib", "--frames", "8x8", "a.bin"},
         "--reverse cannot be combined with --frames"},
        // The picture read back is the output; there are no changes to show, and nothing may
        // be taken without a word.
        {{"--reverse", "-k", "genlib", "--preview-changes", "c.png", "a.bin"},
         "--reverse cannot be combined with --preview-changes"},
        {{"--reverse", "-k", "genlib", "a.bin", "b.bin"}, "--reverse takes one data file"},
        {{"--reverse", "-k", "genlib"}, "--reverse takes one data file"},
        {{"-w", "16", "a.png"}, "-w needs --reverse"},
        {{"--columns", "2", "a.png"}, "--columns needs --reverse"},
        {{"--reverse", "-k", "genlib", "-w", "0", "a.bin"}, "bad width '0': give 1 to 240"},
        {{"--reverse", "-k", "genlib", "--columns", "x", "a.bin"},
         "bad column count 'x': give 1 to 65536"},
        {{"--check", "a.asm", "-o", "b.asm", "a.png"},
         "--check writes nothing: it cannot be combined with --output"},
        {{"--check", "a.asm", "--preview", "p.png", "a.png"},
         "--check writes nothing: it cannot be combined with --preview"},
        {{"--check", "a.asm", "-d", "o", "a.png", "b.png"},
         "--check writes nothing: it cannot be combined with --output-dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        // The whole text is compared, so a change in wording or in the order of the parser's
        // checks shows up here. A case that breaks several rules fixes which of them is reported.
        EXPECT_EQ(std::get<UsageError>(result).message, c.message);
    }
}

// --project takes the run's manner only; --check before or after it takes no DATA, and the
// argument after it stays what it is.
TEST(CommandLine, AProjectTakesItsFileAndTheRunsMannerOnly) {
    // -v is accepted beside --project because it does not change what is made; the options that do
    // are refused in the table below.
    const ConvertOptions built = parsed({"-v", "--project", "g.toml"});
    EXPECT_EQ(built.project, "g.toml");
    EXPECT_FALSE(built.checkProject);
    // In the first line --check stands directly before --project. If it took its usual DATA, it
    // would swallow "--project" and leave g.toml as a picture. So checkProject is set and check
    // stays empty, whichever of the two comes first. Only the exact option counts: --project.asm
    // below is ordinary DATA.
    for (const Arguments& arguments :
         {Arguments{"--check", "--project", "g.toml"}, Arguments{"--project=g.toml", "--check"},
          Arguments{"-q", "--project", "g.toml", "--check"}}) {
        SCOPED_TRACE(joined(arguments));
        const ConvertOptions checked = parsed(arguments);
        EXPECT_EQ(checked.project, "g.toml");
        EXPECT_TRUE(checked.checkProject);
        EXPECT_TRUE(checked.check.empty());
    }
    EXPECT_EQ(parsed({"--tag", "run", "a.aseprite"}).tag, "run");
    // Without --project, --check still takes its DATA.
    EXPECT_EQ(parsed({"--check", "--project.asm", "a.png"}).check, "--project.asm");

    // A bare --check goes with a project, but --check=a.asm carries DATA of its own and is
    // refused. Empty values for --project and --tag are errors too, unlike the empty name that -n
    // accepts.
    const struct {
        Arguments arguments;
        const char* message;
    } cases[] = {
        {{"--project", "g.toml", "-k", "genlib"},
         "--project cannot be combined with --kind; the project file says it"},
        {{"--project", "g.toml", "-o", "a.asm"},
         "--project cannot be combined with --output; the project file says it"},
        {{"--project", "g.toml", "--check=a.asm"},
         "--project cannot be combined with --check; the project file says it"},
        {{"--project", "g.toml", "a.png"},
         "--project takes no picture; the project file names them"},
        {{"--project", ""}, "--project needs a file name"},
        {{"--tag", "run", "--frame", "1", "a.aseprite"}, "--tag and --frame cannot be combined"},
        {{"--tag", "run", "--frames", "8x8", "a.aseprite"},
         "--tag takes a layered picture's frames, not --frames"},
        {{"--tag", "", "a.aseprite"}, "--tag needs a tag's name"},
        {{"--reverse", "-k", "genlib", "--tag", "t", "a.bin"},
         "--reverse cannot be combined with --tag"},
    };
    // Each refusal is compared word for word, as a script or a user would see it from the parser.
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_EQ(std::get<UsageError>(result).message, c.message);
    }
}

TEST(CommandLine, HelpAndVersionNeedNoPicture) {
    EXPECT_EQ(parsed({"--help"}).request, ConvertOptions::Request::Help);
    // Help is answered even though the kind is bad, so a wrong value elsewhere on the line cannot
    // keep a user from the help.
    EXPECT_EQ(parsed({"-h", "-k", "nonsense"}).request, ConvertOptions::Request::Help);
    EXPECT_EQ(parsed({"--version"}).request, ConvertOptions::Request::Version);
    // Help wins over version although it comes second, so this is a precedence and not the rule
    // that the last one counts.
    EXPECT_EQ(parsed({"--version", "--help"}).request, ConvertOptions::Request::Help);
    EXPECT_EQ(parsed({"-V"}).request, ConvertOptions::Request::Version);
    // Only the text from the first line break on is compared, which leaves the first line free to
    // change. Without any line break, find would give npos and substr would throw.
    EXPECT_EQ(versionText().substr(versionText().find('\n')),
              "\nCopyright (C) 2026 the Grivane developers. MIT licence.\n");
}

// The tool's own forms: -f h is the header row, which keeps the C form's texts; --syntax picks
// among the ASM rows only.
TEST(CommandLine, HeaderFormAndAsmSyntax) {
    const ConvertOptions header = parsed({"-f", "h", "a.png"});
    // windowsForm alone cannot tell the header from the C form, since both have C there; the row's
    // address, compared next, does.
    EXPECT_EQ(header.form->windowsForm, OutputFormat::C);
    EXPECT_EQ(header.form, findOutputForm("h"));
    // The last -f decides, and the earlier h leaves nothing behind.
    EXPECT_EQ(parsed({"-f", "h", "-f", "c", "a.png"}).form, &outputForm(OutputFormat::C));
    EXPECT_EQ(parsed({"a.png"}).form->syntax, "motorola");
    EXPECT_EQ(parsed({"--syntax", "gnu", "a.png"}).form->syntax, "gnu");
    EXPECT_EQ(parsed({"--syntax", "gnu", "a.png"}).form->windowsForm, OutputFormat::Asm);
    EXPECT_EQ(parsed({"--syntax=motorola", "-f", "asm", "a.png"}).form,
              &outputForm(OutputFormat::Asm));
    // --check compares every form, the tool's own included.
    EXPECT_EQ(parsed({"--check", "a.h", "-f", "h", "a.png"}).form, findOutputForm("h"));
    // --syntax gnu without -f is enough: the form defaults to asm and the syntax then picks the
    // row.
    EXPECT_EQ(parsed({"--check", "a.s", "--syntax", "gnu", "a.png"}).form,
              findOutputForm("asm", "gnu"));
    // Giving --syntax at all is what is refused outside asm: "motorola" with -f bin fails although
    // it is the default syntax.
    const struct {
        Arguments arguments;
        const char* message;
    } cases[] = {
        {{"--syntax", "mri", "a.png"}, "unknown syntax 'mri' (motorola or gnu)"},
        {{"--syntax", "gnu", "-f", "c", "a.png"}, "--syntax applies to -f asm only"},
        {{"--syntax", "gnu", "-f", "h", "a.png"}, "--syntax applies to -f asm only"},
        {{"--syntax", "motorola", "-f", "bin", "a.png"}, "--syntax applies to -f asm only"},
        {{"-f", "hh", "a.png"}, "unknown format 'hh' (bin, asm, c or h)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_EQ(std::get<UsageError>(result).message, c.message);
    }
}

// Every option's line: the names up to the help column, the words, continuation lines under
// the words.
TEST(CommandLine, HelpListsEveryOptionInColumns) {
    // The words start 25 characters into the line. "  -k, --kind KIND" is 17 long and gets 8
    // blanks, while "      --preview-changes PNG" is 27 long and so pushes its words to the next
    // line. Options without a short letter are indented by 6, which lines up the long names. Each
    // search text starts with a line break, so that it matches only at the start of a line.
    const std::string help = helpText();
    EXPECT_NE(help.find("\n  -k, --kind KIND        genlib | graphlib | graphlib-masked"),
              std::string::npos);
    EXPECT_NE(help.find("\n      --preview PNG      one picture: also write a PNG of the "
                        "sprite as it\n                         will look; the output"),
              std::string::npos);
    EXPECT_NE(help.find("\n  -a, --autodetect       fill the palette"), std::string::npos);
    EXPECT_NE(help.find("\n  -V, --version          the program's name, version and copyright\n"),
              std::string::npos);
    // Names too long for the column stand on their own line.
    EXPECT_NE(help.find("\n      --preview-changes PNG\n                         one picture: "),
              std::string::npos);
}

// A control character in -n would end the label's line and start one of the name's own, or
// reach a terminal as a sequence (C1: U+0080 to U+009F, or those bytes outside UTF-8); any
// other byte is taken verbatim.
TEST(CommandLine, ANameWithAControlCharacterIsAUsageError) {
    // The literal with 9b and "2J" is split because a hex escape takes in every hex digit that
    // follows, so the 2 would become part of it. In "caf\xe9\x80" the byte e9 announces three
    // bytes but only one follows; the sequence is broken and 80 counts as a single control byte.
    // The 9b after e2 is refused for the same reason.
    for (const char* name :
         {"a\nb", "a\rb", "tab\t", "\x1b[2J", "del\x7f", "\x01", "nel\xc2\x85", "\xc2\x9f",
          "\x9b"
          "2J",
          "caf\xe9\x80",
          "\xe2\x9b"
          "!"}) {
        // The trace is escaped because these names would otherwise act on the terminal that shows
        // a failing test.
        SCOPED_TRACE(escapedForMessage(name));
        const auto result = parse({"-n", name, "a.png"});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        // The message carries the name's bytes raw. Escaping them for display is a separate step,
        // done by escapedForMessage.
        EXPECT_EQ(std::get<UsageError>(result).message,
                  "the sprite name '" + std::string(name) + "' holds a control character");
    }
    // A lone ff is no valid UTF-8, but it lies outside 80 to 9F, so it passes and is kept
    // unchanged.
    EXPECT_EQ(parsed({"-n", "h\xc3\xa9ros \xff~", "a.png"}).spriteName, "h\xc3\xa9ros \xff~");
    // U+00A0 and later, and the continuation bytes 80 to 9F inside a character, are no controls.
    for (const char* name :
         {"\xc2\xa0", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xed\x9f\xbf", "\xa0"}) {
        EXPECT_EQ(parsed({"-n", name, "a.png"}).spriteName, name);
    }
}

// Every byte that is no ASCII letter, digit or underscore becomes one underscore, counted in bytes
// and not in characters: the two bytes of the accented letter give "h__ros". A leading digit is
// kept and gets an underscore in front, so 1up becomes _1up. An empty name yields "_", as a label
// cannot be empty.
TEST(SpriteLabel, FileNamesBecomeIdentifiers) {
    const struct {
        const char* baseName;
        const char* label;
    } cases[] = {
        {"hero", "hero"},
        {"hero-walk", "hero_walk"},
        {"1up", "_1up"},
        {"my sprite", "my_sprite"},
        {"Boss.v2", "Boss_v2"},
        {"_x9", "_x9"},
        {"h\xc3\xa9ros", "h__ros"},
        {"9", "_9"},
        {"", "_"},
        {"a\nb", "a_b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseName);
        EXPECT_EQ(labelFromFileName(c.baseName), c.label);
        // Ties the two functions together: whatever labelFromFileName makes must satisfy isLabel.
        EXPECT_TRUE(isLabel(labelFromFileName(c.baseName)));
    }
    // Several of these are inputs from the table above, refused here because isLabel judges a text
    // as it stands and does not convert it.
    for (const char* notLabel : {"", "1up", "hero-walk", "a b", "h\xc3\xa9ros", "x.y", "$8000"}) {
        EXPECT_FALSE(isLabel(notLabel)) << notLabel;
    }
}

// Nothing in a name can start a line of its own or reach the terminal as a control sequence.
TEST(MessageText, ControlCharactersAreEscaped) {
    // Line feed, carriage return and tab get their short escapes, other controls \x and two
    // capital hex digits. Only the escape byte itself is replaced; the "[31m" behind it stays as
    // harmless text.
    EXPECT_EQ(escapedForMessage("a\nb\r\t\x1b[31m\x7f\x01"), "a\\nb\\r\\t\\x1B[31m\\x7F\\x01");
    // A backslash is not doubled, so the result is for reading only and cannot be turned back: a
    // real line feed and a typed backslash with an n look alike.
    EXPECT_EQ(escapedForMessage("plain h\xc3\xa9ros \xff \\ ~"), "plain h\xc3\xa9ros \xff \\ ~");
    // C1, in UTF-8 or as single bytes outside it; a sequence cut short is single bytes.
    EXPECT_EQ(escapedForMessage("a\xc2\x85"
                                "b\x9b"
                                "2J\xe2\x9b"
                                "2\xe2\x82\xac"),
              "a\\xC2\\x85b\\x9B2J\xe2\\x9B2\xe2\x82\xac");
}

}  // namespace
// --animation is the one option that takes every value it is given, in order.
TEST(CommandLine, AnimationsAreTakenInOrderWithTheirDurations) {
    // One duration is spread over the whole list, so walk's 80 becomes four entries, and an
    // animation without '@' gets the default for each frame. In "--animation=idle=3" only the
    // first '=' separates option and value; the second belongs to the animation.
    const ConvertOptions options = parsed(
        {"--frames", "8x8", "--animation", "walk=0,1,2,1@80", "--animation=idle=3", "a.png"});
    ASSERT_EQ(options.animations.size(), 2u);
    EXPECT_EQ(options.animations[0], (Animation{"walk", {0, 1, 2, 1}, {80, 80, 80, 80}}));
    EXPECT_EQ(options.animations[1], (Animation{"idle", {3}, {kDefaultFrameDuration}}));
    // Durations go with places in the list, not with frame numbers: frame 2 is shown twice, first
    // for 60 ms and then for 100.
    EXPECT_EQ(parsed({"--frames", "8x8", "--animation", "run=2,0,2@60,40,100", "a.png"})
                  .animations.front(),
              (Animation{"run", {2, 0, 2}, {60, 40, 100}}));
    // Two durations for three frames are neither one for all nor one for each, so nothing is
    // filled in. A comma at the end is not ignored: it opens an empty duration, which is refused
    // as ''.
    const std::pair<const char*, const char*> refused[] = {
        {"run=2,0,2@60,40",
         "bad animation 'run=2,0,2@60,40': give one duration, or one for each "
         "of the 3 frames"},
        {"run=2,0@60,0", "bad animation 'run=2,0@60,0': bad duration '0': give 1 to 65535 ms"},
        {"run=2,0@60,", "bad animation 'run=2,0@60,': bad duration '': give 1 to 65535 ms"},
    };
    for (const auto& [animation, message] : refused) {
        const auto result = parse({"--frames", "8x8", "--animation", animation, "a.png"});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << animation;
        EXPECT_EQ(std::get<UsageError>(result).message, message);
    }
}

}  // namespace grivane
