// decodeAse: one walk over the frames and chunks that checks every size against the file and
// records the layers, cels, palettes and tags; then each frame asked for, composed from its
// cels, whose pixels are read from the file's bytes (inflated row by row) as they are drawn.
#include "picture/ase_decoder.h"

#include "picture/picture_decoders.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <zlib.h>

namespace grivane {

namespace {

// The sizes stored in frame and chunk headers count the header itself. A frame of less than 16
// bytes or a chunk of less than 6 is therefore refused, which also keeps the unsigned subtractions
// in readFrames and readChunks from wrapping.
constexpr std::size_t kFileHeaderBytes = 128;
constexpr std::size_t kFrameHeaderBytes = 16;
constexpr std::size_t kChunkHeaderBytes = 6;
constexpr std::uint16_t kFrameMagic = 0xF1FA;

enum ChunkType : std::uint16_t {
    kOldPalette = 0x0004,
    kOldPalette64 = 0x0011,  // components of 0 to 63
    kLayerChunk = 0x2004,
    kCelChunk = 0x2005,
    kColorProfile = 0x2007,
    kTagsChunk = 0x2018,
    kPaletteChunk = 0x2019,
};

// The file header's flags.
constexpr std::uint32_t kLayerOpacityValid = 1;
constexpr std::uint32_t kGroupBlendValid = 2;  // groups are composed apart, then blended
constexpr std::uint32_t kLayerUuids = 4;

// A layer's flags.
constexpr std::uint16_t kVisible = 1;
// On such a layer the transparent index of an 8-bit file is an ordinary colour: pixelOf draws it
// and drawCel checks it against the palette.
constexpr std::uint16_t kBackground = 8;
constexpr std::uint16_t kReference = 64;

enum LayerType : std::uint16_t { kImageLayer = 0, kGroupLayer = 1, kTilemapLayer = 2 };
enum CelType : std::uint16_t { kRawCel = 0, kLinkedCel = 1, kCompressedCel = 2, kTilemapCel = 3 };

// Groups within groups; the composition keeps one buffer per translucent group it is inside.
constexpr int kMaxGroupDepth = 64;
// What the cels of one frame may decode to, in canvases, so that time follows the picture: a
// frame of 64 full layers is read, a file of linked cels each pointing at a huge one is not.
constexpr std::uint64_t kCanvasesPerFrame = 64;
// Added to the canvases' share so that a tiny canvas can still hold cels larger than itself. A 16
// x 16 canvas would allow 64 * 256 = 16384 pixels a frame; with this it allows 1064960.
constexpr std::uint64_t kSparePixelsPerFrame = std::uint64_t{1} << 20;

constexpr const char* kCutShort = "the file ends before the picture does";

// The position is the mode's number in the file, so the order must not change. The names serve
// messages only: chooseLayers refuses every mode but 0 on what it draws.
constexpr std::array<const char*, 19> kBlendModes = {
    "Normal",     "Multiply",   "Screen",     "Overlay",    "Darken",    "Lighten", "Color Dodge",
    "Color Burn", "Hard Light", "Soft Light", "Difference", "Exclusion", "Hue",     "Saturation",
    "Color",      "Luminosity", "Addition",   "Subtract",   "Divide"};

// A number past the table is shown as it is: 18 gives "Divide", 19 gives "19".
std::string blendModeName(std::uint16_t mode) {
    return mode < kBlendModes.size() ? kBlendModes[mode] : std::to_string(mode);
}

std::string chunkName(std::uint16_t type) {
    switch (type) {
        case kOldPalette:
        case kOldPalette64:
        case kPaletteChunk:
            return "palette";
        case kLayerChunk:
            return "layer";
        case kCelChunk:
            return "cel";
        case kColorProfile:
            return "colour profile";
        case kTagsChunk:
            return "tags";
        default:
            // The number appears in decimal, so a chunk of type 0x2020 is reported as "type 8224".
            return "type " + std::to_string(type);
    }
}

// Little-endian fields from a span; a read past its end gives 0 and leaves ok() false.
class Reader {
public:
    // The bytes are viewed, not copied, so they must outlive the reader and every span taken from
    // rest().
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t remaining() const { return bytes_.size() - at_; }
    // take() has already moved at_ past the field, so its bytes lie at at_ - count to at_ - 1 and
    // are gathered from the last to the first: the bytes 34 12 give 0x12, then 0x1234. A count
    // above 4 would push the upper bytes out of the result.
    std::uint32_t read(int count) {
        if (!take(static_cast<std::size_t>(count))) return 0;
        std::uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes_[at_ - count + i];
        return value;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(read(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(read(2)); }
    std::uint32_t u32() { return read(4); }
    std::int16_t s16() { return static_cast<std::int16_t>(read(2)); }
    void skip(std::size_t count) { take(count); }
    // The length is a 16-bit count of bytes ahead of the text, with no terminator. If the text is
    // cut short the result is empty and ok() turns false, so an empty string alone does not tell a
    // failure.
    std::string string() {
        const std::size_t length = u16();
        if (!take(length)) return {};
        return {reinterpret_cast<const char*>(bytes_.data() + at_ - length), length};
    }
    std::span<const std::uint8_t> rest() const { return bytes_.subspan(at_); }

private:
    // Failure is sticky: the first read past the end moves at_ to the end, and every later one
    // fails too, even one that would have fitted. That lets the callers read a whole record and
    // test ok() once. Comparing with remaining(), rather than adding to at_, cannot overflow.
    bool take(std::size_t count) {
        if (!ok_ || count > remaining()) {
            ok_ = false;
            at_ = bytes_.size();
            return false;
        }
        at_ += count;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct Layer {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t type = kImageLayer;
    int level = 0;
    // An index into layers_, or -1 at the top level. readLayer takes parents from layers already
    // stored, so a parent's index is always smaller than its child's; chooseLayers depends on this
    // to settle everything in one forward pass.
    int parent = -1;
    std::uint16_t blendMode = 0;
    std::uint8_t opacity = 255;
};

// Kept small: a file of little else than cels holds one of these for every 24 bytes.
struct Cel {
    std::uint16_t layer = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t opacity = 255;
    std::uint8_t type = kRawCel;
    std::int16_t zIndex = 0;
    // A linked cel leaves its width, height and data unused as a picture; drawCel takes these from
    // source.
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t linkedFrame = 0;
    // The frame and chunk say where the record stood in the file, so that a failure found much
    // later, while drawing, can still name the place.
    std::uint16_t frame = 0;
    std::uint32_t chunk = 0;
    std::span<const std::uint8_t> data;  // the pixels, raw or compressed
    // Points into a cels vector of frames_. Once linkCels has set it, none of those vectors may be
    // sorted or grown, or the pointer dangles.
    const Cel* source = nullptr;         // where the pixels are: this cel, or the one it links to
};

struct PaletteRecord {
    std::uint16_t type = kPaletteChunk;
    // Still unparsed: applyPalette reads the bytes when composing reaches the frame, so damage in
    // the palette of a later frame goes unreported if only an earlier frame is composed.
    std::span<const std::uint8_t> data;
    int frame = 0;
    int chunk = 0;
};

struct Frame {
    int duration = 0;
    std::vector<Cel> cels;  // by layer, once the walk is done
    std::vector<PaletteRecord> palettes;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The nearest whole number to value / 255, for values that are not negative: 127 gives 0 and 128
// gives 1.
int rounded255(int value) { return (value + 127) / 255; }

// One pixel of straight RGBA drawn over another, as the header describes.
void drawOver(std::uint8_t* to, Rgba from, int opacity255Squared) {
    // The opacity is a product of two values of 0 to 255, so 65025 is full strength and half of it
    // is added to round. An opaque pixel in a cel of opacity 128 on a full layer has 255 * (128 *
    // 255) / 65025, which gives s = 128.
    const int s = (from.a * opacity255Squared + 65025 / 2) / 65025;
    if (s == 0) return;
    const int d = to[3];
    // With an opaque source or an empty target, under would be 0 and the general formula would
    // give these same values; the branch saves the divisions.
    if (s == 255 || d == 0) {
        to[0] = from.r;
        to[1] = from.g;
        to[2] = from.b;
        to[3] = static_cast<std::uint8_t>(s);
        return;
    }
    // total is the resulting alpha times 255, and the two colours are weighted by s * 255 and
    // under. Take 200 at s = 128 over an opaque 100: under is 255 * 127 = 32385, total is 65025,
    // the colour is 150 and the alpha 255. total cannot be 0 here, since s is not.
    const int under = d * (255 - s);
    const int total = s * 255 + under;
    const auto mix = [&](int source, int target) {
        return static_cast<std::uint8_t>((2 * (source * s * 255 + target * under) + total) /
                                         (2 * total));
    };
    to[0] = mix(from.r, to[0]);
    to[1] = mix(from.g, to[1]);
    to[2] = mix(from.b, to[2]);
    to[3] = static_cast<std::uint8_t>(rounded255(total));
}

class Decoder {
public:
    // The file's bytes and the selection are referred to, not copied, so both must outlive the
    // decoder. run() moves the tags and notes out and uses up the palette chunks, so one decoder
    // serves one call.
    Decoder(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
            const LayerSelection& selection, WorkMeter* meter)
        : bytes_(bytes), limit_(limit), selection_(selection), meter_(meter) {
        // Entries that no palette chunk sets stay opaque black.
        palette_.fill({0, 0, 0, 255});
    }

    DecodeOutcome run() {
        if (const std::optional<DecodeOutcome> refused = readHeader()) return *refused;
        // The order matters. readFrames fills the frames that readHeader has sized, linkCels needs
        // every layer and cel to be known, and compose needs both the links and the choice of
        // layers. Each step leaves its reason in error_ when it returns false.
        if (!readFrames() || !linkCels() || !chooseLayers()) return failedOutcome(error_);

        LayeredPicture layered;
        layered.frameCount = static_cast<int>(frames_.size());
        for (const Frame& frame : frames_) layered.durations.push_back(frame.duration);
        layered.tags = std::move(tags_);
        layered.notes = std::move(notes_);

        // Without a pick this is frame 0. The range is checked even when every frame is wanted,
        // because the single picture returned beside them is the picked frame.
        int picked = selection_.frame.value_or(0);
        if (picked < 0 || picked >= layered.frameCount) {
            return failedOutcome("the file has " + std::to_string(layered.frameCount) +
                                 " frames; there is no frame " + std::to_string(picked));
        }
        // The frames composed: the one picked, or every one, or under a tag the tag's.
        int first = selection_.everyFrame ? 0 : picked;
        int last = selection_.everyFrame ? layered.frameCount - 1 : picked;
        bool keep = selection_.everyFrame;
        if (keep && !selection_.tag.empty()) {
            const auto tag =
                std::find_if(layered.tags.begin(), layered.tags.end(),
                             [&](const FrameTag& each) { return each.name == selection_.tag; });
            // No such tag: the picture alone, for the caller to refuse the tag with the tags
            // the file has.
            keep = tag != layered.tags.end();
            first = keep ? tag->from : picked;
            last = keep ? tag->to : picked;
            // Under a tag the still picture is the tag's first frame, whatever frame was picked. A
            // tag over frames 3 to 5 gives first = 3, last = 5, a count of 3 and firstFrame = 3.
            picked = first;
        }
        layered.firstFrame = keep ? first : 0;
        const int count = last - first + 1;
        // Progress is counted only when a run of frames is kept; a single picture reports none
        // here.
        if (keep) beginWork(meter_, "frames read", static_cast<std::uint64_t>(count));
        DecodeOutcome outcome;
        for (int index = first; index <= last; ++index) {
            std::optional<RgbaPixels> frame = compose(index);
            if (!frame) return failedOutcome(error_);
            if (keep) stepWork(meter_);
            if (keep && selection_.takeFrame) {
                // The receiver gets the frame before it may be moved away below, numbered from 0
                // within the run. Afterwards the frame is dropped unless it is the picked one, so
                // a long animation does not pile up in memory here.
                selection_.takeFrame(index - first, count, *frame);
                if (index == picked) outcome.pixels = std::move(frame);
            } else if (keep) {
                layered.frames.push_back(std::move(*frame));
            } else {
                outcome.pixels = std::move(frame);
            }
        }
        // A copy, since layered.frames keeps its own, and it has to be made before layered is
        // moved into the outcome.
        if (keep && !selection_.takeFrame) outcome.pixels = layered.frames[picked - first];
        outcome.layered = std::move(layered);
        return outcome;
    }

private:
    // Returns false so that a caller can store the reason and leave in one statement; run() turns
    // error_ into the outcome.
    bool fail(std::string reason) {
        error_ = std::move(reason);
        return false;
    }
    bool failAt(int frame, int chunk, std::uint16_t type, const std::string& reason) {
        return fail("frame " + std::to_string(frame) + ", chunk " + std::to_string(chunk) + " (" +
                    chunkName(type) + "): " + reason);
    }
    bool failAt(const Cel& cel, const std::string& reason) {
        return failAt(cel.frame, cel.chunk, kCelChunk, reason);
    }
    std::string layerName(int index) const { return "'" + layers_[index].name + "'"; }

    // An empty result means the header was accepted; otherwise it holds the refusal to return.
    std::optional<DecodeOutcome> readHeader() {
        Reader header(bytes_);
        header.skip(4);  // the file size, which the frames' own sizes make needless
        // Tested before ok(): a file of fewer than 6 bytes reads as 0 here and is reported as the
        // wrong kind of file, not as one cut short.
        if (header.u16() != 0xA5E0) return failedOutcome("not a layered picture file");
        const int frameCount = header.u16();
        width_ = header.u16();
        height_ = header.u16();
        depth_ = header.u16();
        flags_ = header.u32();
        const int speed = header.u16();
        header.skip(8);
        transparentIndex_ = header.u8();
        header.skip(3);
        const int colors = header.u16();
        // The fields read end at byte 34, but the frames begin at byte 128. The subtraction of
        // kFileHeaderBytes further down would wrap for a file shorter than that.
        if (!header.ok() || bytes_.size() < kFileHeaderBytes) return failedOutcome(kCutShort);
        if (depth_ != 8 && depth_ != 16 && depth_ != 32) {
            return failedOutcome("a layered file of " + std::to_string(depth_) +
                                 " bits a pixel, which this program does not read");
        }
        if (width_ == 0 || height_ == 0) return failedOutcome("the file's canvas has no size");
        const PictureSizeLimit bound{std::min(limit_.width, kMaxLayeredCanvas),
                                     std::min(limit_.height, kMaxLayeredCanvas)};
        if (!fitsLimit({width_, height_}, bound)) return tooLargeOutcome({width_, height_}, bound);
        if (frameCount == 0) return failedOutcome("the file has no frames");
        if (frameCount > kMaxLayeredFrames) {
            return failedOutcome("the file has " + std::to_string(frameCount) +
                                 " frames; at most " + std::to_string(kMaxLayeredFrames) +
                                 " are read");
        }
        // Every frame needs at least its own header, so 1000 frames need 16000 bytes after the
        // file header. Checking this before the resize keeps a short file from claiming a large
        // table of frames.
        if (std::size_t{static_cast<unsigned>(frameCount)} * kFrameHeaderBytes >
            bytes_.size() - kFileHeaderBytes) {
            return failedOutcome(kCutShort);
        }
        frames_.resize(static_cast<std::size_t>(frameCount));
        speed_ = speed;
        // A count of 0 stands for 256. This is only the starting value; palette chunks change it
        // as they are applied.
        paletteCount_ = colors == 0 ? 256 : std::min(colors, 256);
        return std::nullopt;
    }

    bool readFrames() {
        std::size_t at = kFileHeaderBytes;
        for (int index = 0; index < static_cast<int>(frames_.size()); ++index) {
            const auto cut = [&] {
                return fail("frame " + std::to_string(index) + ": " + kCutShort);
            };
            Reader header(bytes_.subspan(at));
            const std::size_t frameBytes = header.u32();
            const std::uint16_t magic = header.u16();
            const std::uint32_t oldChunks = header.u16();
            const int duration = header.u16();
            header.skip(2);
            const std::uint32_t newChunks = header.u32();
            if (!header.ok()) return cut();
            if (magic != kFrameMagic) {
                return fail("frame " + std::to_string(index) + ": not a frame header");
            }
            if (frameBytes < kFrameHeaderBytes) {
                return fail("frame " + std::to_string(index) + ": the frame's size is too small");
            }
            // A frame that runs past the end of the file is not refused at once. Its chunks are
            // read as far as they go, so that a fault in one of them can be named, and then the
            // decode fails anyway. With at = 128, a file of 200 bytes and a frame of 100, the body
            // is min(100, 72) - 16 = 56 bytes. The checked header guarantees that at least 16
            // bytes are there to subtract.
            const bool frameCut = frameBytes > bytes_.size() - at;
            const std::span<const std::uint8_t> body =
                bytes_.subspan(at + kFrameHeaderBytes,
                               std::min(frameBytes, bytes_.size() - at) - kFrameHeaderBytes);
            // The wider count wins when it is set; the 16-bit one serves files that leave it at 0.
            const std::uint32_t chunks = newChunks != 0 ? newChunks : oldChunks;
            // A chunk takes at least 6 bytes, so a body of 60 bytes holds at most 10. A cut frame
            // skips the test because its body is shorter than the frame says, and the shortage is
            // reported as such instead.
            if (!frameCut && chunks > body.size() / kChunkHeaderBytes) {
                return fail("frame " + std::to_string(index) + ": " + std::to_string(chunks) +
                            " chunks do not fit in the frame's " + std::to_string(frameBytes) +
                            " bytes");
            }
            // Durations of 0 come from files written before frames had their own.
            frames_[index].duration = duration != 0 ? duration : speed_;
            if (!readChunks(index, body, chunks, frameCut)) return false;
            if (frameCut) return cut();
            at += frameBytes;
        }
        return true;
    }

    bool readChunks(int frame, std::span<const std::uint8_t> body, std::uint32_t chunks,
                    bool frameCut) {
        std::size_t at = 0;
        for (std::uint32_t index = 0; index < chunks; ++index) {
            const int chunk = static_cast<int>(index);
            Reader header(body.subspan(at));
            const std::size_t size = header.u32();
            const std::uint16_t type = header.u16();
            if (!header.ok()) {
                if (frameCut)
                    return fail("frame " + std::to_string(frame) + ", chunk " +
                                std::to_string(chunk) + ": " + kCutShort);
                return fail("frame " + std::to_string(frame) + ", chunk " + std::to_string(chunk) +
                            ": the chunks run past the frame's end");
            }
            if (size < kChunkHeaderBytes)
                return failAt(frame, chunk, type, "the chunk's size is too small");
            // Compared with what is left of the body, which at never exceeds; writing at + size
            // would risk overflow where std::size_t has 32 bits.
            if (size > body.size() - at) {
                return failAt(frame, chunk, type,
                              frameCut ? kCutShort : "the chunk runs past the frame's end");
            }
            const std::span<const std::uint8_t> data =
                body.subspan(at + kChunkHeaderBytes, size - kChunkHeaderBytes);
            if (!readChunk(frame, chunk, type, data)) return false;
            // Moves on by the declared size, not by what the chunk's reader used, so extra fields
            // at the end of a chunk are passed over.
            at += size;
        }
        return true;
    }

    bool readChunk(int frame, int chunk, std::uint16_t type, std::span<const std::uint8_t> data) {
        switch (type) {
            case kLayerChunk:
                return readLayer(frame, chunk, data);
            case kCelChunk:
                return readCel(frame, chunk, data);
            case kTagsChunk:
                return readTags(frame, chunk, data);
            case kPaletteChunk:
                // Set during the walk, before any palette is applied. One new chunk in the last
                // frame therefore makes the old ones of every frame count for nothing.
                hasNewPalette_ = true;
                [[fallthrough]];
            case kOldPalette:
            case kOldPalette64:
                frames_[frame].palettes.push_back({type, data, frame, chunk});
                return true;
            case kColorProfile:
                // The note is given once, however many profile chunks the file has.
                if (notes_.empty()) {
                    notes_.push_back("the colour profile is ignored; colours are read as stored");
                }
                return true;
            default:
                // User data, slices, cel extras, masks, paths, tilesets and external files do
                // not change what a frame looks like in the layers read.
                return true;
        }
    }

    // What the records of layers, cels and tags may take: half the memory a picture within the
    // limit may, as much again as the composition's.
    bool keep(std::size_t bytes) {
        // The callers ask before they store a record, and the total runs over the whole file.
        // Layers and tags are counted with the length of their names.
        recordBytes_ += bytes;
        if (recordBytes_ <= pictureFileBound(limit_) / 2) return true;
        return fail("the file has more layers, cels and tags than a picture of at most " +
                    std::to_string(limit_.width) + " x " + std::to_string(limit_.height) +
                    " pixels may");
    }

    bool readLayer(int frame, int chunk, std::span<const std::uint8_t> data) {
        Reader in(data);
        Layer layer;
        layer.flags = in.u16();
        layer.type = in.u16();
        layer.level = in.u16();
        in.skip(4);  // a default size nothing uses
        layer.blendMode = in.u16();
        layer.opacity = in.u8();
        in.skip(3);
        layer.name = in.string();
        if (layer.type == kTilemapLayer) in.skip(4);
        if (flags_ & kLayerUuids) in.skip(16);
        if (!in.ok()) return failAt(frame, chunk, kLayerChunk, "the layer ends early");
        // Unless the file header declares layer opacities valid, the stored byte carries no
        // meaning and the layer counts as opaque.
        if (!(flags_ & kLayerOpacityValid)) layer.opacity = 255;
        const std::string name = "layer '" + layer.name + "'";
        if (layer.type > kTilemapLayer) {
            return failAt(frame, chunk, kLayerChunk,
                          name + " is of type " + std::to_string(layer.type) +
                              ", which this program does not know");
        }
        if (layer.level > kMaxGroupDepth) {
            return failAt(frame, chunk, kLayerChunk,
                          name + " is nested " + std::to_string(layer.level) +
                              " groups deep; at most " + std::to_string(kMaxGroupDepth) +
                              " are read");
        }
        if (layer.level > 0) {
            // lastAtLevel_ holds one entry for each level open at this point. After a layer at
            // level 0 its size is 1, so level 1 is accepted and level 2 refused, which also keeps
            // the index below in range.
            if (static_cast<std::size_t>(layer.level) > lastAtLevel_.size()) {
                return failAt(frame, chunk, kLayerChunk, name + " lies deeper than any group");
            }
            layer.parent = lastAtLevel_[layer.level - 1];
            if (layers_[layer.parent].type != kGroupLayer) {
                return failAt(
                    frame, chunk, kLayerChunk,
                    name + " lies inside " + layerName(layer.parent) + ", which is not a group");
            }
            hasGroups_ = true;
        }
        if (!keep(sizeof(Layer) + layer.name.size())) return false;
        // Drops the entries at this level and deeper before adding the layer, so later layers
        // cannot attach to a group that has ended. For the levels 0, 1, 1, 0 the list becomes {0},
        // {0, 1}, {0, 2} and {3}.
        lastAtLevel_.resize(layer.level);
        lastAtLevel_.push_back(static_cast<int>(layers_.size()));
        layers_.push_back(std::move(layer));
        return true;
    }

    bool readCel(int frame, int chunk, std::span<const std::uint8_t> data) {
        Reader in(data);
        Cel cel;
        cel.frame = static_cast<std::uint16_t>(frame);
        cel.chunk = static_cast<std::uint32_t>(chunk);
        cel.layer = in.u16();
        cel.x = in.s16();
        cel.y = in.s16();
        cel.opacity = in.u8();
        const std::uint16_t type = in.u16();
        // Clamped rather than truncated: type 258 would otherwise turn into 2 and pass for a
        // compressed cel. The switch below uses the full value.
        cel.type = static_cast<std::uint8_t>(std::min<std::uint16_t>(type, 255));
        cel.zIndex = in.s16();
        in.skip(5);
        switch (type) {
            case kLinkedCel:
                cel.linkedFrame = in.u16();
                break;
            case kRawCel:
            case kCompressedCel:
            case kTilemapCel:
                cel.width = in.u16();
                cel.height = in.u16();
                break;
            default:
                // A record that is too short is reported as ending early, even if its type is
                // unknown as well.
                if (!in.ok()) break;
                return failAt(cel, "a cel of type " + std::to_string(type) +
                                       ", which this program does not know");
        }
        if (!in.ok()) return failAt(cel, "the cel ends early");
        cel.data = in.rest();
        if (cel.type == kRawCel) {
            // drawCel reads raw pixels without further bounds checks and relies on this one. The
            // product needs 64 bits: 65535 x 65535 pixels of 4 bytes are about 17 billion.
            // Compressed pixels cannot be measured here, so inflateRows reports a shortage when it
            // meets one.
            const std::uint64_t needed = std::uint64_t(cel.width) * std::uint64_t(cel.height) *
                                         static_cast<std::uint64_t>(depth_ / 8);
            if (needed > cel.data.size()) return failAt(cel, kCutShort);
        }
        // Links may only point backwards. This rules out circles and lets linkCels settle the
        // frames in order, each target before the cels that link to it.
        if (cel.type == kLinkedCel && cel.linkedFrame >= frame) {
            return failAt(cel, "the cel links to frame " + std::to_string(cel.linkedFrame) +
                                   ", which is not before it");
        }
        if (!keep(sizeof(Cel))) return false;
        frames_[frame].cels.push_back(cel);
        return true;
    }

    bool readTags(int frame, int chunk, std::span<const std::uint8_t> data) {
        Reader in(data);
        const std::size_t count = in.u16();
        in.skip(8);
        // Each tag takes 19 bytes besides its name.
        if (!in.ok() || count > in.remaining() / 19) {
            return failAt(frame, chunk, kTagsChunk, "the tags end early");
        }
        for (std::size_t index = 0; index < count; ++index) {
            FrameTag tag;
            tag.from = in.u16();
            tag.to = in.u16();
            const int direction = in.u8();
            in.skip(2 + 6 + 3 + 1);  // repeats, reserved bytes, an old colour
            tag.name = in.string();
            if (!in.ok()) return failAt(frame, chunk, kTagsChunk, "the tags end early");
            const std::string name = "tag '" + tag.name + "'";
            // Both ends belong to the tag: of 5 frames, 2 to 4 is accepted and 2 to 5 refused.
            // run() uses the two as frame indices without checking them again.
            if (tag.from > tag.to || tag.to >= static_cast<int>(frames_.size())) {
                return failAt(frame, chunk, kTagsChunk,
                              name + " runs from frame " + std::to_string(tag.from) + " to " +
                                  std::to_string(tag.to) + " of " + std::to_string(frames_.size()));
            }
            if (direction > 3) {
                return failAt(frame, chunk, kTagsChunk,
                              name + " plays in direction " + std::to_string(direction) +
                                  ", which this program does not know");
            }
            tag.direction = static_cast<TagDirection>(direction);
            if (!keep(sizeof(FrameTag) + tag.name.size())) return false;
            tags_.push_back(std::move(tag));
        }
        return true;
    }

    // Every cel on a layer that exists, one a layer and frame, a link to a cel there is.
    bool linkCels() {
        for (Frame& frame : frames_) {
            // Sorting by layer puts two cels of one layer side by side for the check below, gives
            // celOf the order it searches in, and is the drawing order. It must come before any
            // source pointer into this vector is taken.
            std::stable_sort(frame.cels.begin(), frame.cels.end(),
                             [](const Cel& a, const Cel& b) { return a.layer < b.layer; });
            for (std::size_t i = 0; i < frame.cels.size(); ++i) {
                Cel& cel = frame.cels[i];
                // Tested only now that the whole file is read, so a cel may stand in the file
                // before the layer it belongs to.
                if (cel.layer >= static_cast<int>(layers_.size())) {
                    return failAt(cel, "the cel is on layer " + std::to_string(cel.layer) + " of " +
                                           std::to_string(layers_.size()));
                }
                if (i > 0 && frame.cels[i - 1].layer == cel.layer) {
                    return failAt(cel, "a second cel on layer " + layerName(cel.layer));
                }
                if (cel.type != kLinkedCel) {
                    if (cel.type == kTilemapCel && layers_[cel.layer].type != kTilemapLayer) {
                        return failAt(cel, "a tilemap cel on layer " + layerName(cel.layer) +
                                               ", which is not a tilemap");
                    }
                    cel.source = &cel;
                    continue;
                }
                const Cel* target = celOf(cel.linkedFrame, cel.layer);
                if (target == nullptr) {
                    return failAt(cel, "the cel links to frame " + std::to_string(cel.linkedFrame) +
                                           ", which has no cel on layer " + layerName(cel.layer));
                }
                // Takes the target's own source, not the target. If frame 2 links to frame 1 and
                // that one to frame 0, both end up pointing at the cel of frame 0, and drawing
                // never has to follow a chain.
                cel.source = target->source;
            }
        }
        return true;
    }

    const Cel* celOf(int frame, int layer) const {
        const std::vector<Cel>& cels = frames_[frame].cels;
        // A binary search, so the frame's cels must already be sorted by layer. linkCels asks only
        // for earlier frames, which it has sorted; the result is null when the layer has no cel
        // there.
        const auto found = std::lower_bound(cels.begin(), cels.end(), layer,
                                            [](const Cel& cel, int l) { return cel.layer < l; });
        return found != cels.end() && found->layer == layer ? &*found : nullptr;
    }

    bool named(int index) const {
        // Names need not be unique: every layer with a selected name matches.
        return std::find(selection_.layers.begin(), selection_.layers.end(), layers_[index].name) !=
               selection_.layers.end();
    }

    // A layer marked as a reference, or named like one, is a picture to draw from, not part of
    // the drawing.
    bool reference(const Layer& layer) const {
        // Only the letters A to Z are lowered before comparing. "Reference" and "Reference Layer
        // 1" count as references; "References" does not.
        if (layer.flags & kReference) return true;
        std::string name = layer.name;
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return name == "reference" || name.starts_with("reference layer");
    }

    // Which layers are drawn: without a selection the visible ones inside visible groups; with
    // one, the named layers and what lies visible inside named groups. Then what is refused.
    bool chooseLayers() {
        // Each selected name must exist; a wrong one fails the decode with the list of names to
        // choose from, instead of giving an empty picture.
        for (const std::string& name : selection_.layers) {
            if (std::none_of(layers_.begin(), layers_.end(),
                             [&](const Layer& layer) { return layer.name == name; })) {
                std::string known;
                for (const Layer& layer : layers_)
                    known += (known.empty() ? "" : ", ") + layer.name;
                return fail("no layer is named '" + name + "' (its layers: " + known + ")");
            }
        }
        drawn_.assign(layers_.size(), false);
        holdsDrawn_.assign(layers_.size(), false);
        std::vector<bool> inside(layers_.size(), false);  // shown as far as its groups go
        const bool everyVisible = selection_.layers.empty();
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            const Layer& layer = layers_[i];
            const bool shown = (layer.flags & kVisible) && !reference(layer);
            // At the top level a layer starts as shown only when there is no selection. The entry
            // of the parent is already final, because parents come first.
            const bool parentShown = layer.parent < 0 ? everyVisible : inside[layer.parent];
            // Naming a layer overrides its hidden flag, its being a reference and the state of the
            // groups around it. With a group named, its visible children are drawn and its hidden
            // ones stay out unless they are named too.
            inside[i] = (parentShown && shown) || named(static_cast<int>(i));
            drawn_[i] = inside[i] && layer.type != kGroupLayer;
        }
        // Marks all groups around each drawn layer. A group has no pixels of its own, so this is
        // how the checks below know that its blend mode and opacity matter.
        for (std::size_t i = layers_.size(); i-- > 0;) {
            if (!drawn_[i] && !holdsDrawn_[i]) continue;
            for (int parent = layers_[i].parent; parent >= 0; parent = layers_[parent].parent)
                holdsDrawn_[parent] = true;
        }
        int deepest = 0;
        std::vector<int> translucentDepth(layers_.size(), 0);
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            const Layer& layer = layers_[i];
            const bool group = layer.type == kGroupLayer;
            // Layers that do not reach the picture are not checked, so a hidden tilemap or an
            // unsupported blend mode on a hidden layer does not refuse the file.
            if (!drawn_[i] && !(group && holdsDrawn_[i])) continue;
            const std::string name = "layer '" + layer.name + "'";
            if (layer.type == kTilemapLayer) {
                return fail(name + " is a tilemap; only image layers are read");
            }
            // A group's blend mode counts only when the file header says so; that of an image
            // layer always does.
            const bool blended = !group || (flags_ & kGroupBlendValid);
            if (blended && layer.blendMode != 0) {
                return fail(name + " uses blend mode " + blendModeName(layer.blendMode) +
                            "; only Normal is read");
            }
            const int above = layer.parent < 0 ? 0 : translucentDepth[layer.parent];
            // Counts the translucent groups a layer is inside, itself included. For a translucent
            // group holding an opaque one that holds another translucent one, the values are 1, 1
            // and 2.
            translucentDepth[i] = above + (separate(layer) ? 1 : 0);
            deepest = std::max(deepest, translucentDepth[i]);
        }
        // The frame and one buffer a translucent group, each a canvas of four bytes a pixel.
        const std::uint64_t canvasBytes = std::uint64_t(width_) * std::uint64_t(height_) * 4;
        // At a depth of 2 there are three canvases alive at once; for 256 x 256 pixels that is 3 *
        // 262144 = 786432 bytes. The check comes before composing, so the buffers are never begun
        // for a file that nests too deep.
        if ((1 + static_cast<std::uint64_t>(deepest)) * canvasBytes > pictureFileBound(limit_)) {
            return fail("the file nests " + std::to_string(deepest) +
                        " translucent groups; more than a picture's memory allows");
        }
        return true;
    }

    // A group composed on its own and then drawn with its opacity.
    bool separate(const Layer& layer) const {
        // Other groups get no buffer: their layers are drawn straight into whatever lies around
        // the group. Without the header flag a group's stored opacity is ignored.
        return layer.type == kGroupLayer && (flags_ & kGroupBlendValid) && layer.opacity < 255;
    }

    // The palette as of the frame: every palette chunk up to it applied in order. The old
    // chunks count only in files that have no new one.
    bool applyPalettes(int upTo) {
        // The count only moves forward, so frames must be composed in rising order, as run() does.
        // Composing frame 5 alone still applies the chunks of frames 0 to 5, because each chunk
        // changes just a part of the palette.
        for (; palettesApplied_ <= upTo; ++palettesApplied_) {
            for (const PaletteRecord& record : frames_[palettesApplied_].palettes) {
                // Keeps exactly one kind: the new chunks if the file has one anywhere, otherwise
                // the old ones.
                if ((record.type == kPaletteChunk) != hasNewPalette_) continue;
                if (!applyPalette(record)) return false;
            }
        }
        return true;
    }

    bool applyPalette(const PaletteRecord& record) {
        Reader in(record.data);
        const auto broken = [&] {
            return failAt(record.frame, record.chunk, record.type, "the palette ends early");
        };
        if (record.type == kPaletteChunk) {
            const std::uint32_t size = in.u32();
            const std::uint32_t from = in.u32();
            const std::uint32_t to = in.u32();
            in.skip(8);
            if (!in.ok()) return broken();
            if (from > to || to >= size) {
                return failAt(record.frame, record.chunk, record.type,
                              "the palette changes entries " + std::to_string(from) + " to " +
                                  std::to_string(to) + " of " + std::to_string(size));
            }
            // The range includes both ends and an entry takes at least 6 bytes. Entries 0 to 15
            // need 96 bytes: with 96 left, 15 >= 16 is false and the loop may run; with 95 left,
            // 15 >= 15 refuses. This also bounds the loop by the chunk's size.
            if (to - from >= in.remaining() / 6) return broken();
            for (std::uint32_t index = from; index <= to; ++index) {
                const std::uint16_t entryFlags = in.u16();
                // Braces evaluate their reads from left to right, which the order of red, green,
                // blue and alpha depends on; arguments in a plain function call would give no such
                // promise.
                const Rgba color{in.u8(), in.u8(), in.u8(), in.u8()};
                // The name is not used, but it has to be read past or the next entry would start
                // in the middle of it.
                if (entryFlags & 1) in.string();
                if (!in.ok()) return broken();
                // An index is one byte: entries past 255 can be named, never drawn.
                if (index < palette_.size()) palette_[index] = color;
            }
            // The new size may be smaller than before. Entries beyond it keep their colours, yet
            // drawCel refuses pixels that use them.
            paletteCount_ = static_cast<int>(std::min<std::uint32_t>(size, 256));
            return true;
        }
        const std::size_t packets = in.u16();
        std::size_t index = 0;
        for (std::size_t packet = 0; packet < packets; ++packet) {
            // Each packet begins with how many entries to skip from where the last one ended. Skip
            // 2, count 3, then skip 1, count 4 sets the entries 2 to 4 and 6 to 9.
            index += in.u8();
            std::size_t count = in.u8();
            // A byte cannot hold 256, so 0 stands for it.
            if (count == 0) count = 256;
            if (!in.ok() || count > in.remaining() / 3) return broken();
            for (std::size_t i = 0; i < count; ++i, ++index) {
                std::array<int, 3> rgb{in.u8(), in.u8(), in.u8()};
                // Six bits widened to eight, rounded to the nearest.
                if (record.type == kOldPalette64) {
                    // Values above 63 are taken as 63. For example 32 gives (8160 + 31) / 63 =
                    // 130, and 63 gives 255.
                    for (int& c : rgb) c = (std::min(c, 63) * 255 + 31) / 63;
                }
                if (index < palette_.size()) {
                    palette_[index] = {static_cast<std::uint8_t>(rgb[0]),
                                       static_cast<std::uint8_t>(rgb[1]),
                                       static_cast<std::uint8_t>(rgb[2]), 255};
                }
            }
            // The old chunks carry no total size, so here the count can only grow, up to the last
            // entry set.
            paletteCount_ =
                std::max(paletteCount_, static_cast<int>(std::min<std::size_t>(index, 256)));
        }
        return true;
    }

    // The cels in the order they are drawn: by layer, or in a file without groups by layer
    // moved by the cel's z-index (the smaller z-index first where two meet).
    std::vector<const Cel*> drawingOrder(const Frame& frame) {
        std::vector<const Cel*> order;
        for (const Cel& cel : frame.cels) order.push_back(&cel);
        if (!hasGroups_) {
            // Example without groups: layer 0 with z-index 2, layers 1 and 2 with 0. The sums are
            // 2, 1 and 2, so layer 1 comes first, then layer 2, whose z-index is the smaller of
            // the two that meet, then layer 0 on top.
            std::stable_sort(order.begin(), order.end(), [](const Cel* a, const Cel* b) {
                const int left = a->layer + a->zIndex;
                const int right = b->layer + b->zIndex;
                return left != right ? left < right : a->zIndex < b->zIndex;
            });
        }
        return order;
    }

    std::optional<RgbaPixels> compose(int index) {
        const Frame& frame = frames_[index];
        if (!applyPalettes(index)) return std::nullopt;
        // drawingOrder ignores z-indices once there are groups, so without this refusal such a
        // file would be drawn in the wrong order with no word about it. Cels on layers that are
        // not drawn do no harm and pass.
        if (hasGroups_) {
            for (const Cel& cel : frame.cels) {
                if (cel.zIndex != 0 && drawn_[cel.layer]) {
                    failAt(cel, "the cel of layer " + layerName(cel.layer) +
                                    " has a z-index, which is read only in files without groups");
                    return std::nullopt;
                }
            }
        }
        const std::size_t canvasBytes = std::size_t(width_) * std::size_t(height_) * 4;
        RgbaPixels pixels;
        pixels.width = width_;
        pixels.height = height_;
        // All zero is fully transparent, the empty ground that drawOver copies onto.
        pixels.bytes.assign(canvasBytes, 0);
        // The limit on decoded pixels holds for each frame by itself.
        work_ = 0;

        // The translucent groups being composed, innermost last, each with its buffer.
        struct Open {
            int layer;
            std::vector<std::uint8_t> bytes;
        };
        std::vector<Open> open;
        // Looked up anew at each use, because opening or closing a group changes which buffer is
        // the innermost and can move the entries of open.
        const auto target = [&]() -> std::vector<std::uint8_t>& {
            return open.empty() ? pixels.bytes : open.back().bytes;
        };
        const auto closeGroup = [&] {
            // Taken off the stack before target() is called, so that target() gives the buffer
            // beneath the group and not the group's own.
            Open group = std::move(open.back());
            open.pop_back();
            // drawOver expects a product of two opacities. A group has only one, so the other is
            // the full 255: an opacity of 100 becomes 25500.
            const int opacity = layers_[group.layer].opacity * 255;
            std::vector<std::uint8_t>& under = target();
            for (std::size_t at = 0; at < canvasBytes; at += 4) {
                drawOver(under.data() + at,
                         {group.bytes[at], group.bytes[at + 1], group.bytes[at + 2],
                          group.bytes[at + 3]},
                         opacity);
            }
        };
        // Whether layer lies inside (or is) the group.
        const auto within = [&](int layer, int group) {
            // Walks from the layer up through its parents, so a layer is also within itself;
            // reaching -1 means that the group is not around it.
            for (; layer >= 0; layer = layers_[layer].parent) {
                if (layer == group) return true;
            }
            return false;
        };

        for (const Cel* cel : drawingOrder(frame)) {
            if (!drawn_[cel->layer]) continue;
            while (!open.empty() && !within(cel->layer, open.back().layer)) closeGroup();
            // The translucent groups around the layer, outermost first, opened as reached.
            std::vector<int> around;
            for (int parent = layers_[cel->layer].parent; parent >= 0;
                 parent = layers_[parent].parent) {
                // The walk goes outwards from the layer, so the list starts with the innermost
                // group. It is read in reverse below, since an outer buffer must be opened before
                // the ones inside it.
                if (separate(layers_[parent])) around.push_back(parent);
            }
            for (auto group = around.rbegin(); group != around.rend(); ++group) {
                // Groups left open by the previous cel are reused: with the layers drawn in order,
                // the layers of one group follow each other and share its buffer until a layer
                // outside closes it.
                if (std::any_of(open.begin(), open.end(),
                                [&](const Open& o) { return o.layer == *group; }))
                    continue;
                open.push_back({*group, std::vector<std::uint8_t>(canvasBytes, 0)});
            }
            // A failed cel drops the whole frame; no partly drawn picture is returned.
            if (!drawCel(*cel, target())) return std::nullopt;
        }
        while (!open.empty()) closeGroup();
        return pixels;
    }

    Rgba pixelOf(const std::uint8_t* in, bool background) {
        // Four bytes are used as they are, two are grey and alpha, and one is an index into the
        // palette as it stands at this frame. The empty colour for the transparent index has alpha
        // 0, so drawOver leaves the target untouched.
        switch (depth_) {
            case 32:
                return {in[0], in[1], in[2], in[3]};
            case 16:
                return {in[0], in[0], in[0], in[1]};
            default:
                if (*in == transparentIndex_ && !background) return {};
                return palette_[*in];
        }
    }

    bool drawCel(const Cel& cel, std::vector<std::uint8_t>& target) {
        // A linked cel borrows only the pixels and their size. Its position, opacity and layer are
        // its own, so the same picture can appear elsewhere or fainter in another frame.
        const Cel& source = *cel.source;
        const Layer& layer = layers_[cel.layer];
        // Full strength is 255 * 255 = 65025, the scale drawOver works in. An invisible or empty
        // cel returns before its data is looked at.
        const int opacity = int{cel.opacity} * int{layer.opacity};
        if (opacity == 0 || source.width == 0 || source.height == 0) return true;
        // Rows below the canvas are never read; rows above it are inflated and dropped.
        const int rows = std::clamp(height_ - cel.y, 0, int{source.height});
        const int left = std::max<int>(cel.x, 0);
        const int right = std::min<int>(cel.x + source.width, width_);
        if (rows == 0 || left >= right || cel.y + source.height <= 0) return true;

        // Counts whole rows, including the parts outside the canvas, because those have to be
        // decoded too. It is checked before any pixel is read, and a linked cel counts again each
        // time it is drawn.
        work_ += std::uint64_t(rows) * std::uint64_t(source.width);
        const std::uint64_t canvas = std::uint64_t(width_) * std::uint64_t(height_);
        if (work_ > kCanvasesPerFrame * canvas + kSparePixelsPerFrame) {
            return failAt(cel, "the frame's cels hold more pixels than " +
                                   std::to_string(kCanvasesPerFrame) +
                                   " canvases; no more are read");
        }
        const bool background = (layer.flags & kBackground) != 0;
        const std::size_t pixelBytes = static_cast<std::size_t>(depth_ / 8);
        const std::size_t rowBytes = std::size_t(source.width) * pixelBytes;
        const auto drawRow = [&](const std::uint8_t* row, int r) {
            const int y = cel.y + r;
            // Dropping a row is a success: returning false would end the cel as a failure.
            if (y < 0) return true;
            std::uint8_t* out = target.data() + (std::size_t(y) * width_ + left) * 4;
            // Skips the columns left of the canvas: a cel at x = -3 starts with its column 3 at
            // canvas column 0.
            const std::uint8_t* in = row + std::size_t(left - cel.x) * pixelBytes;
            for (int x = left; x < right; ++x, out += 4, in += pixelBytes) {
                // The transparent index may lie beyond the palette, since pixelOf does not look it
                // up, except on a background layer, where it is a colour like the rest. Only
                // pixels that fall on the canvas are checked.
                if (depth_ == 8 && *in >= paletteCount_ &&
                    (*in != transparentIndex_ || background)) {
                    return failAt(cel, "a pixel has colour " + std::to_string(*in) +
                                           ", beyond the " + std::to_string(paletteCount_) +
                                           " colours of the palette");
                }
                drawOver(out, pixelOf(in, background), opacity);
            }
            return true;
        };

        if (source.type == kRawCel) {
            for (int r = 0; r < rows; ++r) {
                // The rows stay within the data because readCel has compared the cel's full size
                // with it.
                if (!drawRow(source.data.data() + std::size_t(r) * rowBytes, r)) return false;
            }
            return true;
        }
        // What is not raw is compressed at this point: source is never a link, linkCels allows
        // tilemap cels only on tilemap layers, and chooseLayers refuses to draw those.
        return inflateRows(cel, source, rows, rowBytes, drawRow);
    }

    // Inflates exactly the rows asked for, one at a time: the output is capped by the cel's
    // declared size whatever the stream would give.
    template <typename DrawRow>
    bool inflateRows(const Cel& cel, const Cel& source, int rows, std::size_t rowBytes,
                     const DrawRow& drawRow) {
        // Zeroed fields make zlib use its own allocation functions and an empty input.
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return failAt(cel, "out of memory");
        // Releases zlib's state on every way out below. It is set up only after inflateInit has
        // succeeded.
        struct End {
            z_stream& stream;
            ~End() { inflateEnd(&stream); }
        } end{stream};
        // The cast is needed because zlib declares its input pointer without const by default;
        // inflate only reads through it.
        stream.next_in = const_cast<Bytef*>(source.data.data());
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(source.data.size(), UINT32_MAX));
        row_.resize(rowBytes);
        for (int r = 0; r < rows; ++r) {
            stream.next_out = row_.data();
            stream.avail_out = static_cast<uInt>(rowBytes);
            // One call may stop before the row is full, so inflate is called until it is. rowBytes
            // is not 0, because drawCel has turned away cels without width.
            while (stream.avail_out > 0) {
                const int result = inflate(&stream, Z_SYNC_FLUSH);
                if (result == Z_OK) continue;
                // The stream may end exactly with the last byte of the row, and then the row is
                // good. If bytes are still missing, a finished stream or used-up input means that
                // the cel declares more rows than it holds. Whatever the stream has after the last
                // row wanted is not read.
                if (result == Z_STREAM_END || (result == Z_BUF_ERROR && stream.avail_in == 0)) {
                    if (stream.avail_out == 0) break;
                    return failAt(cel, "the compressed pixels end before the cel's last row");
                }
                return failAt(cel, std::string("the compressed pixels are damaged (") +
                                       (stream.msg ? stream.msg : "zlib error") + ")");
            }
            // row_ is overwritten by the next row, so drawRow must have finished with it when it
            // returns.
            if (!drawRow(row_.data(), r)) return false;
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    PictureSizeLimit limit_;
    const LayerSelection& selection_;
    WorkMeter* meter_;
    std::string error_;

    int width_ = 0;
    int height_ = 0;
    int depth_ = 0;
    std::uint32_t flags_ = 0;
    int speed_ = 0;
    int transparentIndex_ = 0;

    std::vector<Frame> frames_;
    std::vector<Layer> layers_;
    // Used only during the walk. Its entries are indices into layers_, and the entry at level n is
    // the possible parent of a layer at level n + 1.
    std::vector<int> lastAtLevel_;  // the last layer read at each child level
    bool hasGroups_ = false;
    std::vector<FrameTag> tags_;
    std::vector<std::string> notes_;

    bool hasNewPalette_ = false;
    int palettesApplied_ = 0;  // frames whose palette chunks are applied
    int paletteCount_ = 256;
    std::array<Rgba, 256> palette_{};

    std::vector<bool> drawn_;
    std::vector<bool> holdsDrawn_;
    std::size_t recordBytes_ = 0;
    std::uint64_t work_ = 0;         // pixels the cels of the frame being composed decoded
    std::vector<std::uint8_t> row_;  // one inflated row
};

}  // namespace

DecodeOutcome decodeAse(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                        const LayerSelection& selection, WorkMeter* meter) {
    return Decoder(bytes, limit, selection, meter).run();
}

}  // namespace grivane
