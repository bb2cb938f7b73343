// grivane-convert --frames, --reverse and --check end to end: the built tool on pictures and
// data made here, every output read back and converted again.
#include "support/apng_frames.h"
#include "support/picture_files.h"
#include "support/test_files.h"
#include "support/tool_test.h"

#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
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
using grivane::test::ToolRun;
using grivane::test::writeFile;

constexpr QRgb kGreys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
constexpr QRgb kOther = 0xFF123456;

const char* const kKinds[] = {"genlib", "graphlib", "graphlib-masked"};
const char* const kFormats[] = {"bin", "asm", "c"};

// The four default greys and a colour of no slot, from a fixed seed.
QImage randomPicture(std::mt19937& random, int width, int height) {
    const QRgb colors[] = {kGreys[0], kGreys[1], kGreys[2], kGreys[3], kOther};
    std::uniform_int_distribution<int> pick(0, 4);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, colors[pick(random)]);
    }
    return image;
}

class SheetsReverseTest : public grivane::test::ToolTest {
protected:
    QByteArray bytes(const QString& name) const { return readFile(path(name)); }

    // walk.png: frames of 4 x 2, 0 Black, 1 White, 2 of no slot, 3 Light Gray.
    void saveWalkSheet() {
        QImage sheet(8, 4, QImage::Format_RGB32);
        const QRgb frames[] = {kGreys[3], kGreys[0], kOther, kGreys[1]};
        for (int k = 0; k < 4; ++k) {
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 4; ++x) sheet.setPixel(k % 2 * 4 + x, k / 2 * 2 + y, frames[k]);
            }
        }
        save("walk.png", sheet);
    }
};

// Each frame's output is exactly what the frame alone gives, named NAME_k, and the texts stand
// one empty line apart.
TEST_F(SheetsReverseTest, FramesAreEachFrameConvertedAlone) {
    std::mt19937 random(15);
    const QImage sheet = randomPicture(random, 3 * 10, 2 * 5);  // 3 x 2 frames of 10 x 5
    save("sheet.png", sheet);
    for (int k = 0; k < 6; ++k)
        save(QString("f%1.png").arg(k), sheet.copy(k % 3 * 10, k / 3 * 5, 10, 5));
    for (const char* kind : kKinds) {
        for (const char* format : kFormats) {
            SCOPED_TRACE(std::string(kind) + " " + format);
            QByteArray expected;
            for (int k = 0; k < 6; ++k) {
                if (k > 0 && std::string(format) != "bin") expected += "\r\n";
                expected += output({"-k", kind, "-f", format, "-n", QString("walk_%1").arg(k),
                                    QString("f%1.png").arg(k)});
            }
            EXPECT_EQ(
                output({"--frames", "10x5", "-k", kind, "-f", format, "-n", "walk", "sheet.png"}),
                expected);
        }
    }
}

// The done-when: a sheet of 64 frames of 16 x 16 in one command, back to a picture and forward
// to the same bytes, and --check guarding the data.
TEST_F(SheetsReverseTest, ASheetOf64FramesComesBackToTheSameBytes) {
    std::mt19937 random(64);
    save("sheet.png", randomPicture(random, 128, 128));
    for (const char* kind : kKinds) {
        for (const char* format : kFormats) {
            SCOPED_TRACE(std::string(kind) + " " + format);
            const QString data = QString("sheet.") + format;
            ASSERT_EQ(run({"--frames", "16x16", "-k", kind, "-f", format, "-o", data, "sheet.png"})
                          .exitCode,
                      0);
            const ToolRun reversed =
                run({"--reverse", "-k", kind, "--columns", "8", "-o", "back.png", data});
            ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
            EXPECT_EQ(QImage(path("back.png")).size(), QSize(128, 128));
            EXPECT_EQ(output({"--frames", "16x16", "-k", kind, "-f", format, "back.png"}),
                      bytes(data));
            const ToolRun check =
                run({"--check", data, "--frames", "16x16", "-k", kind, "-f", format, "back.png"});
            EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
            EXPECT_TRUE(check.out.isEmpty());
        }
    }
}

// The tool's own forms read back too: the C header (which records the frame's width, so no -w
// is needed) and the GNU as text.
TEST_F(SheetsReverseTest, TheHeaderAndGnuFormsComeBackToTheSameBytes) {
    std::mt19937 random(8);
    save("sheet.png", randomPicture(random, 4 * 10, 2 * 3));
    const QStringList forms[] = {{"-f", "h"}, {"-f", "asm", "--syntax", "gnu"}};
    for (const char* kind : kKinds) {
        for (const QStringList& form : forms) {
            SCOPED_TRACE(std::string(kind) + " " + form.join(' ').toStdString());
            const QStringList sheet = QStringList{"--frames", "10x3", "-k", kind} + form;
            writeFile(path("sheet.data"), output(sheet + QStringList{"sheet.png"}));
            QStringList reverse = {"--reverse", "-k", kind, "--columns", "4", "-o", "back.png"};
            if (form.contains("gnu"))
                reverse << "-w"
                        << "10";
            const ToolRun reversed = run(reverse + QStringList{"sheet.data"});
            ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
            EXPECT_EQ(QImage(path("back.png")).size(), QSize(40, 6));
            EXPECT_EQ(output(sheet + QStringList{"back.png"}), bytes("sheet.data"));
            const ToolRun check =
                run(QStringList{"--check", "sheet.data"} + sheet + QStringList{"back.png"});
            EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
        }
    }
}

