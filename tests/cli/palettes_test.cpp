// Palette files and the transparency key through the built tool: the magenta ship in every
// kind, each palette format from a small file, the written palette read back, and bad files.
#include "support/letter_pictures.h"
#include "support/test_files.h"
#include "support/tool_test.h"

#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using grivane::test::readFile;
using grivane::test::ToolRun;
using grivane::test::writeFile;

constexpr QRgb kStray = 0xFF123456;

// A picture in letters (see letter_pictures.h).
QImage draw(const std::vector<std::string>& rows) {
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                 QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const grivane::test::LetterPixel pixel = grivane::test::letterPixel(
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            image.setPixel(x, y, qRgba(pixel.red, pixel.green, pixel.blue, pixel.alpha));
        }
    }
    return image;
}

// Ten wide, so that the masked sprite has padding; 32 of its 50 pixels are magenta.
const std::vector<std::string> kShip = {"MMMMMMMMMM", "MMMWWWWMMM", "MMLLDDLLMM", "MBBBBBBBBM",
                                        "MMMMMMMMMM"};

class PalettesTest : public grivane::test::ToolTest {
protected:
    void SetUp() override { save("ship.png", draw(kShip)); }

    // The alpha of pixel (x, y) of a --preview written by a run, or -1 when there is none.
    int previewAlpha(const QString& name, int x, int y) const {
        const QImage preview(path(name));
        return preview.isNull() ? -1 : qAlpha(preview.pixel(x, y));
    }
};

// The magenta ship every way the palette can come, in every kind: where a masked sprite is
// written, its magenta is transparent; where magenta would take a slot of a masked sprite, the
// run is refused and names it.
TEST_F(PalettesTest, TheMagentaShipsKeyIsNeverAnOpaqueSlot) {
    const std::string keyNeeded =
        "grivane-convert: ship.png: 5 colours found; for a masked sprite name the transparent "
        "one with --key RRGGBB (the border is mostly FF00FF)\n";
    const std::string tooMany =
        "grivane-convert: ship.png: 5 colours found; autodetection needs exactly four; give the "
        "palette with -p, or add --nearest\n";
    const std::string plainKey =
        "grivane-convert: --key applies to -k graphlib-masked only; "
        "try --help\n";
    struct Case {
        const char* kind;
        QStringList palette;
        bool key;
        int exitCode;
        std::string err;  // "" and exit 0: written; then masked previews are checked
    };
    const QStringList none;
    const QStringList autodetect{"-a"};
    const QStringList nearest{"-a", "--nearest"};
    const Case cases[] = {
        {"graphlib-masked", none, false, 0, ""},
        {"graphlib-masked", none, true, 0, ""},
        {"graphlib-masked", autodetect, false, 1, keyNeeded},
        {"graphlib-masked", autodetect, true, 0, ""},
        {"graphlib-masked", nearest, false, 1, keyNeeded},
        {"graphlib-masked", nearest, true, 0, ""},
        {"graphlib", none, false, 0,
         "grivane-convert: ship.png: warning: 32 pixels match no palette colour and become "
         "White (the first at 0,0 is FF00FF)\n"},
        {"graphlib", none, true, 2, plainKey},
        {"graphlib", autodetect, false, 1, tooMany},
        {"graphlib", nearest, false, 0, ""},
        {"genlib", none, true, 2, plainKey},
        {"genlib", autodetect, false, 1, tooMany},
        {"genlib", nearest, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.palette.join(' ').toStdString() +
                     (c.key ? " --key" : ""));
        QFile::remove(path("ship.bin"));
        QFile::remove(path("look.png"));
        QStringList arguments{"-k", c.kind, "-f", "bin", "-o", "ship.bin", "--preview", "look.png"};
        arguments << c.palette;
        if (c.key)
            arguments << "--key"
                      << "FF00FF";
        const ToolRun result = run(arguments << "ship.png");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err.toStdString(), c.err);
        EXPECT_EQ(exists("ship.bin"), c.exitCode == 0) << "all or nothing";
        if (c.exitCode != 0 || std::string(c.kind) != "graphlib-masked") continue;
        EXPECT_EQ(previewAlpha("look.png", 0, 0), 0) << "the key is transparent";
        EXPECT_EQ(previewAlpha("look.png", 3, 1), 255) << "White is opaque";
        EXPECT_EQ(readFile(path("ship.bin")),
                  output({"-k", "graphlib-masked", "-f", "bin", "ship.png"}))
            << "the bytes of the windows' rule";
    }
}

