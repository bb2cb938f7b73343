// The page's C interface (grivane_web.h): the windows' commands on the conversion core.
#include "grivane_web.h"

#include "conversion/autodetect.h"
#include "conversion/changes_image.h"
#include "conversion/conversion_host.h"
#include "conversion/header_text.h"
#include "conversion/nearest_match.h"
#include "conversion/palette_coverage.h"
#include "conversion/preview.h"
#include "conversion/reverse_picture.h"
#include "conversion/sprite_encoder.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"
#include "conversion/status_texts.h"
#include "conversion/transparency_key.h"
#include "picture/picture_bytes.h"
#include "picture/picture_decoders.h"
#include "picture/plugin_formats.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace grivane {
namespace {

// The page's form choice, in the order of its form list: BIN, ASM, ASM for GNU as, C, header.
const OutputForm& formOf(int form) {
    // A number outside 0 to 4 falls back to entry 1, the Motorola assembler form. Each pair must
    // be a spelling findOutputForm knows, since its result is dereferenced directly.
    static constexpr std::string_view kSpellings[][2] = {
        {"bin", ""}, {"asm", "motorola"}, {"asm", "gnu"}, {"c", ""}, {"h", ""}};
    const auto& spelling = kSpellings[form >= 0 && form < 5 ? form : 1];
    return *findOutputForm(spelling[0], spelling[1]);
}

// Both surfaces and alpha describe the same pixels; alpha has one byte for each, row by row, so
// the pixel at x, y is entry y * width + x.
struct Loaded {
    PictureSurface shown;   // over the picture box's background, as the encoders read it
    PictureSurface stored;  // the colours as the file stores them, for the nearest matching
    std::vector<std::uint8_t> alpha;
};

// The one picture the exported calls work on. grivane_open empties it before reading a file, while
// grivane_reverse replaces it only on success.
std::optional<Loaded> current;
// Results stay in these three until a later call changes them. The page reads them through pointer
// and size pairs, and a change can move the storage, so it must fetch the pointer again after each
// call that writes.
std::string status;
std::vector<std::uint8_t> output;
std::string frameList;

// Reads four entries, so the page must pass at least that many.
PaletteSlots paletteOf(const std::int32_t* colors) {
    return {colors[0], colors[1], colors[2], colors[3]};
}

// Any number other than 0 and 1 means the masked kind; an unknown kind is not refused.
SpriteKind kindOf(int kind) {
    return kind == 0   ? SpriteKind::Genlib
           : kind == 1 ? SpriteKind::Graphlib
                       : SpriteKind::GraphlibMasked;
}

// What the encoders need of the page: the status line and the bytes they make.
class PageHost : public ConversionHost {
public:
    PageHost(const PictureSurface& picture, const PaletteSlots& palette)
        : picture_(picture), palette_(palette) {}
    const PictureSurface& picture() const override { return picture_; }
    void setStatus(std::string_view text) override { status.assign(text); }
    void appendStatus(std::string_view text) override { status.append(text); }
    void processEvents() override {}
    PaletteSlots readPalette() override { return palette_; }
    // Text forms end up in the same byte buffer as binary ones, so the page fetches either in the
    // same way.
    void setOutputText(std::string text) override { output.assign(text.begin(), text.end()); }
    // Keeps the bytes for the page to fetch instead of writing a file; the path is ignored and the
    // empty result reports no error.
    std::optional<FileError> writeSpriteFile(const std::string&,
                                             std::span<const std::uint8_t> bytes) override {
        output.assign(bytes.begin(), bytes.end());
        return std::nullopt;
    }

private:
    // A reference, not a copy: the surface must outlive the host, so grivane_convert declares its
    // picture before the host.
    const PictureSurface& picture_;
    PaletteSlots palette_;
};

// The picture the conversion runs on: as shown, or with every pixel moved onto the slots.
PictureSurface pictureFor(const PaletteSlots& palette, bool nearest, int* moved = nullptr) {
    // Needs a loaded picture, which the callers check first. Without nearest matching, moved is
    // left untouched.
    if (!nearest) return current->shown;
    // Matching starts from the stored colours and their alpha, not from the surface already
    // composed over the background.
    NearestMatch matched = matchNearest(current->stored, current->alpha, palette);
    if (moved) *moved = matched.movedPixels;
    // A member of a local is not moved implicitly on return, so without the move the whole surface
    // would be copied.
    return std::move(matched.picture);
}

// After nearest matching, looking for colours in no slot would not show what changed, so the flags
// come from comparing with the stored colours instead. The picture must be the one pictureFor gave
// for the same palette and choice.
std::vector<bool> flagsFor(const PictureSurface& picture, const PaletteSlots& palette,
                           bool nearest) {
    return nearest ? movedPixelMap(current->stored, current->alpha, picture)
                   : unmatchedPixelMap(picture, palette);
}

// Fills output, frameList and status, or on a frame size that gives no grid sets only status and
// returns false. The caller must have cleared frameList, because lines are appended to it.
bool convertSheet(SpriteKind kind, const OutputForm& form, const PictureSurface& picture,
                  const PaletteSlots& palette, const std::string& name, FrameSize frame,
                  bool skipEmpty) {
    std::string reason;
    const std::optional<SheetGrid> grid =
        sheetGrid(picture.width(), picture.height(), frame, &reason);
    if (!grid) {
        status = " " + reason;
        return false;
    }
    // Every form is printed from the frames' BIN bytes, as grivane-convert prints it.
    std::vector<SheetFrame> frames =
        grivane::convertSheet(picture, frameCells(*grid), kind, palette, name);
    if (skipEmpty) {
        // Frames are dropped only after conversion, since the test needs the coverage of the built
        // sprite. Those left keep their cell index, so the list of frames can have gaps.
        std::erase_if(frames, [kind](const SheetFrame& each) {
            return drawsNothing(kind, each.sprite.coverage);
        });
    }
    std::vector<HeaderFrame> parts;
    parts.reserve(frames.size());
    for (const SheetFrame& each : frames) {
        parts.push_back({each.name, each.sprite.bytes});
        // One line for each frame kept: its cell index, name and size in bytes, separated by
        // spaces.
        frameList += std::to_string(each.cell.index) + " " + each.name + " " +
                     std::to_string(each.sprite.bytes.size()) + "\n";
    }
    output = framesData(form, kind, spriteGeometry(kind, frame.width, frame.height), parts, name);
    // The grid's count still includes the cells skipped as empty; the last number is what remains.
    status = sheetStatusText(grid->count(), frame.width, frame.height, frames.size()) +
             std::string(kDoneText);
    return true;
}

// The fallback of the page's loader. What only Qt's image-format plug-ins read on the desktop
// (WebP, TGA, TIFF, ...) is refused by name, saying where it is read; the page has no exact
// decoder of its own for those formats.
DecodeOutcome refuseInPage(std::span<const std::uint8_t>, const std::string& formatHint,
                           PictureSizeLimit) {
    // Judged by the extension alone; the file's bytes are not looked at here.
    const std::string_view format = pluginFormatName(formatHint);
    if (format.empty()) return failedOutcome("not a picture of a format this program reads");
    return failedOutcome(std::string(format) +
                         " pictures are not read in the page; the desktop program reads them "
                         "through Qt's image-format plug-ins (" +
                         std::string(kPluginPackage) + ")");
}

// The file name's extension in lower case, as the desktop loader hints its fallback.
std::string extensionOf(std::string_view name) {
    // The text after the last dot: a.tar.GZ gives gz, and a name with no dot or with one at its
    // end gives an empty string.
    const std::size_t dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view{}
                                                        : name.substr(dot + 1));
    for (char& c : extension) {
        // Only ASCII letters change, so the bytes of a UTF-8 name beyond them stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace
}  // namespace grivane

using namespace grivane;

// Turns the name into the string export_name wants, so the module exports the function under
// exactly the spelling given here.
#define GRIVANE_EXPORT(name) __attribute__((export_name(#name)))

extern "C" {

// malloc may return null for a size of 0, which would look like a failure, so at least one byte is
// asked for. The page gives the memory back through grivane_free.
GRIVANE_EXPORT(grivane_alloc) void* grivane_alloc(std::size_t size) {
    return std::malloc(size > 0 ? size : 1);
}
GRIVANE_EXPORT(grivane_free) void grivane_free(void* memory) { std::free(memory); }

GRIVANE_EXPORT(grivane_status) const char* grivane_status() { return status.data(); }
GRIVANE_EXPORT(grivane_status_size) std::size_t grivane_status_size() { return status.size(); }
// The pointer may be null while output is empty; the size tells whether there is anything to read.
GRIVANE_EXPORT(grivane_output) const std::uint8_t* grivane_output() { return output.data(); }
GRIVANE_EXPORT(grivane_output_size) std::size_t grivane_output_size() { return output.size(); }
GRIVANE_EXPORT(grivane_frames) const char* grivane_frames() { return frameList.data(); }
GRIVANE_EXPORT(grivane_frames_size) std::size_t grivane_frames_size() { return frameList.size(); }

GRIVANE_EXPORT(grivane_status_text) void grivane_status_text(int which, int slot) {
    static constexpr const char* kSlotNames[] = {"White", "Light Gray", "Dark Gray", "Black"};
    if (which == 0) {
        // The mask keeps the index within the four names: 5 picks Light Gray and -1 picks Black.
        status = pickingText(kSlotNames[slot & 3]);
    } else if (which == 1) {
        status = kDoneText;
    } else {
        status = kNoPictureText;
    }
}

GRIVANE_EXPORT(grivane_open)
int grivane_open(const std::uint8_t* bytes, std::size_t size, const char* name,
                 std::size_t nameSize, int sheet) {
    // Dropped before the file is looked at, so a failed open leaves no picture instead of the
    // previous one.
    current.reset();
    PictureSizeLimit limit;
    // A sheet may be larger than a single picture; grivane_convert checks the single size again
    // when no frame size is given.
    if (sheet) limit = {kMaxSheetWidth, kMaxSheetHeight};
    const std::span<const std::uint8_t> file{bytes, size};
    // The header first, as the loader reads a file: a forged huge size costs nothing.
    if (const auto announced = announcedSize(file); announced && !fitsLimit(*announced, limit)) {
        status = kInvalidPictureText;
        return 0;
    }
    const std::string_view fileName{name, nameSize};
    DecodeOutcome outcome = decodeBytes(file, limit, refuseInPage, extensionOf(fileName));
    if (!outcome.pixels) {
        // A size found too large only while decoding gets the same message as one refused from the
        // header.
        status = outcome.kind == PictureErrorKind::TooLarge
                     ? std::string(kInvalidPictureText)
                     : loadFailureText(fileName, outcome.reason);
        return 0;
    }
    const RgbaPixels& pixels = *outcome.pixels;
    Loaded loaded;
    loaded.shown = composeOverBackground(pixels);
    loaded.stored = PictureSurface(pixels.width, pixels.height);
    loaded.alpha.reserve(static_cast<std::size_t>(pixels.width) * pixels.height);
    // Colour and alpha are split here: stored takes the colour without blending, and alpha is
    // appended in the row order that grivane_pixels later walks.
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            loaded.stored.setPixel(x, y, pixels.colorAt(x, y));
            loaded.alpha.push_back(pixels.alphaAt(x, y));
        }
    }
    // Set only once all the parts are filled, so the other calls never see half a picture.
    current = std::move(loaded);
    status = imageSizeText(pixels.width, pixels.height);
    return 1;
}

