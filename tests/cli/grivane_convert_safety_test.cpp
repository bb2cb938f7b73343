// grivane-convert end to end on what must not go wrong: outputs that are pictures or each other,
// names that would become code, paths that are no UTF-8, signals in a batch, a failing preview,
// Qt loaded for the four formats the loader reads itself. The tool is run with fork and exec,
// so that arguments are bytes and not Qt's strings.
#include "support/picture_files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Every file under the folder with its bytes, links as their targets: what a refused command
// line must leave exactly as it was.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            files[name] = readBytes(entry.path());
        } else {
            files[name] = "<folder>";
        }
    }
    return files;
}

bool hasTemporaryFile(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".grivane-")) return true;
    }
    return false;
}

// In a child: becomes the tool with the arguments.
[[noreturn]] void execTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(GRIVANE_CONVERT)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(GRIVANE_CONVERT, argv.data());
    std::_Exit(127);
}

struct ToolRun {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

class SafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grivane-safety-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A picture of 8 (or width) x 1 pixels of the four default greys, PNG whatever the name says.
    void savePicture(const fs::path& name, int width = 8) const {
        QImage image(width, 1, QImage::Format_RGB32);
        const QRgb greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
        for (int x = 0; x < width; ++x) image.setPixel(x, 0, greys[x % 4] | 0xFF000000u);
        // Saved under an ASCII name, then renamed: the name may be any bytes.
        ASSERT_TRUE(image.save(QString::fromStdString((dir / "tmp.png").string()), "PNG"));
        fs::rename(dir / "tmp.png", dir / name);
    }

    // Starts the tool in the test's folder; standard input from stdinFile (or /dev/null).
    pid_t start(const std::vector<std::string>& arguments, const fs::path& stdinFile = {},
                const char* debugLibraries = nullptr) const {
        const pid_t child = ::fork();
        if (child != 0) return child;
        if (debugLibraries != nullptr) ::setenv("LD_DEBUG", debugLibraries, 1);
        if (::chdir(dir.c_str()) != 0) std::_Exit(127);
        const int in = ::open(stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY);
        const int out = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) std::_Exit(127);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        execTool(arguments);
    }

    // A tool that hangs is killed after a minute and fails the test, rather than hanging it.
    ToolRun finish(pid_t child) const {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the tool hung";
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ToolRun run;
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
        run.out = readBytes(dir / ".stdout");
        run.err = readBytes(dir / ".stderr");
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return run;
    }

    ToolRun run(const std::vector<std::string>& arguments, const fs::path& stdinFile = {}) const {
        return finish(start(arguments, stdinFile));
    }

    fs::path dir;
};

std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
    return text;
}

