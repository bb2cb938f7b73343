// The tool's forms for other toolchains, through those toolchains: the C header compiled as
// C and C++ in two translation units, and both ASM syntaxes assembled by GNU as for the 68000,
// each checked against the BIN file's bytes.
#include "support/test_files.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using grivane::test::readFile;
using grivane::test::writeFile;

// Runs the built converter on a fixed set of pictures and hands its headers and assembler files to
// real compilers, assemblers and linkers. The BIN files are the reference: the base fixture writes
// one for each array before a test starts, and the tests compare compiled arrays or assembled
// sections with them. Work goes in batches, where runAll() waits for one stage to end before the
// next reads its files. Two derived fixtures change the preparation: one skips the BIN files for
// tests of include guards, the other adds a project run that writes one index of all sprites.
struct Sprite {
    QString name;  // also the files' base name
    QString kind;
    int width;  // of each frame
    int height;
    int frames = 0;  // 0: a picture of one sprite; otherwise a sheet of frames side by side

    // Genlib data carries a single label, while the two Graphlib kinds have a _light and a _dark
    // one; the tests choose label names and padding by this.
    bool genlib() const { return kind == "genlib"; }
    QStringList sheetOption() const {
        // Gives for example --frames 8x3 for a sheet and nothing for a single picture, so the
        // result can be added to any command line.
        return frames ? QStringList{"--frames", QStringLiteral("%1x%2").arg(width).arg(height)}
                      : QStringList{};
    }
    // The arrays and labels the forms name: NAME, or NAME_0, NAME_1 ... for a sheet.
    QStringList arrays() const {
        if (!frames) return {name};
        QStringList names;
        for (int k = 0; k < frames; ++k) names << QStringLiteral("%1_%2").arg(name).arg(k);
        return names;
    }
};

// Every kind at four sizes: one pixel; 8 x 3, whose Graphlib planes have odd length; a width
// that pads; the largest picture.
std::vector<Sprite> sprites() {
    std::vector<Sprite> all;
    for (const char* kind : {"genlib", "graphlib", "graphlib-masked"}) {
        // The explicit std::pair on the first size gives the list its element type; the bare
        // braces after it are then read as pairs too.
        for (const auto& [width, height] : {std::pair{1, 1}, {8, 3}, {37, 9}, {240, 128}}) {
            // The name ends up in C identifiers and assembler labels, where a hyphen is not
            // allowed: graphlib-masked at 8 by 3 becomes graphlib_masked_8x3. The kind itself
            // keeps its hyphen, as the -k option needs it.
            const QString name = QStringLiteral("%1_%2x%3")
                                     .arg(QString::fromLatin1(kind).replace('-', '_'))
                                     .arg(width)
                                     .arg(height);
            all.push_back({name, QString::fromLatin1(kind), width, height});
        }
        // A sheet of three frames whose Graphlib sprites have odd length.
        all.push_back({QString::fromLatin1(kind).replace('-', '_') + "_sheet",
                       QString::fromLatin1(kind), 8, 3, 3});
    }
    return all;
}

class DropInTest : public ::testing::Test {
protected:
    // The derived fixtures inherit this, so it can run several times in one process. The statics
    // make sure a single application object is built, and keep argc and argv alive as long as it,
    // since QCoreApplication holds on to both.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "drop_in_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }

    // Each sprite's picture (four greys and a colour in no slot, from a fixed seed), its BIN
    // file and the forms given, all written by the built tool.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The generator is seeded anew for each test but runs on from sprite to sprite, so each
        // test sees the same pictures. Inserting a sprite or changing a size in sprites() alters
        // the pixels of all that come after it.
        std::mt19937 random(13);
        const QRgb colors[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000, 0xFF123456};
        for (const Sprite& sprite : sprites()) {
            // A sheet is as wide as its frames together, 3 * 8 = 24 pixels here; max() keeps a
            // single picture, whose frame count is 0, at its own width.
            QImage image(sprite.width * std::max(1, sprite.frames), sprite.height,
                         QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colors[random() % 5]);
            }
            ASSERT_TRUE(image.save(path(sprite.name + ".png")));
            // Both branches leave files that bin() finds by array name: NAME_0.bin, NAME_1.bin and
            // so on for a sheet, NAME.bin otherwise.
            if (sprite.frames) {
                run(QStringList{"-f", "bin", "-d", "."}, sprite);  // one NAME_k.bin a frame
            } else {
                convert(sprite, {"-f", "bin"}, ".bin");
            }
        }
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Converts the sprite's PNG with the given extra options, inside the temporary folder, so
    // relative output names land there. A failed ASSERT leaves only this method; the calling test
    // goes on and later fails on the files it lacks.
    void run(const QStringList& options, const Sprite& sprite) const {
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral(GRIVANE_CONVERT),
                   QStringList{"-k", sprite.kind, "-n", sprite.name} + sprite.sheetOption() +
                       options + QStringList{sprite.name + ".png"});
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // The output name is the sprite's name plus the extension, so two forms of one sprite need
    // different extensions or the second replaces the first.
    void convert(const Sprite& sprite, const QStringList& form, const QString& extension) const {
        run(QStringList{"-o", sprite.name + extension} + form, sprite);
    }

    // The BIN file of one array: the picture's, or a frame's.
    QByteArray bin(const QString& array) const { return readFile(path(array + ".bin")); }

    QTemporaryDir dir;
};

