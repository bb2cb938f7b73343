// Writes random JPEGs from a fixed seed for the page's test, through libjpeg-turbo's
// compressor: baseline and progressive, Huffman and arithmetic coding, restart intervals, grey,
// YCbCr at 4:4:4, 4:2:2, 4:2:0, 4:4:0 and 4:1:1, CMYK and YCCK, odd sizes and every quality.
// The pictures are blocks of a few colours with noise and hard edges, so that the decoder's
// clamping and the upsampling at the borders are reached.
//
// Usage: jpeg_corpus DIR COUNT [SEED]   writes DIR/jpgNNN_<what>.jpg and prints their names
//        jpeg_corpus --scans N FILE     a grey progressive picture of N scans and more
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

// Draws random pictures and compresses each with settings drawn from the same generator. main
// picks a shape by index and draws size, quality, coding and restart interval; write sets up the
// compressor and gets its pixels from drawing. One mt19937 passes through all of them, so adding,
// removing or reordering a draw changes the pictures made after it. With --scans the same path
// makes a single grey picture from a scan list built by hand.
struct Shape {
    const char* name;
    J_COLOR_SPACE input;
    J_COLOR_SPACE stored;
    int h;  // the first component's sampling factors; the others are 1x1
    int v;
};

// The order matters: main takes entries by index modulo 9 and finds the grey one by its position,
// 5.
constexpr Shape kShapes[] = {
    {"444", JCS_RGB, JCS_YCbCr, 1, 1},  {"422", JCS_RGB, JCS_YCbCr, 2, 1},
    {"420", JCS_RGB, JCS_YCbCr, 2, 2},  {"440", JCS_RGB, JCS_YCbCr, 1, 2},
    {"411", JCS_RGB, JCS_YCbCr, 4, 1},  {"grey", JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1},
    {"rgb", JCS_RGB, JCS_RGB, 1, 1},    {"cmyk", JCS_CMYK, JCS_CMYK, 1, 1},
    {"ycck", JCS_CMYK, JCS_YCCK, 2, 2},
};

// Divides the picture into square cells, each in one of four random colours, and returns
// interleaved channels row by row.
std::vector<std::uint8_t> drawing(std::mt19937& random, int width, int height, int channels) {
    std::vector<std::uint8_t> colors(4 * static_cast<std::size_t>(channels));
    for (auto& value : colors) value = static_cast<std::uint8_t>(random() % 256);
    const int block = 1 + static_cast<int>(random() % 9);
    // The amplitude is 0, 12, 24 or 36; at 12 a channel moves by random() % 25 - 12, which is -12
    // to 12.
    const int noise = static_cast<int>(random() % 4) * 12;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    // The extra column and row hold the part blocks at the right and bottom: a width of 10 with
    // blocks of 4 gives 3 columns, and x = 9 falls in column 2.
    std::vector<int> cells(static_cast<std::size_t>((width / block + 1) * (height / block + 1)));
    for (auto& cell : cells) cell = static_cast<int>(random() % 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cell =
                cells[static_cast<std::size_t>((y / block) * (width / block + 1) + x / block)];
            for (int c = 0; c < channels; ++c) {
                int value = colors[static_cast<std::size_t>(cell * channels + c)];
                if (noise) value += static_cast<int>(random() % (2 * noise + 1)) - noise;
                // Without the clamp a colour of 250 raised by 36 to 286 would wrap round to 30 as
                // a byte.
                pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>(value < 0     ? 0
                                              : value > 255 ? 255
                                                            : value);
            }
        }
    }
    return pixels;
}