// Every pixel comes back in its slot's colour (a colour of no slot as White, or transparent
// in the masked kind), cut to -w or at the padded width.
TEST_F(SheetsReverseTest, ReverseWritesThePalettesColorsAndTransparency) {
    const QRgb palette[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF102030};
    const QString paletteText = "0000FF,00FF00,FF0000,102030";
    std::mt19937 random(3);
    QImage picture(20, 3, QImage::Format_RGB32);
    std::uniform_int_distribution<int> pick(0, 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 20; ++x) {
            const int p = pick(random);
            picture.setPixel(x, y, p < 4 ? palette[p] : kOther);
        }
    }
    save("p.png", picture);
    for (const char* kind : kKinds) {
        const bool masked = std::string(kind) == "graphlib-masked";
        const int padded = std::string(kind) == "genlib" ? 32 : 24;
        for (const char* format : kFormats) {
            SCOPED_TRACE(std::string(kind) + " " + format);
            writeFile(path("p.data"),
                      output({"-k", kind, "-f", format, "-p", paletteText, "p.png"}));
            for (const int width : {0, 20}) {
                QStringList arguments = {"--reverse", "-k", kind, "-p", paletteText, "p.data"};
                if (width) arguments << "-w" << QString::number(width);
                writeFile(path("back.png"), output(arguments));
                const QImage back(path("back.png"));
                ASSERT_EQ(back.size(), QSize(width ? width : padded, 3));
                EXPECT_EQ(back.hasAlphaChannel(), masked);
                int wrong = 0;
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < back.width(); ++x) {
                        const QRgb original = x < 20 ? picture.pixel(x, y) : 0;
                        const bool inSlot = std::find(std::begin(palette), std::end(palette),
                                                      original) != std::end(palette);
                        const QRgb expected = inSlot && (masked || original != palette[0])
                                                  ? original
                                                  : (masked ? 0x00000000 : palette[0]);
                        wrong += back.pixel(x, y) != expected;
                    }
                }
                EXPECT_EQ(wrong, 0) << "width " << width;
                EXPECT_EQ(output({"-k", kind, "-f", format, "-p", paletteText, "back.png"}),
                          bytes("p.data"));
            }
        }
    }
}

TEST_F(SheetsReverseTest, BadDataIsRefusedWithItsPlaceAndWritesNothing) {
    writeFile(path("short.bin"), QByteArray("\x01\x01\xFF\xFF\xFF", 5));
    writeFile(path("odd.asm"), "sprite_light:\r\n dc.w\t1,1\r\n dc.b\t$FF,$00\r\n");
    writeFile(path("prose.txt"), "Just some words.\n");
    // 175,000 sprites of one word pair side by side are too wide a PNG.
    QByteArray many;
    for (int i = 0; i < 175'000; ++i) many.append("\x01\x01\x80\x00\x80\x00", 6);
    writeFile(path("many.bin"), many);
    QImage drawn(8, 1, QImage::Format_RGB32);
    drawn.fill(kGreys[0]);
    save("picture.png", drawn);
    // Refused on its size, unread (a sparse file of 300 MiB).
    writeFile(path("huge.bin"), "");
    std::filesystem::resize_file(path("huge.bin").toStdString(), std::uintmax_t{300} << 20);
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"-k", "genlib", "short.bin"},
         "grivane-convert: short.bin: byte 5: the data ends in the words (sprite 0), 1 byte "
         "short\n"},
        {{"-k", "graphlib", "odd.asm"},
         "grivane-convert: odd.asm: line 3: a row of this sprite holds 1 number, not 2 "
         "(sprite 0); it reads as genlib data: try -k genlib\n"},
        {{"-k", "graphlib", "prose.txt"},
         "grivane-convert: prose.txt: line 1: not one of Grivane's texts: it should open with a "
         "label 'NAME:' or an initialiser 'NAME = {'\n"},
        {{"-k", "graphlib", "missing.bin"},
         "grivane-convert: missing.bin: No such file or directory\n"},
        {{"-k", "genlib", "many.bin"},
         "grivane-convert: many.bin: the picture would be 2800000x1 pixels, more than the "
         "1000000 a PNG can have across or down; give --columns\n"},
        {{"-k", "genlib", "huge.bin"},
         "grivane-convert: huge.bin: the file is larger than 256 MiB\n"},
        {{"-k", "graphlib", "picture.png"},
         "grivane-convert: picture.png: byte 0: the height 35152 is over 128 (sprite 0); it is a "
         "PNG picture, not sprite data: convert it without --reverse\n"},
        // A device is read to the bound and no further.
        {{"-k", "genlib", "/dev/zero"},
         "grivane-convert: /dev/zero: the file is larger than 256 MiB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun result = run(QStringList{"--reverse", "-o", "out.png"} + c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(), c.message);
        EXPECT_FALSE(exists("out.png"));
    }
    QImage picture(16, 2, QImage::Format_RGB32);
    picture.fill(kGreys[3]);
    save("p.png", picture);
    // For --check a data file it cannot read is trouble, as for cmp.
    const ToolRun checked = run({"--check", "huge.bin", "-k", "genlib", "-f", "bin", "p.png"});
    EXPECT_EQ(checked.exitCode, 2);
    EXPECT_EQ(checked.err.toStdString(),
              "grivane-convert: huge.bin: the file is larger than 256 MiB\n");

    writeFile(path("wide.bin"), QByteArray("\x01\x02", 2) + QByteArray(8, '\0'));
    const ToolRun narrow =
        run({"--reverse", "-k", "genlib", "-w", "16", "-o", "out.png", "wide.bin"});
    EXPECT_EQ(narrow.exitCode, 1);
    EXPECT_EQ(narrow.err.toStdString(),
              "grivane-convert: wide.bin: -w 16 is not in the last group of sprite 0, which is 32 "
              "pixels wide: give 17 to 32\n");
    EXPECT_FALSE(exists("out.png"));

    // Two slots of one colour would bring two greys back as one.
    const ToolRun twice =
        run({"--reverse", "-k", "genlib", "-p", "FFFFFF,000000,808080,000000", "wide.bin"});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_EQ(twice.err.toStdString(),
              "grivane-convert: --reverse: the palette's four colours must differ, or two grey "
              "levels would come back as one; try --help\n");
}

