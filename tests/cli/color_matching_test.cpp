// grivane-convert on pictures whose colours are not all in the palette: exact matching with its
// warnings and --strict, --nearest with and without -a, and the changes picture.
#include "support/test_files.h"
#include "support/tool_test.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using grivane::test::readFile;
using grivane::test::writeFile;

// Its standard error as text, which the warnings are compared with.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    std::string err;
};

constexpr QRgb kGreys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};

// A picture of the four default greys in bands, as drawn, and the same after a lossy save: a
// pixel in five a level or two off in one or more channels, which no palette colour matches.
struct NoisyGreys {
    QImage clean;
    QImage noisy;
    int noisyPixels = 0;
    QPoint firstNoisy{-1, -1};
    QRgb firstColor = 0;
};

NoisyGreys noisyGreys(int width, int height) {
    std::mt19937 random(95);
    NoisyGreys picture{QImage(width, height, QImage::Format_RGB32), {}, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.clean.setPixel(x, y, kGreys[(x / 3 + y) % 4]);
    }
    picture.noisy = picture.clean.copy();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (random() % 5 != 0) continue;
            const QRgb grey = picture.clean.pixel(x, y);
            const auto off = [&](int value) {
                const int step = static_cast<int>(random() % 5) - 2;
                return std::clamp(value + step, 0, 255);
            };
            const QRgb moved = qRgb(off(qRed(grey)), off(qGreen(grey)), off(qBlue(grey)));
            if (moved == grey) continue;
            picture.noisy.setPixel(x, y, moved);
            if (picture.noisyPixels++ == 0) {
                picture.firstNoisy = {x, y};
                picture.firstColor = moved;
            }
        }
    }
    return picture;
}

class ColorMatchingTest : public grivane::test::ToolTest {
protected:
    ToolRun run(const QStringList& arguments, const QString& stdinFile = {}) const {
        const grivane::test::ToolRun result = ToolTest::run(arguments, {}, stdinFile);
        return {result.exitCode, result.out, result.err.toStdString()};
    }

    // The sprite bytes of a picture through the tool, which must succeed.
    QByteArray converted(const QStringList& arguments) const {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }
};

std::string webColor(QRgb color) {
    return QString::asprintf("%02X%02X%02X", qRed(color), qGreen(color), qBlue(color))
        .toStdString();
}

// The exact matching of a noisy picture: the conversion is written, and the noisy pixels are
// counted on stderr, the first one by its place and its colour.
TEST_F(ColorMatchingTest, ExactMatchingWarnsOfEveryPixelInNoSlot) {
    const NoisyGreys picture = noisyGreys(21, 9);
    save("clean.png", picture.clean);
    save("noisy.png", picture.noisy);
    const std::string warning =
        "grivane-convert: noisy.png: warning: " + std::to_string(picture.noisyPixels) +
        " pixels match no palette colour and become White (the first at " +
        std::to_string(picture.firstNoisy.x()) + "," + std::to_string(picture.firstNoisy.y()) +
        " is " + webColor(picture.firstColor) + ")\n";
    for (const char* kind : {"genlib", "graphlib"}) {
        for (const char* format : {"bin", "asm"}) {
            SCOPED_TRACE(std::string(kind) + " " + format);
            const ToolRun exact = run({"-k", kind, "-f", format, "noisy.png"});
            EXPECT_EQ(exact.exitCode, 0);
            EXPECT_EQ(exact.err, warning);
            EXPECT_EQ(exact.out, run({"-q", "-k", kind, "-f", format, "noisy.png"}).out);
            // The padding a width of 21 needs is no picture pixel, and draws no warning.
            EXPECT_EQ(run({"-k", kind, "-f", format, "clean.png"}).err, "");
        }
    }
    // Standard input is named "-".
    const ToolRun piped = run({"-f", "bin", "-"}, "noisy.png");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "grivane-convert: -" + warning.substr(warning.find(": warning: ")));
    const ToolRun quiet = run({"-q", "noisy.png"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    // After the status lines of -v, in the singular for one pixel.
    QImage one = picture.clean.copy();
    one.setPixel(4, 2, qRgb(0x80, 0x80, 0x81));
    save("one.png", one);
    const ToolRun single = run({"-v", "-o", "one.asm", "one.png"});
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.err,
              "one.png: Image 21x9 (pixels).\n"
              "one.png: Width is not n*8, sprite will be adapted.  Creating Graphlib sprite, "
              "Format: ASM... Done!\n"
              "grivane-convert: one.png: warning: 1 pixel matches no palette colour and becomes "
              "White (the first at 4,2 is 808081)\n");
}

