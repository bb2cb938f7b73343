// grivane-convert --project through the built tool: a project gives the bytes its command lines
// give, a bad project file writes nothing, unchanged outputs keep their times, --check compares.
#include "support/ase_files.h"
#include "support/test_files.h"
#include "support/tool_test.h"

#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFileInfo>

namespace {

using grivane::test::readFile;
using grivane::test::ToolRun;
using grivane::test::writeFile;

// A picture of the four default greys in stripes, shifted by seed.
QImage greys(int width, int height, int seed = 0) {
    // The level is (x + 2 * y + seed) % 4, so with seed 0 row 0 starts white, C0C0C0, 808080,
    // black and row 1 starts two levels on, at 808080. Two seeds that differ by less than four
    // differ at every pixel; seeds four apart give the same picture.
    const QRgb levels[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, levels[(x + 2 * y + seed) % 4]);
    return image;
}

// SetUp draws the pictures afresh for each test, so a test may overwrite one of them, as those
// that change ship.png or walk.png do. Each picture suits particular project keys: walk.png for
// frames, ship.png for a key colour, noisy.png for nearest, custom.png for a palette file and
// walk.aseprite for tags and layers.
class ProjectTest : public grivane::test::ToolTest {
protected:
    void SetUp() override {
        save("hero.png", greys(16, 8));
        // Four frames of 16 x 16: two alike, one of White alone (empty), one of its own.
        QImage sheet(64, 16, QImage::Format_RGB32);
        // A new QImage holds undefined pixels. The loop below draws frames 0, 1 and 3 only, so
        // this fill is what makes frame 2 (x 32 to 47) wholly white, the empty frame that
        // skip-empty is tried on.
        sheet.fill(0xFFFFFFFF);
        // Seeds 1 and 2 are one level apart at each pixel, so frame 3 can't pass for a duplicate
        // of frame 0 when dedupe is on.
        const QImage a = greys(16, 16, 1);
        const QImage b = greys(16, 16, 2);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                sheet.setPixel(x, y, a.pixel(x, y));
                sheet.setPixel(16 + x, y, a.pixel(x, y));
                sheet.setPixel(48 + x, y, b.pixel(x, y));
            }
        }
        save("walk.png", sheet);
        QImage ship = greys(16, 8, 3);
        // The top row gets the colour that the ship sprite names as its key; the other seven rows
        // stay exact default greys.
        for (int x = 0; x < 16; ++x) ship.setPixel(x, 0, 0xFFFF00FF);
        save("ship.png", ship);
        // Near the greys, but none of them exactly.
        QImage noisy = greys(16, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) noisy.setPixel(x, y, noisy.pixel(x, y) ^ 0x00030102);
        save("noisy.png", noisy);
        QImage custom(8, 4, QImage::Format_RGB32);
        // The same four colours stand in decimal in custom.gpl below: EE is 238, 99 is 153, 44 is
        // 68 and 11 is 17. Change one and the other has to follow, or the picture no longer
        // matches its palette.
        const QRgb mine[] = {0xFFEEEEEE, 0xFF999999, 0xFF444444, 0xFF111111};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) custom.setPixel(x, y, mine[(x + y) % 4]);
        save("custom.png", custom);
        writeFile(path("custom.gpl"),
                  "GIMP Palette\nName: mine\n#\n238 238 238 white\n"
                  "153 153 153 light\n68 68 68 dark\n17 17 17 black\n");
        const grivane::test::ase::Bytes layered =
            grivane::test::ase::bytesOf(grivane::test::ase::walkCycle(16, 8));
        // The length is passed along because the bytes are binary: without it QByteArray would
        // stop at the first zero byte.
        writeFile(path("walk.aseprite"), QByteArray(reinterpret_cast<const char*>(layered.data()),
                                                    qsizetype(layered.size())));
    }

    void writeProject(const QByteArray& text, const QString& name = "grivane.toml") const {
        writeFile(path(name), text);
    }

    // Every file of a folder, by name.
    QStringList filesIn(const QString& folder) const {
        // Folders are left out of the list, which the test with folders in the way of outputs
        // relies on. A folder that doesn't exist gives an empty list. The order is by name, so a
        // list to compare with must be sorted too.
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }
};

