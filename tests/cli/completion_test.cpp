// The bash completion script as bash runs it: sourced, then asked for a few prefixes, in a
// folder of pictures, data and other files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs the bash completion script in a real bash process and compares its offers with a table of
// expected ones. Each test gets a fresh temporary folder of six one-byte files and one subfolder,
// removed at the end. complete() builds a bash command that fills COMP_WORDS and COMP_CWORD, calls
// the completion function and sends COMPREPLY to a file, which it then reads back. The table test
// feeds it one command line after another in that same folder.
class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grivane-completion-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the real folder name only after
        // this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (const char* name :
             {"walk.png", "ship.JPG", "notes.txt", "walk.asm", "walk.bin", "game.toml"}) {
            std::ofstream(dir / name) << "x";
        }
        fs::create_directory(dir / "sprites");
    }
    void TearDown() override { fs::remove_all(dir); }

    // What the script offers for the command line `words`, the last word being completed,
    // sorted.
    std::vector<std::string> complete(const std::string& words) const {
        const std::string output = (dir / ".replies").string();
        // COMP_CWORD is the index of the last word: grivane-convert -n '' gives three words and
        // index 2. The quotes in such a case keep the empty word in the array.
        const std::string script = "source '" GRIVANE_BASH_COMPLETION "' && cd '" + dir.string() +
                                   "' && COMP_WORDS=(" + words +
                                   ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
                                   "_grivane_convert; printf '%s\\n' \"${COMPREPLY[@]}\" > '" +
                                   output + "'";
        // Drops the previous case's replies, so they cannot be read as this one's.
        fs::remove(output);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
        std::ifstream in(output);
        std::vector<std::string> replies;
        for (std::string line; std::getline(in, line);) {
            // With nothing to offer, printf still prints one newline; skipping the blank line is
            // what makes the -n '' case come back as an empty list.
            if (!line.empty()) replies.push_back(line);
        }
        std::sort(replies.begin(), replies.end());
        return replies;
    }

    fs::path dir;
};

using Replies = std::vector<std::string>;

TEST_F(CompletionTest, OffersOptionsValuesAndFilesThatFit) {
    const struct {
        const char* words;
        Replies replies;
    } cases[] = {
        {"grivane-convert --sy", {"--syntax"}},
        {"grivane-convert --pre", {"--preview", "--preview-changes"}},
        {"grivane-convert -k g", {"genlib", "graphlib", "graphlib-masked"}},
        {"grivane-convert --kind graphlib-", {"graphlib-masked"}},
        {"grivane-convert -f ''", {"asm", "bin", "c", "h"}},
        {"grivane-convert --syntax ''", {"gnu", "motorola"}},
        {"grivane-convert -n ''", {}},
        {"grivane-convert -d ''", {"sprites"}},
        {"grivane-convert ''", {"ship.JPG", "sprites", "walk.png"}},
        {"grivane-convert --check ''", {"sprites", "walk.asm", "walk.bin"}},
        {"grivane-convert --reverse -k genlib w", {"walk.asm", "walk.bin"}},
        {"grivane-convert --project ''", {"game.toml", "sprites"}},
        {"grivane-convert --depfile w", {"walk.asm", "walk.bin", "walk.png"}},
        {"grivane-convert -f bin --index n", {"notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(complete(c.words), c.replies);
    }
}

}  // namespace
