// What grivane-convert tells a build: response files read as words, the make rule of --depfile
// and the list of --list-outputs, which must name exactly the files a run writes.
#include "cli/depfile.h"
#include "cli/output_record.h"
#include "cli/response_files.h"
#include "support/test_files.h"
#include "support/tool_test.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using grivane::test::readFile;
using grivane::test::ToolRun;
using grivane::test::writeFile;
using Words = std::vector<std::string>;

// A QRgb is 0xAARRGGBB, and in Format_RGB32 the stored pixel is that same word. This matters for
// fill, whose unsigned overload takes the raw pixel value, so one constant serves both fill and
// setPixel.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

struct WordsCase {
    const char* text;
    Words words;
};

// Each row pins one rule. A backslash outside quotes takes the next character literally, but
// between single quotes it stays. An empty pair of quotes is still a word, while blanks alone give
// none. Quoted and bare pieces that touch join, so x'y z'w is the one word "xy zw". A word such as
// @more.rsp comes back unopened, since nesting is not the splitter's work.
TEST(ResponseWordsTest, SplitsAsGccReadsThem) {
    const WordsCase cases[] = {
        {"", {}},
        {"  -f h\n\t-o  out.h\r\n", {"-f", "h", "-o", "out.h"}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"a\\ b x\\\\y", {"a b", "x\\y"}},
        {"'' \"\"", {"", ""}},
        {"x'y z'w", {"xy zw"}},
        {"'a\\b' \"a\\\"b\" \"it's\"", {"a\\b", "a\"b", "it's"}},
        {"'two\nlines'", {"two\nlines"}},
        {"@more.rsp", {"@more.rsp"}},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = grivane::responseWords(c.text);
        // The variant holds either the words or a reason as a string. The message's
        // std::get<std::string> runs only when the assertion fails, so it does not throw on a good
        // split.
        ASSERT_TRUE(std::holds_alternative<Words>(split)) << std::get<std::string>(split);
        EXPECT_EQ(std::get<Words>(split), c.words);
    }
}

TEST(ResponseWordsTest, RefusesWhatNoArgumentCanHold) {
    const std::pair<std::string, std::string> cases[] = {
        {"'abc", "a quote opened on line 1 is not closed"},
        {"a\nb \"c\nd", "a quote opened on line 2 is not closed"},
        {"a\\", "a backslash ends the file"},
        {std::string("a\nb\0c", 5), "a NUL byte on line 2"},
    };
    for (const auto& [text, reason] : cases) {
        const auto split = grivane::responseWords(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(split)) << text;
        EXPECT_EQ(std::get<std::string>(split), reason);
    }
}

TEST(DependencyRuleTest, EscapesAsMakeReadsAndNamesEachPrerequisiteOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain/a.png", "plain/a.png"},
        {"a b.png", "a\\ b.png"},
        {"tab\there", "tab\\\there"},
        {"#1.png", "\\#1.png"},
        {"$x.png", "$$x.png"},
        {"back\\ slash", "back\\\\\\ slash"},
        {"end\\", "end\\"},
        {"c:colon", "c:colon"},
    };
    for (const auto& [path, escaped] : cases)
        EXPECT_EQ(grivane::makeEscaped(path), escaped) << path;

    const std::vector<std::string> targets = {"out/a.h", "out/a b.png"};
    const std::vector<std::string> read = {"a.png", "pal.gpl", "a.png"};
    // "a.png" is read twice but appears once, at its first place. After the main rule each
    // prerequisite gets an empty rule of its own, so that make does not stop with an error when
    // one of them has since been deleted or renamed.
    EXPECT_EQ(grivane::dependencyRule(targets, read),
              "out/a.h out/a\\ b.png: \\\n  a.png \\\n  pal.gpl\n\na.png:\n\npal.gpl:\n");
    const std::vector<std::string> named = {"a\nb"};
    // A line break would end the rule in the middle of a name, so such a name is handed back to be
    // reported instead of being escaped.
    EXPECT_EQ(grivane::unnameableInRule(named), "a\nb");
}