TEST_F(PalettesTest, UnderTheKeyAStrayIsWarnedOfWithItsCountAndFirstPixel) {
    QImage ship = draw(kShip);
    ship.setPixel(4, 2, kStray);
    ship.setPixel(5, 2, kStray);
    save("stray.png", ship);
    const ToolRun keyed = run({"-k", "graphlib-masked", "--key", "#ff00ff", "stray.png"});
    EXPECT_EQ(keyed.exitCode, 0);
    EXPECT_EQ(keyed.err.toStdString(),
              "grivane-convert: stray.png: warning: 2 pixels match no palette colour and become "
              "transparent (the first at 4,2 is 123456)\n");
    EXPECT_EQ(run({"--strict", "-k", "graphlib-masked", "--key", "FF00FF", "stray.png"}).exitCode,
              1);
    // Without the key, one more colour than the ground is warned of as ever, key and all.
    EXPECT_EQ(run({"-k", "graphlib-masked", "stray.png"}).err.toStdString(),
              "grivane-convert: stray.png: warning: 34 pixels of 2 colours match no palette "
              "colour and become transparent (the first at 0,0 is FF00FF)\n");
    // --preview-changes marks the strays only, not the key.
    ASSERT_EQ(run({"-q", "-k", "graphlib-masked", "--key", "FF00FF", "--preview-changes",
                   "changes.png", "-o", "stray.asm", "stray.png"})
                  .exitCode,
              0);
    const QImage changes(path("changes.png"));
    EXPECT_EQ(changes.pixel(4, 2), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(changes.pixel(0, 0)), 0);
}

TEST_F(PalettesTest, ASpriteOnAlphaIsAutodetectedWhenMasked) {
    save("alpha.png", draw({"..........", "...WWWW...", "..LLDDLL..", ".BBBBBBBB.", ".........."}));
    const ToolRun masked = run({"-k", "graphlib-masked", "-a", "-f", "bin", "-o", "alpha.bin",
                                "--write-palette", "alpha.hex", "alpha.png"});
    EXPECT_EQ(masked.exitCode, 0) << masked.err.toStdString();
    EXPECT_EQ(readFile(path("alpha.hex")), "ffffff\nc0c0c0\n808080\n000000\n");
    EXPECT_EQ(readFile(path("alpha.bin")),
              output({"-k", "graphlib-masked", "-f", "bin", "alpha.png"}));
    // The plain kinds count the ground as they always did.
    EXPECT_EQ(run({"-a", "alpha.png"}).exitCode, 1);
}

// A four-grey sprite whose White is its border has four colours: the slots in every kind.
TEST_F(PalettesTest, FourGreysOnWhiteFillTheSlotsInEveryKind) {
    save("white.png", draw({"WWWWWWWWWW", "WWWLLLLWWW", "WWDDDDDDWW", "WBBBBBBBBW", "WWWWWWWWWW"}));
    for (const char* kind : {"genlib", "graphlib", "graphlib-masked"}) {
        for (const bool nearest : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (nearest ? " --nearest" : ""));
            QStringList arguments{"-k", kind, "-f", "bin", "-a"};
            if (nearest) arguments << "--nearest";
            EXPECT_EQ(output(arguments << "white.png"),
                      output({"-k", kind, "-f", "bin", "white.png"}));
        }
    }
}

QByteArray act(const QByteArray& colors, const QByteArray& trailer = {}) {
    QByteArray bytes = colors;
    bytes.append(QByteArray(768 - colors.size(), '\0'));
    return bytes + trailer;
}

