// grivane-convert --mirror and --crop on sheets, through the built tool: each stored sprite
// against the picture it must be the conversion of, the tables' offsets, and every combination
// read back and checked.
#include "support/test_files.h"
#include "support/tool_test.h"

#include <random>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

namespace {

using grivane::test::readFile;
using grivane::test::ToolRun;

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kNothing = 0x00000000;  // loads as a colour of no slot: White, or transparent

const char* const kKinds[] = {"genlib", "graphlib", "graphlib-masked"};

class MirrorCropTest : public grivane::test::ToolTest {
protected:
    QByteArray bytes(const QString& name) const { return readFile(path(name)); }
    // The BIN file the tool makes of a picture alone.
    QByteArray binOf(const QImage& image, const char* kind) {
        save("alone.png", image);
        return output({"-k", kind, "-f", "bin", "alone.png"});
    }
};

// Frames of 12 x 6 in 3 columns, each drawing against the edges of its cell in its own way.
struct CropFrame {
    std::vector<std::pair<QPoint, QRgb>> pixels;
    QRect plain;   // what it draws in the plain kinds (White draws nothing there)
    QRect masked;  // in the masked kind (White is opaque)
};

std::vector<CropFrame> cropFrames() {
    return {
        {{{{0, 2}, kBlack}, {{3, 3}, 0xFF808080}}, QRect(0, 2, 4, 2), QRect(0, 2, 4, 2)},
        {{{{11, 0}, kBlack}, {{9, 5}, 0xFFC0C0C0}}, QRect(9, 0, 3, 6), QRect(9, 0, 3, 6)},
        {{{{5, 0}, kBlack}, {{8, 1}, kWhite}}, QRect(5, 0, 1, 1), QRect(5, 0, 4, 2)},
        {{{{2, 5}, kBlack}, {{7, 4}, kBlack}}, QRect(2, 4, 6, 2), QRect(2, 4, 6, 2)},
        {{}, QRect(), QRect()},  // draws nothing
        {{{{0, 0}, kBlack}, {{11, 5}, kBlack}}, QRect(0, 0, 12, 6), QRect(0, 0, 12, 6)},
    };
}

QImage cropSheet() {
    QImage sheet(3 * 12, 2 * 6, QImage::Format_ARGB32);
    sheet.fill(kNothing);
    const std::vector<CropFrame> frames = cropFrames();
    for (std::size_t k = 0; k < frames.size(); ++k) {
        for (const auto& [at, color] : frames[k].pixels) {
            sheet.setPixel(static_cast<int>(k % 3) * 12 + at.x(),
                           static_cast<int>(k / 3) * 6 + at.y(), color);
        }
    }
    return sheet;
}

QImage cell(const QImage& sheet, int k, int width, int height, int columns) {
    return sheet.copy(k % columns * width, k / columns * height, width, height);
}

// Each frame's mirror is the conversion of the frame's picture mirrored: pixel for pixel, with
// the padding columns on the right as for any picture. Mirrors of repeated frames are stored
// once with --dedupe, and the text forms list them in NAME_frames_mirror.
TEST_F(MirrorCropTest, EachFramesMirrorIsThePictureMirroredBeforePadding) {
    std::mt19937 random(41);
    QImage sheet(2 * 10, 4, QImage::Format_RGB32);
    const QRgb greys[] = {kWhite, 0xFFC0C0C0, 0xFF808080, kBlack};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 20; ++x) sheet.setPixel(x, y, greys[random() % 4]);
    }
    save("walk.png", sheet);
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(run({"--frames", "10x4", "-k", kind, "-n", "w", "--mirror", "-f", "bin", "-d",
                       "out", "walk.png"})
                      .exitCode,
                  0);
        EXPECT_EQ(QDir(path("out")).entryList(QDir::Files),
                  (QStringList{"w_0.bin", "w_0_mirror.bin", "w_1.bin", "w_1_mirror.bin"}));
        for (int k = 0; k < 2; ++k) {
            const QImage frame = cell(sheet, k, 10, 4, 2);
            EXPECT_EQ(bytes(QString("out/w_%1.bin").arg(k)), binOf(frame, kind));
            EXPECT_EQ(bytes(QString("out/w_%1_mirror.bin").arg(k)),
                      binOf(frame.mirrored(true, false), kind))
                << k;
        }
        // Read back at its padded width of 16: the mirror's columns first, the padding after.
        ToolRun back = run({"--reverse", "-k", kind, "-o", "back.png", "out/w_0_mirror.bin"});
        ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
        const QImage image = QImage(path("back.png")).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 4));
        const bool masked = std::string(kind) == "graphlib-masked";
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb expected = x < 10 ? sheet.pixel(9 - x, y) : (masked ? 0u : kWhite);
                EXPECT_EQ(image.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
    // A sheet of one frame twice: its mirror is stored once as well.
    QImage twice(20, 4, QImage::Format_RGB32);
    for (int x = 0; x < 20; ++x) {
        for (int y = 0; y < 4; ++y) twice.setPixel(x, y, sheet.pixel(x % 10, y));
    }
    save("twice.png", twice);
    const QByteArray text = output({"--frames", "10x4", "-k", "genlib", "-n", "w", "--mirror",
                                    "--dedupe", "--table", "twice.png"});
    EXPECT_TRUE(text.contains("w_0_mirror:\r\n"));
    EXPECT_FALSE(text.contains("w_1_mirror:"));
    EXPECT_TRUE(text.contains(" even\r\nw_frames_mirror:\r\n dc.l\tw_0_mirror,w_0_mirror\r\n"));
}