class BuildFilesTest : public grivane::test::ToolTest {
protected:
    void SetUp() override {
        // Two 16 x 16 frames side by side, the second all White: --skip-empty leaves it out.
        QImage sheet(32, 16, QImage::Format_RGB32);
        sheet.fill(kWhite);
        // The diagonal puts Black into each picture cut from the first frame: 8 pixels in ship.png
        // and 4 in "rock one.png". The blank in that last name makes the tests go through quoting
        // in response files and escaping in rules.
        for (int i = 0; i < 16; ++i) sheet.setPixel(i, i, kBlack);
        save("walk.png", sheet);
        save("ship.png", sheet.copy(0, 0, 8, 8));
        save("rock one.png", sheet.copy(0, 0, 16, 4));
        writeFile(path("grey.gpl"),
                  "GIMP Palette\n255 255 255 w\n192 192 192 l\n128 128 128 d\n0 0 0 b\n");
        QDir(dir.path()).mkdir("out");
    }

    // The files in the folder, with their folder below it ("out/a.h"), sorted.
    std::vector<std::string> filesIn(const QString& folder = {}) const {
        std::vector<std::string> files;
        // This constructor throws when the folder does not exist, so a test that has removed "out"
        // must have it made again before calling this.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(path(folder).toStdString())) {
            // Folders are passed over, so an empty one goes unseen here. Tests that care whether a
            // folder was made ask exists as well.
            if (entry.is_regular_file()) {
                // Paths are taken relative to the test's own folder, not to the one searched,
                // which spells them as the tool does when it is given relative arguments.
                files.push_back(
                    std::filesystem::relative(entry.path(), dir.path().toStdString()).string());
            }
        }
        // Directory iteration has no fixed order, so only a sorted list can be compared.
        std::sort(files.begin(), files.end());
        return files;
    }

    // --list-outputs' lines.
    std::vector<std::string> listed(QStringList arguments) const {
        arguments << "--list-outputs";
        const QByteArray out = output(arguments);
        std::vector<std::string> lines;
        for (const QByteArray& line : out.split('\n')) {
            // The line break after the last name leaves an empty piece when split, and empty
            // output is one empty piece too. Dropping them makes "no outputs" an empty vector. The
            // order of the lines is kept, as callers compare it with the rule's targets.
            if (!line.isEmpty()) lines.push_back(line.toStdString());
        }
        return lines;
    }
};

