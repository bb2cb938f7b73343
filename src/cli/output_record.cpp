// The output record: written after a project run, read and acted on by the next.
#include "cli/output_record.h"

#include "cli/data_file.h"
#include "files/file_output.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordHeading = "grivane-convert outputs 1\n";

// Bigger outputs are none this program writes; such a file is no longer its own.
constexpr std::size_t kLargestRecorded = kMaxDataFileBytes;

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    }
    return hash;
}

// Where a path leads, spelt one way: absolute and without "." or "..", as the kernel is not
// asked (a file removed since has no real path).
std::string placeOf(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

std::string escaped(const std::string& path) {
    std::string text;
    for (const char c : path) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            path += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        if (text[i] == '\\')
            path += '\\';
        else if (text[i] == 'n')
            path += '\n';
        else
            return std::nullopt;
    }
    return path;
}

std::string folderOf(const std::string& file) {
    return fs::path(placeOf(file)).parent_path().string();
}

// One line "SIZE HASH PATH", the path joined to the record's folder when relative.
std::optional<RecordedFile> parseLine(std::string_view line, const std::string& folder) {
    unsigned long long size = 0;
    unsigned long long hash = 0;
    int used = 0;
    const std::string text(line);
    if (std::sscanf(text.c_str(), "%llu %16llx %n", &size, &hash, &used) != 2 || used == 0)
        return std::nullopt;
    const std::optional<std::string> path = unescaped(line.substr(static_cast<std::size_t>(used)));
    if (!path || path->empty()) return std::nullopt;
    const fs::path named(*path);
    const bool here = named.is_absolute() || folder.empty();
    return RecordedFile{here ? *path : (fs::path(folder) / named).string(), size, hash};
}

}  // namespace

std::string recordPath(const std::string& outputDir, const std::string& projectFile) {
    const std::string stem = fs::path(projectFile).stem().string();
    return (fs::path(outputDir) / ("." + stem + ".outputs")).string();
}

std::optional<RecordedFile> recordedNow(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    auto read = readDataFile(path, kLargestRecorded);
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
    if (!bytes) return std::nullopt;
    return RecordedFile{path, bytes->size(), fnv1a(*bytes)};
}

std::string recordText(std::span<const RecordedFile> files, const std::string& recordFile) {
    const fs::path folder = folderOf(recordFile);
    std::string text = kRecordHeading;
    for (const RecordedFile& file : files) {
        const fs::path place = placeOf(file.path);
        const fs::path relative = place.lexically_relative(folder);
        const bool inside = !relative.empty() && *relative.begin() != "..";
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, "%" PRIu64 " %016" PRIx64 " ", file.size, file.hash);
        text += numbers + escaped(inside ? relative.string() : place.string()) + '\n';
    }
    return text;
}

std::variant<std::vector<RecordedFile>, std::string> readRecord(const std::string& recordFile) {
    struct stat info {};
    if (::lstat(recordFile.c_str(), &info) != 0 && errno == ENOENT)
        return std::vector<RecordedFile>{};
    auto read = readDataFile(recordFile, kMaxDataFileBytes);
    if (auto* reason = std::get_if<std::string>(&read)) return std::move(*reason);
    const auto& bytes = std::get<std::vector<std::uint8_t>>(read);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with(kRecordHeading)) return std::string("not a record of grivane-convert");
    // The files in the record's folder as the run names that folder, so that its words name
    // them as it names the files it writes.
    const std::string folder = fs::path(recordFile).parent_path().string();
    std::vector<RecordedFile> files;
    std::size_t at = std::string_view(kRecordHeading).size();
    for (int line = 2; at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return "line " + std::to_string(line) + ": not ended";
        auto file = parseLine(text.substr(at, end - at), folder);
        if (!file) return "line " + std::to_string(line) + ": not SIZE HASH PATH";
        files.push_back(std::move(*file));
        at = end + 1;
    }
    return files;
}

StaleFiles removeStaleFiles(std::span<const RecordedFile> before,
                            std::span<const std::string> written,
                            std::span<const std::string> read) {
    std::vector<std::string> kept;
    for (const auto group : {written, read}) {
        for (const std::string& path : group) kept.push_back(placeOf(path));
    }
    StaleFiles stale;
    for (const RecordedFile& file : before) {
        if (std::find(kept.begin(), kept.end(), placeOf(file.path)) != kept.end()) continue;
        const std::optional<RecordedFile> now = recordedNow(file.path);
        if (!now) continue;  // gone already, or no file of ours: a folder, a link
        if (now->size != file.size || now->hash != file.hash) {
            stale.left.push_back(file.path);
        } else if (::unlink(file.path.c_str()) == 0) {
            stale.removed.push_back(file.path);
        }
    }
    return stale;
}

RecordUpdate updateRecord(const std::string& recordFile, std::span<const std::string> written,
                          std::span<const std::string> read, bool complete) {
    RecordUpdate update;
    auto before = readRecord(recordFile);
    if (auto* reason = std::get_if<std::string>(&before)) {
        update.problem = std::move(*reason) + "; it is left as it is, and no output is removed";
        return update;
    }
    std::vector<RecordedFile> files;
    for (const std::string& path : written) {
        if (auto file = recordedNow(path)) files.push_back(std::move(*file));
    }
    const auto& previous = std::get<std::vector<RecordedFile>>(before);
    if (complete) {
        update.stale = removeStaleFiles(previous, written, read);
    } else {
        for (const RecordedFile& file : previous) {
            const bool again = std::any_of(
                files.begin(), files.end(),
                [&](const RecordedFile& now) { return placeOf(now.path) == placeOf(file.path); });
            if (!again) files.push_back(file);
        }
    }
    const std::string text = recordText(files, recordFile);
    // Written anew every run, unlike the outputs, which keep their times when their bytes stay:
    // its time tells make when the project last ran, so a rule of the record stands for the run.
    const FileToWrite file{
        recordFile, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, false};
    const std::vector<FileError> errors = writeFilesTogether(std::span(&file, 1));
    if (!errors.empty()) update.problem = errors.front().reason;
    return update;
}

}  // namespace grivane