// The sprites without forms (noisy, custom, layered) take bin and asm from defaults, and those
// without a name take it from their picture. Keys with several spellings appear in more than one:
// a palette as a string of colours, an array and a file; an animation as a bare list, with one
// time for all its frames and with a time for each. A sprite added or changed here needs its
// command lines in the cases of the test below.
constexpr const char* kEveryKey = R"(# Every key of a sprite, each as its option means it.
output = "out"

[defaults]
forms = ["bin", "asm"]

[[sprite]]
picture = "hero.png"
kind = "genlib"
palette = "FFFFFF,C0C0C0,808080,000000"
forms = ["bin", "asm", "gnu asm", "c", "h"]

[[sprite]]
picture = "walk.png"
name = "walker"
frames = "16x16"
skip-empty = true
dedupe = true
table = true
index = true
forms = ["bin", "asm", "gnu asm", "c", "h"]
animations.walk = { frames = [0, 1, 0, 3], ms = 80 }
animations.idle = [3]
animations.blink = { frames = [3, 0, 3], ms = [200, 50, 200] }

[[sprite]]
picture = "walk.png"
name = "mirrored"
frames = "16x16"
mirror = true
crop = true
forms = ["asm", "h"]

[[sprite]]
picture = "ship.png"
kind = "graphlib-masked"
key = "FF00FF"
strict = true
forms = ["h"]

[[sprite]]
picture = "noisy.png"
nearest = true
palette = ["FFFFFF", "C0C0C0", "808080", "000000"]

[[sprite]]
picture = "custom.png"
palette = "custom.gpl"

[[sprite]]
picture = "hero.png"
name = "detected"
autodetect = true
forms = ["c"]

[[sprite]]
picture = "walk.aseprite"
name = "layered"
tag = "walk"
layer = ["ground", "figure"]

[[sprite]]
picture = "walk.aseprite"
name = "still"
frame = 1
layer = "ground"
forms = ["gnu asm"]
)";