// Listing writes nothing and names, in order, exactly the files the run then writes, which is
// also the order of the depfile's targets.
TEST_F(BuildFilesTest, ListedOutputsAreExactlyTheFilesWritten) {
    const QStringList cases[] = {
        {"-f", "h", "-o", "out/ship.h", "ship.png"},
        {"-o", "out/ship.asm", "--preview", "out/look.png", "--preview-changes", "out/changes.png",
         "--write-palette", "out/ship.gpl", "ship.png"},
        {"-f", "c", "-d", "out", "ship.png", "rock one.png"},
        {"-f", "bin", "--frames", "16x16", "--skip-empty", "-d", "out", "walk.png"},
        {"-f", "bin", "--frames", "16x16", "--index", "out/walk.idx", "-o", "out/walk.bin",
         "walk.png"},
        {"-f", "h", "--frames", "8x8", "--preview", "out/sheet.png", "-o", "out/walk.h",
         "walk.png"},
        {"-f", "h", "-d", "out/new/deeper", "--mkdir", "ship.png"},
        {"--reverse", "-k", "graphlib", "-o", "out/back.png", "ship.asm"},
        {"-o", "-", "ship.png"},
    };
    // The --reverse case reads ship.asm, so it is made beforehand. It lies beside "out", where the
    // clearing done for each case does not reach it.
    ASSERT_EQ(output({"-o", "ship.asm", "ship.png"}), QByteArray());
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // Files left by the case before would be counted as written by this one. The removal takes
        // the folder itself along, hence the mkdir after it.
        QDir(path("out")).removeRecursively();
        QDir(dir.path()).mkdir("out");
        const std::vector<std::string> list = listed(arguments);
        EXPECT_EQ(filesIn("out"), std::vector<std::string>{}) << "listing wrote";
        EXPECT_FALSE(exists("out/new")) << "listing made the folder";
        // The member needs this-> because the new variable hides its name from its own initializer
        // on. --depfile is added only here, since the tool refuses it together with
        // --list-outputs, and rule.d lies outside "out" so that it does not count among the files
        // compared.
        const ToolRun run = this->run(QStringList(arguments) << "--depfile"
                                                             << "rule.d");
        // This looks for an argument that is exactly "-", not for one that contains a dash.
        if (arguments.contains("-")) {
            EXPECT_EQ(run.exitCode, 2);  // standard output has no rule
            EXPECT_EQ(list, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The copy is sorted to match filesIn; the list itself keeps its order for the comparison
        // with the targets.
        std::vector<std::string> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, filesIn("out"));
        const QByteArray rule = readFile(path("rule.d"));
        // The targets end at the first colon, which holds because no output path in these cases
        // contains one.
        const QByteArray targets = rule.left(rule.indexOf(':'));
        std::string expected;
        for (const std::string& file : list) {
            expected += (expected.empty() ? "" : " ") + grivane::makeEscaped(file);
        }
        EXPECT_EQ(targets.toStdString(), expected);
        // The reversed sprite has ship.asm as its only prerequisite, so its line ends without the
        // backslash that would continue the rule.
        EXPECT_TRUE(rule.contains(arguments.contains("--reverse") ? "\n  ship.asm\n" : ".png"));
    }
}

TEST_F(BuildFilesTest, DepfileNamesEveryFileReadAndIsKeptWhenTheSame) {
    writeFile(path("more.rsp"), "'rock one.png'\n");
    writeFile(path("args.rsp"), "-f h -d out --palette-file grey.gpl\nship.png @more.rsp\n");
    ASSERT_EQ(output({"@args.rsp", "--depfile", "out/sprites.d"}), QByteArray());
    // The order is by kind, not by place on the command line: response files as they are opened,
    // then pictures, then the palette. grey.gpl comes last although args.rsp names it before
    // either picture.
    EXPECT_EQ(readFile(path("out/sprites.d")),
              "out/ship.h out/rock\\ one.h: \\\n"
              "  args.rsp \\\n  more.rsp \\\n  ship.png \\\n  rock\\ one.png \\\n  grey.gpl\n"
              "\nargs.rsp:\n\nmore.rsp:\n\nship.png:\n\nrock\\ one.png:\n\ngrey.gpl:\n");

    // The same rule again leaves the file as it was, so make sees nothing new.
    const std::string rule = path("out/sprites.d").toStdString();
    // The time is set far back because st_mtime counts whole seconds: a file rewritten within the
    // second of its first writing would otherwise look untouched.
    const utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(::utime(rule.c_str(), &old), 0);
    ASSERT_EQ(output({"@args.rsp", "--depfile", "out/sprites.d"}), QByteArray());
    // The keyword struct is needed, as the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(rule.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, old.modtime);

    // A sheet cut into BIN files: each frame file is a target; standard input is no file.
    const QByteArray sheet = readFile(path("walk.png"));
    writeFile(path("stdin.png"), sheet);
    ASSERT_EQ(
        run({"-f", "bin", "--frames", "16x16", "-n", "w", "-d", "out", "--depfile", "w.d", "-"}, {},
            "stdin.png")
            .exitCode,
        0);
    // Without --skip-empty the all White second frame is written too, as w_1.bin. With no file
    // read, the rule ends at its colon, and no empty rules follow.
    EXPECT_EQ(readFile(path("w.d")), "out/w_0.bin out/w_1.bin:\n");
}

