// A sheet's data files streamed as its frames are converted.
#include "cli/sheet_outputs.h"

#include <algorithm>
#include <optional>

namespace grivane {

bool endsInTable(const ConvertJob& job) {
    return job.table || !job.animations.empty() || job.form->printFrames;
}

// One form's file: the job's own through an OutputStream (which may be standard output), an
// other form's a StreamedFile; a form printed frame by frame has its writer from the start.
struct SheetOutputs::Stream {
    const ConvertJob& job;
    std::unique_ptr<OutputStream> output;
    std::unique_ptr<StreamedFile> file;
    std::optional<FramesWriter> writer;

    FramesWriter::Sink sink() {
        return [this](std::span<const std::uint8_t> bytes) {
            if (output) return output->append(bytes);
            if (file) file->append(bytes);
        };
    }
    bool open() const { return output || file; }
};

SheetOutputs::SheetOutputs(const SheetSource& source, FileSystem& fileSystem) : source_(source) {
    const ConvertJob& job = source.job();
    const bool writes = job.check.empty() && !job.listOnly;
    streams_.push_back(std::make_unique<Stream>(Stream{job, {}, {}, {}}));
    if (writes && job.frameDir.empty()) {
        streams_.back()->output =
            std::make_unique<OutputStream>(OutputTarget{job.output, job.ifChanged}, fileSystem);
    }
    for (const ConvertJob& other : job.sameSprite) {
        streams_.push_back(std::make_unique<Stream>(Stream{other, {}, {}, {}}));
        if (writes)
            streams_.back()->file = std::make_unique<StreamedFile>(other.output, fileSystem);
    }
    for (const std::unique_ptr<Stream>& stream : streams_) {
        if (stream->open() && !stream->job.form->parts) {
            stream->writer.emplace(*stream->job.form, stream->sink());
        }
    }
}

SheetOutputs::~SheetOutputs() = default;

// A header's opening is known with the first frame when every frame is kept whole: each is as
// large as the first, and the frame list has an entry a frame (a repeat is an entry too).
void SheetOutputs::openHeader(Stream& stream, const Sprite& first) const {
    const ConvertJob& job = stream.job;
    if (stream.writer || !stream.open() || !job.form->parts || job.crop || job.skipEmpty) return;
    const SheetGrid& grid = source_.grid();
    stream.writer.emplace(*job.form, stream.sink(), job.kind,
                          spriteGeometry(job.kind, grid.frame.width, grid.frame.height),
                          first.bytes.size(), static_cast<std::size_t>(grid.count()),
                          job.spriteName, job.guardName);
}

void SheetOutputs::add(const Piece& piece, const Sprite& sprite) {
    if (!source_.job().check.empty()) checked_.push_back(sprite);
    for (const std::unique_ptr<Stream>& stream : streams_) {
        openHeader(*stream, sprite);
        if (!stream->writer) continue;
        stream->writer->addFrame(stream->job.kind, source_.geometryOf(sprite), sprite.bytes,
                                 piece.name);
    }
}

void SheetOutputs::finish(std::span<const Piece* const> stored,
                          std::span<const FrameTable> tables) {
    std::size_t largest = 0;
    for (const Piece* piece : stored) largest = std::max(largest, piece->size);
    const SheetGrid& grid = source_.grid();
    for (std::size_t k = 0; k < streams_.size(); ++k) {
        Stream& stream = *streams_[k];
        const ConvertJob& job = stream.job;
        const FrameTable& table = tables[k];
        if (!stream.open()) continue;
        if (!stream.writer) {  // a header whose opening is known only now
            stream.writer.emplace(*job.form, stream.sink(), job.kind,
                                  spriteGeometry(job.kind, grid.frame.width, grid.frame.height),
                                  largest, table.entries().size(), job.spriteName, job.guardName);
            for (const Piece* piece : stored) {
                const Sprite sprite = source_.convert(*piece);
                stream.writer->addFrame(job.kind, source_.geometryOf(sprite), sprite.bytes,
                                        piece->name,
                                        job.crop ? std::optional(piece->offset) : std::nullopt);
            }
        }
        if (endsInTable(job)) stream.writer->addTable(job.kind, table, job.spriteName);
    }
}

OutputStream* SheetOutputs::output() { return streams_.front()->output.get(); }

FileToWrite SheetOutputs::otherFile(std::size_t k) const {
    const Stream& stream = *streams_[k + 1];
    return {stream.job.output, {}, false, stream.file.get()};
}

}  // namespace grivane