// The project is built once into out, then each output is made again into cli by a command line of
// its own, and the two files are compared byte for byte. The names gathered on the way must at the
// end be exactly the files in out, so an output without a case here fails the test as well.
TEST_F(ProjectTest, EveryKeyGivesTheBytesOfItsCommandLine) {
    writeProject(kEveryKey);
    const ToolRun built = run({"--project", "grivane.toml"});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    EXPECT_EQ(built.err.toStdString(), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir("cli"));

    // These options are common to the walker's five forms. An animation reads name=frames@times:
    // walk=0,1,0,3@80 stands for frames [0, 1, 0, 3] with ms = 80, idle has no times and so no @,
    // and blink has one time for each of its three frames. Table and index are not here because
    // they go with the form: the bin case adds --index, the others --table.
    const QStringList walker = {"--frames",    "16x16",  "--skip-empty", "--dedupe",
                                "-n",          "walker", "--animation",  "walk=0,1,0,3@80",
                                "--animation", "idle=3", "--animation",  "blink=3,0,3@200,50,200"};
    // The project gives this sprite no name; the command line spells out the one that comes from
    // hero.png.
    const QStringList hero = {"-k", "genlib", "-p",      "FFFFFF,C0C0C0,808080,000000",
                              "-n", "hero",   "hero.png"};
    // The file name is the same under out and cli. The form "gnu asm" is -f asm with --syntax gnu
    // on the command line, and its file ends in .s.
    const struct {
        const char* file;
        QStringList arguments;
    } cases[] = {
        {"hero.bin", QStringList{"-f", "bin"} + hero},
        {"hero.asm", QStringList{"-f", "asm"} + hero},
        {"hero.s", QStringList{"-f", "asm", "--syntax", "gnu"} + hero},
        {"hero.c", QStringList{"-f", "c"} + hero},
        {"hero.h", QStringList{"-f", "h"} + hero},
        {"walker.bin",
         QStringList{"-f", "bin", "--index", "cli/walker.idx"} + walker + QStringList{"walk.png"}},
        {"walker.asm", QStringList{"-f", "asm", "--table"} + walker + QStringList{"walk.png"}},
        {"walker.s",
         QStringList{"-f", "asm", "--syntax", "gnu", "--table"} + walker + QStringList{"walk.png"}},
        {"walker.c", QStringList{"-f", "c", "--table"} + walker + QStringList{"walk.png"}},
        {"walker.h", QStringList{"-f", "h", "--table"} + walker + QStringList{"walk.png"}},
        {"mirrored.asm",
         {"-f", "asm", "--frames", "16x16", "--mirror", "--crop", "-n", "mirrored", "walk.png"}},
        {"mirrored.h",
         {"-f", "h", "--frames", "16x16", "--mirror", "--crop", "-n", "mirrored", "walk.png"}},
        {"ship.h",
         {"-f", "h", "-k", "graphlib-masked", "--key", "FF00FF", "--strict", "-n", "ship",
          "ship.png"}},
        {"noisy.bin", {"-f", "bin", "--nearest", "-n", "noisy", "noisy.png"}},
        {"noisy.asm", {"-f", "asm", "--nearest", "-n", "noisy", "noisy.png"}},
        {"custom.bin", {"-f", "bin", "--palette-file", "custom.gpl", "-n", "custom", "custom.png"}},
        {"custom.asm", {"-f", "asm", "--palette-file", "custom.gpl", "-n", "custom", "custom.png"}},
        {"detected.c", {"-f", "c", "-a", "-n", "detected", "hero.png"}},
        {"layered.bin",
         {"-f", "bin", "--tag", "walk", "--layer", "ground", "--layer", "figure", "-n", "layered",
          "walk.aseprite"}},
        {"layered.asm",
         {"-f", "asm", "--tag", "walk", "--layer", "ground", "--layer", "figure", "-n", "layered",
          "walk.aseprite"}},
        {"still.s",
         {"-f", "asm", "--syntax", "gnu", "--frame", "1", "--layer", "ground", "-n", "still",
          "walk.aseprite"}},
    };
    // The index file has no case of its own, as the walker.bin command writes it beside its main
    // output. It is entered by hand here and compared after the loop.
    QStringList expected = {"walker.idx"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromLatin1(c.file);
        expected.push_back(file);
        const ToolRun single = run(QStringList{"-o", "cli/" + file} + c.arguments);
        ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
        const QByteArray made = readFile(path("out/" + file));
        // Without this, two outputs that are both empty would count as equal.
        EXPECT_FALSE(made.isEmpty());
        EXPECT_EQ(made, readFile(path("cli/" + file)));
    }
    EXPECT_EQ(readFile(path("out/walker.idx")), readFile(path("cli/walker.idx")));
    expected.sort();
    EXPECT_EQ(filesIn("out"), expected) << "the project writes its outputs and nothing else";
}

