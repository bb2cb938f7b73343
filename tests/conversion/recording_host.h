// A ConversionHost for tests that records every call in order and keeps what it was given.
#pragma once

#include "conversion/conversion_host.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grivane::test {

// Stands in for the application around a conversion: it hands out a fixed picture and a palette,
// and logs the calls made to it in one list, so a test can check their order as well as their
// results. Status, output text and written bytes keep the latest state beside that log. A test
// steers the run through writeResult, setPalette and the onProcessEvents callback, which can
// change the host in the middle of a conversion.
class RecordingHost : public ConversionHost {
public:
    explicit RecordingHost(PictureSurface picture, PaletteSlots slots = PaletteSlots::defaults())
        : picture_(std::move(picture)), slots_(slots) {}

    // Leaves no entry in the log, so tests of the call order need not count how often the picture
    // is looked at.
    const PictureSurface& picture() const override { return picture_; }
    void setStatus(std::string_view text) override {
        status = text;
        calls.push_back("setStatus:" + status);
    }
    // The log gets only the added part, while status holds the whole joined text.
    void appendStatus(std::string_view text) override {
        status += text;
        calls.push_back("appendStatus:" + std::string(text));
    }
    void processEvents() override {
        // Logged before the callback runs, so calls made from inside the callback come after this
        // entry.
        calls.push_back("processEvents");
        if (onProcessEvents) onProcessEvents(*this);
    }
    // Returns the slots as they are at this moment; a setPalette made during processEvents shows
    // up in the next read.
    PaletteSlots readPalette() override {
        calls.push_back("readPalette");
        return slots_;
    }
    void setOutputText(std::string text) override {
        calls.push_back("setOutputText");
        outputText = std::move(text);
    }
    std::optional<FileError> writeSpriteFile(const std::string& path,
                                             std::span<const std::uint8_t> bytes) override {
        // The bytes are copied because a span does not own them, and they are kept even when
        // writeResult reports an error.
        calls.push_back("writeSpriteFile:" + path);
        writtenBytes.assign(bytes.begin(), bytes.end());
        return writeResult;
    }

    void setPalette(const PaletteSlots& slots) { slots_ = slots; }

    std::string status = " picture 20 x 2";  // what the main window showed before
    std::vector<std::string> calls;
    std::string outputText;
    std::vector<std::uint8_t> writtenBytes;
    // Empty by default, which means the write succeeds; set it beforehand to make writes fail.
    std::optional<FileError> writeResult;
    std::function<void(RecordingHost&)> onProcessEvents;

private:
    PictureSurface picture_;
    PaletteSlots slots_;
};

}  // namespace grivane::test