// An output that is one of the pictures, or one file with another output, under any spelling,
// is a usage error naming both, before anything is read or written.
TEST_F(SafetyTest, AnOutputThatIsAPictureOrAnotherOutputIsRefused) {
    savePicture("in.png");
    savePicture("a.bin");
    savePicture("a.png");
    fs::create_directory(dir / "self");
    fs::create_directory(dir / "sub");
    savePicture("self/s.bin");
    fs::create_symlink("in.png", dir / "link.png");
    writeBytes(dir / "made.asm", "old output\r\n");

    const struct {
        std::vector<std::string> arguments;
        const char* message;
        bool stdinFromPicture;
    } cases[] = {
        {{"--preview", "in.png", "in.png"}, "in.png would overwrite the picture in.png", false},
        {{"-o", "in.png", "in.png"}, "in.png would overwrite the picture in.png", false},
        {{"-o", "./in.png", "in.png"}, "./in.png would overwrite the picture in.png", false},
        {{"-o", "link.png", "in.png"}, "link.png would overwrite the picture in.png", false},
        {{"-o", "in.png", "sub/../link.png"},
         "in.png would overwrite the picture sub/../link.png",
         false},
        {{"-d", "self", "-f", "bin", "self/s.bin"},
         "self/s.bin would overwrite the picture self/s.bin",
         false},
        {{"-d", ".", "-f", "bin", "a.png", "a.bin"},
         "./a.bin would overwrite the picture a.bin",
         false},
        {{"--preview", "made.asm", "-o", "made.asm", "in.png"},
         "the preview made.asm and the output made.asm are one file",
         false},
        {{"--preview", "new.png", "-o", "sub/../new.png", "in.png"},
         "the preview new.png and the output sub/../new.png are one file",
         false},
        {{"--preview-changes", "in.png", "in.png"},
         "in.png would overwrite the picture in.png",
         false},
        {{"--preview-changes", "made.asm", "-o", "made.asm", "in.png"},
         "the changes picture made.asm and the output made.asm are one file",
         false},
        {{"--preview", "new.png", "--preview-changes", "./new.png", "in.png"},
         "the changes picture ./new.png and the preview new.png are one file",
         false},
        {{"-d", "out", "x/a.png", "y/a.gif"},
         "x/a.png and y/a.gif would both write out/a.asm",
         false},
        {{"-d", ".", "-f", "bin", "a.png", "self/../a.png"}, nullptr, false},
        {{"-f", "bin", "-o", "in.png", "-"}, "in.png would overwrite the picture -", true},
        {{"--reverse", "-k", "genlib", "-o", "./a.bin", "a.bin"},
         "./a.bin would overwrite the data a.bin",
         false},
        {{"--reverse", "-k", "genlib", "--index", "a.bin", "-o", "./a.bin", "in.png"},
         "./a.bin would overwrite the index a.bin",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const auto before = snapshot(dir);
        const ToolRun result = run(c.arguments, c.stdinFromPicture ? dir / "in.png" : fs::path());
        if (c.message == nullptr) {
            // The same picture under two spellings writes its one output, twice: no clash.
            EXPECT_EQ(result.exitCode, 0) << result.err;
            fs::remove(dir / "a.bin");
            savePicture("a.bin");
            continue;
        }
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, std::string("grivane-convert: ") + c.message + "; try --help\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(snapshot(dir), before);
    }
}

// The frame files of a sheet cut into one BIN file a frame are named only once the sheet is
// cut; they meet the same check. Frame 0 stands for the frames before anything is read, so
// two sheets of one name and frame 0 clashes are refused as any output is; the other frames
// are checked when the sheet is cut, before anything of it is written, and a clash refuses
// that sheet alone, in the same words and with the same exit status.
TEST_F(SafetyTest, AFrameFileThatIsAPictureOrAnotherOutputIsRefused) {
    savePicture("art.png");
    savePicture("walk.png");
    savePicture("a-b.png");
    savePicture("a_b.png");
    const std::vector<std::string> sheet = {"--frames", "4x1", "-f", "bin", "-d", "out"};
    const struct {
        const char* name;
        std::function<void(const fs::path& out)> prepare;  // out/ starts empty
        std::vector<std::string> arguments;                // after the sheet's options
        const char* message;                               // nullptr: the command must work
        std::vector<std::string> made;                     // the files that appear
        const char* laterLines = "";                       // what later pictures of the run say
    } cases[] = {
        {"a frame is the sheet itself, of any extension",
         [&](const fs::path& out) { savePicture(out / "walk_1.bin"); },
         {"-n", "walk", "out/walk_1.bin"},
         "out/walk_1.bin would overwrite the picture out/walk_1.bin",
         {}},
        {"a frame is a later picture of the batch, which is still converted",
         [&](const fs::path& out) { savePicture(out / "walk_1.bin"); },
         {"walk.png", "out/walk_1.bin"},
         "out/walk_1.bin would overwrite the picture out/walk_1.bin",
         {"out/walk_1_0.bin", "out/walk_1_1.bin"}},
        {"a frame is a symbolic link to the picture",
         [](const fs::path& out) { fs::create_symlink("../art.png", out / "walk_1.bin"); },
         {"-n", "walk", "art.png"},
         "out/walk_1.bin would overwrite the picture art.png",
         {}},
        {"a frame is a second hard link of the picture",
         [&](const fs::path& out) { fs::create_hard_link(dir / "art.png", out / "walk_1.bin"); },
         {"-n", "walk", "art.png"},
         "out/walk_1.bin would overwrite the picture art.png",
         {}},
        {"a frame is the preview",
         [](const fs::path&) {},
         {"-n", "walk", "--preview", "out/walk_1.bin", "art.png"},
         "the frame out/walk_1.bin and the preview out/walk_1.bin are one file",
         {}},
        {"a frame is the changes picture",
         [](const fs::path&) {},
         {"-n", "walk", "--preview-changes", "out/./walk_1.bin", "art.png"},
         "the frame out/walk_1.bin and the changes picture out/./walk_1.bin are one file",
         {}},
        {"frame 0 is the preview, known before anything is read",
         [](const fs::path&) {},
         {"-n", "walk", "--preview", "out/walk_0.bin", "art.png"},
         "the preview out/walk_0.bin and the frame out/walk_0.bin are one file",
         {}},
        {"a frame clash stays a usage error when a later picture fails",
         [&](const fs::path& out) { fs::create_symlink("../art.png", out / "art_1.bin"); },
         {"art.png", "gone.png"},
         "out/art_1.bin would overwrite the picture art.png",
         {},
         "grivane-convert: gone.png: No such file or directory\n"},
        {"two sheets whose names become one label",
         [](const fs::path&) {},
         {"a-b.png", "a_b.png"},
         "a-b.png and a_b.png would both write out/a_b_0.bin",
         {}},
        {"two sheets of one -n",
         [](const fs::path&) {},
         {"-n", "walk", "art.png", "walk.png"},
         "art.png and walk.png would both write out/walk_0.bin",
         {}},
        {"frames into an empty folder",
         [](const fs::path&) {},
         {"-n", "walk", "art.png"},
         nullptr,
         {"out/walk_0.bin", "out/walk_1.bin"}},
        {"the same sheet twice, under two spellings",
         [](const fs::path&) {},
         {"art.png", "./art.png"},
         nullptr,
         {"out/art_0.bin", "out/art_1.bin"}},
        {"a sheet named as its BIN file would be, which is never written",
         [&](const fs::path& out) { savePicture(out / "art.bin"); },
         {"out/art.bin"},
         nullptr,
         {"out/art_0.bin", "out/art_1.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        c.prepare(dir / "out");
        const auto before = snapshot(dir);
        std::vector<std::string> arguments = sheet;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun result = run(arguments);

        EXPECT_EQ(result.exitCode, c.message ? 2 : 0) << result.err;
        EXPECT_EQ(result.err,
                  (c.message ? std::string("grivane-convert: ") + c.message + "; try --help\n"
                             : std::string()) +
                      c.laterLines);
        EXPECT_EQ(result.out, "");
        auto after = snapshot(dir);
        for (const std::string& name : c.made) {
            EXPECT_EQ(after[name].size(), 10u) << name << ": one frame's sprite file";
            after.erase(name);
        }
        EXPECT_EQ(after, before) << "every other file as it was";
    }
}

// Two sheets whose frames become one file only through a link in the folder: the sheet checked
// second is refused and writes nothing; with the jobs on several threads that may be either.
TEST_F(SafetyTest, TwoSheetsWhoseFramesMeetThroughALinkWriteOneSheet) {
    savePicture("a.png");
    savePicture("b.png", 12);  // three frames to a's two
    fs::create_directory(dir / "out");
    writeBytes(dir / "out" / "a_1.bin", "old frame");
    fs::create_symlink("a_1.bin", dir / "out" / "b_1.bin");

    const ToolRun result = run({"--frames", "4x1", "-f", "bin", "-d", "out", "a.png", "b.png"});
    EXPECT_EQ(result.exitCode, 2);
    const bool aWritten = fs::exists(dir / "out" / "a_0.bin");
    EXPECT_EQ(result.err,
              aWritten
                  ? "grivane-convert: a.png and b.png would both write out/b_1.bin; try --help\n"
                  : "grivane-convert: b.png and a.png would both write out/a_1.bin; try --help\n");
    EXPECT_NE(aWritten, fs::exists(dir / "out" / "b_0.bin")) << "exactly one sheet is written";
    EXPECT_EQ(fs::exists(dir / "out" / "b_2.bin"), !aWritten);
    EXPECT_EQ(readBytes(dir / "out" / "a_1.bin").size(), 10u) << "the written sheet's frame";
    EXPECT_TRUE(fs::is_symlink(dir / "out" / "b_1.bin"));
}

// A name with a line end would put a line of its own into the text: refused with -n; from a
// file name it becomes part of an identifier. Names in messages show their control characters
// escaped, so that none can fake a line or reach the terminal.
TEST_F(SafetyTest, ControlCharactersInNamesNeverReachTheTextOrTheTerminal) {
    savePicture("in.png");
    const ToolRun named = run({"-n", "x = {0};\nint injected(void) { return 42; }", "in.png"});
    EXPECT_EQ(named.exitCode, 2);
    EXPECT_EQ(named.err,
              "grivane-convert: the sprite name 'x = {0};\\nint injected(void) { return 42; }' "
              "holds a control character; try --help\n");
    EXPECT_EQ(named.out, "");

    const std::string evil = "hero = {1,1,{{0,0}}};\nint injected(void) { return 42; }\x1b[2J";
    savePicture(evil + ".png");
    fs::create_directory(dir / "out");
    const ToolRun fromFile = run({"-d", "out", "-f", "c", evil + ".png"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const std::string text = readBytes(dir / "out" / (evil + ".h"));
    EXPECT_TRUE(
        text.starts_with("hero____1_1___0_0_____int_injected_void____return_42_____2J_"
                         "light = {\r\n"))
        << text;
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends in CR LF";

    const ToolRun missing = run({"-v", "gone\n\x1b[31mfake.png"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "grivane-convert: gone\\n\\x1B[31mfake.png: No such file or directory\n");
}

// Paths are the bytes of the command line: a picture and an output whose names are no UTF-8
// are read and written under exactly those names.
TEST_F(SafetyTest, NamesThatAreNoUtf8AreReadAndWrittenExactly) {
    savePicture("b\xff\xfe.png");
    const ToolRun result = run({"-f", "bin", "-o", "out\xff.bin", "b\xff\xfe.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readBytes(dir / "out\xff.bin").size(), 10u);
    EXPECT_FALSE(fs::exists(dir / "out\xef\xbf\xbd.bin"));

    fs::create_directory(dir / "d\xe9");
    const ToolRun batch = run({"-d", "d\xe9", "b\xff\xfe.png"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_TRUE(readBytes(dir / "d\xe9" / "b\xff\xfe.asm").starts_with("b___light:\r\n"));

    const ToolRun missing = run({"m\xff.png"});
    EXPECT_EQ(missing.err, "grivane-convert: m\xff.png: No such file or directory\n");
}

// With -d each label is the picture's file name made an identifier, and the files keep the
// pictures' names; a name given with -n stays verbatim, with a warning for the text forms when
// it is no label.
TEST_F(SafetyTest, LabelsFromFileNamesAreIdentifiersAndANameThatIsNoneIsWarnedAbout) {
    for (const char* name : {"hero-walk.png", "1up.png", "my sprite.png", "Boss.v2.png"}) {
        savePicture(name);
    }
    fs::create_directory(dir / "out");
    const ToolRun batch = run(
        {"-d", "out", "-k", "genlib", "hero-walk.png", "1up.png", "my sprite.png", "Boss.v2.png"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    const struct {
        const char* file;
        const char* label;
    } labels[] = {{"hero-walk.asm", "hero_walk"},
                  {"1up.asm", "_1up"},
                  {"my sprite.asm", "my_sprite"},
                  {"Boss.v2.asm", "Boss_v2"}};
    for (const auto& expected : labels) {
        EXPECT_TRUE(readBytes(dir / "out" / expected.file)
                        .starts_with(std::string(expected.label) + ":\r\n"))
            << expected.file;
    }

    const std::string warning =
        "grivane-convert: warning: the name 'my sprite' is not a valid label in ASM or C\n";
    for (const char* form : {"asm", "c"}) {
        const ToolRun text = run({"-f", form, "-n", "my sprite", "hero-walk.png"});
        EXPECT_EQ(text.exitCode, 0) << form;
        EXPECT_EQ(text.err, warning) << form;
        EXPECT_NE(text.out.find("my sprite"), std::string::npos) << "used verbatim";
    }
    EXPECT_EQ(run({"-f", "bin", "-n", "my sprite", "hero-walk.png"}).err, "");
    EXPECT_EQ(run({"-f", "asm", "-n", "_Ok9", "hero-walk.png"}).err, "");
}

// "-" is standard input, named "-" in messages.
TEST_F(SafetyTest, ADashReadsThePictureFromStandardInput) {
    savePicture("in.png");
    const ToolRun fromFile = run({"-f", "bin", "in.png"});
    const ToolRun fromStdin = run({"-f", "bin", "-"}, dir / "in.png");
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out);
    EXPECT_EQ(fromStdin.out.size(), 10u);

    const ToolRun empty = run({"-f", "bin", "-"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "grivane-convert: -: the file is empty\n");
}

// The output and the preview are written both or neither: a preview that cannot be written
// leaves the output as it was (or absent), so that a build tool does not see a fresh target; a
// sheet's frame files are not begun.
TEST_F(SafetyTest, APreviewThatCannotBeWrittenLeavesTheOutputUntouched) {
    savePicture("in.png");
    writeBytes(dir / "keep.asm", "old contents\r\n");
    fs::create_directory(dir / "folder.png");
    fs::create_directory(dir / "frames");
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"-o", "keep.asm", "--preview", "missing/look.png", "in.png"},
         "missing/look.png: No such file or directory"},
        {{"-o", "keep.asm", "--preview", "folder.png", "in.png"}, "folder.png: Is a directory"},
        {{"-f", "bin", "-o", "keep.asm", "--preview", "folder.png", "in.png"},
         "folder.png: Is a directory"},
        {{"-o", "new.asm", "--preview", "folder.png", "in.png"}, "folder.png: Is a directory"},
        {{"--preview", "folder.png", "in.png"}, "folder.png: Is a directory"},
        {{"--frames", "4x1", "-o", "keep.asm", "--preview", "folder.png", "in.png"},
         "folder.png: Is a directory"},
        {{"--frames", "4x1", "-f", "bin", "-d", "frames", "--preview", "folder.png", "in.png"},
         "folder.png: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, std::string("grivane-convert: ") + c.error + "\n");
        EXPECT_EQ(result.out, "") << "standard output waits for the preview too";
        EXPECT_EQ(readBytes(dir / "keep.asm"), "old contents\r\n");
        EXPECT_FALSE(fs::exists(dir / "new.asm"));
        EXPECT_TRUE(fs::is_empty(dir / "frames"));
        EXPECT_FALSE(hasTemporaryFile(dir));
    }
    const ToolRun both = run({"-o", "keep.asm", "--preview", "look.png", "in.png"});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_TRUE(readBytes(dir / "keep.asm").starts_with("sprite_light:\r\n"));
    EXPECT_TRUE(readBytes(dir / "look.png").starts_with("\x89PNG"));
}

// A dangling link as the output is refused, and the link stays.
TEST_F(SafetyTest, ADanglingLinkAsTheOutputIsRefused) {
    savePicture("in.png");
    fs::create_symlink("nowhere/x.asm", dir / "out.asm");
    const ToolRun result = run({"-o", "out.asm", "in.png"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "grivane-convert: out.asm: the symbolic link leads nowhere\n");
    EXPECT_TRUE(fs::is_symlink(dir / "out.asm"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// What an interrupted batch leaves in out/: the pictures' files landed are a prefix of the
// batch (each file new, or old as it was before), no temporary file is left, and no message is
// false. Returns how many landed.
int expectLandedInOrder(const fs::path& out, int pictures, const std::string& err) {
    EXPECT_FALSE(hasTemporaryFile(out));
    EXPECT_EQ(err.find("grivane-convert:"), std::string::npos) << err;
    int landed = 0;
    while (landed < pictures && readBytes(out / ("p" + std::to_string(landed) + ".bin")) != "old") {
        ++landed;
    }
    for (int i = landed; i < pictures; ++i) {
        EXPECT_TRUE(readBytes(out / ("p" + std::to_string(i) + ".bin")) == "old")
            << "p" << i << " landed after p" << landed << " kept its old file";
    }
    return landed;
}

class InterruptedBatch : public SafetyTest {
protected:
    static constexpr int kPictures = 300;

    void SetUp() override {
        SafetyTest::SetUp();
        // The largest picture, so that each write takes a while; copies of one file.
        QImage image(240, 128, QImage::Format_RGB32);
        image.fill(0xFF808080u);
        ASSERT_TRUE(image.save(QString::fromStdString((dir / "p0.png").string()), "PNG"));
        arguments = {"-v", "-k", "genlib", "-f", "bin", "-d", "out"};
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "p" + std::to_string(i) + ".png";
            if (i > 0) fs::copy_file(dir / "p0.png", dir / name);
            arguments.push_back(name);
        }
    }
    // out/ with an old file for every picture.
    void oldFiles() const {
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        for (int i = 0; i < kPictures; ++i)
            writeBytes(dir / "out" / ("p" + std::to_string(i) + ".bin"), "old");
    }
    // Under way once the first picture has landed.
    void waitForTheFirst() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (readBytes(dir / "out" / "p0.bin") == "old" &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::vector<std::string> arguments;
};

// Ctrl-C, kill or a closed terminal in the middle of a batch: no picture lands after the
// signal, so those landed are the first ones, every temporary file is removed, nothing false
// is said, and the tool ends by that signal, as the shell and make expect.
TEST_F(InterruptedBatch, ASignalStopsTheLandingsInOrder) {
    int interrupted = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        oldFiles();
        const pid_t child = start(arguments);
        waitForTheFirst();
        ::kill(child, signal);
        const ToolRun result = finish(child);
        const int landed = expectLandedInOrder(dir / "out", kPictures, result.err);
        if (result.signal == 0) {
            EXPECT_EQ(result.exitCode, 0) << "finished before the signal came";
            continue;
        }
        EXPECT_EQ(result.signal, signal);
        EXPECT_LT(landed, kPictures);
        ++interrupted;
    }
    EXPECT_GT(interrupted, 0) << "no run was interrupted part way";
}

// Standard error closed by the reader (`2>&1 | head -c1`): the tool ends by SIGPIPE as by any
// other signal, with the same leavings.
TEST_F(InterruptedBatch, AClosedPipeEndsItAsASignal) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        oldFiles();
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(dir.c_str()) != 0) std::_Exit(127);
            execTool(arguments);
        }
        ::close(pipeEnds[1]);
        char first = 0;
        ASSERT_EQ(::read(pipeEnds[0], &first, 1), 1);
        ::close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGPIPE);
        expectLandedInOrder(dir / "out", kPictures, "");
    }
}

// Two runs writing the same output and preview at once: each set is put in place under a lock
// both take, so the output and the preview always come from the same run.
TEST_F(SafetyTest, TwoRunsNeverMixTheirSets) {
    savePicture("a.png", 8);
    savePicture("b.png", 16);
    const std::vector<std::string> a{"-f", "bin", "-o", "x.bin", "--preview", "y.png", "a.png"};
    const std::vector<std::string> b{"-f", "bin", "-o", "x.bin", "--preview", "y.png", "b.png"};
    ASSERT_EQ(run(a).exitCode, 0);
    const std::string outputA = readBytes(dir / "x.bin");
    const std::string previewA = readBytes(dir / "y.png");
    ASSERT_EQ(run(b).exitCode, 0);
    const std::string outputB = readBytes(dir / "x.bin");
    ASSERT_NE(outputA, outputB);
    int mixed = 0;
    for (int round = 0; round < 100; ++round) {
        // Each child writes its own standard streams, so that the two do not share them.
        const auto startIn = [&](const std::vector<std::string>& arguments, const char* name) {
            const pid_t child = ::fork();
            if (child != 0) return child;
            if (::chdir(dir.c_str()) != 0) std::_Exit(127);
            const int out = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) std::_Exit(127);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            execTool(arguments);
        };
        const pid_t first = startIn(a, ".a");
        const pid_t second = startIn(b, ".b");
        int status = 0;
        ::waitpid(first, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::waitpid(second, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const bool outputOfA = readBytes(dir / "x.bin") == outputA;
        const bool previewOfA = readBytes(dir / "y.png") == previewA;
        if (outputOfA != previewOfA) ++mixed;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_FALSE(hasTemporaryFile(dir));
}

// A run waiting for another run's lock on the folder (one stopped with Ctrl-Z, say) ends on a
// signal all the same: its set is never put in place, its temporary files are removed, nothing
// is said, and it ends by the signal. The child is signalled once its two temporary files are
// made and it sleeps, which is its wait for the lock.
TEST_F(SafetyTest, ASignalEndsAWaitForTheFolderLock) {
    savePicture("a.png");
    const std::vector<std::string> arguments{"-f",        "bin",   "-o",   "x.bin",
                                             "--preview", "y.png", "a.png"};
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        writeBytes(dir / "x.bin", "old");
        writeBytes(dir / "y.png", "old");
        const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const pid_t child = start(arguments);
        const auto waiting = [&] {
            int temporaries = 0;
            for (const auto& entry : fs::directory_iterator(dir)) {
                temporaries += entry.path().filename().string().starts_with(".grivane-");
            }
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string pid, name, state;
            stat >> pid >> name >> state;
            return temporaries == 2 && state == "S";
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!waiting() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(child, signal);
        const ToolRun result = finish(child);
        ::close(held);
        EXPECT_EQ(result.signal, signal) << "exit " << result.exitCode;
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(readBytes(dir / "x.bin"), "old");
        EXPECT_EQ(readBytes(dir / "y.png"), "old");
        EXPECT_FALSE(hasTemporaryFile(dir));
    }
}

// Converting a PNG, BMP, GIF or JPEG maps no Qt library: the dynamic loader's own account of
// every library it loads, through the whole run, names none.
TEST_F(SafetyTest, TheFourFormatsLoadNoQtLibrary) {
    using grivane::test::encoded;
    using grivane::test::stripes;
    const struct {
        const char* name;
        QByteArray bytes;
    } pictures[] = {
        {"p.png", encoded(stripes(16, 4), "PNG")},
        {"p.bmp", encoded(stripes(16, 4), "BMP")},
        {"p.jpg", encoded(stripes(16, 4), "JPEG")},
        {"p.gif", grivane::test::gifOf(8, 1, {0, 1, 2, 3, 0, 1, 2, 3}, -1)},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        ASSERT_FALSE(picture.bytes.isEmpty());
        writeBytes(dir / picture.name, picture.bytes.toStdString());
        const ToolRun result =
            finish(start({"-f", "bin", "-o", "out.bin", picture.name}, {}, "libs"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("calling init:"), std::string::npos) << "LD_DEBUG took effect";
        EXPECT_EQ(result.err.find("libQt"), std::string::npos) << result.err;
        EXPECT_GT(readBytes(dir / "out.bin").size(), 4u);
    }
}

}  // namespace
