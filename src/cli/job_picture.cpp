// Loading a job's picture and choosing its palette, as the windows' Open and palette do.
#include "cli/job_picture.h"

#include "cli/sheet_bound.h"
#include "conversion/autodetect.h"
#include "conversion/sprite_sheet.h"
#include "conversion/status_texts.h"
#include "picture/picture_bytes.h"

#include <algorithm>
#include <span>
#include <string>

namespace grivane {

namespace {

// Frame index of count composed straight into its place in the sheet, one row of frames left to
// right, which the first frame to come makes.
void composeFrameInto(PictureSurface& sheet, int index, int count, const RgbaPixels& frame) {
    if (sheet.isEmpty()) sheet = PictureSurface(frame.width * count, frame.height);
    const auto width = static_cast<std::size_t>(frame.width);
    const std::span<ColorValue> out = sheet.pixelsToFill();
    for (std::size_t y = 0; y < static_cast<std::size_t>(frame.height); ++y) {
        composeOverBackground(
            std::span(frame.bytes).subspan(y * width * 4, width * 4),
            out.subspan(
                (y * static_cast<std::size_t>(count) + static_cast<std::size_t>(index)) * width,
                width));
    }
}

// The sheet composed, with no straight pixels of it kept.
void takeSheet(LoadedPicture& picture, PictureSurface&& sheet) {
    picture.pixels = {sheet.width(), sheet.height(), {}};
    picture.surface = std::move(sheet);
}

// The frames composed straight into the sheet's surface, each freed once it is placed.
void composeFrames(LoadedPicture& picture) {
    std::vector<RgbaPixels>& frames = picture.layered->frames;
    PictureSurface sheet;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        composeFrameInto(sheet, static_cast<int>(k), static_cast<int>(frames.size()), frames[k]);
        frames[k] = {};
    }
    frames.clear();
    takeSheet(picture, std::move(sheet));
}

// A layered file's frames, one row of them left to right, as the picture; the frames are freed
// as they are placed.
void layOutFrames(LoadedPicture& picture, bool straight) {
    if (!straight) return composeFrames(picture);
    std::vector<RgbaPixels>& frames = picture.layered->frames;
    const int width = frames.front().width;
    const int height = frames.front().height;
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    RgbaPixels sheet;
    sheet.width = width * static_cast<int>(frames.size());
    sheet.height = height;
    sheet.bytes.resize(rowBytes * frames.size() * static_cast<std::size_t>(height));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        for (int y = 0; y < height; ++y) {
            std::copy_n(frames[k].bytes.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                        rowBytes,
                        sheet.bytes.begin() +
                            static_cast<std::ptrdiff_t>((y * frames.size() + k) * rowBytes));
        }
        frames[k] = {};
    }
    frames.clear();
    picture.surface = composeOverBackground(sheet);
    picture.pixels = std::move(sheet);
}

// --tag: the tag's frames alone, numbered from 0, and the tag alone, played over them. The
// problem, in words, when the picture has no such tag.
std::optional<std::string> selectTag(LoadedPicture& picture, const std::string& name) {
    LayeredPicture& layered = *picture.layered;
    const auto tag = std::find_if(layered.tags.begin(), layered.tags.end(),
                                  [&](const FrameTag& each) { return each.name == name; });
    if (tag == layered.tags.end()) {
        std::string known;
        for (const FrameTag& each : layered.tags) known += (known.empty() ? "" : ", ") + each.name;
        return "no tag '" + name + "' in this picture" +
               (known.empty() ? std::string(" (it has none)") : " (its tags: " + known + ")");
    }
    FrameTag chosen = *tag;
    const auto first = static_cast<std::size_t>(chosen.from);
    const auto end = static_cast<std::size_t>(chosen.to) + 1;
    // The loader composed the tag's frames alone, from its first.
    const auto composed = static_cast<std::size_t>(layered.firstFrame);
    if (chosen.from < layered.firstFrame || chosen.to < chosen.from ||
        end > composed + layered.frames.size()) {
        return "the tag '" + name + "' lies past the picture's frames";
    }
    layered.frames = {std::make_move_iterator(layered.frames.begin() + (first - composed)),
                      std::make_move_iterator(layered.frames.begin() + (end - composed))};
    layered.firstFrame = 0;
    if (end <= layered.durations.size()) {
        layered.durations = {layered.durations.begin() + first, layered.durations.begin() + end};
    }
    layered.frameCount = static_cast<int>(layered.frames.size());
    chosen.to -= chosen.from;
    chosen.from = 0;
    layered.tags = {chosen};
    if (layered.frames.size() == 1) {
        picture.pixels = std::move(layered.frames.front());
        picture.surface = composeOverBackground(picture.pixels);
        layered.frames.clear();
    }
    return std::nullopt;
}

