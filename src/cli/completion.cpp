// The completion scripts: the option table's spellings, the kinds and the form table's values.
#include "cli/completion.h"

#include "cli/command_line.h"
#include "conversion/output_form.h"

#include <span>
#include <string_view>
#include <vector>

namespace grivane {

namespace {

// Builds the bash and zsh completion scripts as strings from the rows of optionSpellings(). For
// each option, spellingsOf gives the words that can be typed, and valueKind sorts its value into a
// ValueKind by long name. bashValueCase or zshAction then turns that kind into shell code, so both
// shells agree on what a value is. Word lists come from the form table and the kind spellings
// through valuesOf; file values are filtered by the extension lists here. No state is kept between
// calls.
constexpr const char* kPictureExtensions[] = {"png",  "bmp", "gif",  "jpg",      "jpeg", "tga",
                                              "webp", "tif", "tiff", "aseprite", "ase"};
constexpr const char* kDataExtensions[] = {"bin", "asm", "s", "h", "c"};
constexpr const char* kProjectExtensions[] = {"toml"};

// What an option's value is, for completion; anything else is a free word (a palette, a name,
// a size), which nothing completes.
enum class ValueKind { Free, Kind, Format, Syntax, Folder, Data, Project, File };

// Matches on the long name without its dashes. A name not listed falls through to Free, so a new
// option whose value is a file or a fixed word gets no value completion until it is added here.
// Both callers ask only for options that take a value.
ValueKind valueKind(std::string_view longName) {
    if (longName == "kind") return ValueKind::Kind;
    if (longName == "format") return ValueKind::Format;
    if (longName == "syntax") return ValueKind::Syntax;
    if (longName == "output-dir") return ValueKind::Folder;
    if (longName == "check") return ValueKind::Data;
    if (longName == "project") return ValueKind::Project;
    if (longName == "output" || longName == "preview" || longName == "preview-changes" ||
        longName == "palette-file" || longName == "write-palette" || longName == "depfile" ||
        longName == "index") {
        return ValueKind::File;
    }
    return ValueKind::Free;
}

// Gives the fixed words for Kind, Format and Syntax, in table order, and an empty list for the
// other kinds.
std::vector<std::string> valuesOf(ValueKind kind) {
    std::vector<std::string> values;
    // Rows of the form table may share a format or a syntax; the linear search keeps the first
    // occurrence, so each word is offered once.
    const auto add = [&](std::string_view value) {
        for (const std::string& known : values) {
            if (known == value) return;
        }
        values.emplace_back(value);
    };
    for (const OutputForm& form : outputForms()) {
        if (kind == ValueKind::Format) add(form.format);
        // A row may have no syntax, and an empty word must not reach the script's list.
        if (kind == ValueKind::Syntax && !form.syntax.empty()) add(form.syntax);
    }
    if (kind == ValueKind::Kind) {
        for (const auto& [name, unused] : kindSpellings()) add(name);
    }
    return values;
}

// The separator is added only once text is non-empty, so the words themselves are expected to be
// non-empty: {"-k", "--kind"} with "|" gives "-k|--kind".
std::string joined(const std::vector<std::string>& words, std::string_view between) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += between;
        text += word;
    }
    return text;
}

// "-k|--kind" and the like: every spelling of one option.
std::vector<std::string> spellingsOf(const OptionSpelling& option) {
    std::vector<std::string> names;
    if (option.shortName != '\0') names.push_back(std::string("-") + option.shortName);
    if (option.longName) names.push_back(std::string("--") + option.longName);
    return names;
}

// Files of the given extensions (either case) and folders, as compgen gives them.
std::string bashFiles(std::span<const char* const> extensions) {
    // Calls the shell function that bashCompletion writes into the script, so the name must be the
    // same in both places. For kProjectExtensions the result is: _grivane_convert_files "$cur"
    // toml
    std::string text = "_grivane_convert_files \"$cur\"";
    for (const char* extension : extensions) text += std::string(" ") + extension;
    return text;
}

// The shell statement that fills COMPREPLY for one value, run where $cur holds the word being
// typed. The word list stands inside double quotes, so its words must hold no character the shell
// expands there.
std::string bashValueCase(ValueKind kind) {
    switch (kind) {
        case ValueKind::Kind:
        case ValueKind::Format:
        case ValueKind::Syntax:
            return "COMPREPLY=($(compgen -W \"" + joined(valuesOf(kind), " ") + "\" -- \"$cur\"))";
        case ValueKind::Folder:
            return "COMPREPLY=($(compgen -d -- \"$cur\"))";
        case ValueKind::Data:
            return bashFiles(kDataExtensions);
        case ValueKind::Project:
            return bashFiles(kProjectExtensions);
        case ValueKind::File:
            return "COMPREPLY=($(compgen -f -- \"$cur\"))";
        case ValueKind::Free:
            break;
    }
    // An empty reply for a free word, so that neither pictures nor options are offered in its
    // place.
    return "COMPREPLY=()";
}

