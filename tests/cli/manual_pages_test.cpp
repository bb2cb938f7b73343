// The manual pages against the programs' --help: the option list is written once, in each
// program's option table, and the page under docs/ must name the same options, each with a
// value where --help gives it one, and the version the program reports.
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Program {
    const char* name;
    const char* path;
    const char* page;  // under docs/
};

void PrintTo(const Program& program, std::ostream* stream) { *stream << program.name; }

const Program kPrograms[] = {
    {"grivane-convert", GRIVANE_CONVERT, "grivane-convert.1"},
#ifdef GRIVANE
    {"grivane", GRIVANE, "grivane.1"},
#endif
};

std::string standardOutput(const std::string& command) {
    std::string text;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return text;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

// "-k --kind VALUE" from the words of one option's entry: its names, and whether anything
// else (a value) follows them.
std::string optionEntry(const std::vector<std::string>& entryWords) {
    std::string names;
    bool value = false;
    for (std::string word : entryWords) {
        while (!word.empty() && word.back() == ',') word.pop_back();
        if (word.empty()) continue;
        if (word.size() > 1 && word[0] == '-' && !value) {
            names += (names.empty() ? "" : " ") + word;
        } else {
            value = true;
        }
    }
    return value ? names + " VALUE" : names;
}

// The options of --help: the lines of its "Options:" block that begin with a name, the names
// and value running up to the first gap of two blanks.
std::set<std::string> helpOptions(const std::string& help) {
    std::set<std::string> options;
    std::istringstream lines(help);
    bool inOptions = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Options:") {
            inOptions = true;
            continue;
        }
        if (!inOptions) continue;
        if (line.empty()) break;
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '-') continue;  // a help line
        const std::size_t gap = line.find("  ", start);
        options.insert(optionEntry(words(line.substr(start, gap - start))));
    }
    return options;
}

// A tag line of the page in plain words: the macro, font changes, quotes and "\-" undone.
std::string plainRoff(const std::string& line) {
    std::string text =
        line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' '));
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == '-') {
                plain += '-';
                ++i;
            } else if (text[i + 1] == 'f' && i + 2 < text.size()) {
                i += 2;
            } else {
                ++i;
            }
        } else if (text[i] != '"') {
            plain += text[i];
        }
    }
    return plain;
}

// The options of the page: the tag line after each .TP of its OPTIONS section.
std::set<std::string> pageOptions(const std::string& page) {
    std::set<std::string> options;
    std::istringstream lines(page);
    bool inOptions = false;
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".SH")) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions) continue;
        if (line.starts_with(".TP")) {
            tag = true;
        } else if (tag) {
            tag = false;
            options.insert(optionEntry(words(plainRoff(line))));
        }
    }
    return options;
}

std::string listed(const std::set<std::string>& options) {
    std::string text;
    for (const std::string& option : options) text += "\n  " + option;
    return text;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ManualPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManualPage, NamesTheOptionsOfHelp) {
    const Program& program = GetParam();
    const std::set<std::string> help =
        helpOptions(standardOutput(std::string(program.path) + " --help"));
    const std::string pageText = fileText(std::string(GRIVANE_DOCS) + "/" + program.page);
    ASSERT_FALSE(pageText.empty()) << program.page;
    const std::set<std::string> page = pageOptions(pageText);
    ASSERT_GE(help.size(), 2u) << "--help lists no options";

    std::set<std::string> onlyInHelp, onlyInPage;
    for (const std::string& option : help) {
        if (!page.contains(option)) onlyInHelp.insert(option);
    }
    for (const std::string& option : page) {
        if (!help.contains(option)) onlyInPage.insert(option);
    }
    EXPECT_TRUE(onlyInHelp.empty()) << program.page << " lacks" << listed(onlyInHelp);
    EXPECT_TRUE(onlyInPage.empty())
        << "--help of " << program.name << " lacks" << listed(onlyInPage);
}

TEST_P(ManualPage, GivesTheVersionOfTheProgram) {
    const Program& program = GetParam();
    const std::string version = standardOutput(std::string(program.path) + " --version");
    const std::string prefix = std::string(program.name) + " ";
    ASSERT_TRUE(version.starts_with(prefix)) << version;
    const std::string number = version.substr(prefix.size(), version.find('\n') - prefix.size());
    const std::string page = fileText(std::string(GRIVANE_DOCS) + "/" + program.page);
    EXPECT_NE(page.find("\"Grivane " + number + "\""), std::string::npos)
        << program.page << " does not say version " << number;
}

// grivane-convert's completion scripts are written from its option table; each must offer every
// option --help lists: bash among its words, zsh as an _arguments entry ("-k+[", "--kind=[").
TEST(CompletionScripts, OfferEveryOptionOfHelp) {
    const std::set<std::string> help = helpOptions(standardOutput(GRIVANE_CONVERT " --help"));
    const std::string bash = fileText(GRIVANE_BASH_COMPLETION);
    const std::string zsh = fileText(GRIVANE_ZSH_COMPLETION);
    ASSERT_FALSE(bash.empty());
    ASSERT_FALSE(zsh.empty());
    std::set<std::string> bashWords;
    std::string word;
    for (const char c : bash + ' ') {
        if (c == ' ' || c == '\n' || c == '"' || c == '|' || c == ')' || c == '(') {
            if (!word.empty()) bashWords.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    for (const std::string& option : help) {
        for (const std::string& name : words(option)) {
            if (name == "VALUE") continue;
            EXPECT_TRUE(bashWords.contains(name)) << "the bash script lacks " << name;
            const bool inZsh = zsh.find(name + "[") != std::string::npos ||
                               zsh.find(name + "+[") != std::string::npos ||
                               zsh.find(name + "=[") != std::string::npos;
            EXPECT_TRUE(inZsh) << "the zsh script lacks " << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