// The commands run at once, each in the test's folder; every one must succeed quietly.
void runAll(const QString& folder, const std::vector<QStringList>& commands) {
    // QProcess can be neither copied nor moved, hence the pointers. If an ASSERT below returns
    // early, destroying them kills the processes still running.
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QStringList& command : commands) {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(folder);
        // Puts warnings from standard error into the same output that is checked to be empty
        // below.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(command.front(), command.mid(1));
        running.push_back(std::move(process));
    }
    // All commands are already running, so waiting in list order costs about as long as the
    // slowest one. Commands of one batch must not depend on each other's files; those that do
    // belong in a later call.
    for (std::size_t i = 0; i < running.size(); ++i) {
        QProcess& process = *running[i];
        const std::string line = commands[i].join(' ').toStdString();
        ASSERT_TRUE(process.waitForFinished(120000))
            << line << ": " << process.errorString().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << line;
        EXPECT_EQ(process.exitCode(), 0) << line;
        // Any output fails the test, even with exit code 0. This catches assembler and linker
        // warnings, and shows the mismatch lines that the generated programs print.
        EXPECT_EQ(process.readAll().toStdString(), "") << line;
    }
}

QString tool(const char* name) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // This failure does not stop the caller, which gets an empty string; the tests therefore
    // assert that the names are not empty before starting anything.
    EXPECT_FALSE(found.isEmpty()) << name << " is missing; scripts/setup installs it";
    return found;
}

// One program of two translation units that both include every header (main.c twice over, for
// the include guard); it compares each array with its BIN file and with the other unit's copy.
TEST_F(DropInTest, TheHeaderCompilesCleanInEveryStandardAndHoldsTheBinBytes) {
    // Four pieces of C source grow together in the loop below: the include lines, the rows of the
    // sprite table, the cases of other_copy() and the extra checks for sheets.
    QString includes;
    QString table;
    QString copies;
    QString sheetChecks;
    // Counts arrays, not sprites, and runs on across the loop, so case i of other_copy() is the
    // array in row i of the table. With four pictures and a three-frame sheet per kind it goes
    // from 0 to 20.
    int index = 0;
    for (const Sprite& sprite : sprites()) {
        // A sheet's header also carries an animation.
        convert(sprite,
                sprite.frames ? QStringList{"-f", "h", "--animation", "walk=0,2,1,2@40"}
                              : QStringList{"-f", "h"},
                ".h");
        const QByteArray header = readFile(path(sprite.name + ".h"));
        EXPECT_FALSE(header.contains('\r')) << sprite.name.toStdString();
        includes += "#include \"" + sprite.name + ".h\"\n";
        const QString& n = sprite.name;
        for (const QString& a : sprite.arrays()) {
            // %1 is the array and %2 the sprite: the frames of a sheet share the size macros of
            // the sheet's name, but each has its own bytes and BIN file. The last two fields are
            // where the light and dark halves should start; for Genlib the dark one is computed as
            // the middle of the array.
            table += QStringLiteral(
                         "    {\"%1.bin\", %1, sizeof %1, %2_SIZE, %2_WIDTH, %2_HEIGHT, %3, %4, "
                         "%5, %6},\n")
                         .arg(a, n)
                         .arg(sprite.width)
                         .arg(sprite.height)
                         .arg(sprite.genlib() ? a : a + "_light")
                         .arg(sprite.genlib() ? QStringLiteral("%1 + sizeof %1 / 2").arg(a)
                                              : a + "_dark");
            copies += QStringLiteral("    case %1: return %2;\n").arg(index++).arg(a);
        }
        if (sprite.frames) {
            sheetChecks +=
                QStringLiteral("    failures += %1_FRAME_COUNT != %2;\n").arg(n).arg(sprite.frames);
            // Each entry of the frame table must point at the very array of that frame, so
            // addresses are compared, not contents.
            for (int k = 0; k < sprite.frames; ++k) {
                sheetChecks +=
                    QStringLiteral("    failures += %1_frames[%2] != %1_%2;\n").arg(n).arg(k);
            }
            // The animation walk=0,2,1,2@40 has four steps, so LENGTH is 4, the frame pointers are
            // NAME_0, NAME_2, NAME_1 and NAME_2, and there are four durations stored as unsigned
            // short. It is the sheet's one animation, hence count 1 and number 0.
            sheetChecks += QStringLiteral(
                               "    failures += %1_walk_LENGTH != 4 || %1_ANIMATION_COUNT != 1"
                               " || %1_walk_ANIMATION != 0;\n"
                               "    failures += %1_walk_frames[0] != %1_0 || %1_walk_frames[1] != "
                               "%1_2 || %1_walk_frames[2] != %1_1 || %1_walk_frames[3] != %1_2;\n"
                               "    failures += %1_walk_durations[3] != 40"
                               " || sizeof %1_walk_durations != 4 * sizeof(unsigned short);\n")
                               .arg(n);
        }
    }
    // The switch returns this unit's own view of an array, which lets main.c compare contents
    // across the two object files. The prototype is repeated in both sources, as they share no
    // header for it.
    writeFile(path("other.c"),
              ("/* The second translation unit. */\n" + includes +
               "const unsigned char *other_copy(int index);\n"
               "const unsigned char *other_copy(int index)\n{\n    switch (index) {\n" +
               copies + "    }\n    return 0;\n}\n")
                  .toUtf8());
    // In the generated main() a BIN file that does not open counts as 0 bytes read and so differs
    // from the array's size. The size comparison comes first in the condition, so memcmp() never
    // runs past the end of an array. The code keeps to C89, with declarations at the start of
    // blocks, because the same source is built under each standard.
    writeFile(path("main.c"), ("#include <stdio.h>\n#include <string.h>\n" + includes + includes +
                               R"(
const unsigned char *other_copy(int index);

struct sprite {
    const char *file;
    const unsigned char *bytes;
    unsigned long size, declared;
    int width, height, expectedWidth, expectedHeight;
    const unsigned char *light, *dark;
};

static const struct sprite sprites[] = {
)" + table + R"(};

int main(void)
{
    static unsigned char file[20000];
    int failures = 0;
    int i;
    for (i = 0; i < (int)(sizeof sprites / sizeof sprites[0]); ++i) {
        const struct sprite *s = &sprites[i];
        FILE *in = fopen(s->file, "rb");
        unsigned long read = in ? (unsigned long)fread(file, 1, sizeof file, in) : 0;
        if (in) fclose(in);
        if (read != s->size || s->declared != s->size || memcmp(file, s->bytes, read) != 0
            || memcmp(other_copy(i), s->bytes, s->size) != 0 || s->width != s->expectedWidth
            || s->height != s->expectedHeight || s->light != s->bytes
            || s->dark != s->bytes + s->size / 2) {
            printf("%s: %lu bytes in the file, %lu in the array, %lu declared\n", s->file, read,
                   s->size, s->declared);
            ++failures;
        }
    }
)" + sheetChecks + R"(    return failures != 0;
}
)")
                                  .toUtf8());

    const QString gcc = tool("gcc");
    const QString gxx = tool("g++");
    ASSERT_FALSE(gcc.isEmpty() || gxx.isEmpty());
    // With -Werror a single warning fails the build, so the headers must be free of warnings under
    // -Wall, -Wextra and -pedantic.
    const QStringList strict{"-Wall", "-Wextra", "-pedantic", "-Werror"};
    std::vector<QStringList> builds;
    std::vector<QString> programs;
    for (const char* standard : {"c89", "c99", "c11", "c17", "c2x"}) {
        // Builds run at the same time in one folder, so each standard gets a program name of its
        // own.
        programs.push_back(QStringLiteral("prog-%1").arg(standard));
        builds.push_back(QStringList{gcc, QStringLiteral("-std=%1").arg(standard)} + strict +
                         QStringList{"main.c", "other.c", "-o", programs.back()});
    }
    for (const char* standard : {"c++11", "c++17", "c++20"}) {
        programs.push_back(QStringLiteral("prog-%1").arg(standard));
        // -x applies to the files named after it, so it has to stand before main.c and other.c.
        builds.push_back(QStringList{gxx, QStringLiteral("-std=%1").arg(standard)} + strict +
                         QStringList{"-x", "c++", "main.c", "other.c", "-o", programs.back()});
    }
    runAll(dir.path(), builds);
    std::vector<QStringList> runs;
    // The program is given by its full path but runs in the test's folder, where it opens the BIN
    // files by their bare names.
    for (const QString& program : programs) runs.push_back({path(program)});
    runAll(dir.path(), runs);
}