// Memory that runs out is a message and exit 1, not an abort: 1000 sprites of 240 x 128 laid
// out in one row take some 250 MB, here under a limit of 160 MB of address space. (The
// sanitizers' shadow memory cannot live under such a limit.)
TEST_F(SheetsReverseTest, MemoryRunningOutIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer";
#endif
    QByteArray sprite("\x80\x0F", 2);
    sprite.append(QByteArray(128 * 15 * 4, '\x5A'));
    writeFile(path("large.bin"), sprite.repeated(1000));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setChildProcessModifier([] {
        const rlimit limit{160 << 20, 160 << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(GRIVANE_CONVERT),
                  {"--reverse", "-k", "genlib", "-o", "out.png", "large.bin"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "grivane-convert: out of memory\n");
    EXPECT_FALSE(exists("out.png"));
}

// The tool run under a limit of address space, as `ulimit -v` sets it: what it cannot allocate
// must end in words and an exit status, never in an abort.
// With stackMegabytes, each thread's stack is that large, as the stack limit sets it.
ToolRun runWithin(const QString& folder, const QStringList& arguments, rlim_t megabytes,
                  rlim_t stackMegabytes = 0) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setChildProcessModifier([megabytes, stackMegabytes] {
        const rlimit limit{megabytes << 20, megabytes << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        if (stackMegabytes > 0) {
            const rlimit stack{stackMegabytes << 20, stackMegabytes << 20};
            ::setrlimit(RLIMIT_STACK, &stack);
        }
    });
    process.start(QStringLiteral(GRIVANE_CONVERT), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the tool crashed";
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The largest sheet, all Black: a PNG of a few kilobytes.
QImage blackSheet() {
    QImage black(4096, 4096, QImage::Format_Mono);
    black.fill(1);
    black.setColorTable({kGreys[0], kGreys[3]});
    return black;
}

// A small file of one colour cut into tiny frames is refused from its frame count and frame size
// before any frame is converted, with the estimate, the limit and a hint, and writes nothing;
// under a limit of address space that the frames would pass many times over.
TEST_F(SheetsReverseTest, SheetsAreBoundedBeforeTheirFramesAreConverted) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer";
#endif
    const QImage black = blackSheet();
    save("black.png", black);
    ASSERT_LT(QFile(path("black.png")).size(), 100000);
    QDir(dir.path()).mkdir("frames");
    const std::string limits =
        " of data; a sheet makes at most 1048576 frames and 256 MiB, as --reverse and --check "
        "read back: give larger frames with --frames\n";
    struct Case {
        QStringList arguments;
        std::string estimate;
    };
    const Case cases[] = {
        {{"--frames", "1x1", "-f", "bin", "-o", "x.out"},
         "16777216 frames of 1x1 would make about 168 MB"},
        {{"--frames", "1x1", "-f", "asm", "-o", "x.out"},
         "16777216 frames of 1x1 would make about 1.6 GB"},
        {{"--frames", "1x1", "-f", "bin", "-d", "frames"},
         "16777216 frames of 1x1 would make about 168 MB"},
        {{"--frames", "2x2", "-f", "c", "-o", "x.out"},
         "4194304 frames of 2x2 would make about 466 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun refused = runWithin(dir.path(), QStringList(c.arguments) << "black.png", 512);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err.toStdString(), "grivane-convert: black.png: " + c.estimate + limits);
        EXPECT_FALSE(exists("x.out"));
        EXPECT_TRUE(QDir(path("frames")).isEmpty());
    }
}

// A sheet over the bound is refused from its picture's header, before a pixel is decoded: the
// one-colour PNG under a limit of address space that its decoded pixels alone would pass, and
// headers of each format with no picture data behind them, which decoding would refuse as cut
// short. The -v line of the picture's size comes first, as it did when the picture was read.
TEST_F(SheetsReverseTest, SheetsOverTheBoundAreRefusedFromTheirHeader) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory takes more address space than any such limit.
    const auto runRefused = [this](const QStringList& arguments) { return run(arguments); };
#else
    const auto runRefused = [this](const QStringList& arguments) {
        return runWithin(dir.path(), arguments, 40);
    };
#endif
    save("black.png", blackSheet());
    writeFile(path("black.gif"), grivane::test::forgedGifHeader(4096, 4096));
    writeFile(path("black.bmp"), grivane::test::forgedBmpHeader(4096, 4096));
    writeFile(path("black.jpg"), grivane::test::forgedJpegHeader(4096, 4096));
    writeFile(path("frames.aseprite"), grivane::test::forgedLayeredHeader(240, 128, 4096));
    const std::string limits =
        " of data; a sheet makes at most 1048576 frames and 256 MiB, as --reverse and --check "
        "read back: give larger frames with --frames\n";
    const std::string ones = "16777216 frames of 1x1 would make about 168 MB";
    struct Case {
        QStringList arguments;
        std::string estimate;
        std::string size;
    };
    const Case cases[] = {
        {{"--frames", "1x1", "-f", "bin", "black.png"}, ones, "4096x4096"},
        {{"--frames", "1x1", "-f", "bin", "black.gif"}, ones, "4096x4096"},
        {{"--frames", "1x1", "-f", "bin", "black.bmp"}, ones, "4096x4096"},
        {{"--frames", "1x1", "-f", "bin", "black.jpg"}, ones, "4096x4096"},
        {{"--mirror", "-k", "graphlib-masked", "frames.aseprite"},
         "8192 frames of 240x128 would make about 533 MB",
         "983040x128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString picture = c.arguments.back();
        const ToolRun refused = runRefused(QStringList{"-v", "-o", "x.out"} << c.arguments);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err.toStdString(),
                  picture.toStdString() + ": Image " + c.size + " (pixels).\ngrivane-convert: " +
                      picture.toStdString() + ": " + c.estimate + limits);
        EXPECT_FALSE(exists("x.out"));
    }
}

// Memory that runs out on a batch's thread fails that picture alone, in words: the others are
// converted, nothing of it is written, and the exit status is 1. The sheet's 64 MB of pixels do
// not fit under the limit; the small picture does.
TEST_F(SheetsReverseTest, MemoryRunningOutOnABatchThreadFailsThatPictureAlone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer";
#endif
    const QImage black = blackSheet();
    save("large.png", black);
    save("small.png", black.copy(0, 0, 16, 16));
    QDir(dir.path()).mkdir("out");
    const ToolRun run = runWithin(
        dir.path(), {"-j", "2", "--frames", "16x16", "-d", "out", "small.png", "large.png"}, 64);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), "grivane-convert: large.png: out of memory\n");
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{"small.asm"});
}

// A batch whose threads cannot be started, their stacks larger than the address space left,
// ends in words and writes nothing.
TEST_F(SheetsReverseTest, ABatchWhoseThreadsCannotStartIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer";
#endif
    const QImage black = blackSheet().copy(0, 0, 16, 16);
    save("a.png", black);
    save("b.png", black);
    QDir(dir.path()).mkdir("out");
    const ToolRun run =
        runWithin(dir.path(), {"-j", "2", "-d", "out", "a.png", "b.png"}, 256, 1024);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), "grivane-convert: Resource temporarily unavailable\n");
    EXPECT_TRUE(QDir(path("out")).isEmpty());
}

