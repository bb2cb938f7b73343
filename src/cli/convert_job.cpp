// One picture through the loader, the palette, the encoder and the atomic file output.
#include "cli/convert_job.h"

#include "cli/cli_host.h"
#include "cli/color_matching.h"
#include "cli/output_clashes.h"
#include "cli/sheet_job.h"
#include "cli/sprite_label.h"
#include "conversion/autodetect.h"
#include "conversion/file_output.h"
#include "conversion/header_text.h"
#include "conversion/nearest_match.h"
#include "conversion/palette_coverage.h"
#include "conversion/preview.h"
#include "conversion/sprite_encoder.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "conversion/status_texts.h"
#include "picture/picture_loader.h"
#include "picture/png_writer.h"

#include <cstdint>
#include <span>

namespace grivane {

namespace {

const char* extensionFor(OutputFormat format) {
    switch (format) {
        case OutputFormat::Bin:
            return "bin";
        case OutputFormat::Asm:
            return "asm";
        case OutputFormat::C:
            return "h";
    }
    return "";
}

// The file name without its folder and without its last extension ("rock.v2.bmp" -> "rock.v2").
std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

std::string pathIn(const std::string& directory, const std::string& name) {
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The sprite decoded from its BIN bytes, cropped to the picture's own width, as PNG bytes:
// opaque but for a masked sprite's transparent pixels.
std::optional<std::vector<std::uint8_t>> previewPng(SpriteKind kind, const PictureSurface& picture,
                                                    const PaletteSlots& palette) {
    const std::vector<std::uint8_t> bytes = spriteBytes(kind, picture, palette);
    const std::optional<PreviewImage> decoded = decodeSprite(kind, bytes);
    if (!decoded || decoded->width < picture.width() || decoded->height < picture.height()) {
        return std::nullopt;
    }
    return encodeArgbPng(picture.width(), picture.height(), decoded->pixels, decoded->width,
                         kind == SpriteKind::GraphlibMasked);
}

}  // namespace

JobReport runJob(const ConvertJob& job, FileSystem& fileSystem, const PictureOpener& openPicture) {
    StagedJob staged = stageJob(job, fileSystem, openPicture);
    return commitJob(staged, fileSystem);
}

StagedJob stageJob(const ConvertJob& job, FileSystem& fileSystem,
                   const PictureOpener& openPicture) {
    StagedJob staged;
    JobReport& report = staged.report;
    PictureLoadOptions options;
    options.sources = PictureSources::FilesAndStreams;
    options.fallback = job.fallback;
    options.open = openPicture;
    if (job.frames) options.limit = {kMaxSheetWidth, kMaxSheetHeight};
    const PictureLoadResult loaded = loadPicture(job.picture, options);
    if (loaded.error) {
        if (loaded.error->kind == PictureError::Kind::TooLarge) {
            report.statusLines.emplace_back(kInvalidPictureText);
        }
        report.problems.push_back({job.picture, loaded.error->reason});
        return staged;
    }
    const PictureSurface& shown = loaded.picture->surface;
    report.statusLines.push_back(imageSizeText(shown.width(), shown.height()));
    // The nearest-colour matching reads the colours as stored, not as shown.
    const StoredPicture stored =
        job.nearest ? storedPicture(loaded.picture->pixels) : StoredPicture{};

    PaletteSlots palette = job.palette.value_or(PaletteSlots::defaults());
    if (!job.palette) {
        AutodetectResult detected;
        if (job.nearest) {
            detected = autodetectByFrequency(stored.colors, stored.alpha);
            // Every other colour moves to one of the four, so none is left out.
            detected.pictureColors = detected.distinctColors;
        } else {
            detected = autodetectPalette(shown);
        }
        report.statusLines.push_back(autodetectStatusText(detected));
        // With fewer colours one colour lands in two slots and its pixels get the wrong grey.
        if (detected.distinctColors < 4) {
            report.problems.push_back(
                {job.picture, "only " + std::to_string(detected.distinctColors) + " colour" +
                                  (detected.distinctColors == 1 ? "" : "s") +
                                  " found; autodetection needs four, give the palette with -p"});
            return staged;
        }
        // With more, the colours left out of the slots would silently turn White.
        if (detected.pictureColors > 4) {
            report.problems.push_back({job.picture, tooManyColorsReason(detected.pictureColors)});
            return staged;
        }
        palette = detected.palette;
    }
    std::optional<NearestMatch> matched;
    if (job.nearest) {
        matched = matchNearest(stored.colors, stored.alpha, palette);
        report.statusLines.push_back(movedPixelsText(matched->movedPixels));
    }
    // What the exact conversion runs on: the picture as shown, or its pixels moved onto the slots.
    const PictureSurface& picture = matched ? matched->picture : shown;
    // Under --nearest every pixel of alpha 128 or more has its slot and the others are meant to
    // be White or transparent: there is nothing to warn of.
    if (job.strict && !matched) {
        if (std::optional<std::string> warning =
                unmatchedWarning(job.kind, paletteCoverage(picture, palette))) {
            report.problems.push_back({job.picture, std::move(*warning)});
            return staged;
        }
    }
    if (job.frames || !job.check.empty()) {
        std::vector<bool> changes;
        if (!job.previewChanges.empty()) {
            changes = matched ? movedPixelMap(stored.colors, stored.alpha, picture)
                              : unmatchedPixelMap(picture, palette);
        }
        finishSheetOrCheck(job, picture, palette, changes, report, fileSystem);
        if (!matched && report.problems.empty()) {
            if (auto warning = unmatchedWarning(job.kind, paletteCoverage(picture, palette))) {
                report.warnings.push_back(std::move(*warning));
            }
        }
        return staged;
    }

    // The pictures that go with the output are made first, so that all are written together.
    std::optional<std::vector<std::uint8_t>> preview;
    std::optional<std::vector<std::uint8_t>> changes;
    std::vector<FileToWrite> companions;
    if (!job.preview.empty()) {
        preview = previewPng(job.kind, picture, palette);
        if (!preview) {
            report.problems.push_back({job.preview, "the preview could not be made"});
            return staged;
        }
        companions.push_back({job.preview, *preview});
    }
    if (!job.previewChanges.empty()) {
        const std::vector<bool> flags = matched
                                            ? movedPixelMap(stored.colors, stored.alpha, picture)
                                            : unmatchedPixelMap(picture, palette);
        changes = changesPng(job.kind, picture, palette, flags);
        if (!changes) {
            report.problems.push_back(
                {job.previewChanges, "the changes picture could not be made"});
            return staged;
        }
        companions.push_back({job.previewChanges, *changes});
    }

    const OutputTarget target{job.output};
    CliHost host(picture, palette, target, companions, fileSystem);
    std::vector<FileError> errors;
    if (job.format == OutputFormat::Bin) {
        encodeBin(host, job.kind, target.isStandardOutput() ? "-" : job.output);
        errors = host.writeErrors();
        staged.outputs = std::move(host.stagedOutputs());
    } else {
        encodeText(host, job.kind, job.format, job.spriteName);
        // The tool's own forms keep the status of the windows' form they stand for.
        if (job.header) {
            host.setOutputText(headerText(buildSprite(job.kind, picture, palette), job.spriteName));
        } else if (job.format == OutputFormat::Asm && job.syntax == ConvertOptions::Syntax::Gnu) {
            host.setOutputText(printSpriteText(buildSprite(job.kind, picture, palette),
                                               kGnuAsmDialect, job.spriteName));
        }
        errors = staged.outputs.stage(target, bytesOf(host.outputText()), companions, fileSystem);
        if (!errors.empty()) host.setStatus(writeFailureText(errors.front()));
    }
    if (errors.empty()) {
        staged.status = host.status();
        staged.pending = true;
    } else {
        report.statusLines.push_back(host.status());
        for (const FileError& error : errors) report.problems.push_back({error.path, error.reason});
    }
    if (!matched) {
        if (std::optional<std::string> warning = unmatchedWarning(job.kind, host.coverage())) {
            report.warnings.push_back(std::move(*warning));
        }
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
    return report;
}

std::variant<std::vector<ConvertJob>, UsageError> planJobs(const ConvertOptions& options) {
    std::vector<ConvertJob> jobs;
    for (const std::string& picture : options.pictures) {
        ConvertJob job;
        job.picture = picture;
        job.kind = options.kind;
        job.format = options.format;
        job.header = options.header;
        job.syntax = options.syntax;
        if (!options.autodetect) job.palette = options.palette.value_or(PaletteSlots::defaults());
        job.preview = options.preview;
        job.previewChanges = options.previewChanges;
        job.nearest = options.nearest;
        job.frames = options.frames;
        job.skipEmpty = options.skipEmpty;
        job.check = options.check;
        if (options.frames && options.format == OutputFormat::Bin) job.frameDir = options.outputDir;
        job.strict = options.strict;
        const std::string baseName = baseNameOf(picture);
        if (options.outputDir.empty()) {
            job.output = options.output;
            job.spriteName = options.spriteName.value_or("sprite");
        } else {
            job.output = pathIn(options.outputDir, baseName + "." + extensionFor(options.format));
            // The file names keep the pictures' names, so that Makefile rules still match.
            job.spriteName = options.spriteName.value_or(labelFromFileName(baseName));
        }
        jobs.push_back(std::move(job));
    }
    if (auto clash = claimOutputs(jobs)) return UsageError{std::move(*clash)};
    return jobs;
}

}  // namespace grivane