// Each refusal is a usage error and writes nothing, the outputs and the rule alike.
TEST_F(BuildFilesTest, RefusesRulesThatWouldDestroyOrNameNothing) {
    writeFile(path("args.rsp"), "-f h -o out/ship.h ship.png\n");
    // ship.h counts as an output although the forms name only bin and asm, which is why one of the
    // cases below can clash with it.
    writeFile(path("p.toml"),
              "output = \"out\"\nheader = \"all.h\"\n[[sprite]]\n"
              "picture = \"ship.png\"\nforms = [\"bin\", \"asm\"]\n");
    const std::pair<QStringList, QByteArray> cases[] = {
        // A sprite's every form is a file of the project's, and so are its index files.
        {{"--project", "p.toml", "--depfile", "out/ship.asm"},
         "grivane-convert: out/ship.asm is also written as out/ship.asm; try --help\n"},
        {{"--project", "p.toml", "--depfile", "out/ship.h"},
         "grivane-convert: out/ship.h is also written as out/ship.h; try --help\n"},
        {{"--project", "p.toml", "--depfile", "out/all.h"},
         "grivane-convert: out/all.h is also written as out/all.h; try --help\n"},
        {{"--project", "p.toml", "--depfile", "p.toml"},
         "grivane-convert: p.toml would overwrite p.toml, which is read; try --help\n"},
        {{"-o", "out/ship.h", "--depfile", "ship.png", "ship.png"},
         "grivane-convert: ship.png would overwrite ship.png, which is read; try --help\n"},
        {{"@args.rsp", "--depfile", "args.rsp"},
         "grivane-convert: args.rsp would overwrite args.rsp, which is read; try --help\n"},
        {{"-o", "out/ship.h", "--palette-file", "grey.gpl", "--depfile", "grey.gpl", "ship.png"},
         "grivane-convert: grey.gpl would overwrite grey.gpl, which is read; try --help\n"},
        {{"-o", "out/ship.h", "--preview", "out/p.png", "--depfile", "out/p.png", "ship.png"},
         "grivane-convert: out/p.png is also written as out/p.png; try --help\n"},
        {{"--depfile", "x.d", "ship.png"},
         "grivane-convert: --depfile needs -o FILE or -d DIR: its rule is for files written; "
         "try --help\n"},
        {{"--check", "x.asm", "--depfile", "x.d", "ship.png"},
         "grivane-convert: --check writes nothing: it cannot be combined with --depfile; try "
         "--help\n"},
        {{"-o", "a.h", "--list-outputs", "--depfile", "x.d", "ship.png"},
         "grivane-convert: --list-outputs writes nothing: it cannot be combined with --depfile; "
         "try --help\n"},
    };
    // One case points the rule at ship.png itself, so its bytes are kept to show after the loop
    // that the picture was not touched.
    const QByteArray picture = readFile(path("ship.png"));
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = this->run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, message);
        // "out" is not cleared between cases, so a file written by one of them would also fail
        // those after it.
        EXPECT_EQ(filesIn("out"), std::vector<std::string>{});
    }
    EXPECT_EQ(readFile(path("ship.png")), picture);
    EXPECT_EQ(readFile(path("args.rsp")), "-f h -o out/ship.h ship.png\n");
}

