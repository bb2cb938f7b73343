// qtModuleFallback: dlopen on first use, the C entry point behind a FallbackDecoder.
#include "picture/qt_module_fallback.h"

#include "picture/picture_decoders.h"
#include "picture/qt_module_abi.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace grivane {

namespace {

// Finds the module that holds Qt's readers, loads it on the first decode and turns its C results
// into DecodeOutcome. qtModuleFolders gives the search order, load tries each folder until one
// yields both entry points, and qtModuleFallback wraps the result in a callable whose copies share
// one Module. That Module either has both pointers set or has a null decode and a problem text,
// which becomes the reason for each refusal.
struct Module {
    GrivaneQtDecode decode = nullptr;
    GrivaneQtRelease release = nullptr;
    std::string problem;  // why it could not be loaded
};

// Loaded once and kept: unloading Qt while the process runs gains nothing.
Module load(const std::vector<std::filesystem::path>& folders) {
    Module module;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path file = folder / kQtModuleFile;
        // A folder without a readable file is passed over without touching problem, so an earlier
        // folder's load error survives to be reported.
        if (::access(file.c_str(), R_OK) != 0) continue;
        // RTLD_NOW makes unresolved functions fail here, where the next folder can still be tried,
        // instead of during a decode.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            module.problem = error ? error : file.string();
            continue;
        }
        module.decode = reinterpret_cast<GrivaneQtDecode>(::dlsym(handle, kQtDecodeSymbol));
        module.release = reinterpret_cast<GrivaneQtRelease>(::dlsym(handle, kQtReleaseSymbol));
        if (module.decode && module.release) return module;
        // Both pointers are cleared even if one was found, because the caller tests only decode
        // before using either.
        module = Module{nullptr, nullptr, file.string() + " lacks its entry points"};
    }
    if (module.problem.empty()) module.problem = std::string(kQtModuleFile) + " is not installed";
    return module;
}

}  // namespace

std::vector<std::filesystem::path> qtModuleFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(executable.parent_path());
        folders.push_back(executable.parent_path() / GRIVANE_MODULE_RELATIVE_DIR);
    }
    // Needs no executable path, so it is the one folder left when the link cannot be read.
    folders.emplace_back(GRIVANE_MODULE_DIR);
    return folders;
}

FallbackDecoder qtModuleFallback(std::vector<std::filesystem::path> folders) {
    // Held by shared_ptr because a once_flag cannot be copied, while the lambda must be copyable
    // to be stored in a std::function.
    auto once = std::make_shared<std::once_flag>();
    auto module = std::make_shared<Module>();
    return [once, module, folders = std::move(folders)](std::span<const std::uint8_t> bytes,
                                                        const std::string& formatHint,
                                                        PictureSizeLimit limit) {
        // Threads arriving during the first load wait for it; a failed load is remembered too, so
        // the folders are not searched again.
        std::call_once(*once, [&] { *module = load(folders); });
        if (!module->decode) {
            return failedOutcome(
                "not BMP, PNG, GIF or JPEG, and the reader of other formats "
                "cannot be loaded: " +
                module->problem);
        }
        GrivaneQtDecoded decoded{};
        module->decode(bytes.data(), bytes.size(), formatHint.c_str(), limit.width, limit.height,
                       &decoded);
        DecodeOutcome outcome;
        if (decoded.rgba) {
            RgbaPixels pixels;
            pixels.width = decoded.width;
            pixels.height = decoded.height;
            // The sizes are widened before multiplying: 30000 x 20000 x 4 is 2,400,000,000, more
            // than a 32-bit int holds.
            pixels.bytes.assign(decoded.rgba,
                                decoded.rgba + static_cast<std::size_t>(decoded.width) *
                                                   static_cast<std::size_t>(decoded.height) * 4);
            // The module frees its own buffer, after the copy above has been made.
            module->release(decoded.rgba);
            outcome.pixels = std::move(pixels);
            return outcome;
        }
        // Ends the text within the array, so the conversion to a string below cannot run past it.
        decoded.reason[sizeof decoded.reason - 1] = '\0';
        outcome.kind = static_cast<PictureError::Kind>(decoded.kind);
        outcome.reason = decoded.reason;
        outcome.width = decoded.announcedWidth;
        outcome.height = decoded.announcedHeight;
        return outcome;
    };
}

}  // namespace grivane