// Headers written to files take their guards from the files' names as well as the sprites', so
// no header hides another: "Ship" and "SHIP" once had one guard, and the second array went
// missing; two headers with the default name now clash aloud instead of one silently winning.
class HeaderGuardTest : public DropInTest {
protected:
    // Leaves out the base class's conversions on purpose: these tests make their own pictures and
    // compare no BIN bytes.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Unlike run(), this adds no -n, so a caller can pass a name of its own or leave the default
    // in place.
    void header(const QString& picture, const QStringList& options) const {
        QProcess convert;
        convert.setWorkingDirectory(dir.path());
        convert.start(QStringLiteral(GRIVANE_CONVERT),
                      QStringList{"-k", "genlib", "-f", "h"} + options + QStringList{picture});
        ASSERT_TRUE(convert.waitForFinished(30000));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    }
};

TEST_F(HeaderGuardTest, HeadersOfTwoFilesNeverShadowEachOther) {
    // The pictures differ in height, 1 row against 5, so the sizes and HEIGHT macros in both.c
    // tell which array is which.
    QImage small(16, 1, QImage::Format_RGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(small.save(path("small.png")));
    QImage large(16, 5, QImage::Format_RGB32);
    large.fill(Qt::black);
    ASSERT_TRUE(large.save(path("large.png")));
    ASSERT_TRUE(QDir(dir.path()).mkpath("gfx"));
    header("small.png", {"-n", "Ship", "-o", "gfx/ship.h"});
    header("large.png", {"-n", "SHIP", "-o", "gfx/big.h"});
    // SHIP stands in the guard twice, for the file ship.h and for the sprite Ship in capitals; the
    // folder gfx is not part of it.
    EXPECT_TRUE(readFile(path("gfx/ship.h")).contains("#ifndef GRIVANE_SHIP_H_SHIP_H\n"));
    // main() negates the whole condition, so it returns 0 when both arrays exist with their own
    // sizes, which is the exit code runAll() asks for.
    writeFile(
        path("both.c"),
        "#include \"gfx/ship.h\"\n#include \"gfx/big.h\"\n"
        "int main(void)\n{\n    return !(sizeof Ship == Ship_SIZE && sizeof SHIP == SHIP_SIZE && "
        "Ship_HEIGHT == 1 && SHIP_HEIGHT == 5 && sizeof SHIP > sizeof Ship);\n}\n");
    const QString gcc = tool("gcc");
    ASSERT_FALSE(gcc.isEmpty());
    runAll(dir.path(),
           {{gcc, "-std=c89", "-Wall", "-Wextra", "-pedantic", "-Werror", "both.c", "-o", "both"}});
    runAll(dir.path(), {{path("both")}});

    // Without -n both are "sprite": the second header is no longer dropped without a word.
    header("small.png", {"-o", "a.h"});
    // The same default array name comes with a different guard here, so both definitions reach the
    // compiler in clash.c.
    header("large.png", {"-o", "b.h"});
    writeFile(path("clash.c"),
              "#include \"a.h\"\n#include \"b.h\"\nint main(void) { return 0; }\n");
    // Started by hand because runAll() treats a failing command as an error, while here the
    // compiler has to fail and say why.
    QProcess compile;
    compile.setWorkingDirectory(dir.path());
    compile.setProcessChannelMode(QProcess::MergedChannels);
    compile.start(gcc, {"-c", "clash.c", "-o", "clash.o"});
    ASSERT_TRUE(compile.waitForFinished(60000));
    EXPECT_NE(compile.exitCode(), 0);
    EXPECT_TRUE(compile.readAll().contains("redefinition"));
}

// Each form's assembled section against the BIN bytes: the default under MRI mode, whose dc.w
// aligns to an even address, the GNU syntax with plain as; so the dark Graphlib sprite follows
// an odd light one after one zero byte. The GNU syntax's labels are global, and the dark one
// is where its sprite begins.
TEST_F(DropInTest, BothAsmSyntaxesAssembleToTheBinBytes) {
    const QString as = tool("m68k-linux-gnu-as");
    const QString objcopy = tool("m68k-linux-gnu-objcopy");
    const QString nm = tool("m68k-linux-gnu-nm");
    ASSERT_FALSE(as.isEmpty() || objcopy.isEmpty() || nm.isEmpty());
    std::vector<QStringList> assemble;
    std::vector<QStringList> extract;
    for (const Sprite& sprite : sprites()) {
        convert(sprite, {"-f", "asm"}, ".asm");
        convert(sprite, {"-f", "asm", "--syntax", "gnu"}, ".s");
        EXPECT_FALSE(readFile(path(sprite.name + ".s")).contains('\r'));
        assemble.push_back({as, "--mri", "-o", sprite.name + "-mri.o", sprite.name + ".asm"});
        assemble.push_back({as, "-o", sprite.name + "-gnu.o", sprite.name + ".s"});
        for (const char* form : {"-mri", "-gnu"}) {
            // Copies the bare bytes of the .text section into a file, without the object format
            // around them, so they can be compared with the BIN files directly.
            extract.push_back({objcopy, "-O", "binary", "-j", ".text", sprite.name + form + ".o",
                               sprite.name + form + ".data"});
        }
    }
    // objcopy reads the objects that the assembler writes, so the two lists have to be run as
    // separate batches.
    runAll(dir.path(), assemble);
    runAll(dir.path(), extract);

    for (const Sprite& sprite : sprites()) {
        SCOPED_TRACE(sprite.name.toStdString());
        // Each array on an even address, and within a Graphlib one the dark sprite too.
        QByteArray expected;
        QStringList labels;
        // Builds the line nm prints for a global symbol in .text: an eight-digit hexadecimal
        // value, T and the name, so offset 10 gives 0000000a. It takes the offset from the current
        // length of expected, so it must be called after any padding and before the bytes are
        // added. A label that was not global would be listed with a small t and fail the
        // comparison.
        const auto label = [&](const QString& name) {
            labels << QStringLiteral("%1 T %2")
                          .arg(expected.size(), 8, 16, QLatin1Char('0'))
                          .arg(name);
        };
        for (const QString& array : sprite.arrays()) {
            const QByteArray bytes = bin(array);
            // Take a Graphlib array of 6 bytes. Its light half fills offsets 0 to 2, a zero byte
            // goes in at 3, and the dark half fills 4 to 6. The length is now 7, so the next array
            // gets a zero byte at 7 and starts at 8.
            if (expected.size() % 2) expected.append('\0');
            label(sprite.genlib() ? array : array + "_light");
            expected.append(bytes.left(bytes.size() / 2));
            // Genlib gets no padding in the middle, because its two halves are one run of data
            // under one label.
            if (expected.size() % 2 && !sprite.genlib()) expected.append('\0');
            if (!sprite.genlib()) label(array + "_dark");
            expected.append(bytes.mid(bytes.size() / 2));
        }
        // Compared as hexadecimal text, so a failure shows readable bytes. Both syntaxes are held
        // to the same expected section, padding included.
        EXPECT_EQ(readFile(path(sprite.name + "-mri.data")).toHex(' ').toStdString(),
                  expected.toHex(' ').toStdString());
        EXPECT_EQ(readFile(path(sprite.name + "-gnu.data")).toHex(' ').toStdString(),
                  expected.toHex(' ').toStdString());

        QProcess symbols;
        symbols.start(nm, {path(sprite.name + "-gnu.o")});
        ASSERT_TRUE(symbols.waitForFinished(30000));
        QStringList found =
            QString::fromLatin1(symbols.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // nm lists symbols by name and labels were gathered by address, so both are sorted before
        // comparing. As the whole lists are compared, an unexpected extra symbol fails as well.
        found.sort();
        labels.sort();
        EXPECT_EQ(found.join('\n').toStdString(), labels.join('\n').toStdString());
    }
}

// Each symbol of an object file and its value, from nm.
std::map<QString, quint32> symbolsOf(const QString& nm, const QString& object) {
    QProcess symbols;
    symbols.start(nm, {object});
    EXPECT_TRUE(symbols.waitForFinished(30000));
    std::map<QString, quint32> values;
    for (const QString& line :
         QString::fromLatin1(symbols.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        // A defined symbol's line has exactly three parts: value, type and name. Lines for
        // undefined symbols start with blanks instead of a value, which split() turns into extra
        // empty parts, so they are skipped.
        if (parts.size() == 3) values[parts[2]] = parts[0].toUInt(nullptr, 16);
    }
    // Callers look names up with [], so a symbol that nm did not list reads as 0.
    return values;
}

quint32 bigEndian(const QByteArray& bytes, quint32 at, int size) {
    quint32 value = 0;
    // The cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the
    // higher bits. The bytes 00 28 give 0 and then 0x28, which is 40. The caller must keep at +
    // size within the data, as nothing is checked here.
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
}

// The frame table and an animation's tables, assembled in both syntaxes and linked at address
// 0: every address is the frame's first label, every count and duration what was asked.
TEST_F(DropInTest, FrameTablesAssembleToTheFramesAddresses) {
    const QString as = tool("m68k-linux-gnu-as");
    const QString ld = tool("m68k-linux-gnu-ld");
    const QString objcopy = tool("m68k-linux-gnu-objcopy");
    const QString nm = tool("m68k-linux-gnu-nm");
    ASSERT_FALSE(as.isEmpty() || ld.isEmpty() || objcopy.isEmpty() || nm.isEmpty());
    const QStringList animation{"--table", "--animation", "walk=0,2,1,2@40"};
    std::vector<QStringList> assemble, link, extract;
    std::vector<Sprite> sheets;
    for (const Sprite& sprite : sprites()) {
        // Single pictures have no frames to put in a table, so just the three sheets go on to the
        // second loop.
        if (!sprite.frames) continue;
        sheets.push_back(sprite);
        run(QStringList{"-o", sprite.name + "-t.asm", "-f", "asm"} + animation, sprite);
        run(QStringList{"-o", sprite.name + "-t.s", "-f", "asm", "--syntax", "gnu"} + animation,
            sprite);
        assemble.push_back({as, "--mri", "-o", sprite.name + "-tmri.o", sprite.name + "-t.asm"});
        assemble.push_back({as, "-o", sprite.name + "-tgnu.o", sprite.name + "-t.s"});
        for (const char* form : {"-tmri", "-tgnu"}) {
            // Linking is needed because the tables hold absolute addresses, which an object file
            // leaves open. With .text placed at 0, each address is also an offset into the
            // extracted bytes. The explicit entry point keeps ld from warning that there is no
            // _start, which runAll() would count as a failure.
            link.push_back({ld, "-e", "0", "-Ttext=0", "-o", sprite.name + form + ".elf",
                            sprite.name + form + ".o"});
            extract.push_back({objcopy, "-O", "binary", "-j", ".text", sprite.name + form + ".elf",
                               sprite.name + form + ".data"});
        }
    }
    runAll(dir.path(), assemble);
    runAll(dir.path(), link);
    runAll(dir.path(), extract);
    for (const Sprite& sprite : sheets) {
        for (const char* form : {"-tmri", "-tgnu"}) {
            SCOPED_TRACE((sprite.name + form).toStdString());
            const QByteArray data = readFile(path(sprite.name + form + ".data"));
            std::map<QString, quint32> symbol = symbolsOf(nm, path(sprite.name + form + ".elf"));
            const QString& n = sprite.name;
            // The label at which a frame starts: NAME_k for Genlib, NAME_k_light for the Graphlib
            // kinds. This is the address the tables should hold.
            const auto first = [&](int k) {
                return symbol[QStringLiteral("%1_%2").arg(n).arg(k) +
                              (sprite.genlib() ? "" : "_light")];
            };
            EXPECT_EQ(symbol[n + "_FRAME_COUNT"], 3u);
            EXPECT_EQ(symbol[n + "_WIDTH"], 8u);
            EXPECT_EQ(symbol[n + "_HEIGHT"], 3u);
            EXPECT_EQ(symbol[n + "_walk_LENGTH"], 4u);
            // The table holds 32-bit addresses, and the 68000 can read words and longs at even
            // addresses only.
            ASSERT_EQ(symbol[n + "_frames"] % 2, 0u);
            // Four durations of two bytes take 8 bytes; stopping here keeps the reads below inside
            // the data if the table is cut short.
            ASSERT_LE(symbol[n + "_walk_durations"] + 8, static_cast<quint32>(data.size()));
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(bigEndian(data, symbol[n + "_frames"] + 4 * k, 4), first(k)) << k;
                // The label is where the frame's BIN bytes begin; under MRI mode a label
                // after a sprite of odd length stays on the zero byte dc.w puts in.
                const QByteArray bytes = bin(QStringLiteral("%1_%2").arg(n).arg(k));
                // For example, a label at 7 under MRI mode is followed by the zero byte, so the
                // frame's bytes start at 8. The table still holds 7, the label's own value, as the
                // check above expects.
                const quint32 at = first(k) + (QString(form) == "-tmri" ? first(k) % 2 : 0);
                // Only the first half is compared, because in the Graphlib kinds a zero byte may
                // stand before the dark half and shift it against the BIN file.
                EXPECT_EQ(data.mid(at, bytes.size() / 2).toHex().toStdString(),
                          bytes.left(bytes.size() / 2).toHex().toStdString());
            }
            const int shown[] = {0, 2, 1, 2};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(bigEndian(data, symbol[n + "_walk_frames"] + 4 * i, 4), first(shown[i]));
                EXPECT_EQ(bigEndian(data, symbol[n + "_walk_durations"] + 2 * i, 2), 40u);
            }
        }
    }
}

// A project's index of every sprite: its header compiled in every standard in two translation
// units, its assembler files in both syntaxes, each entry the bytes of that sprite's BIN file.
class ProjectIndexTest : public DropInTest {
protected:
    void SetUp() override {
        // The base class has to run first: it writes the pictures the project names and the BIN
        // files used as reference. The project writes to the folder out, so those reference files
        // are not replaced.
        DropInTest::SetUp();
        QByteArray project =
            "output = \"out\"\nname = \"all\"\nheader = \"all.h\"\n"
            "asm = \"all.asm\"\ngnu-asm = \"all.s\"\n";
        for (const Sprite& sprite : sprites()) {
            project += "[[sprite]]\npicture = \"" + sprite.name.toUtf8() + ".png\"\nkind = \"" +
                       sprite.kind.toUtf8() + "\"\nforms = [\"bin\"]\n";
            if (sprite.frames) {
                project += "frames = \"" + QByteArray::number(sprite.width) + "x" +
                           QByteArray::number(sprite.height) + "\"\n";
            }
            // Filled in the same order as the [[sprite]] blocks, a sheet giving one entry per
            // frame, so a position in entries is also the id expected in the index.
            for (const QString& array : sprite.arrays())
                entries.push_back({array, sprite.genlib()});
        }
        writeFile(path("grivane.toml"), project);
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral(GRIVANE_CONVERT), {"--project", "grivane.toml"});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    struct Entry {
        QString array;
        bool genlib;
    };
    std::vector<Entry> entries;  // in the order of the index
};

TEST_F(ProjectIndexTest, TheHeaderCompilesInEveryStandardAndIndexesTheBinBytes) {
    QString files;
    // Lists the BIN files in id order, so files[id] in the generated program belongs to
    // all_data[id] and all_size[id]. The bare names refer to the files made by the separate
    // conversions, not to those in out.
    for (const Entry& entry : entries) files += "    \"" + entry.array + ".bin\",\n";
    // Its id must be all_COUNT - 1, which ties the named ids to the end of the tables as well as
    // to the count.
    const QString last = entries.back().array;
    writeFile(path("other.c"),
              "#include \"all.h\"\n"
              "const unsigned char *other_data(int id);\n"
              "const unsigned char *other_data(int id)\n{\n"
              "    return all_data[id];\n}\n");
    writeFile(path("main.c"), (R"(#include <stdio.h>
#include <string.h>
#include "all.h"

const unsigned char *other_data(int id);

static const char *const files[] = {
)" + files + R"(};

int main(void)
{
    static unsigned char file[20000];
    int failures = all_COUNT != (int)(sizeof files / sizeof files[0]) || all_ID_)" +
                               last + R"( != all_COUNT - 1;
    int id;
    for (id = 0; id < all_COUNT; ++id) {
        FILE *in = fopen(files[id], "rb");
        unsigned long read = in ? (unsigned long)fread(file, 1, sizeof file, in) : 0;
        if (in) fclose(in);
        if (read != all_size[id] || memcmp(all_data[id], file, read) != 0
            || memcmp(other_data(id), file, read) != 0) {
            printf("%s: %lu bytes in the file, %lu in the index\n", files[id], read, all_size[id]);
            ++failures;
        }
    }
    return failures != 0;
}
)")
                                  .toUtf8());
    const QString gcc = tool("gcc");
    const QString gxx = tool("g++");
    ASSERT_FALSE(gcc.isEmpty() || gxx.isEmpty());
    // The header lies in out while the sources are beside it in the test's folder, so the include
    // path has to name out.
    const QStringList strict{"-Wall", "-Wextra", "-pedantic", "-Werror", "-Iout"};
    std::vector<QStringList> builds;
    std::vector<QStringList> runs;
    for (const char* standard :
         {"c89", "c99", "c11", "c17", "c2x", "c++11", "c++14", "c++17", "c++20"}) {
        const QString program = QStringLiteral("index-%1").arg(standard);
        // The prefix of the standard picks the compiler, and with it whether the .c sources are
        // announced as C++.
        const bool cxx = QString(standard).startsWith("c++");
        builds.push_back(QStringList{cxx ? gxx : gcc, QStringLiteral("-std=%1").arg(standard)} +
                         strict + (cxx ? QStringList{"-x", "c++"} : QStringList{}) +
                         QStringList{"main.c", "other.c", "-o", program});
        runs.push_back({path(program)});
    }
    runAll(dir.path(), builds);
    runAll(dir.path(), runs);
}