TEST_F(SheetsReverseTest, CheckNamesTheFirstDifferingByteOrLine) {
    save("p.png", QImage(16, 2, QImage::Format_RGB32));
    QImage picture(16, 2, QImage::Format_RGB32);
    picture.fill(kGreys[3]);
    save("p.png", picture);
    writeFile(path("p.bin"), output({"-f", "bin", "p.png"}));
    writeFile(path("p.asm"), output({"-f", "asm", "p.png"}));
    QByteArray bin = bytes("p.bin");
    bin[5] = 0;
    writeFile(path("bad.bin"), bin);
    QByteArray text = bytes("p.asm");
    text.replace("$FF,$FF\r\n dc.b", "$FF,$FE\r\n dc.b");
    writeFile(path("bad.asm"), text);
    writeFile(path("long.bin"), bytes("p.bin") + "x");
    writeFile(path("p.h"), output({"-f", "h", "p.png"}));
    writeFile(path("p.s"), output({"--syntax", "gnu", "p.png"}));
    // Headers written as files, whose guards name the files: checked under their own names, and
    // under another name the guard is the first difference.
    ASSERT_EQ(run({"-f", "h", "-o", "filed.h", "p.png"}).exitCode, 0);
    ASSERT_EQ(run({"-f", "h", "--frames", "8x2", "-o", "sheet.h", "p.png"}).exitCode, 0);
    writeFile(path("moved.h"), bytes("filed.h"));
    // A sheet of two frames of 8 x 2: frame 1's text starts at line 11, its second row of the
    // light plane is line 14; its BIN file starts at byte 12.
    writeFile(path("sheet.asm"), output({"--frames", "8x2", "p.png"}));
    QList<QByteArray> lines = bytes("sheet.asm").split('\n');
    lines[13] = " dc.b\t$00\r";
    writeFile(path("badsheet.asm"), lines.join('\n'));
    writeFile(path("sheet.bin"), output({"--frames", "8x2", "-f", "bin", "p.png"}));
    QByteArray sheetBin = bytes("sheet.bin");
    sheetBin[12 + 7] = 0;
    writeFile(path("badsheet.bin"), sheetBin);
    const struct {
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--check", "p.bin", "-f", "bin", "p.png"}, 0, ""},
        {{"--check", "p.asm", "p.png"}, 0, ""},
        {{"--check", "bad.bin", "-f", "bin", "p.png"},
         1,
         "grivane-convert: bad.bin: differs from p.png's conversion: byte 5\n"},
        {{"--check", "long.bin", "-f", "bin", "p.png"},
         1,
         "grivane-convert: long.bin: differs from p.png's conversion: byte 16\n"},
        {{"--check", "bad.asm", "p.png"},
         1,
         "grivane-convert: bad.asm: differs from p.png's conversion: line 3, row 1\n"},
        {{"--check", "p.asm", "-k", "genlib", "p.png"},
         1,
         "grivane-convert: p.asm: differs from p.png's conversion: line 1\n"},
        {{"--check", "gone.asm", "p.png"},
         2,
         "grivane-convert: gone.asm: No such file or directory\n"},
        {{"--check", "p.h", "-f", "h", "p.png"}, 0, ""},
        {{"--check", "filed.h", "-f", "h", "p.png"}, 0, ""},
        {{"--check", "sheet.h", "-f", "h", "--frames", "8x2", "p.png"}, 0, ""},
        {{"--check", "moved.h", "-f", "h", "p.png"},
         1,
         "grivane-convert: moved.h: differs from p.png's conversion: line 2\n"},
        {{"--check", "p.asm", "-n", "walk", "p.png"},
         1,
         "grivane-convert: p.asm: differs from p.png's conversion: label sprite where p.png gives "
         "walk: check -n\n"},
        {{"--check", "sheet.asm", "--frames", "8x2", "p.png"}, 0, ""},
        // A sheet's data checked as one sprite: its labels are the frames'.
        {{"--check", "sheet.asm", "p.png"},
         1,
         "grivane-convert: sheet.asm: differs from p.png's conversion: label sprite_0 where p.png "
         "gives sprite: check --frames\n"},
        {{"--check", "sheet.asm", "-n", "walk", "p.png"},
         1,
         "grivane-convert: sheet.asm: differs from p.png's conversion: label sprite_0 where p.png "
         "gives walk: check -n, and --frames for a sheet\n"},
        {{"--check", "sheet.asm", "-n", "walk", "--frames", "8x2", "p.png"},
         1,
         "grivane-convert: sheet.asm: differs from p.png's conversion: label sprite_0 where p.png "
         "gives walk_0: check -n\n"},
        {{"--check", "badsheet.asm", "--frames", "8x2", "p.png"},
         1,
         "grivane-convert: badsheet.asm: differs from p.png's conversion: frame 1 (sprite_1), line "
         "14, row 2\n"},
        {{"--check", "badsheet.bin", "-f", "bin", "--frames", "8x2", "p.png"},
         1,
         "grivane-convert: badsheet.bin: differs from p.png's conversion: frame 1, byte 7 of the "
         "frame\n"},
        {{"--check", "p.asm", "gone.png"},
         2,
         "grivane-convert: gone.png: No such file or directory\n"},
        {{"--check", "p.s", "--syntax", "gnu", "p.png"}, 0, ""},
        {{"--check", "p.h", "-f", "c", "p.png"},
         1,
         "grivane-convert: p.h: differs from p.png's conversion: line 1\n"},
        // A data file named as another form's files says which option compares it as that.
        {{"--check", "p.s", "p.png"},
         1,
         "grivane-convert: p.s: differs from p.png's conversion: line 1; p.s is named as GNU as "
         "data: add --syntax gnu\n"},
        {{"--check", "p.bin", "p.png"},
         1,
         "grivane-convert: p.bin: differs from p.png's conversion: line 1; p.bin is named as BIN "
         "data: add -f bin\n"},
        {{"--check", "p.asm", "-f", "bin", "p.png"},
         1,
         "grivane-convert: p.asm: differs from p.png's conversion: byte 0; p.asm is named as ASM "
         "data: add -f asm\n"},
        {{"--check", "p.s", "-f", "c", "p.png"},
         1,
         "grivane-convert: p.s: differs from p.png's conversion: line 1; p.s is named as GNU as "
         "data: add -f asm --syntax gnu\n"},
        {{"--check", "p.h", "p.png"},
         1,
         "grivane-convert: p.h: differs from p.png's conversion: line 1; p.h is named as a C "
         "header: add -f h or -f c\n"},
        {{"--check", "./p.bin", "-f", "h", "p.png"},
         1,
         "grivane-convert: ./p.bin: differs from p.png's conversion: line 1; p.bin is named as "
         "BIN data: add -f bin\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err.toStdString(), c.message);
        EXPECT_TRUE(result.out.isEmpty());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 15);  // nothing written
}

TEST_F(SheetsReverseTest, OutputFilesSkippedFramesPreviewAndSheetLimits) {
    saveWalkSheet();
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    ASSERT_EQ(
        run({"--frames", "4x2", "--skip-empty", "-f", "bin", "-d", "out", "walk.png"}).exitCode, 0);
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), (QStringList{"walk_0.bin", "walk_3.bin"}));
    EXPECT_EQ(bytes("out/walk_3.bin"),
              QByteArray("\x00\x02\x00\x01\xF0\xF0\x00\x02\x00\x01\x00\x00", 12));
    ASSERT_EQ(run({"--frames", "4x2", "--skip-empty", "-k", "graphlib-masked", "-f", "asm", "-d",
                   "out", "walk.png"})
                  .exitCode,
              0);
    const QByteArray text = bytes("out/walk.asm");
    EXPECT_TRUE(text.contains("walk_0_light:") && text.contains("walk_1_light:") &&
                text.contains("walk_3_light:") && !text.contains("walk_2_light:"));

    // The preview shows the whole sheet as its frames will look.
    ASSERT_EQ(run({"--frames", "4x2", "-k", "graphlib-masked", "-f", "bin", "-o", "w.bin",
                   "--preview", "look.png", "walk.png"})
                  .exitCode,
              0);
    const QImage look(path("look.png"));
    ASSERT_EQ(look.size(), QSize(8, 4));
    EXPECT_EQ(look.pixel(0, 0), 0xFF000000);
    EXPECT_EQ(look.pixel(4, 0), 0xFFFFFFFF);
    EXPECT_EQ(qAlpha(look.pixel(0, 2)), 0);
    EXPECT_EQ(look.pixel(4, 2), 0xFFAAAAAA);

    // A sheet that is no whole number of frames, or larger than 4096 x 4096, writes nothing.
    const ToolRun uneven = run({"--frames", "3x2", "-o", "x.asm", "walk.png"});
    EXPECT_EQ(uneven.exitCode, 1);
    EXPECT_EQ(uneven.err.toStdString(),
              "grivane-convert: walk.png: the sheet is 8x4 pixels, not a whole number of 3x2 "
              "frames\n");
    save("huge.png", QImage(4097, 1, QImage::Format_RGB32));
    const ToolRun huge = run({"--frames", "1x1", "-o", "x.asm", "huge.png"});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_FALSE(exists("x.asm"));
    save("edge.png", QImage(4096, 2, QImage::Format_RGB32));
    EXPECT_EQ(run({"--frames", "64x2", "-f", "bin", "-o", "x.bin", "edge.png"}).exitCode, 0);
    EXPECT_EQ(bytes("x.bin").size(), 64 * (8 + 2 * 8 * 2));
}

