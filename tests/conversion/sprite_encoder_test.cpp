// The encoders against a recording host: status texts, the order of effects, a failed write.
#include "conversion/sprite_encoder.h"

#include "conversion/recording_host.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "conversion/status_texts.h"
#include "conversion/test_pictures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::RecordingHost;

// Runs encodeBin and encodeText on a host that records each call, then compares the status line,
// the call list and the output with what is expected. A conversion sets the status, lets events
// run, reads the palette and only then delivers its result, and the tests depend on that order.
// The path contains a blank, so it also shows that paths reach the messages and the write
// unquoted.
const std::string kPath = "/out/my sprite.bin";

// Sends BIN to a file and the other formats to the output text. It expects the write to succeed,
// so the test of a failing write calls encodeBin itself. The name "sprite" must match the one used
// for the expected texts below.
void encode(RecordingHost& host, SpriteKind kind, OutputFormat format) {
    if (format == OutputFormat::Bin) {
        EXPECT_FALSE(encodeBin(host, kind, kPath).has_value());
    } else {
        encodeText(host, kind, format, "sprite");
    }
}

// What the status line shows once a conversion returns: the width text (or nothing) replaces
// the earlier text, then the creating text follows with the blanks exactly as they fall.
TEST(SpriteEncoder, StatusTexts) {
    struct Case {
        SpriteKind kind;
        OutputFormat format;
        int width;
        std::string status;
    };
    // Spacing and full stops differ between kinds and formats, so each status is spelled out in
    // full instead of being built from the functions under test. Width 20 is no multiple of 16 and
    // brings the notice for Genlib. Width 8 does so too, while it is a whole byte for Graphlib and
    // brings none.
    const Case cases[] = {
        {SpriteKind::Genlib, OutputFormat::Bin, 20,
         " Width is not n*16, sprite will be adapted Creating Genlib sprite, Format: BIN in file " +
             kPath + "... "},
        {SpriteKind::Genlib, OutputFormat::Bin, 16,
         " Creating Genlib sprite, Format: BIN in file " + kPath + "... "},
        {SpriteKind::Genlib, OutputFormat::C, 20,
         " Width is not n*16, sprite will be adapted.  Creating Genlib sprite, Format: C..."},
        {SpriteKind::Genlib, OutputFormat::Asm, 32, " Creating Genlib sprite, Format: ASM..."},
        {SpriteKind::Genlib, OutputFormat::Asm, 8,
         " Width is not n*16, sprite will be adapted.  Creating Genlib sprite, Format: ASM..."},
        {SpriteKind::Graphlib, OutputFormat::C, 10,
         " Width is not n*8, sprite will be adapted.  Creating Graphlib sprite, Format: C..."},
        {SpriteKind::Graphlib, OutputFormat::C, 16, " Creating Graphlib sprite, Format: C..."},
        {SpriteKind::Graphlib, OutputFormat::Asm, 8, " Creating Graphlib sprite, Format: ASM..."},
        {SpriteKind::Graphlib, OutputFormat::Bin, 10,
         " Width is not n*8, sprite will be adapted.  Creating Graphlib sprite, Format: BIN in "
         "file " +
             kPath + "... "},
        {SpriteKind::GraphlibMasked, OutputFormat::Asm, 16,
         "Creating Graphlib masked sprite, Format: ASM..."},
        {SpriteKind::GraphlibMasked, OutputFormat::C, 240,
         "Creating Graphlib masked sprite, Format: C..."},
        {SpriteKind::GraphlibMasked, OutputFormat::Asm, 10,
         " Width is not n*8, sprite will be adapted. Creating Graphlib masked sprite, Format: "
         "ASM..."},
        {SpriteKind::GraphlibMasked, OutputFormat::Bin, 16,
         " Creating Graphlib masked sprite, Format: BIN in file " + kPath + "... "},
        {SpriteKind::GraphlibMasked, OutputFormat::Bin, 1,
         " Width is not n*8, sprite will be adapted.  Creating Graphlib masked sprite, Format: "
         "BIN in file " +
             kPath + "... "},
    };
    for (const Case& c : cases) {
        // A new host for each case, so no status text from an earlier conversion can carry over.
        RecordingHost host(test::filledPicture(c.width, 2, 'B'));
        encode(host, c.kind, c.format);
        EXPECT_EQ(host.status, c.status);
    }
}

