// Fuzzes project files: the bytes as grivane.toml in a folder of its own, of a few pictures and a
// palette file, read and planned (nothing is written). Nothing may crash; a refusal starts with
// the file's name, and a plan writes each file once, never over an input, each spelt one way.
#include "cli/project_file.h"
#include "picture/png_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <variant>
#include <vector>

using namespace grivane;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

void writePicture(const std::string& path, int width, int height) {
    const std::uint32_t greys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(greys[(x + y) % 4]);
    const auto png = encodeArgbPng(width, height, pixels, width, false);
    check(png.has_value());
    writeBytes(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

// The folder the project lives in, with the files its seeds name.
std::string madeFolder() {
    std::string made = (std::filesystem::temp_directory_path() / "fuzz_project.XXXXXX");
    check(::mkdtemp(made.data()) != nullptr);
    std::filesystem::create_directory(made + "/art");
    writePicture(made + "/hero.png", 16, 8);
    writePicture(made + "/walk.png", 64, 16);
    writePicture(made + "/art/ship.png", 8, 8);
    writeBytes(made + "/grey.gpl",
               "GIMP Palette\nName: grey\n#\n255 255 255 a\n192 192 192 b\n"
               "128 128 128 c\n0 0 0 d\n");
    return made;
}

// Made once and never freed, as the exit handler that takes the folder away still needs it
// (not after a crash, whose input is kept elsewhere).
const std::string* folder = nullptr;

const std::string& projectFolder() {
    if (!folder) {
        folder = new std::string(madeFolder());
        std::atexit([] { std::filesystem::remove_all(*folder); });
    }
    return *folder;
}

// Whether every string of the file stays in the folder: none absolute, none with "..".
bool staysInFolder(const toml::node& node) {
    if (const auto* text = node.as_string()) {
        return !text->get().starts_with('/') && text->get().find("..") == std::string::npos;
    }
    bool stays = true;
    if (const auto* table = node.as_table()) {
        for (const auto& [key, value] : *table) stays = stays && staysInFolder(value);
    } else if (const auto* array = node.as_array()) {
        for (const toml::node& value : *array) stays = stays && staysInFolder(value);
    }
    return stays;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only files whose paths all lead into the folder are read: the fuzzer reads nothing else.
    try {
        if (!staysInFolder(toml::parse(text))) return 0;
    } catch (const toml::parse_error&) {
        // Read as a refusal below, which reads no file the project names.
    }
    const std::string file = projectFolder() + "/grivane.toml";
    writeBytes(file, text);
    const auto read = readProject(file, {});
    if (const auto* error = std::get_if<ProjectError>(&read)) {
        check(error->message.starts_with(file));
        return 0;
    }
    const ProjectPlan& plan = std::get<ProjectPlan>(read);
    check(!plan.inputs.empty() && plan.inputs.front() == file);
    check(plan.sprites.size() == plan.jobs.size());
    std::set<std::string> outputs;
    for (const std::string& output : plannedOutputs(plan)) {
        check(std::filesystem::path(output).lexically_normal().generic_string() == output);
        check(outputs.insert(output).second);
    }
    for (const std::string& input : plan.inputs) check(!outputs.contains(input));
    return 0;
}