// A sheet's files are streamed as its frames are converted, so whatever refuses the sheet after
// that (--strict, an animation of a frame --skip-empty leaves out, a file of the set that
// cannot be written, a form of the same sprite whose table cannot be made) must leave every
// file as it was and no temporary file beside it.
TEST_F(SheetsReverseTest, ASheetRefusedAfterItsFramesLeavesEveryFileAsItWas) {
    saveWalkSheet();
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.png"));
    writeFile(path("refused.toml"),
              "[[sprite]]\npicture = \"walk.png\"\nname = \"old\"\nframes = \"4x2\"\n"
              "skip-empty = true\nforms = [\"asm\", \"h\"]\n"
              "animations.walk = [0, 1]\n");
    const struct {
        QStringList arguments;
        std::string error;
    } cases[] = {
        {{"--strict"}, "grivane-convert: walk.png: 8 pixels match no palette colour"},
        {{"--skip-empty", "--animation", "walk=0,1"},
         "grivane-convert: walk.png: the animation 'walk' shows frame 1, which --skip-empty"},
        {{"--preview", "taken.png"}, "grivane-convert: taken.png: Is a directory"},
        {{"--preview", "missing/look.png"},
         "grivane-convert: missing/look.png: No such file or directory"},
    };
    const auto files = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const char* form : {"asm", "h", "c"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(form + (" " + c.arguments.join(" ").toStdString()));
            writeFile(path("old.out"), "old");
            QStringList arguments{"--frames", "4x2", "-f", form, "-o", "old.out"};
            const ToolRun refused = run(arguments + c.arguments + QStringList{"walk.png"});
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_EQ(refused.err.toStdString().substr(0, c.error.size()), c.error);
            EXPECT_EQ(bytes("old.out"), "old");
            EXPECT_EQ(
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                (QStringList{"old.out", "refused.toml", "taken.png", "walk.png"}));
        }
    }
    // A project's sheet of two forms, both streamed before the animation refuses it.
    writeFile(path("old.asm"), "old");
    const ToolRun project = run({"--project", "refused.toml"});
    EXPECT_EQ(project.exitCode, 1);
    EXPECT_FALSE(exists("old.h"));
    EXPECT_EQ(project.err.toStdString(),
              "grivane-convert: walk.png: the animation 'walk' shows frame 1, which --skip-empty "
              "leaves out\n");
    EXPECT_EQ(bytes("old.asm"), "old");
    EXPECT_EQ(files().filter(".grivane-"), QStringList{});
}

