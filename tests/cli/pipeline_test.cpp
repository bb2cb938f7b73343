// grivane-convert where pipelines meet it, through the built tool run by bash: the kernel's own
// names of descriptors, a missing -d folder and --mkdir, standard input into a -d folder, and BIN
// data and --reverse's PNG refused to a terminal (on a pseudo-terminal of the test's own).
#include "picture/png_writer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct ToolRun {
    int exitCode = -1;
    std::string err;
};

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grivane-pipeline-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // 16 x 2 pixels of the four default greys.
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < 32; ++i) {
            const std::uint32_t greys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
            pixels.push_back(greys[i % 4]);
        }
        const auto png = grivane::encodeArgbPng(16, 2, pixels, 16, false);
        ASSERT_TRUE(png);
        std::ofstream(dir / "p.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()),
                   static_cast<std::streamsize>(png->size()));
        ASSERT_EQ(run("$TOOL -f bin -o p.bin p.png").exitCode, 0);
        ASSERT_EQ(run("$TOOL -o p.asm p.png").exitCode, 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The command line in bash, in the test's folder, $TOOL the tool; its stderr kept.
    ToolRun run(const std::string& command) const {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir.c_str()) != 0 || ::setenv("TOOL", GRIVANE_CONVERT, 1) != 0)
                ::_exit(127);
            const std::string line = "set -o pipefail; { " + command + " ; } 2>.stderr";
            ::execl("/bin/bash", "bash", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ToolRun result;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.err = readBytes(dir / ".stderr");
        fs::remove(dir / ".stderr");
        return result;
    }

    // The tool with standard output and standard error on a pseudo-terminal: what the terminal
    // shows, and the exit status.
    ToolRun onTerminal(const std::vector<std::string>& arguments) const {
        int master = -1;
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            std::vector<char*> argv{const_cast<char*>(GRIVANE_CONVERT)};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(GRIVANE_CONVERT, argv.data());
            ::_exit(127);
        }
        ToolRun result;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            result.err.append(buffer, n);
        ::close(master);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        return result;
    }

    fs::path dir;
};

TEST_F(PipelineTest, CommandLinesOfPipelines) {
    const bool root = ::geteuid() == 0;
    if (root) {
        // A link in a shared sticky folder, owned by another user: the kernel would not follow
        // it, and neither does --mkdir.
        fs::create_directory(dir / "shared");
        fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory(dir / "real");
        fs::create_symlink("../real", dir / "shared" / "link");
        ASSERT_EQ(::lchown((dir / "shared" / "link").c_str(), 12345, 12345), 0);
    }
    const struct {
        const char* command;
        int exitCode;
        const char* err;
        const char* file;      // made, with the bytes of same
        const char* same;      // nullptr: the file holds anything
        const char* notThere;  // must not exist afterwards
        bool needsRoot = false;
    } cases[] = {
        {"$TOOL -f bin -o /dev/stdout p.png | cat > piped.bin", 0, "", "piped.bin", "p.bin",
         nullptr},
        {"$TOOL -f bin -o /dev/fd/1 p.png > file.bin", 0, "", "file.bin", "p.bin", nullptr},
        {"$TOOL -f bin -o /proc/self/fd/1 p.png | cat > piped.bin", 0, "", "piped.bin", "p.bin",
         nullptr},
        {"$TOOL -o /dev/fd/3 p.png 3> three.asm", 0, "", "three.asm", "p.asm", nullptr},
        {"$TOOL -o /dev/stderr p.png 2>&1 >/dev/null | cat > err.asm", 0, "", "err.asm", "p.asm",
         nullptr},
        {"$TOOL -o /dev/fd/9 p.png", 1, "grivane-convert: /dev/fd/9: Bad file descriptor\n",
         nullptr, nullptr, nullptr},
        {"$TOOL -f bin -d nodir p.png", 1,
         "grivane-convert: nodir: no such folder (create it, or add --mkdir)\n", nullptr, nullptr,
         "nodir"},
        {"$TOOL -f bin -d made/deeper --mkdir p.png", 0, "", "made/deeper/p.bin", "p.bin", nullptr},
        // Standard input has no file name to give -d: its files take the sprite's name.
        {"$TOOL -d . - < p.png", 0, "", "sprite.asm", "p.asm", "-.asm"},
        {"$TOOL -f h -n ship -d . - < p.png", 0, "", "ship.h", nullptr, "-.h"},
        {"$TOOL -f bin --frames 8x2 -d . - < p.png", 0, "", "sprite_1.bin", nullptr, "__0.bin"},
        {"$TOOL --mkdir p.png", 2, "grivane-convert: --mkdir needs -d DIR; try --help\n", nullptr,
         nullptr, nullptr},
        {"$TOOL -f bin -d shared/link/out --mkdir p.png", 1,
         "grivane-convert: shared/link: a symbolic link in a shared folder, owned by neither you "
         "nor the folder's owner\n",
         nullptr, nullptr, "real/out", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (c.needsRoot && !root) continue;
        const ToolRun result = run(c.command);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.err);
        if (c.file) {
            EXPECT_TRUE(fs::exists(dir / c.file));
        }
        if (c.file && c.same) {
            EXPECT_EQ(readBytes(dir / c.file), readBytes(dir / c.same));
        }
        if (c.notThere) {
            EXPECT_FALSE(fs::exists(dir / c.notThere));
        }
        EXPECT_EQ(readBytes(dir / "p.bin").size(), 16u) << "the reference is as it was";
    }
}

TEST_F(PipelineTest, BinaryDataIsRefusedToATerminalUnlessInsisted) {
    const ToolRun refused = onTerminal({"-f", "bin", "p.png"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err,
              "grivane-convert: not writing BIN data to a terminal; use -o FILE, or -o - to "
              "insist\r\n");
    EXPECT_EQ(onTerminal({"-f", "bin", "-o", "-", "p.png"}).exitCode, 0);
    EXPECT_EQ(onTerminal({"-f", "bin", "-o", "/dev/stdout", "p.png"}).exitCode, 0);
    // Nor is --reverse's PNG written to one.
    const ToolRun png = onTerminal({"--reverse", "-k", "graphlib", "p.asm"});
    EXPECT_EQ(png.exitCode, 2);
    EXPECT_EQ(png.err,
              "grivane-convert: not writing a PNG to a terminal; use -o FILE, or -o - to "
              "insist\r\n");
    const ToolRun insisted = onTerminal({"--reverse", "-k", "graphlib", "-o", "-", "p.asm"});
    EXPECT_EQ(insisted.exitCode, 0);
    EXPECT_NE(insisted.err.find("PNG"), std::string::npos);
    // Text is no harm to a terminal.
    const ToolRun text = onTerminal({"p.png"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.err.find("sprite_light:"), std::string::npos);
}

}  // namespace
