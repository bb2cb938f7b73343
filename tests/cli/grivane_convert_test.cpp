// grivane-convert end to end: the built tool run on pictures made here, its outputs read back.
#include "support/ase_files.h"
#include "support/golden_cases.h"
#include "support/picture_files.h"
#include "support/test_files.h"
#include "support/tool_test.h"

#include <cstdint>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using grivane::test::readFile;
using grivane::test::ToolRun;
using grivane::test::writeFile;

// The picture's pixels by letter: the four default greys, 'o' a colour in no slot and 't' fully
// transparent (which reads as the picture box's background, also in no slot).
QRgb colorOf(char letter) {
    // The switch has no default, so a letter outside these six drops out of it and reaches the
    // failure below. A new letter needs a case here, and if it is one of the sprite's greys, a
    // line in the preview test's own switch too.
    switch (letter) {
        case 'W':
            return qRgb(0xFF, 0xFF, 0xFF);
        case 'L':
            return qRgb(0xC0, 0xC0, 0xC0);
        case 'D':
            return qRgb(0x80, 0x80, 0x80);
        case 'B':
            return qRgb(0x00, 0x00, 0x00);
        case 'o':
            return qRgb(0x12, 0x34, 0x56);
        case 't':
            // Alpha is zero but the colour underneath is pure red, so the pixel differs from 'B'
            // in its colour bits as well as in its alpha.
            return qRgba(0xFF, 0x00, 0x00, 0x00);
    }
    // ADD_FAILURE marks the test failed but does not leave the function, so a value still has to
    // be returned. The 0 is a transparent black pixel that merely lets the picture be finished.
    ADD_FAILURE() << "no colour for '" << letter << "'";
    return 0;
}

// The width is taken from the first row, so there must be at least one row and the others must be
// as long as the first. A row that is too short would be indexed past its letters.
QImage pictureOf(const std::vector<std::string>& rows) {
    // ARGB32 keeps the alpha channel, without which the 't' pixels would lose their transparency.
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                 QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colorOf(rows[y][x]));
    }
    return image;
}

// RGB32 has no alpha to store, so these one-colour pictures are opaque whatever the alpha byte of
// the colour says.
QImage filled(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The body is empty because run, save, path, exists and output come from ToolTest. Deriving gives
// these tests their own suite name and a base that the golden and layered fixtures share.
class GrivaneConvertTest : public grivane::test::ToolTest {};

// Twenty columns is a multiple of neither 8 nor 16, so both the Graphlib and the Genlib encoders
// have to widen this picture. The first row holds each of the four greys and the second is solid
// black.
const std::vector<std::string> kMixed20 = {"BDLWWWWWWWWWWWWWWWWW", "BBBBBBBBBBBBBBBBBBBB"};
// Eight black pixels fill exactly one byte per plane with FF, which keeps the expected binaries
// short enough to write out by hand. With a single colour it is also a picture that autodetection
// must refuse.
const std::vector<std::string> kBlack8 = {"BBBBBBBB"};

// Every golden case in every form it pins: standard output gets the bytes raw (CR LF and all),
// and -o writes the very same bytes.
class GoldenTest : public GrivaneConvertTest,
                   public ::testing::WithParamInterface<grivane::test::GoldenCase> {};

// Each golden case is one test. The flags stay the same for the three formats, and only -f and the
// destination change between runs.
TEST_P(GoldenTest, StandardOutputAndFileHoldTheExpectedBytes) {
    const grivane::test::GoldenCase& golden = GetParam();
    QStringList options;
    for (const std::string& flag : golden.flags) options << QString::fromStdString(flag);
    const QString picture = QString::fromStdString(golden.picture().string());

    for (const auto& [format, name] :
         {std::pair{grivane::OutputFormat::Bin, "bin"},
          std::pair{grivane::OutputFormat::Asm, "asm"}, std::pair{grivane::OutputFormat::C, "c"}}) {
        const std::optional<std::string> expectedText = golden.expected(format);
        // A case need not pin down each format. One without an expected text is passed over, not
        // counted as a failure.
        if (!expectedText) continue;
        SCOPED_TRACE(name);
        const QByteArray expected = QByteArray::fromStdString(*expectedText);
        const QStringList withFormat = options + QStringList{"-f", QString::fromLatin1(name)};

        const ToolRun toStdout = run(withFormat + QStringList{picture});
        EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
        // Both sides are turned into spaced hex before comparing, so a mismatch prints readable
        // bytes and a lost CR or a stray NUL shows up in the message.
        EXPECT_EQ(toStdout.out.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
        // Binary output must leave stderr empty, while the asm and C forms may carry messages
        // which the golden case itself supplies.
        EXPECT_EQ(toStdout.err.toStdString(), format == grivane::OutputFormat::Bin
                                                  ? std::string()
                                                  : golden.expectedTextErrors());

        // The same options run again with a file as target. The file name stays sprite.out for
        // each format, so a later run replaces what an earlier one left.
        const ToolRun toFile = run(withFormat + QStringList{"-o", "sprite.out", picture});
        EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(readFile(path("sprite.out")), expected);
    }
}

// The generator hands each case's own name to googletest, which requires such names to be unique
// and made of ASCII letters, digits and underscores. A golden case with a space or a dash in its
// name would be rejected.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(grivane::test::goldenCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(GrivaneConvertTest, VerboseShowsTheStatusLineTexts) {
    const QString picture = save(QStringLiteral("mixed.png"), pictureOf(kMixed20));
    // With -o the sprite goes to a file and the -v texts to stderr, so the whole of stderr can be
    // compared exactly. The two kinds word it differently: Genlib speaks of n*16 and Graphlib of
    // n*8, and the BIN text also names its file and has two spaces before Done!.
    const ToolRun text = run({"-v", "-k", "genlib", "-f", "c", "-o", "mixed.h", picture});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.err.toStdString(),
              "mixed.png: Image 20x2 (pixels).\n"
              "mixed.png: Width is not n*16, sprite will be adapted.  Creating Genlib sprite, "
              "Format: C... Done!\n");

    const ToolRun bin =
        run({"-v", "-k", "graphlib-masked", "-f", "bin", "-o", "mixed.bin", picture});
    EXPECT_EQ(bin.err.toStdString(),
              "mixed.png: Image 20x2 (pixels).\n"
              "mixed.png: Width is not n*8, sprite will be adapted.  Creating Graphlib masked "
              "sprite, Format: BIN in file mixed.bin...  Done!\n");
}