GRIVANE_EXPORT(grivane_width) int grivane_width() { return current ? current->shown.width() : 0; }
GRIVANE_EXPORT(grivane_height) int grivane_height() {
    return current ? current->shown.height() : 0;
}
GRIVANE_EXPORT(grivane_color_at) std::int32_t grivane_color_at(int x, int y) {
    return current ? current->shown.Point(x, y) : kNoColor;
}

// Leaves the shown picture in output as RGBA, four bytes a pixel. Alpha is 0xFF throughout because
// the background is already blended in. Without a picture the output is empty.
GRIVANE_EXPORT(grivane_picture) void grivane_picture() {
    output.clear();
    if (!current) return;
    for (int y = 0; y < current->shown.height(); ++y) {
        for (const ColorValue color : current->shown.row(y)) {
            output.insert(output.end(), {static_cast<std::uint8_t>(redOf(color)),
                                         static_cast<std::uint8_t>(greenOf(color)),
                                         static_cast<std::uint8_t>(blueOf(color)), 0xFF});
        }
    }
}

// Unlike grivane_picture, gives the colours as stored together with the file's own alpha.
GRIVANE_EXPORT(grivane_pixels) void grivane_pixels() {
    output.clear();
    if (!current) return;
    // Steps through alpha in the same row order as the loops, so one running index is enough.
    std::size_t at = 0;
    for (int y = 0; y < current->stored.height(); ++y) {
        for (const ColorValue color : current->stored.row(y)) {
            output.insert(
                output.end(),
                {static_cast<std::uint8_t>(redOf(color)), static_cast<std::uint8_t>(greenOf(color)),
                 static_cast<std::uint8_t>(blueOf(color)), current->alpha[at++]});
        }
    }
}

