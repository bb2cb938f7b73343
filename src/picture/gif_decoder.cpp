// decodeGif: giflib record by record from memory, up to the first frame and no further.
#include "picture/gif_decoder.h"

#include "picture/picture_decoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

namespace grivane {

namespace {

// Decodes the first image of a GIF onto an RGBA screen. giflib pulls its bytes through a callback
// over the caller's span; the records before the image are walked for a transparent index, the
// screen is filled with its background, and the frame's rows are written over that. The screen and
// frame sizes are checked before the buffers sized from them are allocated. giflib's errors go
// through one lambda, which looks at the source's flag first so that a short file gets its own
// words.
constexpr const char* kCutShort = "the file ends before the picture does";

// The bytes are borrowed. at never passes their end, so the subtraction in the callback cannot
// wrap; ranOut, once set, stays set.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool ranOut = false;
};

// Hands over what is left and reports the shortfall by its return value: with 10 bytes left and 16
// asked for, it copies 10, sets ranOut and returns 10.
int readFromMemory(GifFileType* gif, GifByteType* into, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t left = source->bytes.size() - source->at;
    const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(length, 0)));
    if (count < static_cast<std::size_t>(length)) source->ranOut = true;
    std::memcpy(into, source->bytes.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

// Closes the giflib handle on every return path of decodeGif. The handle keeps the Source's
// address, so the Source must outlive it.
class GifFile {
public:
    GifFile(Source& source) : gif_(DGifOpen(&source, readFromMemory, &openError_)) {}
    ~GifFile() {
        int ignored = 0;
        if (gif_) DGifCloseFile(gif_, &ignored);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    GifFileType* get() const { return gif_; }
    int openError() const { return openError_; }

private:
    // Must stay declared before gif_: members are initialised in this order, and the zero would
    // otherwise overwrite the code DGifOpen stored.
    int openError_ = 0;
    GifFileType* gif_;
};

using Rgba = std::array<std::uint8_t, 4>;

// A table's colour, opaque; an index past the table's end is white, as Qt has it.
Rgba colorOf(const ColorMapObject* table, int index) {
    if (!table || index < 0 || index >= table->ColorCount) return {0xFF, 0xFF, 0xFF, 0xFF};
    const GifColorType& c = table->Colors[index];
    return {c.Red, c.Green, c.Blue, 0xFF};
}

}  // namespace

DecodeOutcome decodeGif(std::span<const std::uint8_t> bytes, PictureSizeLimit limit) {
    Source source{bytes};
    const GifFile file(source);
    GifFileType* gif = file.get();
    const auto failure = [&source](int error) {
        if (source.ranOut || error == D_GIF_ERR_READ_FAILED) return failedOutcome(kCutShort);
        if (error == D_GIF_ERR_EOF_TOO_SOON)
            return failedOutcome("the GIF's image data ends before its last pixel");
        // giflib gives null for a code it does not know.
        const char* words = GifErrorString(error);
        return failedOutcome(std::string("damaged GIF data: ") + (words ? words : "unknown error"));
    };
    if (!gif) return failure(file.openError());
    const PictureSize size{gif->SWidth, gif->SHeight};
    if (!fitsLimit(size, limit)) return tooLargeOutcome(size, limit);
    if (size.width <= 0 || size.height <= 0) return failedOutcome("the GIF gives no size");

    // No pixel index is negative, so -1 can stand for "no transparent colour".
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failure(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) return failedOutcome("the GIF holds no picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failure(gif->Error);
            // block[0] is the length, and 4 is needed to reach block[4]. The bytes 4, 1, 10, 0, 7
            // have the flag's low bit set and make index 7 transparent; a later block without that
            // bit clears it again.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining sub-blocks must be consumed before the next record type can be read.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failure(gif->Error);
            }
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failure(gif->Error);
    const GifImageDesc& frame = gif->Image;
    // Rows and columns past the screen are decoded and dropped; a frame that would make that
    // cost more than a few screens' worth is refused first.
    const std::int64_t framePixels = std::int64_t{frame.Width} * frame.Height;
    // With a limit of 1000 x 1000 the bound is 4,065,536 pixels: a 2000 x 2000 frame passes, a
    // 2100 x 2000 one is refused. The sums are 64-bit because two 16-bit sides can multiply past
    // an int.
    if (framePixels >
        4 * std::int64_t{std::max(limit.width, 1)} * std::max(limit.height, 1) + (1 << 16)) {
        return failedOutcome("the GIF's first frame is far larger than its picture");
    }
    const ColorMapObject* table = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    const bool keyed = transparent >= 0;

    // Around the frame: the screen's background colour from the global table (black without
    // one), transparent where that colour is the frame's transparent one. Qt agrees, except
    // around a frame with a table of its own, where it leaves memory it never wrote.
    Rgba fill =
        gif->SColorMap ? colorOf(gif->SColorMap, gif->SBackGroundColor) : Rgba{0, 0, 0, 0xFF};
    // Compared by index: another entry with the same colour does not count.
    if (keyed && gif->SBackGroundColor == transparent) fill[3] = 0;
    RgbaPixels pixels;
    pixels.width = size.width;
    pixels.height = size.height;
    pixels.bytes.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    for (std::size_t i = 0; i < pixels.bytes.size(); i += 4)
        std::memcpy(pixels.bytes.data() + i, fill.data(), 4);

    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.Width, 1)));
    // Interlaced rows arrive out of order, every eighth row first, and each is written straight to
    // its final place.
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kGifPassStart[pass] : 0;
        const int step = frame.Interlace ? kGifPassStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return failure(gif->Error);
            const int y = frame.Top + row;
            // The row is skipped only after it was read, since the data is sequential, and the
            // loop goes on because a later interlace pass returns to rows higher up.
            if (y >= size.height) continue;
            std::uint8_t* out = pixels.bytes.data() + static_cast<std::size_t>(y) * size.width * 4;
            for (int column = 0; column < frame.Width; ++column) {
                const int x = frame.Left + column;
                // Stopping is fine here: the whole row is already read and x only grows.
                if (x >= size.width) break;
                Rgba color = colorOf(table, line[column]);
                // A transparent pixel replaces the background with alpha 0; it does not let an
                // opaque fill show through.
                if (keyed && line[column] == transparent) color[3] = 0;
                std::memcpy(out + static_cast<std::size_t>(x) * 4, color.data(), 4);
            }
        }
    }
    // Later frames are left unread, so damage in them goes unnoticed.
    DecodeOutcome outcome;
    outcome.pixels = std::move(pixels);
    return outcome;
}

}  // namespace grivane
