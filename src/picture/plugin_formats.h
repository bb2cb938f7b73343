// The formats the desktop program reads only through Qt's image-format plug-ins.
#pragma once

#include <string_view>

namespace grivane {

// The Debian package of those plug-ins.
inline constexpr std::string_view kPluginPackage = "qt6-image-formats-plugins";

// The name of the format a file of this extension (lower case, no dot) holds, when only one of
// those plug-ins reads it ("webp" gives "WebP"); empty for any other extension.
constexpr std::string_view pluginFormatName(std::string_view extension) {
    constexpr struct {
        std::string_view extension;
        std::string_view name;
    } kFormats[] = {
        {"tga", "TGA"},   {"webp", "WebP"},     {"tif", "TIFF"}, {"tiff", "TIFF"},
        {"icns", "ICNS"}, {"jp2", "JPEG 2000"}, {"mng", "MNG"},  {"wbmp", "WBMP"},
    };
    for (const auto& format : kFormats) {
        if (format.extension == extension) return format.name;
    }
    return {};
}

}  // namespace grivane