TEST_F(ProjectIndexTest, TheAssemblerFilesIndexTheBinBytesInBothSyntaxes) {
    const QString as = tool("m68k-linux-gnu-as");
    const QString ld = tool("m68k-linux-gnu-ld");
    const QString objcopy = tool("m68k-linux-gnu-objcopy");
    const QString nm = tool("m68k-linux-gnu-nm");
    ASSERT_FALSE(as.isEmpty() || ld.isEmpty() || objcopy.isEmpty() || nm.isEmpty());
    const QString out = path("out");
    // Each of the three batches reads what the one before it wrote. They run inside out, next to
    // the assembler files, so short names are enough.
    runAll(out, {{as, "--mri", "-o", "mri.o", "all.asm"}, {as, "-o", "gnu.o", "all.s"}});
    runAll(out, {{ld, "-e", "0", "-Ttext=0", "-o", "mri.elf", "mri.o"},
                 {ld, "-e", "0", "-Ttext=0", "-o", "gnu.elf", "gnu.o"}});
    runAll(out, {{objcopy, "-O", "binary", "-j", ".text", "mri.elf", "mri.data"},
                 {objcopy, "-O", "binary", "-j", ".text", "gnu.elf", "gnu.data"}});
    for (const char* syntax : {"mri", "gnu"}) {
        SCOPED_TRACE(syntax);
        const QByteArray data = readFile(out + "/" + syntax + ".data");
        std::map<QString, quint32> symbol = symbolsOf(nm, out + "/" + syntax + ".elf");
        // Fatal, because a wrong count would make the table reads below meaningless.
        ASSERT_EQ(symbol["all_COUNT"], entries.size());
        for (std::size_t id = 0; id < entries.size(); ++id) {
            const Entry& entry = entries[id];
            SCOPED_TRACE(entry.array.toStdString());
            EXPECT_EQ(symbol["all_ID_" + entry.array], id);
            const quint32 address = bigEndian(data, symbol["all_data"] + 4 * quint32(id), 4);
            const QByteArray bytes = bin(entry.array);
            // The size in the index is that of the BIN file, so a zero byte that the assembler
            // puts between the light and dark halves is not counted in it.
            EXPECT_EQ(bigEndian(data, symbol["all_size"] + 4 * quint32(id), 4),
                      quint32(bytes.size()));
            // The light sprite of a Graphlib one (the whole of a Genlib one), from its first
            // label; under MRI mode a label after data of odd length stays on dc.w's zero byte.
            const quint32 at = address + (QString(syntax) == "mri" ? address % 2 : 0);
            // A Genlib array has no padding inside and can be compared whole; for Graphlib the
            // comparison ends where such a byte might follow.
            const qsizetype part = entry.genlib ? bytes.size() : bytes.size() / 2;
            EXPECT_EQ(data.mid(at, part).toHex().toStdString(),
                      bytes.left(part).toHex().toStdString());
        }
    }
}

