// Fuzzes the picture loader with arbitrary file contents, then every conversion and the preview.
#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "picture/picture_loader.h"

#include <cstdint>
#include <cstdlib>

#include <QCoreApplication>
#include <QFile>
#include <QString>

using namespace grivane;

namespace {

QString scratchPath;

// Any broken promise of the loader or the layouts is a crash for the fuzzer to report.
void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Image plug-ins are found through the application object.
    static QCoreApplication application(*argc, *argv);
    scratchPath =
        QStringLiteral("/dev/shm/grivane-fuzz-%1.img").arg(QCoreApplication::applicationPid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(scratchPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const PictureLoadResult result = loadPicture(scratchPath);
    check(result.picture.has_value() != result.error.has_value());
    if (!result.picture) return 0;

    const PictureSurface& picture = result.picture->surface;
    check(picture.width() <= kMaxPictureWidth && picture.height() <= kMaxPictureHeight);
    check(result.picture->image.width() == picture.width());
    check(result.picture->image.height() == picture.height());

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
