// Response files: an argument @FILE stands for the words FILE holds, for command lines too long
// for the system or a build tool.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace grivane {

// Each file at most this long, all of them together at most kMaxResponseBytes, and a file may
// name another at most kMaxResponseDepth deep (which also ends a file that names itself).
inline constexpr std::size_t kMaxResponseFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxResponseBytes = std::size_t{16} << 20;
inline constexpr int kMaxResponseDepth = 16;

// The words of a response file, as GCC reads them: blanks (spaces, tabs, line ends) separate
// words; inside '...' every character stands for itself; a backslash anywhere else, inside
// "..." too, takes the next character as it is. Or the reason the text cannot be split ("a
// quote opened on line 3 is not closed").
std::variant<std::vector<std::string>, std::string> responseWords(std::string_view text);

struct ExpandedArguments {
    std::vector<std::string> arguments;  // the program's name first, as in argv
    std::vector<std::string> files;      // every response file read, in the order read
};

// A response file that cannot be read or split, and why, in words without the path.
struct ResponseFileError {
    std::string path;
    std::string reason;
};

// Every argument of the form @FILE (more than the '@') replaced by the words of FILE, each of
// which may be @FILE again; @- reads standard input. The program's name is never expanded.
std::variant<ExpandedArguments, ResponseFileError> expandResponseFiles(
    std::span<const char* const> arguments);

}  // namespace grivane