// Each frame cut to the box of what it draws, offsets in every form, the frame that draws
// nothing stored as nothing (a null entry), and -v telling the BIN bytes saved.
TEST_F(MirrorCropTest, CropCutsEachFrameToWhatItDrawsWithItsOffset) {
    const QImage sheet = cropSheet();
    save("sheet.png", sheet);
    const std::vector<CropFrame> frames = cropFrames();
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        const bool masked = std::string(kind) == "graphlib-masked";
        const QStringList sheetOptions{"--frames", "12x6", "-k", kind, "-n", "w", "-q"};
        const ToolRun cut = run(sheetOptions + QStringList{"--crop", "-v", "-f", "bin", "--index",
                                                           "w.idx", "-o", "w.bin", "sheet.png"});
        ASSERT_EQ(cut.exitCode, 0) << cut.err.toStdString();
        const QByteArray whole = output(sheetOptions + QStringList{"-f", "bin", "sheet.png"});
        EXPECT_TRUE(cut.err.contains(QString("sheet.png: Frames cut to what they draw, %1 bytes "
                                             "saved.\n")
                                         .arg(whole.size() - bytes("w.bin").size())
                                         .toUtf8()))
            << cut.err.toStdString();
        QDir(path("out")).removeRecursively();
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        ASSERT_EQ(run(sheetOptions + QStringList{"--crop", "-f", "bin", "-d", "out", "sheet.png"})
                      .exitCode,
                  0);
        const QByteArray header =
            output(sheetOptions + QStringList{"--crop", "-f", "h", "sheet.png"});
        const QByteArray index = bytes("w.idx");
        const int entries = static_cast<int>(frames.size());
        for (int k = 0; k < entries; ++k) {
            SCOPED_TRACE(k);
            const QRect box = masked ? frames[k].masked : frames[k].plain;
            const QString bin = QString("out/w_%1.bin").arg(k);
            // Offsets after the animations (none here): an x and a y word an entry.
            const int at = 8 + 8 * entries + 4 * k;
            const int x = static_cast<quint8>(index[at]) << 8 | static_cast<quint8>(index[at + 1]);
            const int y =
                static_cast<quint8>(index[at + 2]) << 8 | static_cast<quint8>(index[at + 3]);
            if (box.isEmpty()) {
                EXPECT_FALSE(exists(bin));
                EXPECT_FALSE(header.contains(QString("w_%1_X").arg(k).toUtf8()));
                EXPECT_EQ(index.mid(8 + 8 * k, 8), QByteArray(8, '\0'));
                EXPECT_EQ(x + y, 0);
                continue;
            }
            EXPECT_EQ(bytes(bin), binOf(cell(sheet, k, 12, 6, 3).copy(box), kind));
            EXPECT_TRUE(header.contains(QString("#define w_%1_X %2\n#define w_%1_Y %3\n")
                                            .arg(k)
                                            .arg(box.x())
                                            .arg(box.y())
                                            .toUtf8()));
            EXPECT_EQ(std::pair(x, y), std::pair(box.x(), box.y()));
        }
        EXPECT_TRUE(header.contains("    w_3,\n    0,\n    w_5\n};\n"));
        // The assembler forms' pairs, the C form's rows of two.
        const QByteArray text =
            output(sheetOptions + QStringList{"--crop", "--table", "-f", "asm", "sheet.png"});
        const QRect second = masked ? frames[2].masked : frames[2].plain;
        EXPECT_TRUE(
            text.contains(QString(" even\r\nw_offsets:\r\n dc.w\t0,2,9,0,%1,%2,2,4,0,0,0,0\r\n")
                              .arg(second.x())
                              .arg(second.y())
                              .toUtf8()))
            << text.toStdString();
        const QByteArray c =
            output(sheetOptions + QStringList{"--crop", "--table", "-f", "c", "sheet.png"});
        EXPECT_TRUE(c.contains("const unsigned short w_offsets[][2] = {\r\n\t{0,2},{9,0},"));
    }
}

