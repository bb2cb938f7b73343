// A sheet's data files as its frames come: each streamed into its temporary file, so that no
// frame's text waits in memory for the others.
#pragma once

#include "cli/cli_host.h"
#include "cli/sheet_frames.h"
#include "conversion/frame_table.h"
#include "conversion/output_form.h"
#include "files/file_output.h"

#include <memory>
#include <span>
#include <vector>

namespace grivane {

// Whether the sheet's data in the job's form ends in a frame table; the header's own table lists
// the frames regardless.
bool endsInTable(const ConvertJob& job);

// The job's output and each of its other forms' (ConvertJob::sameSprite): opened before the
// first frame, each stored piece printed into them as it is converted, and put in place only
// when written with the previews (writeOutputs, StagedFiles), all or none. Dropped unwritten
// (the sheet refused after its frames were converted), they leave no file and touch no target.
// A form printed as a whole, the header, opens with the frame count and the largest frame: known
// from the first frame when every frame is kept whole, and it is streamed as the others;
// under --crop or --skip-empty known only once every frame is converted, so it is printed at
// finish(), each stored frame converted again from the sheet, one at a time.
class SheetOutputs {
public:
    // Nothing is opened for --check and --list-outputs, nor the job's own file under -d (a file
    // a frame). --check keeps each stored frame's sprite instead, to compare the whole data.
    SheetOutputs(const SheetSource& source, FileSystem& fileSystem);
    ~SheetOutputs();
    SheetOutputs(const SheetOutputs&) = delete;
    SheetOutputs& operator=(const SheetOutputs&) = delete;

    void add(const Piece& piece, const Sprite& sprite);
    // The forms printed as a whole, and each form's table: tables[0] the job's, then its other
    // forms' in order; stored: the pieces the files hold.
    void finish(std::span<const Piece* const> stored, std::span<const FrameTable> tables);

    // The job's own file, streamed; nothing when none was opened.
    OutputStream* output();
    // Other form k's file, to write with the job's, streamed.
    FileToWrite otherFile(std::size_t k) const;
    // --check: the stored frames' sprites, in order.
    const std::vector<Sprite>& checked() const { return checked_; }

    struct Stream;  // one form's file on its way

private:
    void openHeader(Stream& stream, const Sprite& first) const;

    const SheetSource& source_;
    std::vector<std::unique_ptr<Stream>> streams_;  // the job's first, then the other forms'
    std::vector<Sprite> checked_;
};

}  // namespace grivane
