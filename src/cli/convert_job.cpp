// One picture through the loader, the palette, the encoder and the atomic file output.
#include "cli/convert_job.h"

#include "cli/cli_host.h"
#include "cli/data_check.h"
#include "cli/job_picture.h"
#include "cli/output_clashes.h"
#include "cli/preview_files.h"
#include "cli/sheet_job.h"
#include "cli/sprite_label.h"
#include "conversion/header_text.h"
#include "conversion/output_form.h"
#include "conversion/preview.h"
#include "conversion/sprite_encoder.h"
#include "conversion/status_texts.h"
#include "files/file_output.h"
#include "picture/layered_picture.h"

#include <algorithm>
#include <new>
#include <optional>

namespace grivane {

namespace {

// The file name without its folder and without its last extension ("rock.v2.bmp" -> "rock.v2").
std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// The output and the pictures that go with it staged together, for commitJob to put in place;
// the status line waits for the outcome, or takes the failure now.
void stageOutput(const ConvertJob& job, const CliHost& host, const PreviewFiles& previews,
                 StagedJob& staged, FileSystem& fileSystem) {
    std::vector<std::string> files = filesOf(job.output, previews.files);
    if (job.listOnly) {
        staged.report.files = std::move(files);
        return;
    }
    const std::vector<FileError> errors = staged.outputs.stage(
        {job.output, job.ifChanged}, host.output(), previews.files, fileSystem);
    if (errors.empty()) {
        staged.status = host.status();
        staged.pending = true;
        staged.files = std::move(files);
        return;
    }
    staged.report.statusLines.push_back(writeFailureText(errors.front()));
    for (const FileError& error : errors) {
        staged.report.problems.push_back({error.path, error.reason});
    }
}

// data compared with the job's file, as --check compares; alsoAccepted, what standard output
// would have had (the header's guard differs).
void checkForm(const ConvertJob& job, const Sprite& sprite, std::span<const std::uint8_t> data,
               JobReport& report) {
    checkData(
        job, data,
        [&] {
            return std::vector<CheckedSprite>{{-1, job.spriteName, {data.begin(), data.end()}}};
        },
        report, formData(*job.form, sprite, job.spriteName));
}

// The sprite's other forms (ConvertJob::sameSprite): compared, or added to the files written
// with the job's output, their data kept with the previews'.
void otherForms(const ConvertJob& job, const Sprite& sprite, PreviewFiles* previews,
                JobReport& report) {
    for (const ConvertJob& other : job.sameSprite) {
        std::vector<std::uint8_t> data =
            formData(*other.form, sprite, other.spriteName, other.guardName);
        if (!previews) {
            checkForm(other, sprite, data, report);
            continue;
        }
        previews->pictures.push_back(std::move(data));
        previews->files.push_back({other.output, previews->pictures.back()});
    }
}

// One picture: its sprite built once, and from it the form's data, the warnings, the preview and
// the changes picture, then the check or the staged files.
void stageSprite(const ConvertJob& job, const JobPicture& picture, StagedJob& staged,
                 FileSystem& fileSystem) {
    JobReport& report = staged.report;
    CliHost host(picture.surface(), picture.palette);
    const Encoded encoded = encode(host, job.kind, *job.form, job.spriteName,
                                   job.output.empty() ? "-" : job.output, job.guardName);
    const Sprite& sprite = encoded.sprite;
    if (refusedAsStrict(job, picture, sprite.coverage, report)) return;
    report.sprites = {{job.spriteName, job.kind, sprite.bytes.size()}};
    if (!job.check.empty()) {
        checkForm(job, sprite, host.output(), report);
        otherForms(job, sprite, nullptr, report);
        if (!report.problems.empty()) return;
    } else {
        PreviewFiles previews;
        if (!job.preview.empty() || !job.previewChanges.empty()) {
            const PictureSurface& surface = picture.surface();
            if (!makePreviewFiles(
                    job, decodeSprite(job.kind, sprite.bytes), surface.width(), surface.height(),
                    [&] { return picture.changedPixels(sprite.coverage); },
                    "the changes picture could not be made", previews, report)) {
                return;
            }
        }
        addPaletteFile(job, picture.palette, previews);
        otherForms(job, sprite, &previews, report);
        stageOutput(job, host, previews, staged, fileSystem);
    }
    if (auto warning = picture.warning(job.kind, sprite.coverage)) {
        report.warnings.push_back(std::move(*warning));
    }
}

// The palette file is an input as the pictures are: no output may replace it.
std::optional<std::string> overwritesPaletteFile(std::span<const ConvertJob> jobs,
                                                 const std::string& paletteFile) {
    if (paletteFile.empty()) return std::nullopt;
    for (const ConvertJob& job : jobs) {
        for (const std::string* file :
             {&job.output, &job.preview, &job.previewChanges, &job.writePalette}) {
            if (!file->empty() && wouldOverwrite(*file, paletteFile)) {
                return *file + " would overwrite the palette file " + paletteFile;
            }
        }
    }
    return std::nullopt;
}

// The frame numbers of a tag in the order its direction plays them; a ping-pong turns at each
// end without showing the end frame twice.
std::vector<int> tagFrames(const FrameTag& tag) {
    std::vector<int> forward;
    for (int frame = tag.from; frame <= tag.to; ++frame) forward.push_back(frame);
    const bool reversed =
        tag.direction == TagDirection::Reverse || tag.direction == TagDirection::PingPongReverse;
    if (reversed) std::reverse(forward.begin(), forward.end());
    std::vector<int> played = forward;
    const bool pingPong =
        tag.direction == TagDirection::PingPong || tag.direction == TagDirection::PingPongReverse;
    if (pingPong && forward.size() > 2)
        played.insert(played.end(), forward.rbegin() + 1, forward.rend() - 1);
    return played;
}

// The job's animations and a layered file's tags, each tag an animation of its frames at their
// own durations, named as -d names a file ("run left" -> run_left). A tag whose name is taken
// already is left out, as its labels would clash. A BIN sheet has animations only in its index
// file.
std::vector<Animation> withTagAnimations(const ConvertJob& job, const LayeredPicture& layered) {
    std::vector<Animation> animations = job.animations;
    if (isBin(*job.form) && job.index.empty()) return animations;
    for (const FrameTag& tag : layered.tags) {
        Animation animation{labelFromFileName(tag.name), tagFrames(tag), {}};
        const bool named =
            std::any_of(animations.begin(), animations.end(),
                        [&](const Animation& other) { return other.name == animation.name; });
        if (named) continue;
        for (const int frame : animation.frames) {
            const bool known = frame >= 0 && frame < static_cast<int>(layered.durations.size());
            animation.durations.push_back(std::clamp(
                known ? layered.durations[static_cast<std::size_t>(frame)] : kDefaultFrameDuration,
                1, kMaxFrameDuration));
        }
        animations.push_back(std::move(animation));
    }
    return animations;
}

// The first of the sheet's options a job asks for, which a picture of one frame cannot take.
std::optional<std::string> sheetOption(const ConvertJob& job) {
    if (job.table) return "--table";
    if (!job.index.empty()) return "--index";
    if (!job.animations.empty()) return "--animation";
    if (job.dedupe) return "--dedupe";
    if (job.mirror) return "--mirror";
    if (job.crop) return "--crop";
    if (job.skipEmpty) return "--skip-empty";
    return std::nullopt;
}

void stagePicture(const ConvertJob& job, FileSystem& fileSystem, const PictureOpener& openPicture,
                  StagedJob& staged) {
    const std::optional<JobPicture> picture = loadJobPicture(job, openPicture, staged.report);
    if (!picture) return;
    if (!picture->layeredFrame && !job.frames) {
        if (const std::optional<std::string> option = sheetOption(job)) {
            staged.report.problems.push_back(
                {job.picture, *option + " needs --frames or a layered picture of several frames"});
            return;
        }
    }
    if (picture->layeredFrame) {
        // A layered file's frames side by side: a sheet of frames of its canvas.
        ConvertJob sheet = job;
        sheet.frames = picture->layeredFrame;
        sheet.animations = withTagAnimations(job, *picture->loaded.layered);
        for (ConvertJob& other : sheet.sameSprite) {
            other.frames = picture->layeredFrame;
            other.animations = withTagAnimations(other, *picture->loaded.layered);
        }
        runSheet(sheet, *picture, staged.report, fileSystem);
    } else if (job.frames) {
        runSheet(job, *picture, staged.report, fileSystem);
    } else {
        stageSprite(job, *picture, staged, fileSystem);
    }
}

}  // namespace

JobReport runJob(const ConvertJob& job, FileSystem& fileSystem, const PictureOpener& openPicture) {
    StagedJob staged = stageJob(job, fileSystem, openPicture);
    return commitJob(staged, fileSystem);
}

StagedJob stageJob(const ConvertJob& job, FileSystem& fileSystem,
                   const PictureOpener& openPicture) {
    StagedJob staged;
    // Memory that runs out for one picture fails that picture alone, on whichever thread it
    // ran: what it held is freed on the way out, its temporary files removed, and nothing of
    // it is written.
    try {
        stagePicture(job, fileSystem, openPicture, staged);
    } catch (const std::bad_alloc&) {
        StagedJob failed;
        failed.report.statusLines = std::move(staged.report.statusLines);
        failed.report.problems.push_back({job.picture, "out of memory"});
        return failed;
    }
    return staged;
}

JobReport commitJob(StagedJob& staged, FileSystem& fileSystem) {
    JobReport report = std::move(staged.report);
    if (!staged.pending) return report;
    staged.pending = false;
    const std::vector<FileError> errors = staged.outputs.commit(fileSystem);
    report.statusLines.push_back(errors.empty() ? staged.status + std::string(kDoneText)
                                                : writeFailureText(errors.front()));
    for (const FileError& error : errors) report.problems.push_back({error.path, error.reason});
    if (errors.empty()) report.files = std::move(staged.files);
    return report;
}

std::variant<std::vector<ConvertJob>, UsageError> planJobs(const ConvertOptions& options) {
    std::vector<ConvertJob> jobs;
    for (const std::string& picture : options.pictures) {
        ConvertJob job;
        job.picture = picture;
        job.kind = options.kind;
        job.form = options.form;
        if (!options.autodetect) job.palette = options.palette.value_or(PaletteSlots::defaults());
        job.preview = options.preview;
        job.previewChanges = options.previewChanges;
        job.key = options.key;
        job.writePalette = options.writePalette;
        job.nearest = options.nearest;
        job.frames = options.frames;
        job.skipEmpty = options.skipEmpty;
        job.layered.frame = options.frame;
        job.layered.layers = options.layers;
        job.tag = options.tag;
        job.table = options.table;
        job.dedupe = options.dedupe;
        job.mirror = options.mirror;
        job.crop = options.crop;
        job.index = options.index;
        job.animations = options.animations;
        job.check = options.check;
        if (options.frames && isBin(*options.form)) job.frameDir = options.outputDir;
        job.strict = options.strict;
        job.ifChanged = options.ifChanged;
        job.listOnly = options.listOutputs;
        // Standard input has no file name: under -d its files take the sprite's name.
        const std::string baseName = picture == "-"
                                         ? labelFromFileName(options.spriteName.value_or("sprite"))
                                         : baseNameOf(picture);
        if (options.outputDir.empty()) {
            job.output = options.output;
            job.spriteName = options.spriteName.value_or("sprite");
        } else {
            job.output =
                pathIn(options.outputDir, baseName + "." + std::string(options.form->extension));
            // The file names keep the pictures' names, so that Makefile rules still match.
            job.spriteName = options.spriteName.value_or(labelFromFileName(baseName));
        }
        // A check compares with what writing the checked file would give.
        const std::string& file = job.check.empty() ? job.output : job.check;
        job.guardName = headerGuardName(file == "-" ? std::string() : file, job.spriteName);
        jobs.push_back(std::move(job));
    }
    if (auto clash = claimOutputs(jobs)) return UsageError{std::move(*clash)};
    if (auto clash = overwritesPaletteFile(jobs, options.paletteFile)) {
        return UsageError{std::move(*clash)};
    }
    return jobs;
}

}  // namespace grivane