// -a reads the palette from the whole sheet, though no single frame holds all four greys.
TEST_F(SheetsReverseTest, AutodetectReadsTheWholeSheet) {
    QImage sheet(16, 1, QImage::Format_RGB32);
    for (int x = 0; x < 16; ++x) sheet.setPixel(x, 0, kGreys[x / 4]);
    save("greys.png", sheet);
    const QByteArray detected = output({"--frames", "4x1", "-a", "-f", "bin", "greys.png"});
    EXPECT_EQ(detected, output({"--frames", "4x1", "-f", "bin", "greys.png"}));
    EXPECT_EQ(run({"-a", "-f", "bin", "--frames", "4x1", "greys.png"}).exitCode, 0);
}

// A walk cycle of 8 frames drawn with 3 distinct ones: --dedupe stores 3, the tables still
// list all 8 and the animation its own, and -v counts the BIN bytes saved (5 repeats of a
// 16 x 16 frame: Genlib 66 bytes each, Graphlib 72, masked 136). A sheet with nothing to merge
// keeps its bytes.
TEST_F(SheetsReverseTest, DedupeStoresRepeatedFramesOnce) {
    std::mt19937 random(25);
    const QImage distinct = randomPicture(random, 3 * 16, 16);
    QImage walk(8 * 16, 16, QImage::Format_RGB32);
    const int drawn[] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int k = 0; k < 8; ++k) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                walk.setPixel(k * 16 + x, y, distinct.pixel(drawn[k] * 16 + x, y));
        }
    }
    save("walk.png", walk);
    save("random.png", randomPicture(random, 8 * 16, 16));
    const std::pair<const char*, int> frameSizes[] = {
        {"genlib", 66}, {"graphlib", 72}, {"graphlib-masked", 136}};
    for (const auto& [kind, frameSize] : frameSizes) {
        SCOPED_TRACE(kind);
        const QStringList sheet{"--frames", "16x16", "-k", kind, "-n", "walk"};
        const QByteArray all = output(sheet + QStringList{"-f", "bin", "walk.png"});
        const ToolRun merged = run(sheet + QStringList{"-f", "bin", "--dedupe", "-v", "--index",
                                                       "walk.idx", "-o", "walk.bin", "walk.png"});
        ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
        EXPECT_TRUE(merged.err.contains(
            QString("walk.png: 5 repeated frames stored once, %1 bytes saved.\n")
                .arg(5 * frameSize)
                .toUtf8()))
            << merged.err.toStdString();
        EXPECT_EQ(bytes("walk.bin"), all.left(3 * frameSize));
        // The index: 8 entries, each at its distinct frame's offset.
        const QByteArray index = bytes("walk.idx");
        ASSERT_EQ(index.size(), 8 + 8 * 8);
        for (int k = 0; k < 8; ++k) {
            const auto at = static_cast<quint8>(index[8 + 8 * k + 2]) << 8 |
                            static_cast<quint8>(index[8 + 8 * k + 3]);
            EXPECT_EQ(at, drawn[k] * frameSize) << k;
        }
        const QByteArray text = output(
            sheet + QStringList{"--dedupe", "--table", "--animation", "step=4,5", "walk.png"});
        const QString light = std::string(kind) == "genlib" ? "" : "_light";
        EXPECT_TRUE(text.contains(QString(" dc.l\twalk_0%1,walk_1%1,walk_2%1,walk_1%1,walk_0%1,"
                                          "walk_1%1,walk_2%1,walk_1%1\r\n")
                                      .arg(light)
                                      .toUtf8()));
        EXPECT_TRUE(text.contains(QString(" dc.l\twalk_0%1,walk_1%1\r\n").arg(light).toUtf8()));
        EXPECT_FALSE(text.contains("walk_3"));

        const ToolRun nothing = run(QStringList{"--frames", "16x16", "-k", kind, "-f", "bin",
                                                "--dedupe", "-v", "random.png"});
        EXPECT_TRUE(
            nothing.err.contains("random.png: 0 repeated frames stored once, 0 bytes saved."));
        EXPECT_EQ(nothing.out,
                  output({"--frames", "16x16", "-k", kind, "-f", "bin", "random.png"}));
    }
}