// A project run lists, writes and names in its rule the same files, its record among them; the
// next run removes what it no longer writes, but never a file changed since or never written.
TEST_F(BuildFilesTest, ProjectRunsRemoveOnlyTheOutputsTheyWroteAndNoLongerWrite) {
    const QByteArray head =
        "output = \"out\"\n[defaults]\nforms = [\"bin\", \"h\"]\n"
        "palette = \"grey.gpl\"\n";
    const QByteArray ship = "[[sprite]]\npicture = \"ship.png\"\n";
    const QByteArray walk = "[[sprite]]\npicture = \"walk.png\"\nframes = \"16x16\"\n";
    // "forms" has to stay the last key of this piece: further down the text is cut at that word to
    // give rock other forms.
    const QByteArray rock =
        "[[sprite]]\npicture = \"rock one.png\"\nname = \"rock\"\n"
        "forms = [\"c\", \"asm\", \"gnu asm\"]\n";
    // The index files of a project are listed with its sprites' files, and written alike.
    writeFile(path("index.toml"),
              "output = \"idx\"\nheader = \"all.h\"\nasm = \"all.asm\"\n" + ship + walk);
    const std::vector<std::string> indexed = listed({"--project", "index.toml"});
    ASSERT_EQ(output({"--project", "index.toml"}), QByteArray());
    std::vector<std::string> sortedIndexed = indexed;
    std::sort(sortedIndexed.begin(), sortedIndexed.end());
    EXPECT_EQ(sortedIndexed, filesIn("idx"));
    // The comparison above would also hold if the index header were missing from both sides. This
    // shows that it is there.
    EXPECT_NE(std::find(indexed.begin(), indexed.end(), "idx/all.h"), indexed.end());

    writeFile(path("game.toml"), head + ship + walk + rock);
    // SetUp made "out", so it is removed to show that listing leaves it unmade and that the
    // project run makes it without --mkdir.
    QDir(path("out")).removeRecursively();
    const std::vector<std::string> list = listed({"--project", "game.toml"});
    EXPECT_FALSE(exists("out")) << "listing made the folder";
    ASSERT_EQ(output({"--project", "game.toml", "--depfile", "game.d"}), QByteArray());
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, filesIn("out"));
    // The record is named after the project file, game.toml giving .game.outputs, and comes after
    // the files it accounts for.
    EXPECT_EQ(list.back(), "out/.game.outputs");
    const QByteArray rule = readFile(path("game.d"));
    EXPECT_TRUE(rule.startsWith("out/ship.bin out/ship.h out/walk.bin")) << rule.toStdString();
    EXPECT_TRUE(rule.contains(": \\\n  game.toml \\\n")) << rule.toStdString();
    for (const char* read : {"  ship.png", "  walk.png", "  rock\\ one.png", "  grey.gpl"})
        EXPECT_TRUE(rule.contains(read)) << read;

    // rock's GNU as form dropped, and walk: their files go; rock.c, changed by hand since, and a
    // file the project never wrote stay.
    writeFile(path("out/rock.c"), "the user's own\n");
    writeFile(path("out/mine.h"), "never written by the project\n");
    // rock keeps its picture and name but only the asm form, so out/rock.c and out/rock.s are no
    // longer outputs. Leaving out the walk piece drops both of that sprite's files.
    writeFile(path("game.toml"),
              head + ship + rock.left(rock.indexOf("forms")) + "forms = [\"asm\"]\n");
    const ToolRun second = run({"--project", "game.toml", "-v"});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    for (const char* removed : {"out/walk.bin", "out/walk.h", "out/rock.s"}) {
        EXPECT_TRUE(second.err.contains(QByteArray(removed) + ": removed, no longer written"))
            << removed;
    }
    EXPECT_TRUE(
        second.err.contains("grivane-convert: out/rock.c: warning: no longer written, "
                            "but left: it changed since it was"))
        << second.err.toStdString();
    // mine.h stays without a warning because the record never named it; rock.c is named there but
    // no longer has the bytes that were written.
    EXPECT_EQ(filesIn("out"),
              (std::vector<std::string>{"out/.game.outputs", "out/mine.h", "out/rock.asm",
                                        "out/rock.c", "out/ship.bin", "out/ship.h"}));
    EXPECT_EQ(readFile(path("out/rock.c")), "the user's own\n");

    // A run that fails removes nothing; the run after it, complete, does.
    writeFile(path("game.toml"), head + ship);
    writeFile(path("saved.png"), readFile(path("ship.png")));
    writeFile(path("ship.png"), "no picture");
    EXPECT_EQ(run({"--project", "game.toml"}).exitCode, 1);
    // The project no longer has rock, so rock.asm is due to go, but the failed run must leave it.
    // That the next good run does remove it shows that the failure did not lose its entry in the
    // record.
    EXPECT_TRUE(exists("out/rock.asm"));
    writeFile(path("ship.png"), readFile(path("saved.png")));
    ASSERT_EQ(output({"--project", "game.toml"}), QByteArray());
    EXPECT_EQ(filesIn("out"),
              (std::vector<std::string>{"out/.game.outputs", "out/mine.h", "out/rock.c",
                                        "out/ship.bin", "out/ship.h"}));

    // A file in the record's place that is no record is left, and so is every output.
    writeFile(path("out/.game.outputs"), "my notes\n");
    // This project would drop the ship files. With no readable record there is no proof of who
    // wrote them, so they stay and the run ends with an error.
    writeFile(path("game.toml"), head + rock);
    const ToolRun foreign = run({"--project", "game.toml"});
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_EQ(foreign.err,
              "grivane-convert: out/.game.outputs: not a record of grivane-convert; "
              "it is left as it is, and no output is removed\n");
    EXPECT_EQ(readFile(path("out/.game.outputs")), "my notes\n");
    EXPECT_TRUE(exists("out/ship.bin"));
}