// A sheet cut to what its frames draw, with mirrors: frame 0 draws one pixel at (2, 1), frame 1
// its corners, frame 2 nothing. Assembled in both syntaxes and linked at 0, NAME_offsets and
// NAME_offsets_mirror hold each box's place, NAME_frames and NAME_frames_mirror the sprites'
// first labels (0 for the frame of nothing); the header compiles as C89 and C++20 with the same.
TEST_F(DropInTest, CroppedAndMirroredTablesAssembleAndCompile) {
    const QString as = tool("m68k-linux-gnu-as");
    const QString ld = tool("m68k-linux-gnu-ld");
    const QString objcopy = tool("m68k-linux-gnu-objcopy");
    const QString nm = tool("m68k-linux-gnu-nm");
    const QString gcc = tool("gcc");
    const QString gxx = tool("g++");
    ASSERT_FALSE(as.isEmpty() || ld.isEmpty() || objcopy.isEmpty() || nm.isEmpty() ||
                 gcc.isEmpty() || gxx.isEmpty());
    QImage sheet(3 * 8, 3, QImage::Format_ARGB32);
    sheet.fill(0x00000000);  // White in the plain kinds, transparent in the masked one
    // Frame 0 is cut to a box of one pixel at X 2, Y 1. Mirrored within the 8-pixel frame, it
    // moves to X 8 - 1 - 2 = 5 and keeps Y 1. Frame 1 draws at (0, 0) and (7, 2), so its box is
    // the full frame and its offsets stay 0 in both directions.
    sheet.setPixel(2, 1, 0xFF000000);
    sheet.setPixel(8 + 0, 0, 0xFF808080);
    sheet.setPixel(8 + 7, 2, 0xFF000000);
    ASSERT_TRUE(sheet.save(path("cut.png")));
    const QStringList options{"--frames", "8x3", "--crop", "--mirror", "-q"};
    std::vector<QStringList> assemble, link, extract, builds;
    QString checks;
    QString includes;
    for (const char* kind : {"genlib", "graphlib", "graphlib-masked"}) {
        const QString n = QString::fromLatin1(kind).replace('-', '_') + "_cut";
        const Sprite sprite{n, QString::fromLatin1(kind), 8, 3, 3};
        // run() takes its picture from the sprite's name, so each kind needs a copy of the sheet
        // under its own name.
        QFile::copy(path("cut.png"), path(n + ".png"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(n));
        // The BIN files go into a folder per kind, which is why bin() is given a name with the
        // folder in front below.
        run(options + QStringList{"-f", "bin", "-d", n}, sprite);
        run(options + QStringList{"--table", "-o", n + ".asm", "-f", "asm"}, sprite);
        run(options + QStringList{"--table", "-o", n + ".s", "-f", "asm", "--syntax", "gnu"},
            sprite);
        run(options + QStringList{"-o", n + ".h", "-f", "h"}, sprite);
        assemble.push_back({as, "--mri", "-o", n + "-mri.o", n + ".asm"});
        assemble.push_back({as, "-o", n + "-gnu.o", n + ".s"});
        for (const char* form : {"-mri", "-gnu"}) {
            link.push_back({ld, "-e", "0", "-Ttext=0", "-o", n + form + ".elf", n + form + ".o"});
            extract.push_back(
                {objcopy, "-O", "binary", "-j", ".text", n + form + ".elf", n + form + ".data"});
        }
        includes += "#include \"" + n + ".h\"\n";
        // The expected array sizes, %2 and %3, are read from the BIN files while this source is
        // written, so the compiled program opens no files. Frame 2 draws nothing, so its pointers
        // must be null in both tables.
        checks += QStringLiteral(
                      "    failures += %1_FRAME_COUNT != 3 || %1_0_X != 2 || %1_0_Y != 1 || "
                      "%1_1_X != 0 || %1_1_Y != 0;\n"
                      "    failures += %1_0_mirror_X != 5 || %1_0_mirror_Y != 1;\n"
                      "    failures += %1_frames[0] != %1_0 || %1_frames[1] != %1_1 || "
                      "%1_frames[2] != 0;\n"
                      "    failures += %1_frames_mirror[0] != %1_0_mirror || "
                      "%1_frames_mirror[2] != 0;\n"
                      "    failures += sizeof %1_0 != %2 || sizeof %1_1_mirror != %3;\n")
                      .arg(n)
                      .arg(bin(n + "/" + n + "_0").size())
                      .arg(bin(n + "/" + n + "_1_mirror").size());
    }
    writeFile(path("cut.c"),
              ("#include <stdio.h>\n" + includes + "int main(void)\n{\n    int failures = 0;\n" +
               checks + "    return failures != 0;\n}\n")
                  .toUtf8());
    const QStringList strict{"-Wall", "-Wextra", "-pedantic", "-Werror"};
    builds.push_back(QStringList{gcc, "-std=c89"} + strict + QStringList{"cut.c", "-o", "cut-c"});
    builds.push_back(QStringList{gxx, "-std=c++20"} + strict +
                     QStringList{"-x", "c++", "cut.c", "-o", "cut-cxx"});
    runAll(dir.path(), assemble);
    runAll(dir.path(), link);
    runAll(dir.path(), extract);
    runAll(dir.path(), builds);
    runAll(dir.path(), {{path("cut-c")}, {path("cut-cxx")}});
    for (const char* kind : {"genlib", "graphlib", "graphlib-masked"}) {
        const QString n = QString::fromLatin1(kind).replace('-', '_') + "_cut";
        const QString part = std::string(kind) == "genlib" ? "" : "_light";
        for (const char* form : {"-mri", "-gnu"}) {
            SCOPED_TRACE((n + form).toStdString());
            const QByteArray data = readFile(path(n + form + ".data"));
            std::map<QString, quint32> symbol = symbolsOf(nm, path(n + form + ".elf"));
            const quint32 frames = symbol[n + "_frames"];
            const quint32 mirrors = symbol[n + "_frames_mirror"];
            // Three pairs of two-byte offsets take 12 bytes, so this guards the reads in the loop
            // below.
            ASSERT_LE(symbol[n + "_offsets_mirror"] + 12, static_cast<quint32>(data.size()));
            // X and Y for each frame in turn; the empty frame 2 still has a pair, 0 and 0, so that
            // frame k's pair stays at index 2 * k.
            const quint32 offsets[] = {2, 1, 0, 0, 0, 0};
            const quint32 mirrorOffsets[] = {5, 1, 0, 0, 0, 0};
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(bigEndian(data, symbol[n + "_offsets"] + 2 * i, 2), offsets[i]) << i;
                EXPECT_EQ(bigEndian(data, symbol[n + "_offsets_mirror"] + 2 * i, 2),
                          mirrorOffsets[i])
                    << i;
            }
            // Stops before frame 2, which has no sprite and so no label; its table entries are
            // checked after the loop.
            for (int k = 0; k < 2; ++k) {
                for (const QString& suffix : {QString(), QStringLiteral("_mirror")}) {
                    const QString name = QStringLiteral("%1_%2%3").arg(n).arg(k).arg(suffix);
                    const quint32 label = symbol[name + part];
                    // The suffix selects the table as well as the label: mirrored sprites are
                    // looked up in NAME_frames_mirror at the same index k as the originals in
                    // NAME_frames.
                    EXPECT_EQ(bigEndian(data, (suffix.isEmpty() ? frames : mirrors) + 4 * k, 4),
                              label)
                        << name.toStdString();
                    // The label is where the sprite's BIN bytes begin (under MRI mode a label
                    // after one of odd length stays on dc.w's pad byte).
                    const QByteArray bytes = bin(n + "/" + name);
                    const quint32 at = label + (QString(form) == "-mri" ? label % 2 : 0);
                    EXPECT_EQ(data.mid(at, bytes.size() / 2).toHex().toStdString(),
                              bytes.left(bytes.size() / 2).toHex().toStdString());
                }
            }
            // Offset 8 is entry 2 of a table of four-byte addresses, the frame that draws nothing.
            EXPECT_EQ(bigEndian(data, frames + 8, 4), 0u);
            EXPECT_EQ(bigEndian(data, mirrors + 8, 4), 0u);
        }
    }
}

}  // namespace