// Each fault is told with the file, the line and the key, exit 2, before anything is written.
TEST_F(ProjectTest, ABadProjectFileIsToldWhereAndWritesNothing) {
    // Used by the case where sprite hero would write hero.h while sprite other reads it as its
    // picture. The content is no picture, yet the message expected is the one about overwriting,
    // so that has to be found before the file is decoded.
    writeFile(path("hero.h"), "/* not a picture, but a file an output would replace */\n");
    // A dash can't stand in a label, so both file names lead to the name hero_1, which is the
    // clash one of the cases expects.
    for (const char* copy : {"hero-1.png", "hero_1.png"})
        writeFile(path(copy), readFile(path("hero.png")));
    // Lines count from 1 in the text of the case. Only the syntax error carries a column: in the
    // third line the stray x comes after 21 characters, hence 3:22. A fault of a key is told at
    // the key's line, one of a sprite as a whole at its [[sprite]] line (2 where the picture is
    // missing), and a project without sprites has no line to name.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\" x\n",
         "p.toml:3:22: Error while parsing key-value pair: expected a comment or whitespace, saw "
         "'x'"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\ncolour = \"red\"\n",
         "p.toml:4: colour: unknown key"},
        {"outputs = \"out\"\n[[sprite]]\npicture = \"hero.png\"\n",
         "p.toml:1: outputs: unknown key"},
        {"output = \"out\"\n[defaults]\nkinds = \"genlib\"\n[[sprite]]\npicture = \"hero.png\"\n",
         "p.toml:3: kinds: unknown key"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nnearest = \"yes\"\n",
         "p.toml:4: nearest: must be true or false"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nframe = \"1\"\n",
         "p.toml:4: frame: must be an integer"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nforms = \"bin\"\n",
         "p.toml:4: forms: must be an array of forms (\"bin\", \"asm\", \"gnu asm\", \"c\", "
         "\"h\")"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nforms = [\"bin\", \"png\"]\n",
         "p.toml:4: forms: unknown form 'png' (bin, asm, gnu asm, c or h)"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nkind = \"genlob\"\n",
         "p.toml:4: kind: unknown kind 'genlob' (genlib, graphlib or graphlib-masked)"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nframes = \"16\"\n",
         "p.toml:4: frames: bad frame size '16': give WxH, 1x1 to 240x128"},
        {"output = \"out\"\n[[sprite]]\npicture = \"gone.png\"\n",
         "p.toml:3: picture: gone.png: No such file or directory"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\npalette = \"gone.gpl\"\n",
         "p.toml:4: palette: gone.gpl: No such file or directory"},
        {"output = \"out\"\n[[sprite]]\nname = \"hero\"\n",
         "p.toml:2: picture: every sprite needs its picture"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\n[[sprite]]\npicture = "
         "\"walk.png\"\nname = \"hero\"\n",
         "p.toml:6: name: a sprite named 'hero' is at line 2 already"},
        // Names that come from the pictures are told at the picture.
        {"output = \"out\"\n[[sprite]]\npicture = \"hero-1.png\"\n[[sprite]]\npicture = "
         "\"hero_1.png\"\n",
         "p.toml:5: picture: the name 'hero_1' comes from this picture and from the picture of "
         "the sprite at line 2; give one of them name = \"...\""},
        {"output = \"out\"\n[[sprite]]\npicture = \"walk.png\"\nname = \"hero\"\n[[sprite]]\n"
         "forms = [\"bin\"]\npicture = \"hero.png\"\n",
         "p.toml:7: picture: the name 'hero' comes from this picture, and the sprite at line 2 "
         "has it already; give this one name = \"...\""},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nname = \"hero-2\"\n",
         "p.toml:4: name: 'hero-2' is no label (letters, digits and _, no digit first)"},
        {"output = \"out\"\n[[sprite]]\npicture = \"hero.png\"\nskip-empty = true\n",
         "p.toml:2: sprite 'hero': --skip-empty needs --frames"},
        {"[[sprite]]\npicture = \"hero.png\"\nforms = [\"h\"]\n[[sprite]]\npicture = "
         "\"hero.h\"\nname = \"other\"\n",
         "p.toml:1: sprite 'hero': hero.h would overwrite the picture hero.h"},
        {"header = \"p.toml\"\n[[sprite]]\npicture = \"hero.png\"\n",
         "p.toml:1: header: p.toml would overwrite p.toml"},
        {"output = \"out\"\nheader = \"hero.asm\"\n[[sprite]]\npicture = \"hero.png\"\n",
         "p.toml:2: header: out/hero.asm is another output of the project"},
        {"output = \"out\"\n", "p.toml: no [[sprite]] table: the project has nothing to build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeProject(c.text, "p.toml");
        // Taken after the project file is written, so that p.toml is in both lists. The folder
        // itself is compared because a case without an output key would write beside the project,
        // not into out.
        const QStringList before = filesIn(".");
        const ToolRun result = run({"--project", "p.toml"});
        EXPECT_EQ(result.exitCode, 2);
        // The whole of the error output is compared, so a second message after the first fault
        // would fail the case.
        EXPECT_EQ(result.err.toStdString(), std::string("grivane-convert: ") + c.message + "\n");
        EXPECT_FALSE(exists("out"));
        EXPECT_EQ(filesIn("."), before);
    }
}

