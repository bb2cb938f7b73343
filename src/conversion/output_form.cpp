// The table of output forms, and a sprite's or a sheet's data in each.
#include "conversion/output_form.h"

#include "conversion/sprite_text.h"

#include <array>
#include <utility>

namespace grivane {

namespace {

// The dialect is a template argument, so each instantiation is an ordinary function whose address
// fits FormPrinter and can stand in the constexpr table. These dialects print no include guard, so
// the guard name is left unnamed.
template <const TextDialect& dialect>
std::string printInDialect(SpriteKind kind, const SpriteGeometry& geometry,
                           std::span<const std::uint8_t> bytes, std::string_view name,
                           std::string_view /*guardName*/) {
    return printSpriteText(kind, geometry, bytes, dialect, name);
}

constexpr FramesParts kHeaderParts{sheetHeaderOpening, sheetHeaderFrame, sheetHeaderClosing};

// The result views the string's own characters and holds no copy. A temporary passed here lives
// only to the end of the calling statement, so a sink must use or copy the bytes before it
// returns.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The windows' three forms first and in the order of OutputFormat, so that outputForm() is an
// index; the reader tries the rows from the last, the most particular opening first.
constexpr std::array<OutputForm, 5> kForms{{
    {"bin", "", "bin", "", OutputFormat::Bin, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"asm", "motorola", "asm", kAsmDialect.lineEnd, OutputFormat::Asm, printInDialect<kAsmDialect>,
     nullptr, &kAsmReader, &kAsmTable, nullptr},
    {"c", "", "h", kCDialect.lineEnd, OutputFormat::C, printInDialect<kCDialect>, nullptr,
     &kCReader, &kCTable, nullptr},
    {"asm", "gnu", "asm", kGnuAsmDialect.lineEnd, OutputFormat::Asm, printInDialect<kGnuAsmDialect>,
     nullptr, &kGnuAsmReader, &kGnuAsmTable, nullptr},
    {"h", "", "h", "\n", OutputFormat::C, headerText, sheetHeaderText, &kHeaderReader, nullptr,
     &kHeaderParts},
}};

}  // namespace

std::span<const OutputForm> outputForms() { return kForms; }

const OutputForm& outputForm(OutputFormat windowsForm) {
    return kForms[static_cast<std::size_t>(windowsForm)];
}

// The first row that fits wins, so "asm" without a syntax gives the motorola row. A syntax given
// for a format whose rows have none, such as "c" with "gnu", finds nothing.
const OutputForm* findOutputForm(std::string_view format, std::string_view syntax) {
    for (const OutputForm& form : kForms) {
        if (form.format == format && (syntax.empty() || form.syntax == syntax)) return &form;
    }
    return nullptr;
}

std::vector<std::uint8_t> formData(const OutputForm& form, const Sprite& sprite,
                                   std::string_view name, std::string_view guardName) {
    // This must come before the call below, because a BIN row's printer is null.
    if (isBin(form)) return sprite.bytes;
    const std::string text =
        form.print(sprite.kind, sprite.geometry, sprite.bytes, name, guardName);
    return {text.begin(), text.end()};
}

// Needs a form with parts, since the opening is fetched through that pointer without a test. The
// row is kept by reference and must outlive the writer, as the rows of kForms do.
FramesWriter::FramesWriter(const OutputForm& form, Sink sink, SpriteKind kind,
                           const SpriteGeometry& geometry, std::size_t largest, std::size_t entries,
                           std::string_view name, std::string_view guardName)
    : form_(form), sink_(std::move(sink)) {
    sink_(bytesOf(form_.parts->opening(kind, geometry, largest, entries, name, guardName)));
}

void FramesWriter::addData(std::span<const std::uint8_t> data) {
    // The exchange stands last so that it runs only for texts printed frame by frame. It yields
    // false on the first call and true afterwards, which puts the empty line before the second and
    // later texts but not before the first.
    if (!isBin(form_) && !form_.parts && std::exchange(started_, true)) {
        sink_({reinterpret_cast<const std::uint8_t*>(form_.lineEnd.data()), form_.lineEnd.size()});
    }
    sink_(data);
}

void FramesWriter::addFrame(SpriteKind kind, const SpriteGeometry& geometry,
                            std::span<const std::uint8_t> bytes, std::string_view name,
                            std::optional<FrameOffset> offset) {
    if (isBin(form_)) return addData(bytes);
    // The geometry pointer stays null here: the parts' frame printer gets the name, the bytes and
    // the offset only.
    if (form_.parts)
        return sink_(bytesOf(form_.parts->frame(kind, {name, bytes, nullptr, offset})));
    addData(bytesOf(form_.print(kind, geometry, bytes, name, {})));
}

void FramesWriter::addTable(SpriteKind kind, const FrameTable& table, std::string_view name) {
    if (form_.parts) return sink_(bytesOf(form_.parts->closing(table.entries(), name, &table)));
    if (!form_.table) return;
    // Going through addData puts the separating empty line before the table when frames came
    // first.
    addData(bytesOf(frameTableText(*form_.table, kind, table, name)));
}

std::vector<std::uint8_t> framesData(const OutputForm& form, SpriteKind kind,
                                     const SpriteGeometry& geometry,
                                     std::span<const HeaderFrame> frames, std::string_view name,
                                     const FrameTable* table, std::string_view guardName) {
    // A form printed as a whole has to leave here, because the writer below is built without an
    // opening.
    if (form.printFrames) {
        const std::string text = form.printFrames(kind, geometry, frames, name, table, guardName);
        return {text.begin(), text.end()};
    }
    std::vector<std::uint8_t> data;
    FramesWriter writer(form, [&data](std::span<const std::uint8_t> part) {
        data.insert(data.end(), part.begin(), part.end());
    });
    for (const HeaderFrame& frame : frames)
        writer.addFrame(kind, frame.geometry ? *frame.geometry : geometry, frame.bytes, frame.name);
    if (table) writer.addTable(kind, *table, name);
    return data;
}

std::uint64_t framesDataSize(const OutputForm& form, const Sprite& sample, std::uint64_t count,
                             std::string_view name) {
    // Without this case, count - 1 below would wrap round to a huge number.
    if (count == 0) return framesData(form, sample.kind, sample.geometry, {}, name).size();
    const std::string last = std::string(name) + "_" + std::to_string(count - 1);
    const HeaderFrame frame{last, sample.bytes};
    const HeaderFrame two[] = {frame, frame};
    const std::uint64_t one =
        framesData(form, sample.kind, sample.geometry, std::span(two, 1), name).size();
    // The difference between two frames and one is what a further frame costs, its separating line
    // included. If one frame prints as 100 bytes and two as 201, each further frame costs 101, and
    // ten frames come to 100 + 101 * 9 = 1009.
    const std::uint64_t each =
        framesData(form, sample.kind, sample.geometry, two, name).size() - one;
    return one + each * (count - 1);
}

}  // namespace grivane