// The array needs room for four colours, written white first and black last; without a picture it
// stays untouched and the result is 0.
GRIVANE_EXPORT(grivane_autodetect) int grivane_autodetect(std::int32_t* palette) {
    if (!current) {
        status = kNoPictureText;
        return 0;
    }
    const AutodetectResult result = autodetectPalette(current->shown);
    palette[0] = result.palette.white;
    palette[1] = result.palette.lightGray;
    palette[2] = result.palette.darkGray;
    palette[3] = result.palette.black;
    status = autodetectStatusText(result);
    return result.distinctColors;
}

GRIVANE_EXPORT(grivane_convert)
int grivane_convert(int kind, int form, const std::int32_t* colors, const char* name,
                    std::size_t nameSize, int nearest, int frameWidth, int frameHeight,
                    int skipEmpty) {
    // Cleared before the checks, so a conversion that fails leaves no earlier result behind to be
    // taken for its own.
    output.clear();
    frameList.clear();
    if (!current) {
        status = kNoPictureText;
        return 0;
    }
    const PaletteSlots palette = paletteOf(colors);
    const SpriteKind spriteKind = kindOf(kind);
    const OutputForm& spriteForm = formOf(form);
    const std::string spriteName(name, nameSize);
    const PictureSurface picture = pictureFor(palette, nearest != 0);
    // Both sizes must be positive for a sheet; with either at 0 the whole picture is converted as
    // one sprite.
    if (frameWidth > 0 && frameHeight > 0) {
        return convertSheet(spriteKind, spriteForm, picture, palette, spriteName,
                            {frameWidth, frameHeight}, skipEmpty != 0)
                   ? 1
                   : 0;
    }
    // Needed although the picture is already open: it may have been opened under the sheet limit
    // or built by grivane_reverse.
    if (picture.width() > kMaxPictureWidth || picture.height() > kMaxPictureHeight) {
        status = kInvalidPictureText;
        return 0;
    }
    PageHost host(picture, palette);
    encode(host, spriteKind, spriteForm, spriteName, spriteName + ".bin");
    // Appended, so whatever the encoder reported through the host stays in front.
    status += kDoneText;
    return 1;
}

