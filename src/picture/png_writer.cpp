// encodePng through libpng, into memory.
#include "picture/png_writer.h"

#include <csetjmp>
#include <png.h>

namespace grivane {

namespace {

int channelCount(PngChannels channels) {
    switch (channels) {
        case PngChannels::Grey:
            return 1;
        case PngChannels::GreyAlpha:
            return 2;
        case PngChannels::Rgb:
            return 3;
        case PngChannels::Rgba:
            return 4;
    }
    return 0;
}

int colorType(PngChannels channels) {
    switch (channels) {
        case PngChannels::Grey:
            return PNG_COLOR_TYPE_GRAY;
        case PngChannels::GreyAlpha:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PngChannels::Rgb:
            return PNG_COLOR_TYPE_RGB;
        case PngChannels::Rgba:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_RGB;
}

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

// Writing from memory into memory fails only on our own arguments, which are checked first;
// libpng's words would reach stderr without a file's name.
void quiet(png_structp, png_const_charp) {}
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePng(int width, int height, PngChannels channels,
                                                   std::span<const std::uint8_t> samples) {
    const int count = channelCount(channels);
    if (width <= 0 || height <= 0 ||
        samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(count)) {
        return std::nullopt;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(count);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colorType(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, samples.data() + static_cast<std::size_t>(y) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<std::vector<std::uint8_t>> encodeArgbPng(int width, int height,
                                                       std::span<const std::uint32_t> pixels,
                                                       int pixelsPerRow, bool withAlpha) {
    if (width <= 0 || height <= 0 || pixelsPerRow < width ||
        pixels.size() < static_cast<std::size_t>(pixelsPerRow) * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> samples;
    samples.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                    (withAlpha ? 4 : 3));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * pixelsPerRow;
        for (int x = 0; x < width; ++x) {
            samples.push_back(static_cast<std::uint8_t>(row[x] >> 16));
            samples.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            samples.push_back(static_cast<std::uint8_t>(row[x]));
            if (withAlpha) samples.push_back(static_cast<std::uint8_t>(row[x] >> 24));
        }
    }
    return encodePng(width, height, withAlpha ? PngChannels::Rgba : PngChannels::Rgb, samples);
}

}  // namespace grivane