// A text with its tables reads back as its frames, converts to the same bytes again, and
// --check compares the tables as well.
TEST_F(SheetsReverseTest, TablesComeBackAndAreChecked) {
    std::mt19937 random(26);
    save("sheet.png", randomPicture(random, 4 * 10, 3));
    const QStringList forms[] = {{"-f", "asm"}, {"-f", "asm", "--syntax", "gnu"}, {"-f", "c"}};
    for (const char* kind : kKinds) {
        for (const QStringList& form : forms) {
            SCOPED_TRACE(std::string(kind) + " " + form.join(' ').toStdString());
            const QStringList sheet =
                QStringList{"--frames",         "10x3", "-k", kind, "--table", "--animation",
                            "walk=0,1,2,3,2@50"} +
                form;
            writeFile(path("sheet.data"), output(sheet + QStringList{"sheet.png"}));
            const ToolRun reversed =
                run({"--reverse", "-k", kind, "-w", "10", "-o", "back.png", "sheet.data"});
            ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
            EXPECT_EQ(QImage(path("back.png")).size(), QSize(40, 3));
            EXPECT_EQ(output(sheet + QStringList{"back.png"}), bytes("sheet.data"));
            EXPECT_EQ(run(QStringList{"--check", "sheet.data"} + sheet + QStringList{"back.png"})
                          .exitCode,
                      0);
            QStringList other = sheet;
            other.replace(other.indexOf("walk=0,1,2,3,2@50"), "walk=0,1,2,3,2@60");
            EXPECT_EQ(run(QStringList{"--check", "sheet.data"} + other + QStringList{"back.png"})
                          .exitCode,
                      1);
        }
    }
}

// A walk cycle of 8 frames of 10 x 4 in 4 columns, drawn with 3 distinct ones.
QImage walkCycle(std::mt19937& random) {
    const QImage distinct = randomPicture(random, 3 * 10, 4);
    QImage walk(4 * 10, 2 * 4, QImage::Format_RGB32);
    const int drawn[] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int k = 0; k < 8; ++k) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 10; ++x)
                walk.setPixel(k % 4 * 10 + x, k / 4 * 4 + y, distinct.pixel(drawn[k] * 10 + x, y));
        }
    }
    return walk;
}

// A deduplicated sheet comes back with every frame in its place, from the text's table or the
// BIN sheet's index (no -w needed: the table gives the cell), and converts again to the same
// bytes; --check compares the index as well as the data.
TEST_F(SheetsReverseTest, DedupedSheetsComeBackWithEveryFrameInPlace) {
    std::mt19937 random(27);
    save("walk.png", walkCycle(random));
    const QStringList forms[] = {{"-f", "bin", "--index", "walk.idx"},
                                 {"-f", "asm", "--table"},
                                 {"-f", "asm", "--syntax", "gnu", "--table"},
                                 {"-f", "c", "--table"},
                                 {"-f", "h"}};
    for (const char* kind : kKinds) {
        const QStringList plain{"--frames", "10x4", "-k", kind, "-f", "bin"};
        const QByteArray frames = output(plain + QStringList{"walk.png"});
        for (const QStringList& form : forms) {
            SCOPED_TRACE(std::string(kind) + " " + form.join(' ').toStdString());
            const bool bin = form.contains("bin");
            const QStringList sheet =
                QStringList{"--frames",    "10x4",           "-k", kind, "--dedupe",
                            "--animation", "walk=0,1,2,1@80"} +
                form;
            ASSERT_EQ(run(sheet + QStringList{"-o", "walk.data", "walk.png"}).exitCode, 0);
            const QByteArray data = bytes("walk.data");
            const QByteArray index = bin ? bytes("walk.idx") : QByteArray();
            QStringList reverse{"--reverse", "-k", kind, "--columns", "4", "-o", "back.png"};
            if (bin)
                reverse << "--index"
                        << "walk.idx";
            const ToolRun reversed = run(reverse + QStringList{"walk.data"});
            ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
            EXPECT_EQ(QImage(path("back.png")).size(), QSize(40, 8));
            EXPECT_EQ(output(plain + QStringList{"back.png"}), frames);
            ASSERT_EQ(run(sheet + QStringList{"-o", "walk.data", "back.png"}).exitCode, 0);
            EXPECT_EQ(bytes("walk.data"), data);
            EXPECT_EQ(bin ? bytes("walk.idx") : QByteArray(), index);

            const ToolRun same =
                run(QStringList{"--check", "walk.data"} + sheet + QStringList{"back.png"});
            EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
            QStringList other = sheet;
            other.replace(other.indexOf("walk=0,1,2,1@80"), "walk=0,1,2,1@90");
            const ToolRun differs =
                run(QStringList{"--check", "walk.data"} + other + QStringList{"back.png"});
            EXPECT_EQ(differs.exitCode, 1);
            // The BIN data is the same; the index holds the durations.
            if (bin) {
                EXPECT_EQ(differs.err.toStdString(),
                          "grivane-convert: walk.idx: differs from back.png's index: byte 77\n");
            }
        }
    }
}

