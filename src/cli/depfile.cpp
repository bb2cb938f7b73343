// Make rules written for make, ninja and CMake.
#include "cli/depfile.h"

#include <algorithm>
#include <vector>

namespace grivane {

// Turns raw paths into rule text: dependencyRule drops repeated prerequisites, then puts each path
// through makeEscaped as it writes it. A line end passes through unescaped, so paths have to be
// checked with unnameableInRule first.
std::string makeEscaped(std::string_view path) {
    std::string escaped;
    std::size_t backslashes = 0;  // right before this character
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '#') {
            escaped.append(backslashes, '\\');
            escaped += '\\';
        } else if (c == '$') {
            escaped += '$';
        }
        escaped += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return escaped;
}

std::optional<std::string> unnameableInRule(std::span<const std::string> paths) {
    for (const std::string& path : paths) {
        if (path.find_first_of("\n\r") != std::string::npos) return path;
    }
    return std::nullopt;
}

std::string dependencyRule(std::span<const std::string> targets,
                           std::span<const std::string> prerequisites) {
    std::vector<std::string> once;
    for (const std::string& path : prerequisites) {
        // Compared byte for byte before escaping, first place kept: ./a.png and a.png both stay.
        if (std::find(once.begin(), once.end(), path) == once.end()) once.push_back(path);
    }
    std::string rule;
    for (const std::string& target : targets) {
        if (!rule.empty()) rule += ' ';
        rule += makeEscaped(target);
    }
    rule += ':';
    for (const std::string& path : once) rule += " \\\n  " + makeEscaped(path);
    rule += '\n';
    // The leading line end leaves an empty line before each of these rules.
    for (const std::string& path : once) rule += '\n' + makeEscaped(path) + ":\n";
    return rule;
}

}  // namespace grivane