// However the project file and its paths are spelt, a project run names each file one way,
// without "." or "..": in its list, its rule, its record and its messages. Each spelling's run
// after the first finds its record its own and removes nothing.
TEST_F(BuildFilesTest, ProjectPathsAreSpeltOneWay) {
    QDir(path(".")).mkpath("sprites");
    QDir(path(".")).mkpath("art");
    writeFile(path("art/ship.png"), readFile(path("ship.png")));
    // The project path is taken from the working folder, but output and picture from the project
    // file's folder. In the third row "./sprites/../sprites" comes down to sprites, from which
    // "./../generated/." leads to generated and "../sprites/../art/ship.png" to art/ship.png.
    const struct {
        const char* project;  // as the command line names it
        const char* output;
        const char* picture;
    } cases[] = {
        {"sprites/grivane.toml", "../generated", "../art/ship.png"},
        {"sprites/./grivane.toml", "../generated/", "../art/./ship.png"},
        {"./sprites/../sprites/grivane.toml", "./../generated/.", "../sprites/../art/ship.png"},
        {"sprites//grivane.toml", "..//generated//", "..//art//ship.png"},
    };
    const Words list = {"generated/ship.bin", "generated/ship.h", "generated/all.h",
                        "generated/.grivane.outputs"};
    const QByteArray rule =
        "generated/ship.bin generated/ship.h generated/all.h generated/.grivane.outputs: \\\n"
        "  sprites/grivane.toml \\\n  art/ship.png\n\nsprites/grivane.toml:\n\nart/ship.png:\n";
    QByteArray record;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        writeFile(path("sprites/grivane.toml"),
                  QByteArray("output = \"") + c.output + "\"\nheader = \"all.h\"\n[[sprite]]\n" +
                      "picture = \"" + c.picture + "\"\nforms = [\"bin\"]\n");
        EXPECT_EQ(listed({"--project", c.project}), list);
        const ToolRun built = run({"--project", c.project, "-v", "--depfile", "rule.d"});
        EXPECT_EQ(built.exitCode, 0) << built.err.toStdString();
        EXPECT_FALSE(built.err.contains("removed")) << built.err.toStdString();
        // Looking for "./" finds "../" as well, so one check covers both kinds of leftover.
        EXPECT_FALSE(built.err.contains("./")) << built.err.toStdString();
        EXPECT_EQ(readFile(path("rule.d")).toStdString(), rule.toStdString());
        // The first spelling's record is the measure for the others. Were paths stored as typed, a
        // later spelling would give other bytes here.
        if (record.isEmpty()) record = readFile(path("generated/.grivane.outputs"));
        EXPECT_EQ(readFile(path("generated/.grivane.outputs")), record);
        // A clash is told in the same spelling.
        writeFile(path("sprites/grivane.toml"), QByteArray("output = \"") + c.output +
                                                    "/../sprites\"\nheader = \"grivane.toml\"\n" +
                                                    "[[sprite]]\npicture = \"" + c.picture +
                                                    "\"\n");
        // Going from the output folder to "/../sprites" makes the index header land on the project
        // file itself. The 2 in the message is the line of the header key. The next turn of the
        // loop writes a usable project again.
        EXPECT_EQ(run({"--project", c.project}).err,
                  "grivane-convert: sprites/grivane.toml:2: header: sprites/grivane.toml would "
                  "overwrite sprites/grivane.toml\n");
    }
}