TEST_F(GrivaneConvertTest, BatchWritesEveryGoodPictureAndReportsTheBadOne) {
    save(QStringLiteral("ship.png"), pictureOf(kBlack8));
    // The name has two dots so that the test can tell dropping the last extension from cutting at
    // the first dot: the output must be rock.v2.h and not rock.h.
    save(QStringLiteral("rock.v2.bmp"), pictureOf(kBlack8));
    writeFile(path("broken.png"), "not a picture at all");
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));

    // The unreadable picture stands between two good ones. That rock.v2.h appears shows that the
    // run carried on after the failure, while the exit code still becomes 1.
    const ToolRun batch = run({"-d", "out", "-f", "c", "ship.png", "broken.png", "rock.v2.bmp"});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.err.toStdString(),
              "grivane-convert: broken.png: not a picture Qt can read: Unsupported image format\n");
    EXPECT_EQ(batch.out, "");
    // QDir sorts by name by default, so rock comes before ship although it was given last. The
    // exact list also proves that broken.png left no file behind.
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), (QStringList{"rock.v2.h", "ship.h"}));
    EXPECT_TRUE(readFile(path("out/ship.h")).startsWith("ship_light = {\r\n"));
    // The labels are the file names made identifiers.
    EXPECT_TRUE(readFile(path("out/rock.v2.h")).startsWith("rock_v2_light = {\r\n"));

    // -n names every sprite; the files keep the pictures' names.
    const ToolRun named = run({"-d", "out", "-n", "tile", "-f", "asm", "ship.png", "rock.v2.bmp"});
    // Both sprites get the label tile. This does not clash because each is written to a file of
    // its own, named after its picture.
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(readFile(path("out/ship.asm")).startsWith("tile_light:\r\n"));
    EXPECT_TRUE(readFile(path("out/rock.v2.asm")).startsWith("tile_light:\r\n"));

    // This uses the long spelling of -d with an equals sign, so that form of option parsing is
    // covered as well.
    const ToolRun bins = run({"--output-dir=out", "-f", "bin", "ship.png", "rock.v2.bmp"});
    EXPECT_EQ(bins.exitCode, 0) << bins.err.toStdString();
    // Each plane is four header bytes, 0001 0001, followed by its data. Eight black pixels set all
    // eight bits in both planes, so the light and the dark half are both 00010001FF.
    EXPECT_EQ(readFile(path("out/ship.bin")), QByteArray::fromHex("00010001FF00010001FF"));
    EXPECT_EQ(readFile(path("out/rock.v2.bin")), QByteArray::fromHex("00010001FF00010001FF"));
}

TEST_F(GrivaneConvertTest, AutodetectFindsTheFourGreysOfThePicture) {
    // Four greys that are not the default palette, darkest in the top-left corner.
    QImage image(8, 1, QImage::Format_RGB32);
    // The row reads black, dark, light, white and then the same backwards. Black and light set a
    // bit in the light plane, giving 1010 0101, and black and dark set one in the dark plane,
    // giving 1100 0011.
    const QRgb greys[] = {qRgb(0, 0, 0),          qRgb(0x55, 0x55, 0x55), qRgb(0xAA, 0xAA, 0xAA),
                          qRgb(0xFF, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF), qRgb(0xAA, 0xAA, 0xAA),
                          qRgb(0x55, 0x55, 0x55), qRgb(0, 0, 0)};
    for (int x = 0; x < 8; ++x) image.setPixel(x, 0, greys[x]);
    const QString picture = save(QStringLiteral("greys.png"), image);

    // The -v texts go to stderr, so stdout still holds nothing but the sprite and can be compared
    // byte for byte with the second run, which has no -v.
    const ToolRun detected = run({"-a", "-v", "-f", "bin", picture});
    const ToolRun given = run({"-p", "FFFFFF,AAAAAA,555555,000000", "-f", "bin", picture});
    EXPECT_EQ(detected.exitCode, 0) << detected.err.toStdString();
    // Light plane 10100101 (A5), dark plane 11000011 (C3).
    EXPECT_EQ(detected.out, QByteArray::fromHex("00010001A500010001C3"));
    // The second run names the same greys by hand from lightest to darkest. Equal bytes show that
    // detection put them into the slots in that order and not in the order they occur in the
    // picture, which starts with black.
    EXPECT_EQ(detected.out, given.out);
    EXPECT_TRUE(detected.err.contains("greys.png: Colors detected!\n"));

    // With three colours one of them would stand in two slots: refused, nothing written.
    const QString three = save(QStringLiteral("three.png"), pictureOf({"WWLLBBBB"}));
    // White, light and black are present but dark is missing. Since -o names a file here, the test
    // can also check that the refusal comes before anything is created.
    const ToolRun refused = run({"-a", "-o", "three.asm", three});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.toStdString(),
              "grivane-convert: three.png: only 3 colours found; autodetection needs four, "
              "give the palette with -p\n");
    EXPECT_FALSE(exists("three.asm"));
}

TEST_F(GrivaneConvertTest, SizeLimitIsInclusiveAndARefusedPictureWritesNothing) {
    // The first case sits exactly on both limits. The other two exceed one limit by a single pixel
    // while staying well within the other, so the width and the height checks are each tested
    // alone. An empty error marks the picture that must be accepted.
    const struct {
        int width;
        int height;
        const char* error;
    } cases[] = {
        {240, 128, ""},
        {241, 10, "the picture is 241 x 10 pixels; at most 240 x 128 are accepted"},
        {10, 129, "the picture is 10 x 129 pixels; at most 240 x 128 are accepted"},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        SCOPED_TRACE(name.toStdString());
        const QString picture = save(name + ".png", filled(c.width, c.height, qRgb(0, 0, 0)));
        // Each run asks for a preview too, because a refused picture must leave neither the sprite
        // nor the preview behind.
        const QString preview = name + "-look.png";
        const ToolRun result =
            run({"-k", "genlib", "-f", "bin", "-o", name + ".bin", "--preview", preview, picture});
        if (*c.error == '\0') {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            // Genlib has a two-byte header, then 240 / 16 = 15 words per row. Two bytes per word
            // and two planes make the factor 4, so 128 rows give 7680 bytes and the file 7682.
            EXPECT_EQ(readFile(path(name + ".bin")).size(), 2 + 4 * 15 * 128);
            EXPECT_TRUE(exists(preview));
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err.toStdString(),
                      "grivane-convert: " + picture.toStdString() + ": " + c.error + "\n");
            EXPECT_FALSE(exists(name + ".bin"));
            EXPECT_FALSE(exists(preview));
        }
    }
}