// A positive scans overrides progressive with the hand-built list. The result covers only opening
// and closing the file; an error inside libjpeg ends the program, as the handlers of
// jpeg_std_error do by default.
bool write(const std::string& path, const Shape& shape, int width, int height, int quality,
           bool progressive, bool arithmetic, int restart, std::mt19937& random, int scans = 0) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = shape.input == JCS_GRAYSCALE ? 1 : shape.input == JCS_CMYK ? 4 : 3;
    info.in_color_space = shape.input;
    // The defaults depend on in_color_space, so it is set before them. Both this call and
    // jpeg_set_colorspace set the sampling factors, so the shape's own factors must come after the
    // two.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, shape.stored);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = shape.h;
    info.comp_info[0].v_samp_factor = shape.v;
    for (int c = 1; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.arith_code = arithmetic ? TRUE : FALSE;
    // The random draw is skipped for arithmetic coding, so such a picture uses one number fewer
    // from the generator.
    info.optimize_coding = (!arithmetic && random() % 2) ? TRUE : FALSE;
    info.restart_interval = static_cast<unsigned>(restart);
    // Declared outside the branch because libjpeg keeps only a pointer to the scans, which must
    // live until compression has finished.
    std::vector<jpeg_scan_info> script;
    if (scans > 0) {
        // The DC, then every AC coefficient alone, first at a quarter and refined twice.
        script.push_back({1, {0}, 0, 0, 0, 0});
        // The three passes use the high and low bit positions 0/2, 2/1 and 1/0. The list stops at
        // 1 + 3 * 63 = 190 scans however many are asked for; 65 scans end with the first
        // refinement of coefficient 1.
        for (int pass = 0; pass < 3 && static_cast<int>(script.size()) < scans; ++pass) {
            for (int k = 1; k < 64 && static_cast<int>(script.size()) < scans; ++k)
                script.push_back({1, {0}, k, k, pass == 0 ? 0 : 3 - pass, 2 - pass});
        }
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (progressive) {
        jpeg_simple_progression(&info);
    }
    const std::vector<std::uint8_t> pixels = drawing(random, width, height, info.input_components);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both selects the next row and ends the
    // loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.data() + static_cast<std::size_t>(info.next_scanline) *
                                                     width * info.input_components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::mt19937 random(7);
    if (argc == 4 && std::string(argv[1]) == "--scans") {
        const Shape grey = kShapes[5];
        return write(argv[3], grey, 16, 16, 90, true, false, 0, random, std::atoi(argv[2])) ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: jpeg_corpus DIR COUNT [SEED] | --scans N FILE\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    // Reseeded before the first draw, so the same seed repeats the same pictures, and a larger
    // count only adds more after them.
    if (argc > 3) random.seed(static_cast<unsigned>(std::atoi(argv[3])));
    for (int index = 0; index < count; ++index) {
        const Shape& shape = kShapes[index % (sizeof kShapes / sizeof kShapes[0])];
        int width = 1 + static_cast<int>(random() % 60);
        int height = 1 + static_cast<int>(random() % 40);
        if (index == 0) width = 240, height = 128;  // the largest picture the page takes
        // Indices 3, 10, 17 and so on get a width of 232 to 239 and a height of 127, so large
        // pictures with partial blocks at the borders occur too.
        if (index % 7 == 3) width = 239 - static_cast<int>(random() % 8), height = 127;
        const int quality = 5 + static_cast<int>(random() % 96);
        const bool progressive = random() % 3 == 0;
        const bool arithmetic = random() % 4 == 0;
        const int restart = random() % 4 == 0 ? 1 + static_cast<int>(random() % 5) : 0;
        // Index 7, progressive and with restarts, becomes jpg007_cmykpr.jpg.
        const std::string name = "jpg" +
                                 std::string(index < 10    ? "00"
                                             : index < 100 ? "0"
                                                           : "") +
                                 std::to_string(index) + "_" + shape.name +
                                 (progressive ? "p" : "") + (arithmetic ? "a" : "") +
                                 (restart ? "r" : "") + ".jpg";
        if (!write(std::string(argv[1]) + "/" + name, shape, width, height, quality, progressive,
                   arithmetic, restart, random)) {
            std::perror(name.c_str());
            return 1;
        }
        std::printf("%s\n", name.c_str());
    }
    return 0;
}
