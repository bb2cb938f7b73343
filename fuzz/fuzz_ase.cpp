// Fuzzes the layered-file decoder: whatever the bytes, every frame it composes lies within the
// limit with every byte written, the durations and tags fit the frames, and the first frame
// composed alone is the first of every frame composed, the header announces the canvas and the
// frame count the loader's size check is given, and the meter counts every frame; or there is
// a reason.
#include "decoded_pixels.h"
#include "picture/ase_decoder.h"
#include "picture/picture_decoders.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace grivane;
using grivane::fuzz::check;
using grivane::fuzz::checkPixels;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PictureSizeLimit limit;
    LayerSelection every;
    every.everyFrame = true;
    WorkMeter meter;
    const DecodeOutcome all = decodeAse({data, size}, limit, every, &meter);
    const DecodeOutcome first = decodeAse({data, size}, limit);
    if (!first.pixels) {
        check(!first.reason.empty());
        check(!all.pixels);
        return 0;
    }
    checkPixels(*first.pixels, limit);
    check(first.layered.has_value() && first.layered->frames.empty());
    const LayeredPicture& layered = *first.layered;
    // Bytes the loader hands to the layered decoder, by their signature.
    if (pictureFormatOf({data, size}) == PictureFormat::Ase) {
        const std::optional<PictureSize> announced = announcedSize({data, size});
        check(announced && announced->width == first.pixels->width &&
              announced->height == first.pixels->height);
        check(announcedFrameCount({data, size}) == layered.frameCount);
    }
    check(layered.frameCount >= 1 && layered.frameCount <= kMaxLayeredFrames);
    check(static_cast<int>(layered.durations.size()) == layered.frameCount);
    for (const FrameTag& tag : layered.tags) {
        check(tag.from >= 0 && tag.from <= tag.to && tag.to < layered.frameCount);
    }
    // A later frame may be damaged where the first is not.
    if (!all.pixels) return 0;
    check(all.layered && static_cast<int>(all.layered->frames.size()) == layered.frameCount);
    for (const RgbaPixels& frame : all.layered->frames) checkPixels(frame, limit);
    check(all.layered->frames.front().bytes == first.pixels->bytes);
    // Under the first tag, its frames alone, the same as those of every frame (an empty name
    // asks for no tag).
    if (!layered.tags.empty() && !layered.tags.front().name.empty()) {
        LayerSelection tagged = every;
        tagged.tag = layered.tags.front().name;
        const DecodeOutcome some = decodeAse({data, size}, limit, tagged);
        const FrameTag& tag =
            *std::find_if(layered.tags.begin(), layered.tags.end(),
                          [&](const FrameTag& each) { return each.name == tagged.tag; });
        check(some.layered && some.layered->firstFrame == tag.from);
        check(static_cast<int>(some.layered->frames.size()) == tag.to - tag.from + 1);
        for (std::size_t k = 0; k < some.layered->frames.size(); ++k) {
            check(some.layered->frames[k].bytes ==
                  all.layered->frames[static_cast<std::size_t>(tag.from) + k].bytes);
        }
    }
    const WorkMeter::Reading counted = meter.read();
    check(counted.unit && std::string(counted.unit) == "frames read");
    check(counted.total == static_cast<std::uint64_t>(layered.frameCount) &&
          counted.done == counted.total);
    return 0;
}