// The nearest-colour matching and the key read the colours as stored, not as shown, and so
// does the masked kind's autodetection.
bool needsStoredColors(const ConvertJob& job) {
    return job.nearest || job.key || (!job.palette && job.kind == SpriteKind::GraphlibMasked);
}

PictureLoadOptions loadOptions(const ConvertJob& job, const PictureOpener& openPicture) {
    PictureLoadOptions options;
    options.sources = PictureSources::FilesAndStreams;
    options.fallback = job.fallback;
    options.open = openPicture;
    options.layered = job.layered;
    options.layered.everyFrame = !job.layered.frame && !job.frames;
    options.layered.tag = job.tag;
    if (job.frames) options.limit = {kMaxSheetWidth, kMaxSheetHeight};
    options.straightPixels = needsStoredColors(job);
    // A sheet over the bound is refused from the header, its picture never decoded.
    options.checkSize = [&job](const AnnouncedPicture& picture) {
        return announcedSheetProblem(job, picture);
    };
    options.meter = job.meter;
    return options;
}

// The picture loaded. Where nothing needs a layered file's frames kept, each is composed into
// the sheet as it is decoded, so that the frames and the sheet are never all held at once.
PictureLoadResult loadLaidOut(const ConvertJob& job, PictureLoadOptions options) {
    PictureSurface laidOut;
    if (options.layered.everyFrame && job.tag.empty() && !options.straightPixels) {
        options.layered.takeFrame = [&laidOut](int index, int count, const RgbaPixels& frame) {
            if (count > 1) composeFrameInto(laidOut, index, count, frame);
        };
    }
    PictureLoadResult loaded = loadPicture(job.picture, options);
    if (!laidOut.isEmpty() && loaded.picture) takeSheet(*loaded.picture, std::move(laidOut));
    return loaded;
}

std::optional<LoadedPicture> load(const ConvertJob& job, const PictureOpener& openPicture,
                                  JobReport& report) {
    const PictureLoadOptions options = loadOptions(job, openPicture);
    PictureLoadResult loaded = loadLaidOut(job, options);
    if (loaded.error) {
        if (loaded.error->kind == PictureError::Kind::TooLarge) {
            report.statusLines.emplace_back(kInvalidPictureText);
        } else if (loaded.error->kind == PictureError::Kind::Refused) {
            report.statusLines.push_back(imageSizeText(loaded.error->width, loaded.error->height));
        }
        report.problems.push_back({job.picture, loaded.error->reason});
        return std::nullopt;
    }
    if (!loaded.picture->layered && (job.layered.frame || !job.layered.layers.empty())) {
        report.problems.push_back(
            {job.picture, "not a layered picture: --frame and --layer apply to .aseprite files"});
        return std::nullopt;
    }
    if (!loaded.picture->layered && !job.tag.empty()) {
        report.problems.push_back(
            {job.picture, "not a layered picture: --tag applies to .aseprite files"});
        return std::nullopt;
    }
    if (!job.tag.empty()) {
        if (auto problem = selectTag(*loaded.picture, job.tag)) {
            report.problems.push_back({job.picture, std::move(*problem)});
            return std::nullopt;
        }
    }
    if (const std::optional<LayeredPicture>& layered = loaded.picture->layered) {
        for (const std::string& note : layered->notes) report.statusLines.push_back(" " + note);
        if (layered->frames.size() > 1) layOutFrames(*loaded.picture, options.straightPixels);
    }
    report.statusLines.push_back(
        imageSizeText(loaded.picture->surface.width(), loaded.picture->surface.height()));
    return std::move(loaded.picture);
}

