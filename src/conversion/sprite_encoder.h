// The encoder: one conversion into one output form, with its status texts, run against a
// ConversionHost.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/file_error.h"
#include "conversion/output_form.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_layouts.h"

#include <optional>
#include <string>
#include <string_view>

namespace grivane {

struct Encoded {
    Sprite sprite;                        // the one walk of the picture, for whatever else reads it
    std::optional<FileError> writeError;  // the BIN file's, when it could not be written
};

// Width status, creating text, events once, palette once, the sprite built, its coverage reported,
// then the form's data: BIN bytes written with host.writeSpriteFile(path), where a failure
// replaces the status line with the reason and is returned so that the caller does not report
// success; a text printed once under spriteName and handed on with host.setOutputText. The status
// texts are those of the windows' form the form stands for; guardName is the printer's.
Encoded encode(ConversionHost& host, SpriteKind kind, const OutputForm& form,
               std::string_view spriteName, const std::string& path = {},
               std::string_view guardName = {});

// The BIN form alone.
std::optional<FileError> encodeBin(ConversionHost& host, SpriteKind kind, const std::string& path);

// The windows' text forms, format Asm or C (anything but C is taken as ASM).
void encodeText(ConversionHost& host, SpriteKind kind, OutputFormat format,
                std::string_view spriteName);

}  // namespace grivane