// The help's first line, in single quotes for zsh, its brackets and colons escaped.
std::string zshDescription(const char* help) {
    std::string text;
    for (const char* c = help; *c != '\0' && *c != '\n'; ++c) {
        if (*c == '\'') {
            // Nothing can be escaped inside single quotes, so this closes the string, adds a
            // quoted quote and opens it again: "it's [x]" becomes it'\''s \[x\].
            text += "'\\''";
        } else {
            if (*c == '[' || *c == ']' || *c == ':' || *c == '\\') text += '\\';
            text += *c;
        }
    }
    return text;
}

// Each extension goes in as written and in capitals: "toml" gives _files -g "*.(toml|TOML)".
std::string zshGlob(std::span<const char* const> extensions) {
    std::vector<std::string> both;
    for (const char* extension : extensions) {
        both.emplace_back(extension);
        std::string upper = extension;
        // Plain ASCII arithmetic, right for a to z only: the extension lists must stay lowercase
        // letters, since a digit would turn into another character.
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        both.push_back(upper);
    }
    return "_files -g \"*.(" + joined(both, "|") + ")\"";
}

// The action part of an _arguments spec: a bracketed word list is offered as it stands, and the
// rest are calls to _files.
std::string zshAction(ValueKind kind) {
    switch (kind) {
        case ValueKind::Kind:
        case ValueKind::Format:
        case ValueKind::Syntax:
            return "(" + joined(valuesOf(kind), " ") + ")";
        case ValueKind::Folder:
            return "_files -/";
        case ValueKind::Data:
            return zshGlob(kDataExtensions);
        case ValueKind::Project:
            return zshGlob(kProjectExtensions);
        case ValueKind::File:
            return "_files";
        case ValueKind::Free:
            break;
    }
    // A single space tells _arguments to show the value's name and complete nothing.
    return " ";
}

}  // namespace

std::string bashCompletion() {
    std::string cases;
    std::vector<std::string> every;
    for (const OptionSpelling& option : optionSpellings()) {
        const std::vector<std::string> names = spellingsOf(option);
        // Collected before the switches are skipped below, since they too are offered when the
        // word starts with a dash.
        every.insert(every.end(), names.begin(), names.end());
        if (!option.valueName) continue;
        // One branch of the script's case on $prev, headed by a pattern such as "-k|--kind)". Its
        // return keeps a value from also being completed as an option or a picture. An option
        // without a long name passes "" and so counts as Free.
        cases += "        " + joined(names, "|") + ")\n            " +
                 bashValueCase(valueKind(option.longName ? option.longName : "")) +
                 "\n            return ;;\n";
    }
    // The order inside the script matters: the case on the previous word comes first, so a lone
    // "-" after an option that takes a value is still completed as that value. Then come words
    // starting with a dash, and last the plain file arguments.
    return "# bash completion for grivane-convert, made from its option table when it was built.\n"
           "\n"
           "# Folders, and files ending in one of the extensions given after the word, either "
           "case.\n"
           "_grivane_convert_files() {\n"
           "    local cur=$1 extension\n"
           "    shift\n"
           "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
           "    for extension in \"$@\"; do\n"
           "        COMPREPLY+=($(compgen -f -X \"!*.$extension\" -- \"$cur\"))\n"
           "        COMPREPLY+=($(compgen -f -X \"!*.${extension^^}\" -- \"$cur\"))\n"
           "    done\n"
           "    return 0\n"
           "}\n"
           "\n"
           "_grivane_convert() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           joined(every, " ") +
           "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    # With --reverse the one file is sprite data; otherwise pictures.\n"
           "    if [[ \" ${COMP_WORDS[*]} \" == *\" --reverse \"* ]]; then\n"
           "        " +
           bashFiles(kDataExtensions) +
           "\n"
           "    else\n"
           "        " +
           bashFiles(kPictureExtensions) +
           "\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _grivane_convert grivane-convert\n";
}

std::string zshCompletion() {
    std::string text =
        "#compdef grivane-convert\n"
        "# zsh completion for grivane-convert, made from its option table when it was built.\n"
        "\n"
        "_arguments -s -S \\\n";
    for (const OptionSpelling& option : optionSpellings()) {
        const std::vector<std::string> names = spellingsOf(option);
        const std::string description = zshDescription(option.help);
        // The spellings of one option exclude each other: with "(-k --kind)" in front, zsh stops
        // offering either once one is on the line. A single spelling gets no list.
        const std::string exclusive = names.size() > 1 ? "(" + joined(names, " ") + ")" : "";
        for (const std::string& name : names) {
            std::string entry = exclusive + name;
            // Two characters mean a dash and a letter. "+" lets the value follow in the same word
            // or the next one; "=" does the same for a long name, with an equals sign between.
            if (option.valueName) entry += name.size() == 2 ? "+" : "=";
            entry += "[" + description + "]";
            if (option.valueName) {
                entry += ":" + std::string(option.valueName) + ":" +
                         zshAction(valueKind(option.longName ? option.longName : ""));
            }
            // The whole spec sits in single quotes, which is why zshDescription escapes them; the
            // value's name goes in as it is and must hold neither a quote nor a colon. The
            // backslash carries the command on to the next line.
            text += "    '" + entry + "' \\\n";
        }
    }
    // The spec for the remaining arguments must come last: it has no trailing backslash and so
    // ends the _arguments command.
    text += "    '*:picture or data:" + zshGlob(kPictureExtensions) + "'\n";
    return text;
}

}  // namespace grivane