TEST_F(GrivaneConvertTest, BadPicturesAreReportedAndWriteNothing) {
    // The lambda saves a sound PNG and reads its bytes back, so the truncated file below is a real
    // picture cut in half. It captures this because save and path are members of the fixture.
    const QByteArray png = [this] {
        save(QStringLiteral("whole.png"), filled(16, 16, qRgb(0x80, 0x80, 0x80)));
        return readFile(path("whole.png"));
    }();
    // A PNG signature and an IHDR chunk announcing 60000 x 60000 pixels (its CRC included),
    // then an empty IDAT and IEND: the size can be read, but there is nothing to decode.
    const QByteArray huge = QByteArray::fromHex(
        "89504E470D0A1A0A"
        "0000000D49484452 0000EA60 0000EA60 0802000000 0FB0E215"
        "0000000049444154 35AF061E"
        "0000000049454E44 AE426082");
    writeFile(path("empty.png"), {});
    // Half of the bytes keeps the start of the file, so it is still recognised as a PNG and the
    // reader fails later, when the data runs out.
    writeFile(path("truncated.png"), png.left(png.size() / 2));
    writeFile(path("text.bmp"), "hello\n");
    writeFile(path("huge.png"), huge);
    // A folder with a picture's name can be found but not read as a file, which must give the
    // system's own reason and not a complaint about the format.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));

    const struct {
        const char* picture;
        const char* message;  // after "grivane-convert: PICTURE: "
    } cases[] = {
        {"empty.png", "the file is empty"},
        {"truncated.png", "the file ends before the picture does"},
        {"text.bmp", "not a picture Qt can read: Unsupported image format"},
        {"huge.png", "the picture is 60000 x 60000 pixels; at most 240 x 128 are accepted"},
        {"folder.png", "Is a directory"},
        {"missing.png", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // The six cases share one output name, so finding out.bin missing after a case also means
        // that no earlier case had created it.
        const ToolRun result = run({"-f", "bin", "-o", "out.bin", c.picture});
        EXPECT_EQ(result.exitCode, 1);
        // libpng may add a line of its own before ours.
        EXPECT_TRUE(result.err.endsWith(QByteArray("grivane-convert: ") + c.picture + ": " +
                                        c.message + "\n"))
            << result.err.toStdString();
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(exists("out.bin"));
    }
}

TEST_F(GrivaneConvertTest, UsageErrorsExitWithTwoAndAHint) {
    save(QStringLiteral("a.png"), pictureOf(kBlack8));
    // These are mistakes in the arguments themselves, which exit with 2 where a bad picture exits
    // with 1. Several cases name pictures that do not exist, such as b.png and x/a.png, and still
    // expect the usage message, so the arguments must be judged before a file is opened. In the
    // last case both names reduce to a, and without -f the extension is asm, hence the clash on
    // out/a.asm.
    const struct {
        QStringList arguments;
        const char* message;  // after "grivane-convert: ", before "; try --help"
    } cases[] = {
        {{}, "no picture given"},
        {{"-v"}, "no picture given"},
        {{"-x", "a.png"}, "unknown option '-x'"},
        {{"--colour", "a.png"}, "unknown option '--colour'"},
        {{"a.png", "-k"}, "missing value after '-k'"},
        {{"-k", "Genlib", "a.png"}, "unknown kind 'Genlib' (genlib, graphlib or graphlib-masked)"},
        {{"-f", "hex", "a.png"}, "unknown format 'hex' (bin, asm, c or h)"},
        {{"--syntax", "gnu", "-f", "c", "a.png"}, "--syntax applies to -f asm only"},
        {{"-p", "FFFFFF,C0C0C0", "a.png"},
         "bad palette 'FFFFFF,C0C0C0': expected four colours WHITE,LIGHT,DARK,BLACK, got 2"},
        {{"-p", "FFFFFF,C0C0C0,808080,00000G", "a.png"},
         "bad palette 'FFFFFF,C0C0C0,808080,00000G': '00000G' is not a colour RRGGBB"},
        {{"-a", "-p", "FFFFFF,C0C0C0,808080,000000", "a.png"}, "-p and -a cannot be combined"},
        {{"-o", "", "a.png"}, "-o needs a file name ('-' for standard output)"},
        {{"a.png", "a.png"}, "several pictures need -d DIR"},
        {{"-o", "x.asm", "-d", ".", "a.png"}, "-o and -d cannot be combined"},
        {{"-d", ".", "--preview", "p.png", "a.png", "b.png"}, "--preview takes one picture"},
        {{"-d", "out", "x/a.png", "y/a.gif"}, "x/a.png and y/a.gif would both write out/a.asm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.toStdString(),
                  std::string("grivane-convert: ") + c.message + "; try --help\n");
        EXPECT_EQ(result.out, "");
    }
    // After the whole table the folder must hold nothing but the picture saved at the start, which
    // covers x.asm, p.png and any other name the cases mention.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.png"});
}

TEST_F(GrivaneConvertTest, HelpAndVersionGoToStandardOutput) {
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Only the opening line and the start of the examples are pinned down, so options can be added
    // to the help without touching this test. The short form must print exactly the same text.
    EXPECT_TRUE(help.out.startsWith("Usage: grivane-convert [OPTIONS] PICTURE...\n"));
    EXPECT_TRUE(help.out.contains("\nExamples:\n  grivane-convert "));
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(run({"-h"}).out, help.out);

    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version number between the name and the closing line is left unchecked, so a new release
    // does not break the test.
    EXPECT_TRUE(version.out.startsWith("grivane-convert ")) << version.out.toStdString();
    EXPECT_TRUE(
        version.out.endsWith("\nCopyright (C) 2026 the Grivane developers. MIT licence.\n"));
    EXPECT_EQ(run({"-V"}).out, version.out);
}

TEST_F(GrivaneConvertTest, AFailureLeavesAnExistingOutputAsItWas) {
    writeFile(path("keep.asm"), "old contents\r\n");
    writeFile(path("text.png"), "not a picture");
    save(QStringLiteral("big.png"), filled(241, 1, qRgb(0, 0, 0)));
    save(QStringLiteral("good.png"), pictureOf(kBlack8));

    // The three runs fail at different stages: the first picture cannot be read, the second is one
    // column too wide, and the third is sound but has one colour where -a needs four. None of them
    // may have opened the output for writing by then.
    EXPECT_EQ(run({"-o", "keep.asm", "text.png"}).exitCode, 1);
    EXPECT_EQ(run({"-o", "keep.asm", "big.png"}).exitCode, 1);
    EXPECT_EQ(run({"-o", "keep.asm", "-a", "good.png"}).exitCode, 1);
    EXPECT_EQ(readFile(path("keep.asm")), "old contents\r\n");

    // An output that cannot be written is reported, not passed over.
    const ToolRun noFolder = run({"-o", "missing/sprite.asm", "good.png"});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_EQ(noFolder.err.toStdString(),
              "grivane-convert: missing/sprite.asm: No such file or directory\n");
    // The second argument of run redirects the tool's standard output, here to the device on which
    // each write fails for lack of space. The tool has to notice the failed write and turn it into
    // exit code 1.
    const ToolRun full = run({"-f", "bin", "good.png"}, QStringLiteral("/dev/full"));
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err.toStdString(),
              "grivane-convert: standard output: No space left on device\n");
}

