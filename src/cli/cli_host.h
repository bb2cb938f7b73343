// CliHost: the ConversionHost of grivane-convert, for one picture.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "files/file_output.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// Where an output goes: a file written atomically, standard output (path empty), or another
// open descriptor named by the kernel's own files.
struct OutputTarget {
    std::string path;
    // The output and its companions are kept where they hold their bytes already
    // (FileToWrite::keepWhenSame).
    bool keepWhenSame = false;
    bool isStandardOutput() const { return path.empty(); }
    // The descriptor the bytes go to in place, as they go to standard output: 1 for standard
    // output, N for /dev/stdout (1), /dev/stderr (2), /dev/fd/N and /proc/self/fd/N, whatever
    // the descriptor is (pipe, terminal, file, socket); nothing for any other path, a file
    // written atomically. The names are taken as spelt: their links are the kernel's, and lead
    // nowhere for a pipe.
    std::optional<int> descriptor() const;
};

// Writes the output and the files that go with it (the preview) both or neither: the files
// together, and standard output only once they are all written. Standard output gets the bytes
// raw, CR LF and all. Every failure, in order; empty when all was written. It is stage() and
// commit() of StagedOutputs.
std::vector<FileError> writeOutputs(const OutputTarget& target, std::span<const std::uint8_t> bytes,
                                    std::span<const FileToWrite> companions,
                                    FileSystem& fileSystem = FileSystem::system());

// An output whose bytes come piece by piece (a sheet's frames as they are converted): a file's go
// straight into its temporary file (StreamedFile); standard output's and another descriptor's
// are kept here, as they can be written only once nothing else can fail.
class OutputStream {
public:
    OutputStream(const OutputTarget& target, FileSystem& fileSystem = FileSystem::system());
    void append(std::span<const std::uint8_t> bytes);
    const OutputTarget& target() const { return target_; }

private:
    friend class StagedOutputs;
    OutputTarget target_;
    std::optional<StreamedFile> file_;
    std::vector<std::uint8_t> held_;
};

// writeOutputs of an output streamed already.
std::vector<FileError> writeOutputs(OutputStream& output, std::span<const FileToWrite> companions,
                                    FileSystem& fileSystem = FileSystem::system());

// writeOutputs in the two steps of StagedFiles: the files whole and flushed in their temporary
// files, and standard output's bytes kept, until commit() puts the files in place and then
// writes standard output.
class StagedOutputs {
public:
    [[nodiscard]] std::vector<FileError> stage(const OutputTarget& target,
                                               std::span<const std::uint8_t> bytes,
                                               std::span<const FileToWrite> companions,
                                               FileSystem& fileSystem = FileSystem::system());
    // The same for an output streamed already; its held bytes are taken over.
    [[nodiscard]] std::vector<FileError> stage(OutputStream& output,
                                               std::span<const FileToWrite> companions,
                                               FileSystem& fileSystem = FileSystem::system());
    [[nodiscard]] std::vector<FileError> commit(FileSystem& fileSystem = FileSystem::system());
    // Whether nothing waits for commit().
    bool empty() const { return files_.empty() && !standardOutput_; }

private:
    std::vector<FileError> stageFiles(const OutputTarget& target, const FileToWrite& output,
                                      std::span<const FileToWrite> companions,
                                      std::vector<std::uint8_t>&& held, FileSystem& fileSystem);

    StagedFiles files_;
    std::optional<std::vector<std::uint8_t>> standardOutput_;
    OutputTarget inPlace_;  // where standardOutput_ goes
};

// One output alone.
std::optional<FileError> writeOutput(const OutputTarget& target,
                                     std::span<const std::uint8_t> bytes,
                                     FileSystem& fileSystem = FileSystem::system());

// There is no event loop to run, the palette is fixed before the conversion starts, the status
// line is a string kept for -v, and the output, BIN bytes or text, is kept for the caller to
// stage with the files that go with it.
class CliHost final : public ConversionHost {
public:
    CliHost(const PictureSurface& picture, const PaletteSlots& palette)
        : picture_(picture), palette_(palette) {}

    const PictureSurface& picture() const override { return picture_; }
    void setStatus(std::string_view text) override { status_ = text; }
    void appendStatus(std::string_view text) override { status_ += text; }
    void processEvents() override {}
    PaletteSlots readPalette() override { return palette_; }
    void setOutputText(std::string text) override { output_ = std::move(text); }
    std::optional<FileError> writeSpriteFile(const std::string& path,
                                             std::span<const std::uint8_t> bytes) override;

    const std::string& status() const { return status_; }
    // The output, once the conversion has run.
    std::span<const std::uint8_t> output() const {
        return {reinterpret_cast<const std::uint8_t*>(output_.data()), output_.size()};
    }

private:
    const PictureSurface& picture_;
    PaletteSlots palette_;
    std::string status_;
    std::string output_;
};

}  // namespace grivane