// Status replaced, creating text appended, events once, palette once, then the finished output
// handed on in one piece.
TEST(SpriteEncoder, HostEffectsInOrder) {
    // 20 is a multiple of neither 16 nor 8, so each kind has a width text to set; at width 16 that
    // text would be empty.
    const PictureSurface picture = test::filledPicture(20, 2, 'D');
    for (const SpriteKind kind :
         {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
        for (const OutputFormat format : {OutputFormat::Bin, OutputFormat::Asm, OutputFormat::C}) {
            RecordingHost host(picture);
            encode(host, kind, format);
            const std::string creating = creatingText(kind, format, kPath);
            const std::vector<std::string> expected = {
                "setStatus:" + std::string(widthText(kind, format)),
                "appendStatus:" + creating,
                "processEvents",
                "readPalette",
                format == OutputFormat::Bin ? "writeSpriteFile:" + kPath : "setOutputText",
            };
            // Comparing the whole list also catches a call made twice or one too many, not just a
            // wrong order.
            EXPECT_EQ(host.calls, expected);
            if (format == OutputFormat::Bin) {
                EXPECT_EQ(host.writtenBytes, spriteBytes(kind, picture, PaletteSlots::defaults()));
            } else {
                EXPECT_EQ(host.outputText,
                          spriteText(kind, picture, PaletteSlots::defaults(), format, "sprite"));
            }
        }
    }
}

// The palette is read after the events ran, so a change made meanwhile is the one converted.
TEST(SpriteEncoder, PaletteIsReadAfterTheEvents) {
    // Eight Black pixels fill exactly one byte, so each plane is a single value that shows which
    // palette was used.
    RecordingHost host(test::drawPicture({"BBBBBBBB"}));
    PaletteSlots changed = PaletteSlots::defaults();
    changed.black = 0x00010203;
    host.setPalette(PaletteSlots::defaults());
    // The change happens inside processEvents, between the creating text and the reading of the
    // palette.
    host.onProcessEvents = [&](RecordingHost& h) { h.setPalette(changed); };
    ASSERT_FALSE(encodeBin(host, SpriteKind::Graphlib, kPath).has_value());
    // Under the changed palette the pixels match no slot, so both planes are 0. Had the palette
    // been read before the events, each would be 0xFF.
    EXPECT_EQ(host.writtenBytes, test::bytesOf({0, 1, 0, 1, 0, 0, 1, 0, 1, 0}));
}

// A failed write replaces the status line with the reason and reaches the caller, so the
// Create command does not add " Done!" to a sprite that was never written.
TEST(SpriteEncoder, FailedWriteIsReportedAndReturned) {
    RecordingHost host(test::filledPicture(16, 1, 'B'));
    host.writeResult = FileError{kPath, "No space left on device"};
    const std::optional<FileError> error = encodeBin(host, SpriteKind::Genlib, kPath);
    // A hard stop, because the next lines dereference the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->path, kPath);
    EXPECT_EQ(error->reason, "No space left on device");
    EXPECT_EQ(host.status,
              " Could not write /out/my sprite.bin: No space left on device. Nothing was changed.");
    // The failure text goes through setStatus and not appendStatus, so nothing of the creating
    // text stays in front of it.
    EXPECT_EQ(host.calls.back(), "setStatus:" + host.status);
    // The five calls of a normal conversion, from setStatus to writeSpriteFile, and then the one
    // setStatus with the reason.
    EXPECT_EQ(host.calls.size(), 6u);
}

TEST(StatusTexts, WriteFailureNamesPathAndReason) {
    EXPECT_EQ(writeFailureText({"/x/y.bin", "No such file or directory"}),
              " Could not write /x/y.bin: No such file or directory. Nothing was changed.");
}

// The first number decides between "frame" and "frames"; the last one, the count converted, leaves
// the wording alone.
TEST(StatusTexts, ASheetCountsItsFramesInGoodGrammar) {
    EXPECT_EQ(sheetStatusText(1, 24, 16, 1), " Sheet of 1 frame of 24x16 (pixels), 1 converted.");
    EXPECT_EQ(sheetStatusText(8, 16, 16, 6), " Sheet of 8 frames of 16x16 (pixels), 6 converted.");
}

}  // namespace
}  // namespace grivane
