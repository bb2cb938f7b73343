// Animations: their checks and their command-line spelling.
#include "conversion/animation.h"

#include "conversion/text_lines.h"

#include <algorithm>

namespace grivane {

namespace {

// Turns a command-line animation spelling into names, frames and durations, and checks whether an
// animation fits a sheet. The parser splits the text at the first '=' and the first '@', reads the
// durations before the frames, fills in one duration per frame and ends by running the checker on
// its result. Failures come back as message text; the checker stops at the first problem it finds.
bool isIdentifier(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (name.empty() || !letter(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

std::optional<std::string> animationProblem(const Animation& animation, int frameCount) {
    const std::string quoted = "'" + animation.name + "'";
    if (!isIdentifier(animation.name)) {
        return "the animation name " + quoted + " is no identifier (letters, digits, _)";
    }
    if (animation.frames.empty()) return "the animation " + quoted + " has no frames";
    // Frames and durations are paired by index, so unequal lengths would leave a frame without a
    // time or a time without a frame.
    if (animation.durations.size() != animation.frames.size()) {
        return "the animation " + quoted + " has " + std::to_string(animation.frames.size()) +
               " frames but " + std::to_string(animation.durations.size()) + " durations";
    }
    for (const int frame : animation.frames) {
        // Frames count from 0: with frameCount 4, 0 to 3 pass and 4 is refused. A frameCount of 0
        // refuses every frame.
        if (frame < 0 || frame >= frameCount) {
            return "the animation " + quoted + " shows frame " + std::to_string(frame) +
                   ", but the sheet has " + std::to_string(frameCount) + " frames";
        }
    }
    for (const int duration : animation.durations) {
        if (duration < 1 || duration > kMaxFrameDuration) {
            return "the animation " + quoted + " shows a frame for " + std::to_string(duration) +
                   " ms; give 1 to " + std::to_string(kMaxFrameDuration);
        }
    }
    return std::nullopt;
}

std::variant<Animation, std::string> parseAnimation(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return std::string("give NAME=FRAME,FRAME,...[@MS]");
    Animation animation;
    animation.name = std::string(text.substr(0, equals));
    std::string_view list = text.substr(equals + 1);
    std::vector<int> durations;
    if (const std::size_t at = list.find('@'); at != std::string_view::npos) {
        for (std::string_view each = list.substr(at + 1);;) {
            // With no comma left, comma is npos and substr(0, npos) takes the whole rest, so the
            // last item needs no case of its own.
            const std::size_t comma = each.find(',');
            const auto parsed = plainDecimal(each.substr(0, comma), kMaxFrameDuration);
            if (!parsed || *parsed == 0) {
                return "bad duration '" + std::string(each.substr(0, comma)) + "': give 1 to " +
                       std::to_string(kMaxFrameDuration) + " ms";
            }
            durations.push_back(*parsed);
            if (comma == std::string_view::npos) break;
            each.remove_prefix(comma + 1);
        }
        // Cut only now, since the durations were read from behind the '@'; the frame loop must not
        // meet them.
        list = list.substr(0, at);
    }
    for (;;) {
        const std::size_t comma = list.find(',');
        const auto frame = plainDecimal(list.substr(0, comma), 1 << 24);
        if (!frame) return "bad frame number '" + std::string(list.substr(0, comma)) + "'";
        animation.frames.push_back(*frame);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // One duration for every frame, or one for each.
    if (durations.size() > 1 && durations.size() != animation.frames.size()) {
        return "give one duration, or one for each of the " +
               std::to_string(animation.frames.size()) + " frames";
    }
    // For four frames, "@80" gives 80,80,80,80 and no '@' gives 100,100,100,100; a longer list was
    // already matched to the frame count above.
    animation.durations =
        durations.size() > 1
            ? durations
            : std::vector<int>(animation.frames.size(),
                               durations.empty() ? kDefaultFrameDuration : durations.front());
    if (auto problem = animationProblem(animation, 1 << 24)) return *problem;
    return animation;
}

}  // namespace grivane