// --if-changed keeps every file that holds its bytes already, the preview and a sheet's frame
// files too, and writes the others; without it each file is written anew.
TEST_F(GrivaneConvertTest, IfChangedKeepsFilesThatHoldTheirBytes) {
    save(QStringLiteral("good.png"), pictureOf(kBlack8));
    // An inode number belongs to the file and not to its name, so it changes when a new file takes
    // over the name. Overwriting in place would keep it, so the equal numbers below mean
    // "untouched" only because the tool replaces files, which the last check of this test
    // confirms. If stat fails the lambda reports it and returns 0.
    const auto inode = [&](const char* name) {
        struct stat status {};
        EXPECT_EQ(::stat(path(name).toLocal8Bit().constData(), &status), 0) << name;
        return status.st_ino;
    };
    const QStringList one{"-o", "s.asm", "--preview", "look.png", "good.png"};
    // Frames of 4x1 cut the 8x1 picture into good_0 and good_1. --mkdir creates the folder on the
    // first run and must do no harm on the second, when the folder is already there.
    const QStringList sheet{"-f", "bin", "--frames", "4x1", "-d", "frames", "--mkdir", "good.png"};
    ASSERT_EQ(run(one).exitCode, 0);
    ASSERT_EQ(run(sheet).exitCode, 0);
    // The numbers are taken after both first runs and before any repetition, so they stand for the
    // files as first written.
    const auto asm0 = inode("s.asm"), look0 = inode("look.png"),
               frame0 = inode("frames/good_0.bin");
    ASSERT_EQ(run(QStringList{"--if-changed"} + one).exitCode, 0);
    ASSERT_EQ(run(QStringList{"--if-changed"} + sheet).exitCode, 0);
    EXPECT_EQ(inode("s.asm"), asm0);
    EXPECT_EQ(inode("look.png"), look0);
    EXPECT_EQ(inode("frames/good_0.bin"), frame0);

    // Another name changes the text only: the preview is kept, the text replaced.
    ASSERT_EQ(run(QStringList{"--if-changed", "-n", "other"} + one).exitCode, 0);
    // The label is part of the assembler text, so a new name changes its bytes and the file has to
    // be replaced. The preview holds pixels alone and stays the same.
    EXPECT_NE(inode("s.asm"), asm0);
    EXPECT_TRUE(readFile(path("s.asm")).contains("other"));
    EXPECT_EQ(inode("look.png"), look0);

    ASSERT_EQ(run(one).exitCode, 0);
    // The preview's pixels have been the same since the first run, so the new inode can come only
    // from leaving out --if-changed.
    EXPECT_NE(inode("look.png"), look0);
}