TEST_F(ColorMatchingTest, StrictRefusesAndKeepsTheOldFiles) {
    const NoisyGreys picture = noisyGreys(16, 4);
    save("clean.png", picture.clean);
    save("noisy.png", picture.noisy);
    writeFile(path("noisy.bin"), "old sprite");
    writeFile(path("look.png"), "old preview");
    const ToolRun refused = run({"--strict", "-f", "bin", "-o", "noisy.bin", "--preview",
                                 "look.png", "--preview-changes", "changes.png", "noisy.png"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "grivane-convert: noisy.png: " + std::to_string(picture.noisyPixels) +
                               " pixels match no palette colour and become White (the first at " +
                               std::to_string(picture.firstNoisy.x()) + "," +
                               std::to_string(picture.firstNoisy.y()) + " is " +
                               webColor(picture.firstColor) + ")\n");
    EXPECT_EQ(readFile(path("noisy.bin")), "old sprite");
    EXPECT_EQ(readFile(path("look.png")), "old preview");
    EXPECT_FALSE(QFile::exists(path("changes.png")));
    // -q silences warnings, not errors; --nearest leaves nothing to refuse.
    EXPECT_EQ(run({"-q", "--strict", "noisy.png"}).exitCode, 1);
    const ToolRun nearest = run({"--strict", "--nearest", "-f", "bin", "noisy.png"});
    EXPECT_EQ(nearest.exitCode, 0) << nearest.err;
    EXPECT_EQ(nearest.out, converted({"-f", "bin", "clean.png"}));

    // A batch goes on with the other pictures.
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const ToolRun batch = run({"--strict", "-f", "bin", "-d", "out", "noisy.png", "clean.png"});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{"clean.bin"});
}

