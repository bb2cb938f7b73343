// The encoders' two forms: the fixed order of host effects around one layout.
#include "conversion/sprite_encoder.h"

#include "conversion/plane_set.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "conversion/status_texts.h"
#include "conversion/width_padding.h"

namespace grivane {

namespace {

// Status replaced, creating text appended, events processed once, palette read once. The
// layout then samples the picture as it stands after the events ran.
PaletteSlots announce(ConversionHost& host, SpriteKind kind, OutputFormat format,
                      std::string_view path) {
    setWidthStatus(host.picture().width(), groupSize(kind), widthText(kind, format), host);
    host.appendStatus(creatingText(kind, format, path));
    host.processEvents();
    return host.readPalette();
}

}  // namespace

std::optional<FileError> encodeBin(ConversionHost& host, SpriteKind kind, const std::string& path) {
    const PaletteSlots slots = announce(host, kind, OutputFormat::Bin, path);
    const Sprite sprite = buildSprite(kind, host.picture(), slots);
    host.reportCoverage(sprite.coverage);
    std::optional<FileError> error = host.writeSpriteFile(path, sprite.bytes);
    if (error) host.setStatus(writeFailureText(*error));
    return error;
}

void encodeText(ConversionHost& host, SpriteKind kind, OutputFormat format,
                std::string_view spriteName) {
    // The text forms have two dialects; anything but C is taken as ASM.
    const OutputFormat dialect = format == OutputFormat::C ? OutputFormat::C : OutputFormat::Asm;
    const PaletteSlots slots = announce(host, kind, dialect, {});
    const Sprite sprite = buildSprite(kind, host.picture(), slots);
    std::string text = printSpriteText(sprite, textDialectFor(dialect), spriteName);
    host.reportCoverage(sprite.coverage);
    host.setOutputText(std::move(text));
}

}  // namespace grivane