GRIVANE_EXPORT(grivane_coverage)
void grivane_coverage(int kind, const std::int32_t* colors, int nearest, int* counts) {
    (void)kind;  // every kind counts the same pixels
    // The array must hold five counts; they are zeroed first, so a call without a picture still
    // gives defined values.
    for (int i = 0; i < 5; ++i) counts[i] = 0;
    if (!current) return;
    const PaletteSlots palette = paletteOf(colors);
    const PaletteCoverage coverage = paletteCoverage(pictureFor(palette, nearest != 0), palette);
    // Black comes first and white fourth here, whereas grivane_autodetect writes white first and
    // black last.
    counts[0] = coverage.black;
    counts[1] = coverage.lightGray;
    counts[2] = coverage.darkGray;
    counts[3] = coverage.white;
    counts[4] = coverage.unmatched;
}

// Builds each frame's sprite and decodes its bytes again, so the preview shows what the conversion
// makes of the picture. Returns the number of changed pixels, or -1 with output empty when there
// is no picture, no grid or a sprite that does not decode.
GRIVANE_EXPORT(grivane_preview)
int grivane_preview(int kind, const std::int32_t* colors, int nearest, int frameWidth,
                    int frameHeight) {
    output.clear();
    if (!current) return -1;
    const PaletteSlots palette = paletteOf(colors);
    const SpriteKind spriteKind = kindOf(kind);
    const PictureSurface picture = pictureFor(palette, nearest != 0);
    const int width = picture.width();
    const int height = picture.height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // A sheet is shown frame by frame in place; a single picture is one frame of its own size.
    FrameSize frame{width, height};
    if (frameWidth > 0 && frameHeight > 0) frame = {frameWidth, frameHeight};
    const std::optional<SheetGrid> grid = sheetGrid(width, height, frame);
    if (!grid) return -1;
    for (const FrameCell& cell : frameCells(*grid)) {
        const std::optional<PreviewImage> decoded = decodeSprite(
            spriteKind, buildSprite(spriteKind, frameView(picture, cell), palette).bytes);
        if (!decoded) return -1;
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 0; x < cell.width; ++x) {
                // Source rows step by the decoded width, while only the cell's width is copied. In
                // a picture 64 wide, pixel 3, 2 of a cell at left 16 and top 8 lands at (8 + 2) *
                // 64 + 16 + 3 = 659.
                pixels[static_cast<std::size_t>(cell.top + y) * width + cell.left + x] =
                    decoded->pixels[static_cast<std::size_t>(y) * decoded->width + x];
            }
        }
    }
    std::vector<bool> flags = flagsFor(picture, palette, nearest != 0);
    // A masked sprite's key, the colour in no slot that most pixels have, is meant to be
    // transparent, as the command line and the preview window take it: not a stray.
    if (spriteKind == SpriteKind::GraphlibMasked && !nearest) {
        // The key is sought over the whole picture, so a sheet's frames share one. Nearest
        // matching is left out because its flags mark moved pixels, not colours in no slot.
        if (const std::optional<ColorValue> key = mostFrequentUnmatched(picture, palette)) {
            std::size_t at = 0;
            for (int y = 0; y < height; ++y) {
                for (const ColorValue color : picture.row(y)) {
                    if (color == *key) flags[at] = false;
                    ++at;
                }
            }
        }
    }
    const PreviewImage shown = changesImage({width, height, pixels}, width, height, flags);
    // Counted after the key's flags are cleared, so transparent pixels do not add to the result.
    int changed = 0;
    for (const bool flag : flags) changed += flag ? 1 : 0;
    output.reserve(shown.pixels.size() * 4);
    for (const std::uint32_t argb : shown.pixels) {
        // Reorders each packed value into RGBA bytes: 0xFF102030 becomes 10 20 30 FF.
        output.insert(output.end(),
                      {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                       static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
    }
    return changed;
}

// Runs the whole matching just for its count and discards the picture; the result is 0 without a
// picture too.
GRIVANE_EXPORT(grivane_nearest) int grivane_nearest(const std::int32_t* colors) {
    if (!current) return 0;
    int moved = 0;
    pictureFor(paletteOf(colors), true, &moved);
    return moved;
}

// Reads sprite data back into a picture that becomes the current one, ready for the other calls.
// On a failure it returns 0 with the reason in status and keeps the picture that was there.
GRIVANE_EXPORT(grivane_reverse)
int grivane_reverse(const std::uint8_t* data, std::size_t size, int kind,
                    const std::int32_t* colors) {
    const SpriteKind spriteKind = kindOf(kind);
    const PaletteSlots palette = paletteOf(colors);
    // Checked before the data is read, so a palette problem is reported even when the data is bad
    // as well.
    if (auto problem = reversePaletteProblem(spriteKind, palette, kPictureBoxBackground)) {
        status = " " + *problem;
        return 0;
    }
    auto read = readSprites(spriteKind, {data, size});
    if (auto* error = std::get_if<SpriteDataError>(&read)) {
        status = " " + describe(*error);
        return 0;
    }
    const auto& sprites = std::get<std::vector<SpriteImage>>(read);
    auto laid = layOutSprites(sprites, spriteKind, palette, {});
    if (auto* reason = std::get_if<std::string>(&laid)) {
        status = " " + *reason;
        return 0;
    }
    PictureSurface& picture = std::get<PictureSurface>(laid);
    Loaded loaded;
    // Copied before the loop below, so stored keeps kNoColor at the pixels that shown gets in the
    // background colour.
    loaded.stored = picture;
    // Each pixel counts as opaque until the loop finds it without a colour.
    loaded.alpha.assign(static_cast<std::size_t>(picture.width()) * picture.height(), 0xFF);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.Point(x, y) == kNoColor) {
                picture.setPixel(x, y, kPictureBoxBackground);
                // Such a pixel is shown as background and marked transparent in alpha: in a
                // picture 16 wide, pixel 5, 2 is entry 2 * 16 + 5 = 37.
                loaded.alpha[static_cast<std::size_t>(y) * picture.width() + x] = 0;
            }
        }
    }
    // Here picture is a reference into laid and is emptied by the move, so the status text below
    // takes its size from loaded.shown.
    loaded.shown = std::move(picture);
    status = " " + std::to_string(sprites.size()) + (sprites.size() == 1 ? " sprite" : " sprites") +
             " read into a picture of " + std::to_string(loaded.shown.width()) + "x" +
             std::to_string(loaded.shown.height()) + " (pixels).";
    current = std::move(loaded);
    return 1;
}

}  // extern "C"
