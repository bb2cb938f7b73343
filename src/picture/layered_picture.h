// What a layered, animated picture file holds beyond its one picture: its frames, their
// durations and the named frame ranges (tags) an animation is made of.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grivane {

struct RgbaPixels;

enum class TagDirection { Forward, Reverse, PingPong, PingPongReverse };

// Frames from and to (both included, counted from 0) played in the direction given.
struct FrameTag {
    std::string name;
    int from = 0;
    int to = 0;
    TagDirection direction = TagDirection::Forward;
};

// Which of a layered file's frames and layers are composed.
struct LayerSelection {
    std::vector<std::string> layers;  // by name; empty: every visible layer
    std::optional<int> frame;         // the frame the picture is; the first when not given
    bool everyFrame = false;          // compose every frame into LayeredPicture::frames
    // With everyFrame: only this tag's frames, when the file has such a tag (the picture is then
    // its first frame); when it has not, none but the picture. Empty: every frame.
    std::string tag;
    // With everyFrame: each frame (index of count) handed here as soon as it is composed, and
    // not kept, so that a caller laying the frames out holds one frame at a time.
    std::function<void(int index, int count, const RgbaPixels& frame)> takeFrame;
};

struct LayeredPicture {
    int frameCount = 0;
    std::vector<int> durations;  // milliseconds, one per frame
    std::vector<FrameTag> tags;
    // Every frame composed, when LayerSelection::everyFrame asked for them; empty otherwise
    // (the picture itself is the selected frame).
    std::vector<RgbaPixels> frames;
    int firstFrame = 0;  // the file's frame that frames[0] is: a tag's first under a tag
    // What the file holds that is read over and not applied ("the colour profile is ignored"),
    // for a verbose run to print.
    std::vector<std::string> notes;
};

}  // namespace grivane