// Random four-grey pictures (with stray colours for the mask) through the encoder and back:
// the preview must show every pixel at its own grey, at the picture's own size.
TEST_F(GrivaneConvertTest, PreviewShowsTheSpriteAsEncoded) {
    // The seed is fixed and the output of mt19937 is laid down by the standard, so the pictures
    // are the same on each run and platform. For the same reason the letters are picked with a
    // plain remainder below: the results of the standard distributions may differ between
    // libraries.
    std::mt19937 random(20240607);
    // None of the widths is a multiple of 8 or 16: 21 is 16 + 5, 13 is 8 + 5 and 19 is 16 + 3. The
    // sprite is therefore padded each time, and a preview that kept the padding would fail the
    // size check.
    const struct {
        const char* kind;
        const char* format;
        int width;
        int height;
    } cases[] = {
        {"genlib", "asm", 21, 5},
        {"graphlib", "bin", 13, 7},
        {"graphlib-masked", "c", 19, 6},
    };
    // The order matters. The four greys come first, so a remainder of 4 draws from them alone, and
    // a remainder of 6 adds the two letters that belong to no slot, which only the masked kind is
    // given.
    const std::string letters = "WLDBot";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const bool masked = std::string(c.kind) == "graphlib-masked";
        std::vector<std::string> rows(c.height, std::string(c.width, 'W'));
        for (auto& row : rows) {
            for (char& pixel : row) pixel = letters[random() % (masked ? 6 : 4)];
        }
        const QString picture = save(QStringLiteral("random.png"), pictureOf(rows));
        const ToolRun result = run(
            {"-k", c.kind, "-f", c.format, "-o", "sprite.out", "--preview", "look.png", picture});
        // This stops the test at once, since without a successful run the preview read next would
        // be missing or left over from the previous case.
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

        const QImage look(path("look.png"));
        // The size has to match before the loop, because pixel must not be asked for coordinates
        // outside the image.
        ASSERT_EQ(look.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                QRgb expected = 0;  // transparent: in no slot of a masked sprite
                // The preview paints each slot in a fixed grey instead of the picture's colour, so
                // light goes in as C0C0C0 and comes out as AAAAAA, and dark goes from 808080 to
                // 555555. The letters 'o' and 't' have no case here and keep the transparent 0.
                switch (rows[y][x]) {
                    case 'W':
                        expected = 0xFFFFFFFF;
                        break;
                    case 'L':
                        expected = 0xFFAAAAAA;
                        break;
                    case 'D':
                        expected = 0xFF555555;
                        break;
                    case 'B':
                        expected = 0xFF000000;
                        break;
                }
                ASSERT_EQ(look.pixel(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

// Outputs the system refuses, through the whole tool: exit 1, the target and the system's
// reason on stderr, every old file as it was and no temporary file anywhere.
TEST_F(GrivaneConvertTest, OutputsThatCannotBeWrittenSayWhyAndKeepTheOldFiles) {
    save(QStringLiteral("good.png"), pictureOf(kBlack8));
    writeFile(path("keep.asm"), "old contents\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.asm"));
    // The system's full device, made here so that no test can ever touch /dev/full itself.
    const bool haveFull =
        ::mknod(path("full").toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;

    // Each case makes the system refuse the output in another way: a folder in the file's place, a
    // missing folder, or a plain file used as a folder. The two preview cases have a main output
    // that could be written, which is what the check on written.asm relies on. needsFull marks the
    // case that depends on the device made above.
    const struct {
        QStringList arguments;
        const char* error;  // after "grivane-convert: "
        bool needsFull;
    } cases[] = {
        {{"-o", "folder.asm", "good.png"}, "folder.asm: Is a directory", false},
        {{"-f", "bin", "-o", "missing/sprite.bin", "good.png"},
         "missing/sprite.bin: No such file or directory",
         false},
        {{"-o", "keep.asm/sprite.asm", "good.png"}, "keep.asm/sprite.asm: Not a directory", false},
        {{"-d", "missing", "-f", "c", "good.png"},
         "missing: no such folder (create it, or add --mkdir)",
         false},
        {{"-d", "keep.asm", "-f", "asm", "good.png"}, "keep.asm/good.asm: Not a directory", false},
        {{"--preview", "missing/look.png", "-o", "written.asm", "good.png"},
         "missing/look.png: No such file or directory",
         false},
        {{"--preview", "folder.asm", "-o", "written.asm", "good.png"},
         "folder.asm: Is a directory",
         false},
        {{"-f", "bin", "-o", "full", "good.png"}, "full: No space left on device", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Creating a device node takes privileges that an ordinary user lacks. The case is then
        // left out and the rest of the test still runs.
        if (c.needsFull && !haveFull) continue;
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(), std::string("grivane-convert: ") + c.error + "\n");
        EXPECT_EQ(result.out, "");
        // The old file is looked at after each case and not once at the end, so a case that
        // damages it is named by the trace.
        EXPECT_EQ(readFile(path("keep.asm")), "old contents\r\n");
        EXPECT_TRUE(QFileInfo(path("folder.asm")).isDir());
        EXPECT_TRUE(QDir(path("folder.asm")).isEmpty());
        // A name starting with a dot counts as hidden, and without QDir::Hidden the list would be
        // empty even if temporary files had been left lying about.
        EXPECT_TRUE(QDir(dir.path())
                        .entryList(QStringList{".grivane-*"}, QDir::AllEntries | QDir::Hidden)
                        .isEmpty());
    }
    EXPECT_FALSE(exists("missing"));
    // The output and the preview are written both or neither: with the preview failing, the
    // output is not written.
    EXPECT_FALSE(exists("written.asm"));
    // A tool that always replaced its target by a new file would turn the device into a regular
    // one. It must still be a character device, which means the write went into it.
    struct stat full {};
    if (haveFull) {
        ASSERT_EQ(::stat(path("full").toLocal8Bit().constData(), &full), 0);
        EXPECT_TRUE(S_ISCHR(full.st_mode)) << "written in place, not replaced";
    }

    // -v shows the words the status line would hold instead of " Done!".
    const ToolRun verbose = run({"-v", "-o", "folder.asm", "good.png"});
    // With -v the failure appears twice: as the status line's sentence after the picture's name,
    // and as the usual error line that starts with the tool's name.
    EXPECT_EQ(verbose.err.toStdString(),
              "good.png: Image 8x1 (pixels).\n"
              "good.png: Could not write folder.asm: Is a directory. Nothing was changed.\n"
              "grivane-convert: folder.asm: Is a directory\n");
}

// Standard output closed by the caller: the write fails and says so, with nothing to keep.
TEST_F(GrivaneConvertTest, AClosedStandardOutputIsAnError) {
    save(QStringLiteral("good.png"), pictureOf(kBlack8));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // The shell takes the first argument after the script as $0, here the tool's path, and the
    // rest as $@. The >&- closes standard output, and exec puts the tool in the shell's place, so
    // the exit code and stderr read below are the tool's own.
    process.start(
        QStringLiteral("/bin/sh"),
        {"-c", "exec \"$0\" \"$@\" >&-", QStringLiteral(GRIVANE_CONVERT), "-f", "c", "good.png"});
    ASSERT_TRUE(process.waitForFinished(30000));
    // QProcess gives a meaningful exit code only after a normal exit, so a crash has to be ruled
    // out before the code is compared.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "grivane-convert: standard output: Bad file descriptor\n");
}

// The damaged and forged files through the tool: refused ones name the picture and the reason
// and write nothing; a forged size is refused on its header; the rest convert.
TEST_F(GrivaneConvertTest, DamagedAndForgedPicturesThroughTheTool) {
    for (const grivane::test::DamagedPicture& damaged : grivane::test::damagedPictures()) {
        SCOPED_TRACE(damaged.name);
        writeFile(path(damaged.name), damaged.bytes);
        const ToolRun result = run({"-v", "-f", "bin", "-o", "out.bin", damaged.name});
        // A null reason marks a picture that is damaged and yet has to convert. Otherwise reason
        // holds the text expected after the picture's name.
        if (!damaged.reason) {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            // Each of the two planes has a 4-byte header and 20 rows of 40 / 8 = 5 bytes, which
            // makes 104 bytes per plane and 208 in all.
            EXPECT_EQ(readFile(path("out.bin")).size(), 2 * (4 + 5 * 20)) << "Graphlib, 40 x 20";
            // The file has to go before the next picture, or the check that a refused one wrote
            // nothing would find this one's output.
            QFile::remove(path("out.bin"));
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        const std::string name = damaged.name;
        const std::string problem = "grivane-convert: " + name + ": " + damaged.reason + "\n";
        // libpng may add a line of its own before ours.
        EXPECT_TRUE(result.err.toStdString().ends_with(problem)) << result.err.toStdString();
        // With -v the status text "Invalid picture" is expected exactly when the damaged picture's
        // announced value is valid. The comparison works both ways, so the line is also a failure
        // where it should not appear.
        EXPECT_EQ(result.err.contains(QByteArray::fromStdString(name + ": Invalid picture\n")),
                  damaged.announced.isValid());
        EXPECT_FALSE(exists("out.bin"));
    }
}

// A copy of the tool away from its modules still converts a PNG, and refuses a JPEG, a GIF and
// a picture for Qt's readers naming the module it lacks.
TEST_F(GrivaneConvertTest, WithoutItsModulesTheToolNamesTheMissingOne) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("alone"));
    const QString tool = path("alone/grivane-convert");
    // QFile::copy carries the permissions over, so the copy can be executed. The new folder holds
    // nothing else, which is what leaves the tool without its modules.
    ASSERT_TRUE(QFile::copy(QStringLiteral(GRIVANE_CONVERT), tool));
    save(QStringLiteral("greys.png"), pictureOf(kMixed20));
    save(QStringLiteral("greys.jpg"), pictureOf(kMixed20));
    // The length is given because the data contains zero bytes, at which a plain string would end:
    // 6 bytes of signature, 7 of screen description and the closing semicolon make 14. It holds no
    // image, which does not matter since the tool must stop at recognising the format.
    writeFile(path("greys.gif"), QByteArray("GIF89a\x14\x00\x02\x00\x00\x00\x00;", 14));
    writeFile(path("greys.xpm"),
              "/* XPM */\nstatic char *p[] = {\"2 1 1 1\", \"a c #808080\", \"aa\"};\n");
    const std::string jpegGif =
        "the reader of JPEG and GIF pictures cannot be loaded: "
        "grivane-jpeg-gif.so is not installed";
    const struct {
        const char* picture;
        std::string message;  // after "grivane-convert: PICTURE: "; empty: it converts
    } cases[] = {
        {"greys.png", ""},
        {"greys.jpg", jpegGif},
        {"greys.gif", jpegGif},
        {"greys.xpm",
         "not BMP, PNG, GIF or JPEG, and the reader of other formats cannot be "
         "loaded: grivane-qt-pictures.so is not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The copy is started by its own path instead of through run, in the folder with the
        // pictures, so the relative names work and the messages repeat them unchanged.
        process.start(tool, {"-f", "bin", "-o", "out.bin", c.picture});
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        if (c.message.empty()) {
            EXPECT_EQ(process.exitCode(), 0) << err;
            EXPECT_TRUE(exists("out.bin"));
            // This clears the way for the refused pictures that follow, each of which checks that
            // out.bin does not exist.
            QFile::remove(path("out.bin"));
            continue;
        }
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(err, "grivane-convert: " + std::string(c.picture) + ": " + c.message + "\n");
        EXPECT_FALSE(exists("out.bin"));
    }
}

// One colour converts with the palette given, but autodetection cannot find four greys in it.
TEST_F(GrivaneConvertTest, APictureOfOneColor) {
    const QString plain = save(QStringLiteral("plain.png"), filled(8, 2, qRgb(0, 0, 0)));
    const ToolRun given = run({"-k", "genlib", "-f", "bin", plain});
    EXPECT_EQ(given.exitCode, 0) << given.err.toStdString();
    // The header 02 01 stands for two rows of one word. Eight black pixels are half a word and the
    // rest is padding, so each row is FF00, and two rows in two planes give it four times.
    EXPECT_EQ(given.out, QByteArray::fromHex("0201FF00FF00FF00FF00"));

    const ToolRun detected = run({"-a", "-o", "plain.asm", plain});
    EXPECT_EQ(detected.exitCode, 1);
    // The message says "1 colour" in the singular, where the picture with three reads "3 colours".
    EXPECT_EQ(detected.err.toStdString(),
              "grivane-convert: plain.png: only 1 colour found; autodetection needs four, give "
              "the palette with -p\n");
    EXPECT_FALSE(exists("plain.asm"));
}

}  // namespace

// Layered pictures: frames as the same pictures stored as PNG convert, a file of several frames
// as the sheet of them, --frame and --layer, and the refusals, which write nothing.
class LayeredPictureTest : public GrivaneConvertTest {
protected:
    void writeLayered(const QString& name, const grivane::test::ase::File& file) const {
        const grivane::test::ase::Bytes bytes = grivane::test::ase::bytesOf(file);
        // The cast is needed because QByteArray takes char data. Its constructor copies the bytes,
        // so the local buffer may go when the function returns.
        writeFile(path(name),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    // Frame k of walkCycle(16, 8) drawn here again: the ground, the figure from column 1 + k.
    static QImage walkFrame(int k, bool figure = true) {
        // The frame is drawn independently of the layered file, so that a mistake in how the tool
        // combines layers cannot appear on both sides of a comparison.
        QImage image(16, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The figure is two pixels wide and two high on rows 4 and 5, and moves one column
                // per frame: columns 1 and 2 for k = 0, columns 3 and 4 for k = 2. With figure
                // false the ground is left alone.
                const bool onFigure = figure && x >= 1 + k && x < 3 + k && y >= 4 && y < 6;
                // The shift binds tighter than the or. The stripe colour first loses its lowest
                // byte, which moves the three colour bytes into the places QRgb has for them, and
                // then full opacity is set in the top byte.
                image.setPixel(x, y,
                               onFigure ? 0xFF000000
                                        : 0xFF000000 | grivane::test::ase::greyStripes(x, y) >> 8);
            }
        }
        return image;
    }
    // walk.aseprite, the walk cycle without its tags (which add animation tables a PNG sheet has
    // not), still.ase, its first frame alone, and sheet.png, its three frames side by side.
    void writeWalkStillAndSheet() const {
        using namespace grivane::test::ase;
        File untagged = walkCycle(16, 8);
        untagged.tags.clear();
        writeLayered("walk.aseprite", untagged);
        // The copy is made after the tags were cleared, so the single frame is free of them too,
        // and cutting the frame list does not touch the three frames of untagged.
        File still = untagged;
        still.frames.resize(1);
        writeLayered("still.ase", still);
        QImage sheet(48, 8, QImage::Format_RGB32);
        // Frame k fills the columns from 16k to 16k + 15, so the third one ends at column 47, the
        // last of the 48.
        for (int k = 0; k < 3; ++k) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x)
                    sheet.setPixel(16 * k + x, y, walkFrame(k).pixel(x, y));
        }
        save("sheet.png", sheet);
    }
};

TEST_F(LayeredPictureTest, FramesConvertAsTheSamePicturesStoredAsPng) {
    writeWalkStillAndSheet();
    for (int k = 0; k < 3; ++k) save(QStringLiteral("frame%1.png").arg(k), walkFrame(k));
    // The ground is the same in each frame, so this one picture can stand for the ground layer of
    // frame 1 below.
    save("ground.png", walkFrame(0, false));

    for (const char* form : {"asm", "c", "bin"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(output({"-f", form, "-n", "walk", "still.ase"}),
                  output({"-f", form, "-n", "walk", "frame0.png"}));
        EXPECT_EQ(output({"-f", form, "-n", "walk", "walk.aseprite"}),
                  output({"-f", form, "-n", "walk", "--frames", "16x8", "sheet.png"}));
        // Frames count from 0, so 2 is the last of the three and matches the picture drawn for k =
        // 2.
        EXPECT_EQ(output({"-f", form, "-n", "walk", "--frame", "2", "walk.aseprite"}),
                  output({"-f", form, "-n", "walk", "frame2.png"}));
        EXPECT_EQ(output({"-f", form, "--layer", "ground", "--frame", "1", "walk.aseprite"}),
                  output({"-f", form, "ground.png"}));
        // Naming one frame makes the layered file an ordinary 16x8 picture, which --frames may
        // then cut: 8x4 gives two columns and two rows, four pieces.
        EXPECT_EQ(output({"-f", form, "--frames", "8x4", "--frame", "2", "walk.aseprite"}),
                  output({"-f", form, "--frames", "8x4", "frame2.png"}));
    }
    const ToolRun verbose = run({"-v", "-n", "walk", "walk.aseprite"});
    // The tool reports the size of the sheet that the frames form side by side, three times 16
    // columns, and not the size of one frame.
    EXPECT_TRUE(verbose.err.contains("walk.aseprite: Image 48x8 (pixels).\n"))
        << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains("Sheet of 3 frames of 16x8 (pixels), 3 converted."));
}

// A layered file of several frames is a sheet without --frames, so the sheet's options apply to
// it as to the same frames side by side; a file of one frame is no sheet.
TEST_F(LayeredPictureTest, SheetOptionsTakeALayeredFileAsItsSheet) {
    writeWalkStillAndSheet();

    // Each list is given once with the layered file and once with the flat sheet. Between them
    // they cover tables, merging of equal frames, cropping, mirroring, skipping and a hand-written
    // animation, in three text formats.
    const std::vector<std::vector<QString>> asks = {
        {"-f", "asm", "--table", "--dedupe"},
        {"-f", "c", "--table", "--crop", "--mirror"},
        {"-f", "h", "--skip-empty", "--animation", "step=1,2@80"},
    };
    for (const std::vector<QString>& ask : asks) {
        SCOPED_TRACE(ask.back().toStdString());
        QStringList layered(ask.begin(), ask.end());
        // The copy is taken before either list gets its picture, so both start from the same
        // options and only the flat one is told the frame size.
        QStringList flat = layered;
        layered << "-n"
                << "walk"
                << "walk.aseprite";
        flat << "-n"
             << "walk"
             << "--frames"
             << "16x8"
             << "sheet.png";
        const ToolRun fromLayers = run(layered);
        EXPECT_EQ(fromLayers.exitCode, 0) << fromLayers.err.toStdString();
        EXPECT_EQ(fromLayers.out, output(flat));
    }
    // The number of frames stands in the file and not in the arguments, so this refusal is a
    // failure of the picture with exit code 1. A PNG with --table and no --frames exits with 2
    // instead.
    const ToolRun single = run({"-f", "asm", "--table", "-o", "still.asm", "still.ase"});
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_EQ(single.err.toStdString(),
              "grivane-convert: still.ase: --table needs --frames or a layered picture of several "
              "frames\n");
    EXPECT_FALSE(exists("still.asm"));
    EXPECT_EQ(run({"-f", "asm", "--table", "sheet.png"}).exitCode, 2) << "a usage error as before";
}

// Each tag is an animation of its frames in its direction at the frames' own durations, named as
// -d names a file; a BIN sheet without --index keeps only its frames.
TEST_F(LayeredPictureTest, TagsBecomeAnimationsPlayedInTheirDirection) {
    using namespace grivane::test::ase;
    File tagged = walkCycle(16, 8);
    // A tag is given as name, first frame, last frame and direction. The expected lists show the
    // directions: 0 plays forwards, 1 backwards and 2 forwards and back again.
    tagged.tags = {{"walk", 0, 2, 0}, {"run back", 0, 2, 1}, {"bob", 0, 2, 2}};
    writeLayered("walk.aseprite", tagged);
    File untagged = walkCycle(16, 8);
    untagged.tags.clear();
    writeLayered("plain.aseprite", untagged);

    const std::string text = output({"-n", "w", "walk.aseprite"}).toStdString();
    const struct {
        const char* animation;
        const char* frames;
        const char* durations;
    } cases[] = {
        {"walk", "w_0_light,w_1_light,w_2_light", "100,150,100"},
        {"run_back", "w_2_light,w_1_light,w_0_light", "100,150,100"},
        {"bob", "w_0_light,w_1_light,w_2_light,w_1_light", "100,150,100,150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation);
        const std::string name = std::string("w_") + c.animation;
        EXPECT_NE(text.find(name + "_frames:\r\n dc.l\t" + c.frames + "\r\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(name + "_durations:\r\n dc.w\t" + c.durations + "\r\n"),
                  std::string::npos);
    }
    // The tagged and the untagged file must give identical bytes, so the tags leave no trace in
    // this binary output.
    EXPECT_EQ(output({"-f", "bin", "walk.aseprite"}), output({"-f", "bin", "plain.aseprite"}));
}

// --tag: the tag's frames alone, numbered from 0, the tag its one animation; a tag of one frame
// is a picture.
TEST_F(LayeredPictureTest, ATagIsASheetOfItsFramesAlone) {
    using namespace grivane::test::ase;
    File tagged = walkCycle(16, 8);
    // The tags step and back cover the same two frames in opposite directions, and stand covers a
    // single one. Together they let the test check a sheet, a plain picture and a reversed
    // animation on one file.
    tagged.tags = {{"step", 1, 2, 0}, {"stand", 0, 0, 0}, {"back", 1, 2, 1}};
    writeLayered("walk.aseprite", tagged);
    QImage steps(32, 8, QImage::Format_RGB32);
    // The loop takes frames 1 and 2 of the walk, and k - 1 puts them at columns 0 and 16, as the
    // tool has to renumber them.
    for (int k = 1; k < 3; ++k) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                steps.setPixel(16 * (k - 1) + x, y, walkFrame(k).pixel(x, y));
    }
    save("steps.png", steps);
    save("frame0.png", walkFrame(0));

    EXPECT_EQ(output({"-f", "bin", "--tag", "step", "walk.aseprite"}),
              output({"-f", "bin", "--frames", "16x8", "steps.png"}));
    EXPECT_EQ(output({"-f", "c", "-n", "w", "--tag", "stand", "walk.aseprite"}),
              output({"-f", "c", "-n", "w", "frame0.png"}));
    const std::string text = output({"-n", "w", "--tag", "back", "walk.aseprite"}).toStdString();
    // The tag's frames 1 and 2 are numbered 0 and 1 in the output, and playing backwards gives 1,
    // 0. The durations follow the frames: 100 for the file's frame 2, then 150 for its frame 1.
    EXPECT_NE(text.find("w_back_frames:\r\n dc.l\tw_1_light,w_0_light\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("w_back_durations:\r\n dc.w\t100,150\r\n"), std::string::npos);
    EXPECT_EQ(text.find("w_step_"), std::string::npos) << "only the chosen tag is an animation";

    const ToolRun unknown = run({"-f", "bin", "-o", "out.bin", "--tag", "run", "walk.aseprite"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.toStdString(),
              "grivane-convert: walk.aseprite: no tag 'run' in this picture (its tags: step, "
              "stand, back)\n");
    // The option is refused because of the kind of picture, which makes it exit code 1, while
    // --tag together with --frame contradicts itself whatever the file holds and exits with 2.
    const ToolRun flat = run({"-f", "bin", "-o", "out.bin", "--tag", "step", "frame0.png"});
    EXPECT_EQ(flat.exitCode, 1);
    EXPECT_TRUE(flat.err.contains("not a layered picture: --tag applies to .aseprite files"));
    EXPECT_FALSE(exists("out.bin"));
    EXPECT_EQ(run({"--tag", "step", "--frame", "1", "walk.aseprite"}).exitCode, 2);
}

TEST_F(LayeredPictureTest, RefusalsNameTheLayerOrTheFrameAndWriteNothing) {
    using namespace grivane::test::ase;
    File shade = walkCycle(16, 8);
    // Layer 1 is the figure, drawn above the ground. It gets a new name so that the message can be
    // seen to take the name from the file.
    shade.layers[1].name = "shade";
    shade.layers[1].blendMode = 1;
    writeLayered("shade.aseprite", shade);
    writeLayered("walk.aseprite", walkCycle(16, 8));
    Bytes cut = bytesOf(walkCycle(16, 8));
    // Taking three bytes off the end damages just the last chunk of the last frame, so the error
    // must name frame 2, the third when counting from 0.
    cut.resize(cut.size() - 3);
    writeFile(path("cut.aseprite"),
              QByteArray(reinterpret_cast<const char*>(cut.data()), qsizetype(cut.size())));
    save("plain.png", walkFrame(0));
    // The picture is kept apart from the arguments because the message has to begin with its name,
    // whatever options come before it in the list.
    const struct {
        QStringList arguments;
        const char* picture;
        const char* message;
    } cases[] = {
        {{"shade.aseprite"},
         "shade.aseprite",
         "layer 'shade' uses blend mode Multiply; only Normal is read"},
        {{"cut.aseprite"},
         "cut.aseprite",
         "frame 2, chunk 1 (cel): the file ends before the picture does"},
        {{"--frame", "3", "walk.aseprite"},
         "walk.aseprite",
         "the file has 3 frames; there is no frame 3"},
        {{"--layer", "ground", "--layer", "arm", "walk.aseprite"},
         "walk.aseprite",
         "no layer is named 'arm' (its layers: ground, figure)"},
        {{"--frames", "8x8", "walk.aseprite"},
         "walk.aseprite",
         "the file has 3 frames, a sheet of them already: leave out --frames, or add --frame N "
         "to cut that frame"},
        {{"--frame", "0", "plain.png"},
         "plain.png",
         "not a layered picture: --frame and --layer apply to .aseprite files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The common options come first and the case's own after them, so each refusal happens
        // with a writable output named, and finding no out.bin means that the tool held back.
        const ToolRun result = run(QStringList{"-f", "bin", "-o", "out.bin"} + c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err,
                  QByteArray("grivane-convert: ") + c.picture + ": " + c.message + "\n");
        EXPECT_FALSE(exists("out.bin"));
    }
}
