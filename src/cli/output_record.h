// The record a project run keeps beside its outputs of the files it wrote, so that the next run
// removes those it no longer writes, and never a file it did not write.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace grivane {

// A file as written: its path as the run names it, its size and a 64-bit FNV-1a hash of its
// bytes, which tell the file written from another put in its place since.
struct RecordedFile {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

// OUTPUT_DIR/.STEM.outputs, STEM the project file's name without its last extension, so that two
// projects writing into one folder keep records of their own.
std::string recordPath(const std::string& outputDir, const std::string& projectFile);

// The file at path as it is now; nothing when it is no regular file or cannot be read.
std::optional<RecordedFile> recordedNow(const std::string& path);

// The record's text: a first line naming the format, then "SIZE HASH PATH" a line, the path
// relative to the record's folder when it lies in it, else absolute, with '\' and line ends
// escaped as \\ and \n.
std::string recordText(std::span<const RecordedFile> files, const std::string& recordFile);

// The files of the record at recordFile: none when there is no such file; the reason when it is
// no record of this program's ("line 3: not SIZE HASH PATH").
std::variant<std::vector<RecordedFile>, std::string> readRecord(const std::string& recordFile);

// Removes every file of the record before that is not among the files written now or read, and
// that is still the file written then (a regular file, not a link, of the recorded size and
// hash). Returns the files removed and the files left because they are no longer the program's.
struct StaleFiles {
    std::vector<std::string> removed;
    std::vector<std::string> left;
};
StaleFiles removeStaleFiles(std::span<const RecordedFile> before,
                            std::span<const std::string> written,
                            std::span<const std::string> read);

// After a run: the files of the record before that it no longer writes removed (removeStaleFiles)
// when the run is complete, and the record written anew, atomically (its time always new), of
// the files written now; after a run that is not complete nothing is removed and the record
// keeps the files before too, to be removed by a run that is. A file at recordFile that is no
// record is neither read nor replaced: problem says why, and nothing is removed.
struct RecordUpdate {
    StaleFiles stale;
    std::optional<std::string> problem;  // the words for recordFile, when it could not be used
};
RecordUpdate updateRecord(const std::string& recordFile, std::span<const std::string> written,
                          std::span<const std::string> read, bool complete);

}  // namespace grivane