// A file that holds its bytes already is left alone, so that a build tool's restat prunes what
// depends on it; a changed picture rewrites its own outputs only.
TEST_F(ProjectTest, UnchangedOutputsKeepTheirTimes) {
    writeProject(
        "output = \"out\"\n[defaults]\nforms = [\"bin\", \"h\"]\n"
        "[[sprite]]\npicture = \"hero.png\"\n[[sprite]]\npicture = \"ship.png\"\n"
        "[[sprite]]\npicture = \"walk.png\"\nframes = \"16x16\"\n");
    ASSERT_EQ(run({"--project", "grivane.toml"}).exitCode, 0);
    const QStringList files = filesIn("out");
    ASSERT_EQ(files.size(), 6);
    // A time long past tells a rewritten file from an untouched one at once. Against the time of
    // the first run, a rewrite within the same second would not show, as st_mtime counts whole
    // seconds.
    const time_t old = 946684800;  // 2000-01-01
    for (const QString& file : files) {
        const utimbuf times{old, old};
        ASSERT_EQ(::utime(path("out/" + file).toLocal8Bit().constData(), &times), 0);
    }
    // The check inside is an EXPECT because an ASSERT returns without a value, which a lambda
    // returning bool can't do.
    const auto modified = [&](const QString& file) {
        struct stat status {};
        EXPECT_EQ(::stat(path("out/" + file).toLocal8Bit().constData(), &status), 0);
        return status.st_mtime != old;
    };
    const ToolRun again = run({"--project", "grivane.toml"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    for (const QString& file : files) EXPECT_FALSE(modified(file)) << file.toStdString();

    // Seed 2 in place of 3 and no magenta row: each pixel changes, so both ship.bin and ship.h get
    // new bytes. The other four files still bear the old time, which the run before left alone.
    save("ship.png", greys(16, 8, 2));
    ASSERT_EQ(run({"--project", "grivane.toml"}).exitCode, 0);
    for (const QString& file : files) {
        EXPECT_EQ(modified(file), file.startsWith("ship")) << file.toStdString();
    }
}

// A sprite's forms are one set of files: one that cannot be written keeps the others out too,
// and the sprites after it still land.
TEST_F(ProjectTest, ASpritesFormsLandAllOrNone) {
    // The two blocked sprites fail at different places in their sets: hero at its second form,
    // walk at its last. So hero.bin, walk.bin and walk.asm, which come earlier and could be
    // written, must be held back too.
    writeProject(
        "output = \"out\"\n[defaults]\nforms = [\"bin\", \"asm\", \"h\"]\n"
        "[[sprite]]\npicture = \"hero.png\"\n"
        "[[sprite]]\npicture = \"walk.png\"\nframes = \"16x16\"\n"
        "[[sprite]]\npicture = \"ship.png\"\n");
    ASSERT_TRUE(QDir(dir.path()).mkpath("out/hero.asm"));  // a folder: no file can take its place
    ASSERT_TRUE(QDir(dir.path()).mkpath("out/walk.h"));
    const ToolRun result = run({"--project", "grivane.toml"});
    // Outputs that can't be written give 1; a project file that is itself at fault gives 2.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("out/hero.asm")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("out/walk.h")) << result.err.toStdString();
    EXPECT_EQ(filesIn("out"), (QStringList{"ship.asm", "ship.bin", "ship.h"}));
}

// --check --project: every output compared, the sprites' and the index's, in --check's words;
// 1 for any stale file (a missing one too), 2 for trouble; nothing is written.
TEST_F(ProjectTest, CheckComparesEveryOutputAndWritesNothing) {
    // The header key adds an h form to each sprite: hero asks for bin and asm and is still
    // expected to have hero.h. Walk names no forms and gets asm, the default, and its header. The
    // messages below follow the order of the sprites in the project, with the index last.
    writeProject(
        "output = \"out\"\nheader = \"sprites.h\"\n"
        "[[sprite]]\npicture = \"hero.png\"\nforms = [\"bin\", \"asm\"]\n"
        "[[sprite]]\npicture = \"walk.png\"\nframes = \"16x16\"\n");
    const ToolRun unbuilt = run({"--check", "--project", "grivane.toml"});
    EXPECT_EQ(unbuilt.exitCode, 1);
    EXPECT_EQ(unbuilt.err.toStdString(),
              "grivane-convert: out/hero.bin: missing: the project writes it\n"
              "grivane-convert: out/hero.asm: missing: the project writes it\n"
              "grivane-convert: out/hero.h: missing: the project writes it\n"
              "grivane-convert: out/walk.asm: missing: the project writes it\n"
              "grivane-convert: out/walk.h: missing: the project writes it\n"
              "grivane-convert: out/sprites.h: missing: the project writes it\n");
    EXPECT_FALSE(exists("out"));

    ASSERT_EQ(run({"--project", "grivane.toml"}).exitCode, 0);
    const ToolRun same = run({"--check", "--project", "grivane.toml"});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.err.toStdString(), "");

    QByteArray asmText = readFile(path("out/hero.asm"));
    // Two characters, the last $ and the hex digit after it, become $F. The text keeps its length
    // and its lines, so the first difference lies in the picture's last row, told as row 8 since
    // rows count from 1.
    asmText.replace(asmText.lastIndexOf("$"), 2, "$F");
    writeFile(path("out/hero.asm"), asmText);
    QByteArray index = readFile(path("out/sprites.h"));
    // The new name is as long as the old and no line moves, so the check names the line of the
    // first changed entry.
    index.replace("walk_1", "walk_2");
    writeFile(path("out/sprites.h"), index);
    const ToolRun stale = run({"--check", "--project", "grivane.toml"});
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_EQ(stale.err.toStdString(),
              "grivane-convert: out/hero.asm: differs from hero.png's conversion: line 21, row 8\n"
              "grivane-convert: out/sprites.h: differs from grivane.toml's conversion: line 12\n");
    EXPECT_EQ(readFile(path("out/hero.asm")), asmText) << "a check writes nothing";

    // The size alone makes this picture fail, so its pixels can stay unset. The edited hero.asm
    // and sprites.h are still stale at this point, which shows that 2 for trouble wins over 1 for
    // stale files.
    save("walk.png", QImage(8, 8, QImage::Format_RGB32));  // no whole number of frames
    const ToolRun trouble = run({"--check", "--project", "grivane.toml"});
    EXPECT_EQ(trouble.exitCode, 2);
}

// A project names its forms with keys, not -f: a stale index whose file is named as another
// form's gets no hint of an option to add.
TEST_F(ProjectTest, CheckOfAProjectHintsAtNoOption) {
    writeProject("output = \"out\"\nasm = \"all.s\"\n[[sprite]]\npicture = \"hero.png\"\n");
    ASSERT_EQ(run({"--project", "grivane.toml"}).exitCode, 0);
    QByteArray index = readFile(path("out/all.s"));
    // Both words have four letters, so only the names differ and not the layout. The line number
    // is left out of the text looked for below.
    index.replace("hero", "here");
    writeFile(path("out/all.s"), index);
    const ToolRun stale = run({"--check", "--project", "grivane.toml"});
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_TRUE(stale.err.contains("out/all.s: differs from grivane.toml's conversion: line "))
        << stale.err.toStdString();
    // These are words of the hint that must not appear.
    EXPECT_FALSE(stale.err.contains("named as")) << stale.err.toStdString();
}

// The example in docs/examples/game, run as its comment says: twenty sprites, 22 in the index
// (the walk cycle's eight frames are three), quietly, and a check that finds them all current.
TEST_F(ProjectTest, TheExampleGameBuildsAndChecks) {
    // GRIVANE_DOCS has to be a string literal, since it is joined to the rest of the path at
    // compile time.
    const QString example = QStringLiteral(GRIVANE_DOCS "/examples/game");
    // The example is copied so that its outputs land in the test's folder and not among the docs.
    // QFile::copy makes no folders, so the deepest one is made first, and its parents with it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("game/art/icons"));
    for (const QString& file : {QStringLiteral("grivane.toml"), QStringLiteral("art/walk.png"),
                                QStringLiteral("art/ship.png"), QStringLiteral("art/photo.jpg"),
                                QStringLiteral("art/logo.png")}) {
        ASSERT_TRUE(QFile::copy(example + "/" + file, path("game/" + file))) << file.toStdString();
    }
    for (int i = 1; i <= 16; ++i) {
        // Two digits, padded with a zero: icon01.png to icon16.png.
        const QString icon = QStringLiteral("art/icons/icon%1.png").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(example + "/" + icon, path("game/" + icon)));
    }
    const ToolRun built = run({"--project", "game/grivane.toml"});
    EXPECT_EQ(built.exitCode, 0);
    EXPECT_EQ(built.err.toStdString(), "");
    // Sixteen icons with walk, ship, photo and logo are twenty sprites; walk counts as three
    // entries and the other nineteen as one each, which makes 22. The line end in the text looked
    // for keeps a longer number such as 220 from matching.
    EXPECT_TRUE(
        readFile(path("game/build/sprites/sprites.h")).contains("#define sprites_COUNT 22\n"));
    const ToolRun checked = run({"--check", "--project", "game/grivane.toml"});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
}

}  // namespace
