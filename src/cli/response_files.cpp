// Response files read within their bounds and split into words.
#include "cli/response_files.h"

#include "cli/data_file.h"

#include <cstdint>
#include <optional>

namespace grivane {

namespace {

// Replaces each @path argument by the words of the file it names, in place and recursively, so
// argument order is kept. expandResponseFiles passes the arguments to one Expansion, whose result
// and byte total span the whole command line. Each file is read, counted against the total, then
// split by responseWords, which feeds a WordScanner one character at a time. The first error ends
// the run and no partial result is returned.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where the words are split: the quote open and the line it opened on.
struct WordScanner {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being non-empty, so that an empty quoted word still counts.
    bool inWord = false;
    char quote = '\0';
    int line = 1;
    int quoteLine = 0;
    bool escaped = false;

    void take(char c) {
        word += c;
        inWord = true;
    }
    // Does nothing between words, so a run of blanks yields no empty words. The clear is needed
    // because a moved-from string has no specified content.
    void end() {
        if (inWord) words.push_back(std::move(word));
        word.clear();
        inWord = false;
    }
    void step(char c) {
        if (escaped) {
            escaped = false;
            take(c);
        } else if (quote == '\'') {
            if (c == '\'')
                quote = '\0';
            else
                take(c);
        } else if (c == '\\') {
            escaped = true;
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = '\0';
            else
                take(c);
        } else if (c == '\'' || c == '"') {
            quote = c;
            quoteLine = line;
            inWord = true;  // '' is an empty word
        } else if (isBlank(c)) {
            end();
        } else {
            take(c);
        }
        // Counted after the character is handled, in quotes and after a backslash too, so a
        // newline belongs to the line it ends.
        if (c == '\n') ++line;
    }
};

class Expansion {
public:
    std::optional<ResponseFileError> expand(const std::string& argument, int depth) {
        // A lone "@" names no file and stays an ordinary argument.
        if (argument.size() < 2 || argument.front() != '@') {
            result.arguments.push_back(argument);
            return std::nullopt;
        }
        const std::string path = argument.substr(1);
        // The command line's own words have depth 0, so a limit of 2 would allow a file within a
        // file and refuse a third. This also stops a file that names itself.
        if (depth >= kMaxResponseDepth) {
            return ResponseFileError{path, "response files nested more than " +
                                               std::to_string(kMaxResponseDepth) + " deep"};
        }
        auto read = readDataFile(path, kMaxResponseFileBytes);
        if (auto* reason = std::get_if<std::string>(&read)) {
            return ResponseFileError{path, std::move(*reason)};
        }
        const auto& bytes = std::get<std::vector<std::uint8_t>>(read);
        // A file named twice counts twice, which bounds wide nesting as the depth limit bounds
        // deep nesting.
        bytesRead += bytes.size();
        if (bytesRead > kMaxResponseBytes) {
            return ResponseFileError{path, "response files together are read up to " +
                                               std::to_string(kMaxResponseBytes >> 20) + " MiB"};
        }
        result.files.push_back(path);
        auto words = responseWords({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        if (auto* reason = std::get_if<std::string>(&words)) {
            return ResponseFileError{path, std::move(*reason)};
        }
        // Quotes are already removed here, so a quoted "@name" is expanded like a bare one.
        for (const std::string& word : std::get<std::vector<std::string>>(words)) {
            if (auto error = expand(word, depth + 1)) return error;
        }
        return std::nullopt;
    }

    ExpandedArguments result;

private:
    std::size_t bytesRead = 0;
};

}  // namespace

std::variant<std::vector<std::string>, std::string> responseWords(std::string_view text) {
    WordScanner scanner;
    for (const char c : text) {
        // An argument of the command line ends at a NUL; one in a word would cut it short.
        if (c == '\0') return "a NUL byte on line " + std::to_string(scanner.line);
        scanner.step(c);
    }
    // Tested before the quote, so text ending in a backslash inside open double quotes reports the
    // backslash.
    if (scanner.escaped) return std::string("a backslash ends the file");
    if (scanner.quote != '\0') {
        return "a quote opened on line " + std::to_string(scanner.quoteLine) + " is not closed";
    }
    // Ends the last word when no blank follows it.
    scanner.end();
    return std::move(scanner.words);
}

std::variant<ExpandedArguments, ResponseFileError> expandResponseFiles(
    std::span<const char* const> arguments) {
    Expansion expansion;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The first argument is copied unexpanded, even if it starts with '@'.
        if (i == 0) {
            expansion.result.arguments.emplace_back(arguments[0]);
        } else if (auto error = expansion.expand(arguments[i], 0)) {
            return std::move(*error);
        }
    }
    return std::move(expansion.result);
}

}  // namespace grivane
