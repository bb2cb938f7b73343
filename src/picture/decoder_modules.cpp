// The decoder modules: dlopen on first use, the C entry point behind a FallbackDecoder.
#include "picture/decoder_modules.h"

#include "picture/decoder_module_abi.h"
#include "picture/picture_decoders.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace grivane {

namespace {

// Turns a shared library with a C entry point into a FallbackDecoder. Making a decoder only
// captures the symbol names and the folders; the first picture it is given searches the folders
// and stores the result, good or bad, in state that copies of that decoder share. A picture then
// crosses to the module through the C struct, and its pixels are copied out before the module's
// buffer is given back.
struct ModuleEntry {
    const char* file;
    const char* decodeSymbol;
    const char* releaseSymbol;
    const char* unavailable;  // the reason a picture is refused without the module, before why
};

// After load, either both pointers are set, or both are null and problem says why. On success
// problem may still hold the failure of an earlier folder, so callers test decode, not problem.
struct Module {
    GrivaneDecode decode = nullptr;
    GrivaneRelease release = nullptr;
    std::string problem;  // why it could not be loaded
};

// Loaded once and kept: unloading the libraries while the process runs gains nothing.
Module load(const ModuleEntry& entry, const std::vector<std::filesystem::path>& folders) {
    Module module;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path file = folder / entry.file;
        // A folder without a readable file leaves problem empty, which is how the end of the
        // function tells "not installed" from a file that was there but failed to load.
        if (::access(file.c_str(), R_OK) != 0) continue;
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            module.problem = error ? error : file.string();
            continue;
        }
        module.decode = reinterpret_cast<GrivaneDecode>(::dlsym(handle, entry.decodeSymbol));
        module.release = reinterpret_cast<GrivaneRelease>(::dlsym(handle, entry.releaseSymbol));
        if (module.decode && module.release) return module;
        // Both pointers are reset because one symbol may have been found, and the decoder tests
        // decode alone.
        module = Module{nullptr, nullptr, file.string() + " lacks its entry points"};
    }
    if (module.problem.empty()) module.problem = std::string(entry.file) + " is not installed";
    return module;
}

FallbackDecoder moduleDecoder(ModuleEntry entry,
                              std::optional<std::vector<std::filesystem::path>> folders) {
    // A once_flag can be neither copied nor moved, so it sits behind a shared pointer that the
    // lambda can carry.
    auto once = std::make_shared<std::once_flag>();
    auto module = std::make_shared<Module>();
    return [entry, once, module, folders = std::move(folders)](std::span<const std::uint8_t> bytes,
                                                               const std::string& formatHint,
                                                               PictureSizeLimit limit) {
        // Threads that arrive during the first load wait here. A load that ends with a problem
        // counts as done and is not tried again.
        std::call_once(*once, [&] { *module = load(entry, folders ? *folders : moduleFolders()); });
        if (!module->decode) return failedOutcome(entry.unavailable + module->problem);
        GrivaneDecoded decoded{};
        module->decode(bytes.data(), bytes.size(), formatHint.c_str(), limit.width, limit.height,
                       &decoded);
        DecodeOutcome outcome;
        if (decoded.rgba) {
            RgbaPixels pixels;
            pixels.width = decoded.width;
            pixels.height = decoded.height;
            pixels.bytes.assign(decoded.rgba,
                                decoded.rgba + static_cast<std::size_t>(decoded.width) *
                                                   static_cast<std::size_t>(decoded.height) * 4);
            // The module allocated the buffer, so its own function frees it, after the copy.
            module->release(decoded.rgba);
            outcome.pixels = std::move(pixels);
            return outcome;
        }
        // A reason filling the whole array would otherwise be read past its end.
        decoded.reason[sizeof decoded.reason - 1] = '\0';
        outcome.kind = static_cast<PictureError::Kind>(decoded.kind);
        outcome.reason = decoded.reason;
        outcome.width = decoded.announcedWidth;
        outcome.height = decoded.announcedHeight;
        return outcome;
    };
}

}  // namespace

std::vector<std::filesystem::path> moduleFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // Without a readable link only the built-in folder is left. The order matters, since load
    // takes the first module that works.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(executable.parent_path());
        folders.push_back(executable.parent_path() / GRIVANE_MODULE_RELATIVE_DIR);
    }
    folders.emplace_back(GRIVANE_MODULE_DIR);
    return folders;
}

namespace {

ModuleEntry qtModule() {
    return {kQtModuleFile, kQtDecodeSymbol, kQtReleaseSymbol,
            "not BMP, PNG, GIF or JPEG, and the reader of other formats cannot be loaded: "};
}

ModuleEntry jpegGifModuleEntry() {
    return {kJpegGifModuleFile, kJpegGifDecodeSymbol, kJpegGifReleaseSymbol,
            "the reader of JPEG and GIF pictures cannot be loaded: "};
}

}  // namespace

FallbackDecoder qtModuleFallback() { return moduleDecoder(qtModule(), std::nullopt); }

FallbackDecoder qtModuleFallback(std::vector<std::filesystem::path> folders) {
    return moduleDecoder(qtModule(), std::move(folders));
}

FallbackDecoder jpegGifModule() { return moduleDecoder(jpegGifModuleEntry(), std::nullopt); }

FallbackDecoder jpegGifModule(std::vector<std::filesystem::path> folders) {
    return moduleDecoder(jpegGifModuleEntry(), std::move(folders));
}

}  // namespace grivane
