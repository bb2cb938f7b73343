// Fuzzes the picture loader with arbitrary file contents, then every conversion and the preview.
// The loader's size check must see the size the picture is decoded at, and a picture decoded
// straight into its surface must be the one composed from its straight pixels.
#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "picture/picture_loader.h"
#include "picture/qt_picture_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QCoreApplication>

using namespace grivane;

namespace {

// Any broken promise of the loader or the layouts is a crash for the fuzzer to report.
void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Image plug-ins are found through the application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PictureLoadOptions options;
    options.fallback = decodeWithQt;
    // The size check is asked at most once, and of the size the picture is decoded at.
    std::optional<AnnouncedPicture> announced;
    int asked = 0;
    options.checkSize = [&](const AnnouncedPicture& picture) {
        announced = picture;
        ++asked;
        return std::nullopt;
    };
    const PictureLoadResult result = decodePicture({data, size}, "fuzzed", options);
    check(result.picture.has_value() != result.error.has_value());
    check(asked <= 1);
    if (!result.picture) return 0;

    const PictureSurface& picture = result.picture->surface;
    check(!announced ||
          (announced->width == picture.width() && announced->height == picture.height()));
    // Decoded straight into the surface where no straight pixels are kept, the same picture.
    PictureLoadOptions alone;
    alone.fallback = decodeWithQt;
    alone.straightPixels = false;
    const PictureLoadResult composed = decodePicture({data, size}, "fuzzed", alone);
    check(composed.picture && composed.picture->surface == picture);
    check(picture.width() <= kMaxPictureWidth && picture.height() <= kMaxPictureHeight);
    check(result.picture->pixels.width == picture.width());
    check(result.picture->pixels.height == picture.height());
    check(result.picture->pixels.bytes.size() == static_cast<std::size_t>(picture.width()) *
                                                     static_cast<std::size_t>(picture.height()) *
                                                     4);

    const PaletteSlots palette;
    for (SpriteKind kind : {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
        const std::vector<std::uint8_t> bytes = spriteBytes(kind, picture, palette);
        const std::optional<PreviewImage> preview = decodeSprite(kind, bytes);
        check(preview.has_value() && preview->height == picture.height());
        for (OutputFormat format : {OutputFormat::Asm, OutputFormat::C}) {
            check(!spriteText(kind, picture, palette, format, "sprite").empty());
        }
    }
    return 0;
}