// One small file a format, every one the greys of the ship, most with the key as well: each
// gives the bytes -p and --key give.
TEST_F(PalettesTest, ReadsEachFormat) {
    const QByteArray greys = QByteArray::fromHex("FFFFFFC0C0C0808080000000");
    QByteArray riff = QByteArray::fromHex(
        "52494646"
        "20000000"
        "50414C20"
        "64617461"
        "14000000"
        "0003"
        "0400"
        "FFFFFF00"
        "C0C0C000"
        "80808000"
        "00000000");
    QImage strip = draw({"WWLLDDBBMM"});
    strip.save(path("strip.png"));
    strip.save(path("strip.bmp"));
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: written above
        bool key;          // the file gives the key
    };
    const Case cases[] = {
        {"crlf.gpl",
         "GIMP Palette\r\nName: Ship\r\nColumns: 4\r\n# greys\r\n255 255 255\tWhite\r\n"
         "192 192 192\tLight Gray\r\n128 128 128\tDark Gray\r\n  0   0   0\tBlack\r\n"
         "255   0 255\tTransparent\r\n",
         true},
        {"text.pal",
         "JASC-PAL\r\n0100\r\n4\r\n255 255 255\r\n192 192 192\r\n128 128 128\r\n0 0 0\r\n", false},
        {"riff.pal", riff, false},
        {"bare.act", act(greys), false},
        {"trailer.act", act(greys + QByteArray::fromHex("FF00FF"), QByteArray::fromHex("00050004")),
         true},
        {"ship.hex", "FFFFFF\n#c0c0c0\n808080\n000000\n", false},
        {"strip.png", {}, false},
        {"strip.bmp", {}, false},
    };
    const QByteArray expected =
        output({"-k", "graphlib-masked", "-f", "bin", "--key", "FF00FF", "ship.png"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.isEmpty()) writeFile(path(c.name), c.bytes);
        QStringList arguments{"-k", "graphlib-masked", "-f", "bin", "--palette-file", c.name};
        if (!c.key)
            arguments << "--key"
                      << "FF00FF";
        EXPECT_EQ(output(arguments << "ship.png"), expected);
    }
    // Only the masked kind reads a key: a plain sprite of the .gpl is of its four greys.
    EXPECT_EQ(run({"-k", "graphlib", "-f", "bin", "--palette-file", "crlf.gpl", "ship.png"}).out,
              run({"-k", "graphlib", "-f", "bin", "ship.png"}).out);
    // More than four colours: the first four, and -v says so.
    writeFile(path("six.hex"), "ffffff\nc0c0c0\n808080\n000000\n123456\n654321\n");
    const ToolRun six =
        run({"-v", "-f", "bin", "-o", "six.bin", "--palette-file", "six.hex", "ship.png"});
    EXPECT_EQ(six.exitCode, 0);
    EXPECT_NE(six.err.indexOf("six.hex: 6 colours; the first four are the palette\n"), -1)
        << six.err.toStdString();
}

// --write-palette then --palette-file converts to the same bytes, in each format, and the
// file written is the file written again from it.
TEST_F(PalettesTest, AWrittenPaletteReadsBackToTheSameBytes) {
    for (const char* name : {"p.gpl", "p.pal", "p.act", "p.hex"}) {
        SCOPED_TRACE(name);
        const ToolRun first = run({"-k", "graphlib-masked", "-a", "--key", "FF00FF", "-f", "bin",
                                   "-o", "first.bin", "--write-palette", name, "ship.png"});
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        const QByteArray written = readFile(path(name));
        const QString again = QString("again.") + QString(name).section('.', 1);
        const ToolRun second = run({"-k", "graphlib-masked", "--palette-file", name, "-f", "bin",
                                    "-o", "second.bin", "--write-palette", again, "ship.png"});
        ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_EQ(readFile(path("second.bin")), readFile(path("first.bin")));
        // .gpl and .act carry the key; .pal and .hex write it as a fifth colour, which is not
        // read back as one.
        const bool keyKept = QString(name).endsWith("gpl") || QString(name).endsWith("act");
        if (keyKept) {
            EXPECT_EQ(readFile(path(again)), written);
        }
    }
}

