// An animation of a sheet: a name, the frames in play order and how long each is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace grivane {

// The longest a frame is shown: durations are printed as 16-bit words.
inline constexpr int kMaxFrameDuration = 65535;
// What a frame is shown for when nothing says otherwise.
inline constexpr int kDefaultFrameDuration = 100;

// Filled from the command line (--animation), a layered file's tags or a project file; the
// printers make NAME_<name>_frames, NAME_<name>_durations and NAME_<name>_LENGTH of it.
struct Animation {
    std::string name;            // a C identifier, so that every form's labels build
    std::vector<int> frames;     // frame numbers of the sheet (from 0), repeats allowed
    std::vector<int> durations;  // milliseconds, one per entry of frames, 1 to kMaxFrameDuration
    bool operator==(const Animation&) const = default;
};

// Why the animation cannot be printed for a sheet of frameCount frames, or nothing: an empty
// or non-identifier name, no frames, a frame past the sheet, durations that do not match.
std::optional<std::string> animationProblem(const Animation& animation, int frameCount);

// "walk=0,1,2,1", "walk=0,1,2,1@80" (every frame shown 80 ms; kDefaultFrameDuration
// otherwise) or "walk=0,1,2,1@80,80,120,80" (one duration a frame); frame numbers are checked
// against the sheet later, by animationProblem.
std::variant<Animation, std::string> parseAnimation(std::string_view text);

}  // namespace grivane
