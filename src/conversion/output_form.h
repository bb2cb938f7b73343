// The output forms, one row each: how the command line spells a form, the file it makes, and the
// printer and reader of its data.
#pragma once

#include "conversion/frame_table.h"
#include "conversion/header_text.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// Prints a sprite of this kind and geometry from its BIN bytes, under a name. guardName is what
// an include guard is made from, for the forms that have one (headerGuardName); empty: the name.
using FormPrinter = std::string (*)(SpriteKind kind, const SpriteGeometry& geometry,
                                    std::span<const std::uint8_t> bytes, std::string_view name,
                                    std::string_view guardName);
// Prints a sheet's frames (each with geometry and its own name) as one text under the sheet's
// name, with the table's frame list and animations when there is a table.
using FramesPrinter = std::string (*)(SpriteKind kind, const SpriteGeometry& geometry,
                                      std::span<const HeaderFrame> frames, std::string_view name,
                                      const FrameTable* table, std::string_view guardName);

// A form printed as a whole, in its parts, so that its frames can still be put out one by one
// once what its opening says is known: the largest frame's BIN bytes and the count of the
// frame list's entries (as sheetHeaderOpening, conversion/header_text.h, takes them).
struct FramesParts {
    std::string (*opening)(SpriteKind kind, const SpriteGeometry& geometry, std::size_t largest,
                           std::size_t entries, std::string_view name, std::string_view guardName);
    std::string (*frame)(SpriteKind kind, const HeaderFrame& frame);
    std::string (*closing)(const std::vector<std::string_view>& entries, std::string_view name,
                           const FrameTable* table);
};

// To add a form, add a row to the table in output_form.cpp with its printer and its reader.
struct OutputForm {
    std::string_view format;     // the value of -f: "bin", "asm", "c" or "h"
    std::string_view syntax;     // the value of --syntax for the ASM forms; empty for the others
    std::string_view extension;  // of the file named with -d
    std::string_view lineEnd;    // of the text; empty for BIN data
    // The windows' form whose status texts this form keeps: the tool's own forms stand for the
    // windows' form they are printed in the language of.
    OutputFormat windowsForm;
    FormPrinter print;          // nothing for BIN, whose data are the sprite's bytes
    FramesPrinter printFrames;  // nothing: the frames' texts with one empty line between them
    const TextReader* reader;   // nothing for BIN, which is whatever data is no text
    // The frame table after the frames' texts; nothing for BIN (see --index) and for a form
    // printed as a whole, whose printFrames prints its own.
    const TableDialect* table;
    const FramesParts* parts;  // printFrames in its parts; nothing for the others
};

// The windows' forms BIN, ASM and C, then the tool's own: ASM for GNU as and the C header.
std::span<const OutputForm> outputForms();

// The row the windows write for their choice of form.
const OutputForm& outputForm(OutputFormat windowsForm);

// The row of -f format with --syntax syntax; an empty syntax is the format's first row (for
// asm, motorola). Nothing when no row has that spelling.
const OutputForm* findOutputForm(std::string_view format, std::string_view syntax = {});

inline bool isBin(const OutputForm& form) { return form.print == nullptr; }

// What a file of this form holds for one sprite: its BIN bytes, or its text.
std::vector<std::uint8_t> formData(const OutputForm& form, const Sprite& sprite,
                                   std::string_view name, std::string_view guardName = {});

// A sheet's data in a form printed frame by frame (one without printFrames), put out as the
// frames come, so that no frame's text need wait for the others: each frame's BIN bytes back to
// back, or each text with one empty line before it but the first; then, given a table, one more
// empty line and the table.
// A form printed as a whole (one with parts) is put out so too, its opening given what it says
// of the frames to come; its table then closes it.
class FramesWriter {
public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    FramesWriter(const OutputForm& form, Sink sink) : form_(form), sink_(std::move(sink)) {}
    // For a form with parts: its opening, put out at once.
    FramesWriter(const OutputForm& form, Sink sink, SpriteKind kind, const SpriteGeometry& geometry,
                 std::size_t largest, std::size_t entries, std::string_view name,
                 std::string_view guardName);

    // The next frame's data, already in the form.
    void addData(std::span<const std::uint8_t> data);
    // The next frame, printed from its BIN bytes under its own name; offset: where it lies in
    // its cell, for a form that says so (--crop in the header).
    void addFrame(SpriteKind kind, const SpriteGeometry& geometry,
                  std::span<const std::uint8_t> bytes, std::string_view name,
                  std::optional<FrameOffset> offset = std::nullopt);
    // The table after the frames, for a form that has one; a form with parts is closed by it.
    void addTable(SpriteKind kind, const FrameTable& table, std::string_view name);

private:
    const OutputForm& form_;
    Sink sink_;
    bool started_ = false;
};

// What one file of this form holds for a sheet's frames, of geometry but where a frame gives its
// own: the BIN files back
// to back, the form's sheet text, or each frame's text under its own name with one empty line
// between them, then, given a table, one more empty line and the table.
std::vector<std::uint8_t> framesData(const OutputForm& form, SpriteKind kind,
                                     const SpriteGeometry& geometry,
                                     std::span<const HeaderFrame> frames, std::string_view name,
                                     const FrameTable* table = nullptr,
                                     std::string_view guardName = {});

// The size of framesData for count frames like sample, each named as long as the last frame
// (NAME_k), worked out from one frame and two rather than printed: exact for BIN, and for the
// texts as long as each byte prints as wide as the sample's (a frame all Black is the widest).
std::uint64_t framesDataSize(const OutputForm& form, const Sprite& sample, std::uint64_t count,
                             std::string_view name);

}  // namespace grivane