// The four colours of the picture, or the problem of a picture with fewer or more, or of a
// masked one whose key could land in a slot.
std::optional<PaletteSlots> detectPalette(const ConvertJob& job, const JobPicture& picture,
                                          JobReport& report) {
    const KeyedAutodetect outcome =
        autodetectForKind(picture.loaded.surface, picture.stored.colors, picture.stored.alpha,
                          job.kind, job.nearest, job.key.has_value());
    report.statusLines.push_back(autodetectStatusText(outcome.detected));
    switch (outcome.refusal) {
        case KeyedAutodetect::Refusal::None:
            return outcome.detected.palette;
        case KeyedAutodetect::Refusal::TooFewColors:
            // With fewer colours one colour lands in two slots and its pixels get the wrong grey.
            report.problems.push_back(
                {job.picture, "only " + std::to_string(outcome.colors) + " colour" +
                                  (outcome.colors == 1 ? "" : "s") +
                                  " found; autodetection needs four, give the palette with -p"});
            return std::nullopt;
        case KeyedAutodetect::Refusal::TooManyColors:
            // With more, the colours left out of the slots would silently turn White, or a key
            // colour would be drawn.
            report.problems.push_back(
                {job.picture, outcome.likelyKey
                                  ? keyNeededReason(outcome.colors, *outcome.likelyKey)
                                  : tooManyColorsReason(outcome.colors)});
            return std::nullopt;
    }
    return std::nullopt;
}

// A layered file of several frames, none of them chosen: the sheet of its frames.
bool isSheetOfFrames(const ConvertJob& job, const LoadedPicture& loaded) {
    return loaded.layered && loaded.layered->frameCount > 1 && !job.layered.frame;
}

}  // namespace

std::optional<JobPicture> loadJobPicture(const ConvertJob& job, const PictureOpener& openPicture,
                                         JobReport& report) {
    std::optional<LoadedPicture> loaded = load(job, openPicture, report);
    if (!loaded) return std::nullopt;
    std::optional<FrameSize> layeredFrame;
    if (isSheetOfFrames(job, *loaded) && job.frames) {
        // Its frames are a sheet already; cutting the first of them would drop the others.
        report.problems.push_back(
            {job.picture, "the file has " + std::to_string(loaded->layered->frameCount) +
                              " frames, a sheet of them already: leave out --frames, or add "
                              "--frame N to cut that frame"});
        return std::nullopt;
    }
    if (isSheetOfFrames(job, *loaded) && !job.frames) {
        layeredFrame =
            FrameSize{loaded->pixels.width / loaded->layered->frameCount, loaded->pixels.height};
    }
    std::optional<JobPicture> picture(
        JobPicture{std::move(*loaded), {}, {}, std::nullopt, std::nullopt, layeredFrame});
    if (needsStoredColors(job)) {
        picture->stored = storedPicture(picture->loaded.pixels);
        if (job.key) {
            picture->stored.alpha =
                alphaWithKey(picture->stored.colors, picture->stored.alpha, *job.key);
        }
    }
    picture->palette = job.palette.value_or(PaletteSlots::defaults());
    if (!job.palette) {
        const std::optional<PaletteSlots> detected = detectPalette(job, *picture, report);
        if (!detected) return std::nullopt;
        picture->palette = *detected;
    }
    if (job.nearest) {
        picture->matched =
            matchNearest(picture->stored.colors, picture->stored.alpha, picture->palette);
        report.statusLines.push_back(movedPixelsText(picture->matched->movedPixels));
    } else if (job.key) {
        picture->keyed = applyKey(picture->loaded.surface, picture->stored.alpha, picture->palette);
    }
    return picture;
}

std::vector<bool> JobPicture::changedPixels(const PaletteCoverage& coverage) const {
    const PictureSurface& converted = surface();
    if (matched ? matched->movedPixels == 0 : coverage.unmatched == 0) {
        return std::vector<bool>(static_cast<std::size_t>(converted.width()) *
                                 static_cast<std::size_t>(converted.height()));
    }
    if (matched) return movedPixelMap(stored.colors, stored.alpha, converted);
    std::vector<bool> flags = unmatchedPixelMap(converted, palette);
    // Under the key its pixels and those of low alpha are meant to be holes: no change.
    if (keyed) {
        for (std::size_t i = 0; i < flags.size() && i < stored.alpha.size(); ++i) {
            if (stored.alpha[i] < kNearestOpaqueAlpha) flags[i] = false;
        }
    }
    return flags;
}

std::optional<std::string> JobPicture::warning(SpriteKind kind,
                                               const PaletteCoverage& coverage) const {
    if (matched) return std::nullopt;
    // Under the key only the strays count, warned of whatever their colours.
    if (keyed) return unmatchedWarning(kind, keyed->coverage, true);
    return unmatchedWarning(kind, coverage);
}

bool refusedAsStrict(const ConvertJob& job, const JobPicture& picture,
                     const PaletteCoverage& coverage, JobReport& report) {
    if (!job.strict) return false;
    std::optional<std::string> warning = picture.warning(job.kind, coverage);
    if (!warning) return false;
    report.problems.push_back({job.picture, std::move(*warning)});
    return true;
}

}  // namespace grivane