// The masked kind: one colour in no slot is the transparency key and draws no warning; fully
// transparent pixels, whatever colour they store, are one such colour.
TEST_F(ColorMatchingTest, MaskedKindWarnsOnlyOfTwoOrMoreColorsInNoSlot) {
    const QRgb key = qRgb(0xFF, 0x00, 0xFF);
    const struct {
        const char* name;
        std::vector<QRgb> row;
        const char* warning;  // after "grivane-convert: masked.png: warning: ", or nothing
    } cases[] = {
        {"one key colour", {key, 0xFF000000, key, 0xFFC0C0C0, key}, nullptr},
        {"transparent pixels of two stored colours",
         {qRgba(1, 2, 3, 0), 0xFF000000, qRgba(9, 9, 9, 0), 0xFF808080},
         nullptr},
        {"a key colour and noise",
         {0xFF000000, key, qRgb(0x01, 0x00, 0x00), key, qRgb(0xFE, 0xFE, 0xFE)},
         "4 pixels of 3 colours match no palette colour and become transparent (the first at 1,0 "
         "is FF00FF)"},
        // Over the picture box's background a transparent pixel shows as C0C0FF.
        {"transparency and a key colour",
         {0xFFFFFFFF, qRgba(0, 0, 0, 0), key},
         "2 pixels of 2 colours match no palette colour and become transparent (the first at 1,0 "
         "is C0C0FF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(static_cast<int>(c.row.size()), 1, QImage::Format_ARGB32);
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, 0, c.row[x]);
        save("masked.png", image);
        const ToolRun result = run({"-k", "graphlib-masked", "-f", "bin", "masked.png"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, c.warning ? std::string("grivane-convert: masked.png: warning: ") +
                                              c.warning + "\n"
                                        : std::string());
        EXPECT_EQ(run({"--strict", "-k", "graphlib-masked", "masked.png"}).exitCode,
                  c.warning ? 1 : 0);
    }
}

TEST_F(ColorMatchingTest, NearestGivesTheBytesOfTheCleanPicture) {
    const NoisyGreys picture = noisyGreys(21, 9);
    ASSERT_GT(picture.noisyPixels, 10);
    save("clean.png", picture.clean);
    save("noisy.png", picture.noisy);
    for (const char* kind : {"genlib", "graphlib", "graphlib-masked"}) {
        for (const char* format : {"bin", "asm", "c"}) {
            SCOPED_TRACE(std::string(kind) + " " + format);
            const QByteArray clean = converted({"-k", kind, "-f", format, "clean.png"});
            EXPECT_EQ(converted({"-k", kind, "-f", format, "--nearest", "noisy.png"}), clean);
            // The palette chosen by frequency is the four greys, so -a gives the same; a masked
            // picture of more than four colours needs its key named, even one it does not hold.
            const bool masked = std::string(kind) == "graphlib-masked";
            QStringList autodetect{"-k", kind, "-f", format, "-a", "--nearest", "noisy.png"};
            if (masked)
                autodetect << "--key"
                           << "FF00FF";
            EXPECT_EQ(converted(autodetect), clean);
            EXPECT_NE(converted({"-k", kind, "-f", format, "noisy.png"}), clean);
        }
    }
    const ToolRun verbose = run({"-v", "--nearest", "-f", "bin", "-o", "noisy.bin", "noisy.png"});
    EXPECT_EQ(verbose.exitCode, 0);
    EXPECT_EQ(verbose.err,
              "noisy.png: Image 21x9 (pixels).\n"
              "noisy.png: " +
                  std::to_string(picture.noisyPixels) +
                  " pixels moved to the nearest palette colour\n"
                  "noisy.png: Width is not n*8, sprite will be adapted.  Creating "
                  "Graphlib sprite, Format: BIN in file noisy.bin...  Done!\n");
    // One moved pixel is counted in the singular, no moved pixel as none.
    QImage one = picture.clean.copy();
    one.setPixel(0, 0, qRgb(0xFE, 0xFF, 0xFF));
    save("one.png", one);
    EXPECT_NE(run({"-v", "--nearest", "one.png"})
                  .err.find("one.png: 1 pixel moved to the nearest palette colour\n"),
              std::string::npos);
    EXPECT_NE(run({"-v", "--nearest", "clean.png"})
                  .err.find("clean.png: 0 pixels moved to the nearest palette colour\n"),
              std::string::npos);
}

// Alpha decides alone under --nearest: below 128 transparent (White in the plain kinds),
// from 128 the stored colour, whatever the picture box would show.
TEST_F(ColorMatchingTest, NearestTakesAlphaFrom128) {
    QImage image(8, 1, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgba(0, 0, 0, 127),          qRgba(0, 0, 0, 128),
                           qRgba(0x80, 0x80, 0x80, 0),   qRgba(0x81, 0x80, 0x7F, 255),
                           qRgba(0xC0, 0xC0, 0xC0, 200), qRgba(0xFF, 0xC0, 0xC0, 255),
                           qRgba(0xFF, 0xFF, 0xFF, 255), qRgba(0, 0, 0, 255)};
    for (int x = 0; x < 8; ++x) image.setPixel(x, 0, pixels[x]);
    save("alpha.png", image);
    // Transparent, Black, transparent, Dark Gray, Light Gray twice (FFC0C0 is nearer C0C0C0
    // than white), White, Black. Masked: light plane 01001101 (4D), mask 01011111 (5F), dark
    // plane 01010001 (51).
    EXPECT_EQ(converted({"-k", "graphlib-masked", "-f", "bin", "--nearest", "alpha.png"}).toHex(),
              "000100014d5f00010001515f");
    // Plain: the same planes, the transparent pixels White.
    EXPECT_EQ(converted({"-f", "bin", "--nearest", "alpha.png"}).toHex(), "000100014d0001000151");
}

TEST_F(ColorMatchingTest, AutodetectRefusesMoreThanFourColorsUnlessNearest) {
    // Five colours; 0x404040 is the rarest, so --nearest leaves it out.
    QImage image(8, 2, QImage::Format_RGB32);
    const QRgb row[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000,
                        0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    for (int x = 0; x < 8; ++x) {
        image.setPixel(x, 0, row[x]);
        image.setPixel(x, 1, row[x]);
    }
    image.setPixel(7, 1, qRgb(0x40, 0x40, 0x40));
    save("five.png", image);
    writeFile(path("five.bin"), "old");

    const ToolRun refused = run({"-a", "-v", "-f", "bin", "-o", "five.bin", "five.png"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "five.png: Image 8x2 (pixels).\n"
              "five.png: 5 colors found: only four are used, check the palette before Create!\n"
              "grivane-convert: five.png: 5 colours found; autodetection needs exactly four; "
              "give the palette with -p, or add --nearest\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(readFile(path("five.bin")), "old");

    // 0x404040 lies as near black as dark grey; the tie goes to Black, tested first.
    const ToolRun nearest = run({"-a", "--nearest", "-f", "bin", "five.png"});
    EXPECT_EQ(nearest.exitCode, 0) << nearest.err;
    EXPECT_EQ(nearest.out.toHex(),
              "000200015555"
              "000200013333");

    // Fewer than four colours among the pixels of alpha 128 or more are refused as before.
    QImage few(4, 1, QImage::Format_ARGB32);
    few.setPixel(0, 0, qRgba(0xFF, 0xFF, 0xFF, 255));
    few.setPixel(1, 0, qRgba(0, 0, 0, 255));
    few.setPixel(2, 0, qRgba(0x80, 0x80, 0x80, 255));
    few.setPixel(3, 0, qRgba(0xC0, 0xC0, 0xC0, 127));
    save("few.png", few);
    const ToolRun tooFew = run({"-a", "--nearest", "few.png"});
    EXPECT_EQ(tooFew.exitCode, 1);
    EXPECT_EQ(tooFew.err,
              "grivane-convert: few.png: only 3 colours found; autodetection needs "
              "four, give the palette with -p\n");
    EXPECT_EQ(tooFew.out, "");
}

// Red where the exact matching found no slot, or where --nearest moved a pixel; the other
// pixels in the preview's greys, transparent where the masked sprite is.
TEST_F(ColorMatchingTest, PreviewChangesMarksThePixelsInRed) {
    const NoisyGreys picture = noisyGreys(13, 5);
    save("noisy.png", picture.noisy);
    const QRgb previewGreys[] = {0xFFFFFFFF, 0xFFAAAAAA, 0xFF555555, 0xFF000000};
    for (const bool nearest : {false, true}) {
        SCOPED_TRACE(nearest ? "nearest" : "exact");
        QStringList arguments = {"-f",
                                 "bin",
                                 "-o",
                                 "noisy.bin",
                                 "--preview",
                                 "look.png",
                                 "--preview-changes",
                                 "changes.png",
                                 "noisy.png"};
        if (nearest) arguments.prepend("--nearest");
        const ToolRun result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const QImage changes(path("changes.png"));
        const QImage look(path("look.png"));
        ASSERT_EQ(changes.size(), QSize(13, 5));
        int red = 0;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 13; ++x) {
                const QRgb clean = picture.clean.pixel(x, y);
                const bool noisy = picture.noisy.pixel(x, y) != clean;
                const int level = static_cast<int>(std::find(kGreys, kGreys + 4, clean) - kGreys);
                // Exact matching makes the noisy pixels White; --nearest their clean grey.
                const QRgb shown = noisy && !nearest ? 0xFFFFFFFF : previewGreys[level];
                ASSERT_EQ(look.pixel(x, y), shown) << x << "," << y;
                ASSERT_EQ(changes.pixel(x, y), noisy ? 0xFFFF0000 : shown) << x << "," << y;
                red += noisy;
            }
        }
        EXPECT_EQ(red, picture.noisyPixels);
    }

    // The masked kind keeps its transparency; its key colour matched no slot either.
    QImage keyed(3, 1, QImage::Format_RGB32);
    keyed.setPixel(0, 0, qRgb(0xFF, 0, 0xFF));
    keyed.setPixel(1, 0, qRgb(0, 0, 0));
    keyed.setPixel(2, 0, qRgb(0xC0, 0xC0, 0xC0));
    save("keyed.png", keyed);
    ASSERT_EQ(run({"-k", "graphlib-masked", "--preview-changes", "keyed-changes.png", "keyed.png"})
                  .exitCode,
              0);
    const QImage keyedChanges(path("keyed-changes.png"));
    EXPECT_TRUE(keyedChanges.hasAlphaChannel());
    EXPECT_EQ(keyedChanges.pixel(0, 0), 0xFFFF0000);
    EXPECT_EQ(keyedChanges.pixel(1, 0), 0xFF000000);
    EXPECT_EQ(keyedChanges.pixel(2, 0), 0xFFAAAAAA);

    QImage seeThrough(2, 1, QImage::Format_ARGB32);
    seeThrough.setPixel(0, 0, qRgba(0, 0, 0, 0));
    seeThrough.setPixel(1, 0, qRgba(0, 0, 0, 255));
    save("see-through.png", seeThrough);
    ASSERT_EQ(run({"-k", "graphlib-masked", "--nearest", "--preview-changes", "st.png",
                   "see-through.png"})
                  .exitCode,
              0);
    const QImage seeThroughChanges(path("st.png"));
    EXPECT_EQ(qAlpha(seeThroughChanges.pixel(0, 0)), 0);
    EXPECT_EQ(seeThroughChanges.pixel(1, 0), 0xFF000000);
}

TEST_F(ColorMatchingTest, PreviewChangesIsGivenOnceForOnePicture) {
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--preview-changes", "", "a.png"}, "--preview-changes needs a file name"},
        {{"--preview-changes", "c.png", "-d", "out", "a.png", "b.png"},
         "--preview-changes takes one picture"},
    };
    for (const auto& c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, std::string("grivane-convert: ") + c.message + "; try --help\n");
    }
}

}  // namespace