// Tables and indexes that do not fit their data are refused at their place, and nothing is
// written.
TEST_F(SheetsReverseTest, TablesThatDoNotFitTheirDataAreRefused) {
    std::mt19937 random(28);
    save("walk.png", walkCycle(random));
    const QStringList sheet{"--frames", "10x4", "-k", "genlib", "-n", "walk", "--dedupe"};
    ASSERT_EQ(
        run(sheet + QStringList{"-f", "bin", "--index", "walk.idx", "-o", "walk.bin", "walk.png"})
            .exitCode,
        0);
    ASSERT_EQ(run(sheet + QStringList{"--table", "-o", "walk.asm", "walk.png"}).exitCode, 0);
    const QByteArray index = bytes("walk.idx");
    writeFile(path("short.idx"), index.left(20));
    QByteArray moved = index;
    moved[8 + 3] = 1;  // entry 0 one byte into the first sprite
    writeFile(path("moved.idx"), moved);
    writeFile(path("extra.idx"), index + QByteArray(3, '\0'));
    // 65535 entries of nothing in cells of 240 x 128: some 2 GB of cells, refused unmade.
    writeFile(path("many.idx"),
              QByteArray("\xFF\xFF\x00\xF0\x00\x80\x00\x00", 8) + QByteArray(8 * 65535, '\0'));
    QByteArray text = bytes("walk.asm");
    text.replace(" dc.l\twalk_0,", " dc.l\twalk_9,");
    writeFile(path("unknown.asm"), text);
    text = bytes("walk.asm");
    text.replace("walk_HEIGHT equ 4", "walk_HEIGHT equ 2");
    writeFile(path("low.asm"), text);
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--index", "short.idx", "walk.bin"},
         "grivane-convert: short.idx: byte 20: the index ends in its entries, 8 of them\n"},
        {{"--index", "moved.idx", "walk.bin"},
         "grivane-convert: moved.idx: byte 8: entry 0 points at byte 1, where no sprite of the "
         "data starts\n"},
        {{"--index", "extra.idx", "walk.bin"},
         "grivane-convert: extra.idx: byte 72: 3 bytes after the animations, neither the "
         "mirrors' entries nor an x and a y for each of the 8 entries\n"},
        {{"--index", "many.idx", "walk.bin"},
         "grivane-convert: walk.bin: the table's 65535 frames of 240x128 pixels are more than "
         "67108864 pixels\n"},
        {{"--index", "walk.idx", "walk.asm"},
         "grivane-convert: walk.asm: --index indexes BIN data, which this is not\n"},
        {{"unknown.asm"},
         "grivane-convert: unknown.asm: line 27: the frame table names walk_9, the first label "
         "of no sprite of the text\n"},
        {{"-w", "12", "walk.asm"},
         "grivane-convert: walk.asm: -w 12 is not the frames' width 10 that the table gives\n"},
        {{"low.asm"},
         "grivane-convert: low.asm: frame 0's sprite of 16x4 pixels at 0,0 does not fit its cell "
         "of 10x2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun result =
            run(QStringList{"--reverse", "-k", "genlib", "-o", "out.png"} + c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.toStdString(), c.message);
        EXPECT_FALSE(exists("out.png"));
    }
}

// Each animation's preview beside the sheet's: look_NAME.png, an animated PNG of the preview's
// cells in the animation's order at its durations, looping. A sheet without animations writes
// the preview alone; a preview that would be another file of the run is refused first.
TEST_F(SheetsReverseTest, ThePreviewPlaysEachAnimation) {
    std::mt19937 random(29);
    save("walk.png", walkCycle(random));
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        const QStringList sheet{"--frames", "10x4", "-k", kind, "-o", "walk.asm"};
        ASSERT_EQ(run(sheet + QStringList{"--preview", "still.png", "walk.png"}).exitCode, 0);
        EXPECT_EQ(QDir(dir.path()).entryList({"still_*"}), QStringList{});
        const ToolRun made =
            run(sheet + QStringList{"--animation", "walk=0,1,6,1@80", "--animation", "idle=3@500",
                                    "--preview", "look.PNG", "walk.png"});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QImage look = QImage(path("look.PNG")).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(look.size(), QSize(40, 8));
        const struct {
            const char* file;
            std::vector<int> frames;
            int milliseconds;
        } animations[] = {{"look_walk.png", {0, 1, 6, 1}, 80}, {"look_idle.png", {3}, 500}};
        for (const auto& animation : animations) {
            SCOPED_TRACE(animation.file);
            const QByteArray file = bytes(animation.file);
            const grivane::test::ApngFrames read =
                grivane::test::readApng(std::vector<std::uint8_t>(file.begin(), file.end()));
            ASSERT_EQ(read.error, "");
            EXPECT_EQ(read.width, 10);
            EXPECT_EQ(read.height, 4);
            EXPECT_EQ(read.plays, 0);
            ASSERT_EQ(read.frames.size(), animation.frames.size());
            for (std::size_t i = 0; i < read.frames.size(); ++i) {
                const int k = animation.frames[i];
                std::vector<std::uint32_t> cell;
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 10; ++x) {
                        const QRgb pixel = look.pixel(k % 4 * 10 + x, k / 4 * 4 + y);
                        cell.push_back(qAlpha(pixel) == 0 ? 0u : pixel);
                    }
                }
                EXPECT_EQ(read.frames[i].pixels, cell) << i;
                EXPECT_EQ(read.frames[i].delayNumerator, animation.milliseconds);
                EXPECT_EQ(read.frames[i].delayDenominator, 1000);
            }
        }
    }
    const ToolRun clash = run({"--frames", "10x4", "--animation", "walk=0,1", "--preview",
                               "look.png", "-o", "look_walk.png", "walk.png"});
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_EQ(clash.err.toStdString(),
              "grivane-convert: the animation preview look_walk.png and the output look_walk.png "
              "are one file; try --help\n");
}

}  // namespace