// A response file gives the bytes its words give on the command line; one that cannot be read
// is named, before anything is done.
TEST_F(BuildFilesTest, ResponseFilesStandForTheirWords) {
    const QByteArray direct = output({"-f", "c", "-n", "a b", "rock one.png"});
    writeFile(path("args.rsp"), "-f c\n-n 'a b'\n\"rock one.png\"\n");
    EXPECT_EQ(output({"@args.rsp"}), direct);
    // Neither file ends with a line break, so the end of the file must also end the last word.
    writeFile(path("outer.rsp"), "-f c @inner.rsp");
    writeFile(path("inner.rsp"), "-n \"a b\" rock\\ one.png");
    EXPECT_EQ(output({"@outer.rsp"}), direct);

    writeFile(path("self.rsp"), "-q @self.rsp");
    // This is 1048577 bytes, one more than 1 MiB. Blanks alone would split into no words, so
    // nothing but the size can be the cause of the refusal.
    writeFile(path("big.rsp"), QByteArray((1 << 20) + 1, ' '));
    writeFile(path("open.rsp"), "-f c\n'rock one.png");
    const std::pair<QString, QByteArray> refused[] = {
        {"@none.rsp", "grivane-convert: none.rsp: No such file or directory\n"},
        {"@self.rsp", "grivane-convert: self.rsp: response files nested more than 16 deep\n"},
        {"@big.rsp", "grivane-convert: big.rsp: the file is larger than 1 MiB\n"},
        {"@open.rsp", "grivane-convert: open.rsp: a quote opened on line 2 is not closed\n"},
        {"@.", "grivane-convert: .: Is a directory\n"},
    };
    for (const auto& [argument, message] : refused) {
        // The other arguments make a complete conversion, so each refusal comes from the response
        // file alone, and out/x.c would appear if work had begun before it was read.
        const ToolRun run = this->run({"-o", "out/x.c", argument, "ship.png"});
        EXPECT_EQ(run.exitCode, 2) << argument.toStdString();
        EXPECT_EQ(run.err, message);
    }
    EXPECT_EQ(filesIn("out"), std::vector<std::string>{});
}

}  // namespace

namespace {

// These tests call the record functions directly and never start the tool. Each test has a
// temporary folder of its own, removed with the fixture.
class OutputRecordTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string at(const char* name) const { return dir.filePath(name).toStdString(); }
    void put(const char* name, const QByteArray& bytes) const {
        writeFile(dir.filePath(name), bytes);
    }
    QTemporaryDir dir;
};