// Each bad file gets its message, naming the file and the place, and nothing is written.
TEST_F(PalettesTest, BadPaletteFilesAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"cut.act", QByteArray(700, '\0'),
         "byte 700: the file ends after 700 of the 768 bytes of its colour table"},
        {"huge.hex", QByteArray((1 << 20) + 7, '0'), "the file is larger than 1 MiB"},
        {"count.pal", "JASC-PAL\n0100\n4\n1 2 3\n4 5 6\n",
         "line 6: the file ends after 2 of the 4 colours that line 3 announces"},
        {"word.gpl", "GIMP Palette\n255 255 255 White\n192 x 192\n",
         "line 3: 'x' is not a number from 0 to 255"},
        {"three.hex", "ffffff\n808080\n000000\n",
         "the file holds 3 colours; a palette needs four, White, Light Gray, Dark Gray and Black"},
        {"index.act", act(QByteArray(12, '\x10'), QByteArray::fromHex("00040009")),
         "byte 770: the transparent index 9 is not one of the 4 colours"},
        {"empty.gpl", "", "the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        const ToolRun result = run({"-k", "graphlib-masked", "--palette-file", c.name, "-o",
                                    "out.asm", "--preview", "out.png", "ship.png"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(),
                  std::string("grivane-convert: ") + c.name + ": " + c.reason + "\n");
        EXPECT_FALSE(exists("out.asm"));
        EXPECT_FALSE(exists("out.png"));
    }
    const ToolRun missing = run({"--palette-file", "none.gpl", "-o", "out.asm", "ship.png"});
    EXPECT_EQ(missing.err.toStdString(), "grivane-convert: none.gpl: No such file or directory\n");
    EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(PalettesTest, UsageErrorsNameTheOptions) {
    writeFile(path("p.gpl"), "GIMP Palette\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n");
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--palette-file", "p.txt", "ship.png"},
         "--palette-file reads .gpl, .pal, .act, .hex, .png or .bmp files, not 'p.txt'"},
        {{"--write-palette", "p.png", "ship.png"},
         "--write-palette writes .gpl, .pal, .act or .hex files, not 'p.png'"},
        {{"-p", "FFFFFF,C0C0C0,808080,000000", "--palette-file", "p.gpl", "ship.png"},
         "-p and --palette-file cannot be combined"},
        {{"-a", "--palette-file", "p.gpl", "ship.png"}, "-a and --palette-file cannot be combined"},
        {{"-k", "graphlib-masked", "--key", "FF00F", "ship.png"},
         "bad key 'FF00F': give one colour RRGGBB"},
        {{"--write-palette", "a.gpl", "-d", ".", "ship.png", "ship.png"},
         "--write-palette takes one picture"},
        {{"--write-palette", "same.gpl", "-o", "same.gpl", "ship.png"},
         "the palette same.gpl and the output same.gpl are one file"},
        {{"--palette-file", "p.gpl", "-o", "p.gpl", "ship.png"},
         "p.gpl would overwrite the palette file p.gpl"},
        {{"--check", "x.asm", "--write-palette", "a.gpl", "ship.png"},
         "--check writes nothing: it cannot be combined with --write-palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.toStdString(),
                  std::string("grivane-convert: ") + c.message + "; try --help\n");
    }
    EXPECT_EQ(readFile(path("p.gpl")), "GIMP Palette\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n");
}

// The palette file is written with the output, all or none: a palette that cannot be written
// leaves the output as it was.
TEST_F(PalettesTest, ThePaletteFileIsWrittenWithTheOutputAllOrNone) {
    writeFile(path("ship.asm"), "old");
    const ToolRun result =
        run({"-o", "ship.asm", "--write-palette", "missing/ship.gpl", "ship.png", "-q"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readFile(path("ship.asm")), "old");
    // With a sheet of frames too.
    save("sheet.png", draw({"WLDBWLDB", "WLDBWLDB"}));
    ASSERT_EQ(run({"--frames", "4x2", "-f", "bin", "-o", "sheet.bin", "--write-palette",
                   "sheet.act", "sheet.png"})
                  .exitCode,
              0);
    EXPECT_EQ(readFile(path("sheet.act")).size(), 772);
}

}  // namespace
