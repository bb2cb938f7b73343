// grivane-convert's command line and -p syntax, parsed in-process (the wording of usage errors
// is checked on the real tool in grivane_convert_test).
#include "cli/command_line.h"

#include "cli/palette_syntax.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace grivane {
namespace {

ConvertOptions parsed(QStringList arguments) {
    arguments.prepend(QStringLiteral("grivane-convert"));
    auto result = parseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&result)) {
        ADD_FAILURE() << "usage error: " << error->message.toStdString();
        return {};
    }
    return std::get<ConvertOptions>(result);
}

TEST(PaletteSyntax, AcceptsFourWebColoursAndStoresThemRedLow) {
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
        ASSERT_TRUE(std::holds_alternative<PaletteSlots>(result)) << std::get<std::string>(result);
        EXPECT_EQ(std::get<PaletteSlots>(result), c.expected);
    }
}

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
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), c.reason);
    }
}

TEST(CommandLine, DefaultsAreGraphlibAsmToStandardOutput) {
    const ConvertOptions options = parsed({"ship.png"});
    EXPECT_EQ(options.request, ConvertOptions::Request::Convert);
    EXPECT_EQ(options.kind, SpriteKind::Graphlib);
    EXPECT_EQ(options.format, OutputFormat::Asm);
    EXPECT_FALSE(options.spriteName);
    EXPECT_FALSE(options.palette);
    EXPECT_FALSE(options.autodetect);
    EXPECT_TRUE(options.output.isEmpty());
    EXPECT_TRUE(options.outputDir.isEmpty());
    EXPECT_TRUE(options.preview.isEmpty());
    EXPECT_FALSE(options.verbose);
    EXPECT_EQ(options.pictures, QStringList{"ship.png"});
}

TEST(CommandLine, ShortLongAndAttachedFormsAgree) {
    const QStringList spellings[] = {
        {"-k", "genlib", "-f", "c", "-n", "hero", "-o", "hero.h", "-v", "hero.png"},
        {"--kind", "genlib", "--format", "c", "--name", "hero", "--output", "hero.h", "--verbose",
         "hero.png"},
        {"--kind=genlib", "--format=c", "--name=hero", "--output=hero.h", "hero.png", "-v"},
        {"-kgenlib", "-fc", "-nhero", "-ohero.h", "-v", "hero.png"},
    };
    for (const QStringList& arguments : spellings) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ConvertOptions options = parsed(arguments);
        EXPECT_EQ(options.kind, SpriteKind::Genlib);
        EXPECT_EQ(options.format, OutputFormat::C);
        EXPECT_EQ(options.spriteName, QStringLiteral("hero"));
        EXPECT_EQ(options.output, QStringLiteral("hero.h"));
        EXPECT_TRUE(options.verbose);
        EXPECT_EQ(options.pictures, QStringList{"hero.png"});
    }
}

TEST(CommandLine, ValuesThatLookSpecialAreKeptAsGiven) {
    EXPECT_TRUE(parsed({"-o", "-", "a.png"}).output.isEmpty());
    EXPECT_EQ(parsed({"-n", "", "a.png"}).spriteName, QString(""));
    EXPECT_EQ(parsed({"-n", "-k", "a.png"}).spriteName, QStringLiteral("-k"));
    EXPECT_EQ(parsed({"--", "-odd.png"}).pictures, QStringList{"-odd.png"});
    EXPECT_EQ(parsed({"-k", "graphlib-masked", "-f", "bin", "a.png"}).kind,
              SpriteKind::GraphlibMasked);
    EXPECT_EQ(parsed({"-p", "#FFFFFF,#AAAAAA,#555555,#000000", "a.png"}).palette,
              (PaletteSlots{0x00FFFFFF, 0x00AAAAAA, 0x00555555, 0x00000000}));
    const ConvertOptions batch = parsed({"-a", "-d", "out", "a.png", "b/c.gif"});
    EXPECT_TRUE(batch.autodetect);
    EXPECT_EQ(batch.outputDir, QStringLiteral("out"));
    EXPECT_EQ(batch.pictures, (QStringList{"a.png", "b/c.gif"}));
}

TEST(CommandLine, HelpAndVersionNeedNoPicture) {
    EXPECT_EQ(parsed({"--help"}).request, ConvertOptions::Request::Help);
    EXPECT_EQ(parsed({"-h", "-k", "nonsense"}).request, ConvertOptions::Request::Help);
    EXPECT_EQ(parsed({"--version"}).request, ConvertOptions::Request::Version);
}

}  // namespace
}  // namespace grivane
