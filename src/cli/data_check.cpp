// The comparison of --check, and where a difference lies in the terms of the data.
#include "cli/data_check.h"

#include "cli/data_file.h"
#include "conversion/data_compare.h"
#include "conversion/data_position.h"
#include "conversion/output_form.h"
#include "conversion/sprite_reader.h"
#include "conversion/status_texts.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <variant>

namespace grivane {

namespace {

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Line number (from 1) of text, without its line end; empty past the end.
std::string_view lineOf(std::string_view text, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t line = 1; line < number; ++line) {
        start = text.find('\n', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    std::string_view line = text.substr(std::min(start, text.size()));
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// "_0", "_12": what a sheet's frame adds to the sheet's name.
bool isFrameSuffix(std::string_view text) {
    return text.size() > 1 && text.front() == '_' &&
           std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The name the data's line has where the conversion's has `name`, when that is all that
// differs between them. A name that only adds a part to the other's (sprite_light for sprite)
// is another layout, as of another kind, not another name; a frame's number (sprite_0 for
// sprite) is the name of a sheet's frame.
std::optional<std::string> otherLabel(std::string_view data, std::string_view expected,
                                      std::string_view name) {
    for (std::size_t at = expected.find(name); at != std::string_view::npos && !name.empty();
         at = expected.find(name, at + 1)) {
        const std::string_view before = expected.substr(0, at);
        const std::string_view after = expected.substr(at + name.size());
        if (data.size() > before.size() + after.size() && data.starts_with(before) &&
            data.ends_with(after)) {
            const std::string other(
                data.substr(before.size(), data.size() - before.size() - after.size()));
            const std::string part = std::string(name) + "_";
            if (other.starts_with(part) && isFrameSuffix(other.substr(name.size()))) return other;
            if (other.starts_with(part) || part.starts_with(other + "_")) return std::nullopt;
            return other;
        }
    }
    return std::nullopt;
}

// Where a BIN difference at offset lies: in which frame, and at which byte of it.
std::string whereInBin(std::size_t offset, const std::vector<CheckedSprite>& sprites) {
    for (const CheckedSprite& sprite : sprites) {
        if (sprite.frame < 0) break;
        if (offset < sprite.data.size()) {
            return "frame " + std::to_string(sprite.frame) + ", byte " + std::to_string(offset) +
                   " of the frame";
        }
        offset -= sprite.data.size();
    }
    return "";
}

struct TextPlace {
    const CheckedSprite* sprite = nullptr;
    std::size_t line = 0;  // within the sprite's text
};

// The sprite whose text holds line number of the data: the texts follow one another with one
// empty line between them.
TextPlace placeOfLine(std::size_t number, const std::vector<CheckedSprite>& sprites) {
    std::size_t start = 1;
    for (const CheckedSprite& sprite : sprites) {
        const auto lines = static_cast<std::size_t>(
            std::count(sprite.data.begin(), sprite.data.end(), std::uint8_t{'\n'}));
        if (number < start + lines) return {&sprite, number - start + 1};
        start += lines + 1;
    }
    return {};
}

// "frame 2 (walk_2), line 101, row 3", or the label the data has instead of the conversion's.
std::string whereInText(const ConvertJob& job, std::size_t number, std::string_view data,
                        const std::vector<CheckedSprite>& sprites) {
    const TextPlace place = placeOfLine(number, sprites);
    std::string where = "line " + std::to_string(number);
    if (!place.sprite) return where;
    const CheckedSprite& sprite = *place.sprite;
    const std::string_view expected = lineOf(asText(sprite.data), place.line);
    if (auto label = otherLabel(lineOf(data, number), expected, sprite.name)) {
        // A frame's label in the data, where the conversion is of no sheet.
        std::string advice = "check -n";
        const std::size_t end = label->find_last_not_of("0123456789");
        if (sprite.frame < 0 && end != std::string::npos && isFrameSuffix(label->substr(end))) {
            advice = label->substr(0, end) == sprite.name ? "check --frames"
                                                          : "check -n, and --frames for a sheet";
        }
        return "label " + *label + " where " + job.picture + " gives " + sprite.name + ": " +
               advice;
    }
    if (sprite.frame >= 0) {
        where = "frame " + std::to_string(sprite.frame) + " (" + sprite.name + "), " + where;
    }
    if (const std::optional<int> row = rowAtLine(job.kind, sprite.data, place.line)) {
        where += ", row " + std::to_string(*row);
    }
    return where;
}

// How the files of a form are named, by -d and by a project: a data file so named and compared
// with another form was most likely written in this one.
struct FileNaming {
    std::string_view extension;
    std::string_view what;
    std::string_view format;      // the -f of the files so named
    std::string_view syntax;      // and their --syntax; empty: any
    std::string_view alsoFormat;  // another -f whose files are so named; empty: none
};
constexpr FileNaming kNamings[] = {
    {"bin", "BIN data", "bin", "", ""},     {"asm", "ASM data", "asm", "", ""},
    {"s", "GNU as data", "asm", "gnu", ""}, {"c", "C data", "c", "", ""},
    {"h", "a C header", "h", "", "c"},  // -d names -f c's files .h
};

bool namesForm(const FileNaming& naming, const OutputForm& form) {
    if (form.format == naming.alsoFormat) return true;
    return form.format == naming.format && (naming.syntax.empty() || form.syntax == naming.syntax);
}

// "; walk.bin is named as BIN data: add -f bin" when the data file's name is that of another
// form's files than the one compared; the comparison itself never guesses the form.
std::string namingHint(const ConvertJob& job) {
    if (!job.formByOptions) return "";
    const std::string_view path = job.check;
    const std::string_view file = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    std::string extension(file.substr(dot + 1));
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FileNaming& naming : kNamings) {
        if (naming.extension != extension) continue;
        if (namesForm(naming, *job.form)) return "";
        std::string options;
        if (job.form->format != naming.format) options = "-f " + std::string(naming.format);
        if (!naming.syntax.empty()) {
            options += (options.empty() ? "--syntax " : " --syntax ") + std::string(naming.syntax);
        }
        if (!naming.alsoFormat.empty()) options += " or -f " + std::string(naming.alsoFormat);
        return "; " + std::string(file) + " is named as " + std::string(naming.what) + ": add " +
               options;
    }
    return "";
}

}  // namespace

void checkData(const ConvertJob& job, std::span<const std::uint8_t> expected,
               const CheckedSprites& sprites, JobReport& report,
               std::span<const std::uint8_t> alsoAccepted) {
    auto read = readDataFile(job.check);
    if (auto* reason = std::get_if<std::string>(&read)) {
        report.problems.push_back({job.check, *reason});
        return;
    }
    const auto& data = std::get<std::vector<std::uint8_t>>(read);
    const auto difference = firstDifference(data, expected, job.form->windowsForm);
    if (!difference || (!alsoAccepted.empty() && std::ranges::equal(data, alsoAccepted))) {
        report.statusLines.emplace_back(kDoneText);
        return;
    }
    std::string where;
    const std::vector<CheckedSprite> parts = sprites ? sprites() : std::vector<CheckedSprite>{};
    if (difference->unit == DataPosition::Unit::Byte) {
        where = whereInBin(difference->value, parts);
    } else {
        where = whereInText(job, difference->value, asText(data), parts);
    }
    if (where.empty()) where = describe(*difference);
    JobProblem problem{job.check,
                       "differs from " + job.picture + "'s conversion: " + where + namingHint(job)};
    problem.difference = true;
    report.problems.push_back(std::move(problem));
}

void checkIndex(const ConvertJob& job, std::span<const std::uint8_t> expected, JobReport& report) {
    auto read = readDataFile(job.index);
    if (auto* reason = std::get_if<std::string>(&read)) {
        report.problems.push_back({job.index, *reason});
        return;
    }
    const auto difference =
        firstDifference(std::get<std::vector<std::uint8_t>>(read), expected, OutputFormat::Bin);
    if (!difference) return;
    if (!report.statusLines.empty() && report.statusLines.back() == kDoneText) {
        report.statusLines.pop_back();
    }
    JobProblem problem{job.index,
                       "differs from " + job.picture + "'s index: " + describe(*difference)};
    problem.difference = true;
    report.problems.push_back(std::move(problem));
}

}  // namespace grivane
