// The golden cases under tests/data/golden: a picture, its options and its expected outputs.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/sprite_kind.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace grivane::test {

struct GoldenCase {
    std::string name;
    std::filesystem::path folder;
    std::vector<std::string> flags;  // grivane-convert's arguments, without -f

    std::filesystem::path picture() const { return folder / "picture.png"; }

    // The expected bytes of a form, or nothing when the case does not pin it.
    std::optional<std::string> expected(OutputFormat format) const {
        std::ifstream file(folder / expectedName(format), std::ios::binary);
        if (!file) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // What grivane-convert prints on stderr for the text forms; the BIN form has no label to warn
    // about and prints nothing.
    std::string expectedTextErrors() const {
        std::ifstream file(folder / "expected.err", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // The options as the windows know them; the flags use only -k, -n/--name= and -p.
    SpriteKind kind() const {
        const std::string value = valueOf("-k", "--kind=").value_or("graphlib");
        if (value == "genlib") return SpriteKind::Genlib;
        if (value == "graphlib-masked") return SpriteKind::GraphlibMasked;
        return SpriteKind::Graphlib;
    }
    std::string spriteName() const { return valueOf("-n", "--name=").value_or("sprite"); }
    PaletteSlots palette() const {
        const std::optional<std::string> value = valueOf("-p", "--palette=");
        if (!value) return PaletteSlots::defaults();
        ColorValue colors[4] = {};
        for (int i = 0; i < 4; ++i) {
            const unsigned long rgb = std::stoul(value->substr(std::size_t(i) * 7, 6), nullptr, 16);
            colors[i] = ColorValue((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
        }
        return {colors[0], colors[1], colors[2], colors[3]};
    }

    static const char* expectedName(OutputFormat format) {
        switch (format) {
            case OutputFormat::Bin:
                return "expected.bin";
            case OutputFormat::Asm:
                return "expected.asm";
            case OutputFormat::C:
                break;
        }
        return "expected.h";
    }

private:
    std::optional<std::string> valueOf(const std::string& flag, const std::string& joined) const {
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (flags[i] == flag && i + 1 < flags.size()) return flags[i + 1];
            if (flags[i].rfind(joined, 0) == 0) return flags[i].substr(joined.size());
        }
        return std::nullopt;
    }
};

inline void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

// Every case, sorted by name. GRIVANE_TEST_DATA is the tests/data folder.
inline std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(GRIVANE_TEST_DATA) / "golden")) {
        if (!entry.is_directory()) continue;
        GoldenCase golden{entry.path().filename().string(), entry.path(), {}};
        std::ifstream flags(entry.path() / "flags");
        for (std::string line; std::getline(flags, line);) golden.flags.push_back(line);
        cases.push_back(std::move(golden));
    }
    std::sort(cases.begin(), cases.end(),
              [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
    return cases;
}

inline constexpr OutputFormat kEveryFormat[] = {OutputFormat::Bin, OutputFormat::Asm,
                                                OutputFormat::C};

}  // namespace grivane::test
