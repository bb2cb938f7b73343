// The encoder: the fixed order of host effects around one layout and one printer.
#include "conversion/sprite_encoder.h"

#include "conversion/plane_set.h"
#include "conversion/status_texts.h"
#include "conversion/width_padding.h"

namespace grivane {

Encoded encode(ConversionHost& host, SpriteKind kind, const OutputForm& form,
               std::string_view spriteName, const std::string& path, std::string_view guardName) {
    // Status replaced, creating text appended, events processed once, palette read once. The
    // layout then samples the picture as it stands after the events ran.
    setWidthStatus(host.picture().width(), groupSize(kind), widthText(kind, form.windowsForm),
                   host);
    host.appendStatus(creatingText(kind, form.windowsForm, isBin(form) ? path : std::string{}));
    host.processEvents();
    const PaletteSlots slots = host.readPalette();
    Encoded encoded{buildSprite(kind, host.picture(), slots), std::nullopt};
    const Sprite& sprite = encoded.sprite;
    if (isBin(form)) {
        host.reportCoverage(sprite.coverage);
        encoded.writeError = host.writeSpriteFile(path, sprite.bytes);
        if (encoded.writeError) host.setStatus(writeFailureText(*encoded.writeError));
        return encoded;
    }
    std::string text = form.print(kind, sprite.geometry, sprite.bytes, spriteName, guardName);
    host.reportCoverage(sprite.coverage);
    host.setOutputText(std::move(text));
    return encoded;
}

std::optional<FileError> encodeBin(ConversionHost& host, SpriteKind kind, const std::string& path) {
    return encode(host, kind, outputForm(OutputFormat::Bin), {}, path).writeError;
}

void encodeText(ConversionHost& host, SpriteKind kind, OutputFormat format,
                std::string_view spriteName) {
    encode(host, kind, outputForm(format == OutputFormat::C ? OutputFormat::C : OutputFormat::Asm),
           spriteName);
}

}  // namespace grivane
