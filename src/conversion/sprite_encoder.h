// The encoders' two forms: a conversion with its status texts, run against a ConversionHost.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/file_output.h"
#include "conversion/sprite_kind.h"

#include <optional>
#include <string>
#include <string_view>

namespace grivane {

// The BIN form: width status, creating text, events once, palette once, bytes built, then
// host.writeSpriteFile(path). A failed write replaces the status line with the reason and is
// returned, so the caller does not report success.
std::optional<FileError> encodeBin(ConversionHost& host, SpriteKind kind, const std::string& path);

// The text form, format Asm or C: the same steps, ending with host.setOutputText.
void encodeText(ConversionHost& host, SpriteKind kind, OutputFormat format,
                std::string_view spriteName);

}  // namespace grivane