// The record read back names the same files, whatever their names hold, inside its folder or
// not; one that is not a record is refused, not taken as an empty one.
TEST_F(OutputRecordTest, ReadsBackWhatItWrote) {
    QDir(dir.path()).mkdir("out");
    const std::string record = grivane::recordPath(at("out"), "game/sprites.toml");
    EXPECT_EQ(record, at("out") + "/.sprites.outputs");
    // None of these files exists: the text is built from the values alone. They are chosen at the
    // edges: a hash whose leading zero must be kept, one with every bit set, a size of 0, a name
    // with a line break and a backslash, and a path outside the record's folder.
    const std::vector<grivane::RecordedFile> files = {
        {at("out/a b.h"), 12, 0x0123456789abcdefu},
        {at("out/line\nend\\x.bin"), 0, 1},
        {at("elsewhere.h"), 7, 0xffffffffffffffffu},
    };
    const std::string text = grivane::recordText(files, record);
    // Paths inside the record's folder are written relative to it. The path is the last field, so
    // its blank needs no quoting.
    EXPECT_TRUE(text.starts_with("grivane-convert outputs 1\n12 0123456789abcdef a b.h\n")) << text;
    writeFile(QString::fromStdString(record), QByteArray::fromStdString(text));
    const auto read = grivane::readRecord(record);
    ASSERT_TRUE(std::holds_alternative<std::vector<grivane::RecordedFile>>(read));
    const auto& back = std::get<std::vector<grivane::RecordedFile>>(read);
    ASSERT_EQ(back.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(back[i].path, files[i].path);
        EXPECT_EQ(back[i].size, files[i].size);
        EXPECT_EQ(back[i].hash, files[i].hash);
    }
    // A record that does not exist reads as an empty list, not as an error, which is what a first
    // run meets.
    EXPECT_EQ(std::get<std::vector<grivane::RecordedFile>>(grivane::readRecord(at("none"))).size(),
              0u);
    const std::pair<QByteArray, std::string> bad[] = {
        {"some notes\n", "not a record of grivane-convert"},
        {"grivane-convert outputs 1\n12 zz a.h\n", "line 2: not SIZE HASH PATH"},
        {"grivane-convert outputs 1\n1 1 a.h\n2 2 \n", "line 3: not SIZE HASH PATH"},
        {"grivane-convert outputs 1\n1 1 a.h", "line 2: not ended"},
    };
    for (const auto& [bytes, reason] : bad) {
        put("bad", bytes);
        const auto refused = grivane::readRecord(at("bad"));
        ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << bytes.toStdString();
        EXPECT_EQ(std::get<std::string>(refused), reason);
    }
}

// Only a file that is still exactly the one written, and is neither written nor read now, goes.
TEST_F(OutputRecordTest, RemovesOnlyTheFilesItWroteThatAreNoLongerWritten) {
    for (const char* name : {"kept.bin", "stale.bin", "foreign.bin", "linked.bin", "input.png"})
        put(name, QByteArray("bytes of ") + name);
    put("target", "bytes of linked.bin");
    std::vector<grivane::RecordedFile> before;
    // The sizes and hashes are taken while each file still holds what was written; the changes
    // that follow are what removal has to notice.
    for (const char* name : {"kept.bin", "stale.bin", "foreign.bin", "linked.bin", "input.png"})
        before.push_back(*grivane::recordedNow(at(name)));
    // A recorded file that is already gone appears in neither result list, as there is nothing to
    // remove or to warn of.
    before.push_back({at("gone.bin"), 1, 1});
    put("foreign.bin", "bytes of the user's own");
    ASSERT_EQ(::unlink(at("linked.bin").c_str()), 0);
    // The link leads to a file with the very bytes recorded for linked.bin, so size and hash still
    // agree when read through it. It must be kept because it is a link.
    ASSERT_EQ(::symlink("target", at("linked.bin").c_str()), 0);

    const std::vector<std::string> written = {at("kept.bin")};
    // The input is spelt with "./" but recorded without it, so it is protected only if both
    // spellings are taken as one file.
    const std::vector<std::string> read = {at("./input.png")};
    const grivane::StaleFiles stale = grivane::removeStaleFiles(before, written, read);
    EXPECT_EQ(stale.removed, std::vector<std::string>{at("stale.bin")});
    EXPECT_EQ(stale.left, std::vector<std::string>{at("foreign.bin")});
    EXPECT_FALSE(QFile::exists(dir.filePath("stale.bin")));
    // QFile::exists follows links, so linked.bin passes only while both the link and its target
    // are there.
    for (const char* name : {"kept.bin", "foreign.bin", "linked.bin", "input.png", "target"})
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name;
    EXPECT_EQ(readFile(dir.filePath("foreign.bin")), "bytes of the user's own");
}

}  // namespace