// Every combination of --crop, --mirror and --dedupe in every form comes back as the full
// sheet, each frame at its offset (no -w, no sizes given), converts again to the same bytes and
// passes --check.
TEST_F(MirrorCropTest, CroppedAndMirroredSheetsComeBackWhole) {
    save("sheet.png", cropSheet());
    const QStringList forms[] = {{"-f", "bin", "--index", "w.idx"},
                                 {"-f", "asm", "--table"},
                                 {"-f", "asm", "--syntax", "gnu", "--table"},
                                 {"-f", "c", "--table"},
                                 {"-f", "h"}};
    const QStringList combinations[] = {
        {"--crop"}, {"--mirror"}, {"--crop", "--mirror", "--dedupe", "--animation", "a=4,0,4@70"}};
    for (const char* kind : kKinds) {
        const QStringList plain{"--frames", "12x6", "-k", kind, "-f", "bin", "-q"};
        const QByteArray frames = output(plain + QStringList{"sheet.png"});
        for (const QStringList& form : forms) {
            for (const QStringList& options : combinations) {
                SCOPED_TRACE(std::string(kind) + " " + form.join(' ').toStdString() + " " +
                             options.join(' ').toStdString());
                const QStringList sheet =
                    QStringList{"--frames", "12x6", "-k", kind, "-n", "w", "-q"} + options + form;
                ASSERT_EQ(run(sheet + QStringList{"-o", "w.data", "sheet.png"}).exitCode, 0);
                const QByteArray data = bytes("w.data");
                QStringList reverse{"--reverse", "-k", kind, "--columns", "3", "-o", "back.png"};
                if (form.contains("bin"))
                    reverse << "--index"
                            << "w.idx";
                const ToolRun reversed = run(reverse + QStringList{"w.data"});
                ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
                EXPECT_EQ(QImage(path("back.png")).size(), QSize(36, 12));
                EXPECT_EQ(output(plain + QStringList{"back.png"}), frames);
                ASSERT_EQ(run(sheet + QStringList{"-o", "w.data", "back.png"}).exitCode, 0);
                EXPECT_EQ(bytes("w.data"), data);
                const ToolRun check =
                    run(QStringList{"--check", "w.data"} + sheet + QStringList{"back.png"});
                EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
            }
        }
    }
}

}  // namespace
