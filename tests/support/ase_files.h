// Layered picture files (.aseprite, .ase) built in memory, laid out as the published format
// describes them, for the decoder's tests and the fuzz seeds: every depth, raw, compressed and
// linked cels, groups, tags, palettes old and new, and the chunks the decoder reads over.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace grivane::test::ase {

using Bytes = std::vector<std::uint8_t>;

// How celChunk stores a cel: its pixels as they are, its pixels through zlib, or just the number
// of the frame whose cel it repeats.
enum class Storage { Raw, Compressed, Linked };

struct Cel {
    int layer = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Bytes pixels{};  // width * height pixels of the file's depth: RGBA, value and alpha, or index
    int opacity = 255;
    Storage storage = Storage::Compressed;
    // Written only for a linked cel, for which width, height and pixels are then left out of the
    // file.
    int linkedFrame = 0;
    int zIndex = 0;
};

// Bits of Layer::flags, to be joined with |. A layer whose flags are 0 is hidden.
inline constexpr int kVisible = 1;
inline constexpr int kBackground = 8;
inline constexpr int kReference = 64;

struct Layer {
    std::string name{};
    int type = 0;  // 0 image, 1 group, 2 tilemap
    // Depth of nesting: the children of a group follow it in the list with a level one higher.
    int level = 0;
    int flags = kVisible;
    int blendMode = 0;
    int opacity = 255;
};

// Both ends are frame indices counted from 0 and belong to the tag, so 0 to 2 covers three frames.
struct Tag {
    std::string name{};
    int from = 0;
    int to = 0;
    int direction = 0;
};

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Frame {
    int duration = 100;
    std::vector<Cel> cels{};
};

struct File {
    int width = 1;
    int height = 1;
    // Bits per pixel, which fixes what Cel::pixels must hold: 32 for four bytes, 16 for value and
    // alpha, 8 for one palette index.
    int depth = 32;
    std::uint32_t flags = 1;  // layer opacities valid
    int transparentIndex = 0;
    std::vector<Color> palette{};  // written in frame 0 when not empty
    bool oldPalette = false;       // as the old chunk of 8-bit components instead of the new one
    std::vector<Layer> layers{};   // written in frame 0
    std::vector<Frame> frames{};
    std::vector<Tag> tags{};  // written in frame 0
    bool extras = false;      // a colour profile, user data and a slice besides, to be read over
};

// Little-endian; bytes past the fourth are zeros.
inline void put(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}
// The length goes first in two bytes, and no terminating zero follows the text.
inline void putString(Bytes& out, const std::string& text) {
    put(out, static_cast<std::uint32_t>(text.size()), 2);
    out.insert(out.end(), text.begin(), text.end());
}
// The stored size counts its own four bytes and the two of the type: four bytes of data give 10.
inline void putChunk(Bytes& frame, int type, const Bytes& data) {
    put(frame, static_cast<std::uint32_t>(data.size() + 6), 4);
    put(frame, static_cast<std::uint32_t>(type), 2);
    frame.insert(frame.end(), data.begin(), data.end());
}

// compressBound gives room for the worst case; compress2 then writes the real length back into
// size, and the buffer is cut to it.
inline Bytes deflated(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Sixteen bytes common to all cels come first, then either the linked frame's number or the size
// and the pixels. The length of pixels is not compared with width and height, so a test can also
// describe a cel that does not fit.
inline Bytes celChunk(const Cel& cel) {
    Bytes data;
    put(data, static_cast<std::uint32_t>(cel.layer), 2);
    // A cel may start left of or above the picture; x and y keep their sign in two bytes.
    put(data, static_cast<std::uint32_t>(cel.x), 2);
    put(data, static_cast<std::uint32_t>(cel.y), 2);
    put(data, static_cast<std::uint32_t>(cel.opacity), 1);
    const int type = cel.storage == Storage::Raw ? 0 : cel.storage == Storage::Linked ? 1 : 2;
    put(data, static_cast<std::uint32_t>(type), 2);
    put(data, static_cast<std::uint32_t>(cel.zIndex), 2);
    put(data, 0, 5);
    // A link ends here, and the reader has to fetch size and pixels from the frame named.
    if (cel.storage == Storage::Linked) {
        put(data, static_cast<std::uint32_t>(cel.linkedFrame), 2);
        return data;
    }
    put(data, static_cast<std::uint32_t>(cel.width), 2);
    put(data, static_cast<std::uint32_t>(cel.height), 2);
    const Bytes pixels = cel.storage == Storage::Raw ? cel.pixels : deflated(cel.pixels);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
}

// Chunks are returned one by one because the frame header needs their number. Their order matters:
// user data belongs to what was written just before it, so each note has to follow its layer
// directly.
inline std::vector<Bytes> firstFrameChunks(const File& file) {
    std::vector<Bytes> chunks;
    const auto chunk = [&chunks](int type, const Bytes& data) {
        Bytes bytes;
        putChunk(bytes, type, data);
        chunks.push_back(std::move(bytes));
    };
    if (file.extras) {
        Bytes profile;
        put(profile, 1, 2);  // sRGB
        put(profile, 0, 2);
        put(profile, 0, 4);
        put(profile, 0, 8);
        chunk(0x2007, profile);
    }
    if (!file.palette.empty() && file.oldPalette) {
        Bytes data;
        // One packet that skips no entries and holds the complete palette.
        put(data, 1, 2);
        put(data, 0, 1);
        // The count has a single byte, so 256 colours are written as 0.
        put(data, static_cast<std::uint32_t>(file.palette.size() % 256), 1);
        for (const Color& c : file.palette) data.insert(data.end(), {c.r, c.g, c.b});
        chunk(0x0004, data);
    } else if (!file.palette.empty()) {
        Bytes data;
        put(data, static_cast<std::uint32_t>(file.palette.size()), 4);
        put(data, 0, 4);
        // The index of the last entry; the branch runs only with a palette that is not empty, so
        // the subtraction cannot wrap.
        put(data, static_cast<std::uint32_t>(file.palette.size() - 1), 4);
        put(data, 0, 8);
        for (std::size_t i = 0; i < file.palette.size(); ++i) {
            const Color& c = file.palette[i];
            // Only the first entry has a name. Entries therefore differ in length, and a decoder
            // that ignores the flag reads the second colour from the wrong place.
            const bool named = i == 0;
            put(data, named ? 1 : 0, 2);
            data.insert(data.end(), {c.r, c.g, c.b, c.a});
            if (named) putString(data, "first");
        }
        chunk(0x2019, data);
    }
    if (file.extras) chunk(0x2020, Bytes{0, 0, 0, 0});  // the sprite's user data, empty
    for (const Layer& layer : file.layers) {
        Bytes data;
        put(data, static_cast<std::uint32_t>(layer.flags), 2);
        put(data, static_cast<std::uint32_t>(layer.type), 2);
        put(data, static_cast<std::uint32_t>(layer.level), 2);
        put(data, 0, 4);
        put(data, static_cast<std::uint32_t>(layer.blendMode), 2);
        put(data, static_cast<std::uint32_t>(layer.opacity), 1);
        put(data, 0, 3);
        putString(data, layer.name);
        // A tilemap layer has four more bytes after its name.
        if (layer.type == 2) put(data, 0, 4);
        chunk(0x2004, data);
        if (file.extras) {
            Bytes user;
            put(user, 1, 4);  // text
            putString(user, "a note on " + layer.name);
            chunk(0x2020, user);
        }
    }
    if (!file.tags.empty()) {
        Bytes data;
        put(data, static_cast<std::uint32_t>(file.tags.size()), 2);
        put(data, 0, 8);
        for (const Tag& tag : file.tags) {
            put(data, static_cast<std::uint32_t>(tag.from), 2);
            put(data, static_cast<std::uint32_t>(tag.to), 2);
            put(data, static_cast<std::uint32_t>(tag.direction), 1);
            put(data, 0, 2 + 6);
            data.insert(data.end(), {0x40, 0x80, 0xC0, 0});
            putString(data, tag.name);
        }
        chunk(0x2018, data);
        if (file.extras) {
            // The tags share one chunk, so their user data follows as one chunk per tag, in the
            // order of the tags.
            for (std::size_t i = 0; i < file.tags.size(); ++i) {
                Bytes user;
                put(user, 2, 4);  // a colour
                user.insert(user.end(), {0x10, 0x20, 0x30, 0xFF});
                chunk(0x2020, user);
            }
        }
    }
    // A slice with one key, valid from frame 0: a 2 x 2 rectangle at (1, 1).
    if (file.extras) {
        Bytes slice;
        put(slice, 1, 4);  // one key
        put(slice, 0, 4);
        put(slice, 0, 4);
        putString(slice, "hit box");
        put(slice, 0, 4);
        put(slice, 1, 4);
        put(slice, 1, 4);
        put(slice, 2, 4);
        put(slice, 2, 4);
        chunk(0x2022, slice);
    }
    return chunks;
}

inline Bytes bytesOf(const File& file) {
    // The file header has a fixed size of 128 bytes. The fields filled in below are shorter, and
    // the rest stays zero.
    Bytes out(128, 0);
    Bytes header;
    put(header, 0, 4);  // the file size, filled in below
    put(header, 0xA5E0, 2);
    put(header, static_cast<std::uint32_t>(file.frames.size()), 2);
    put(header, static_cast<std::uint32_t>(file.width), 2);
    put(header, static_cast<std::uint32_t>(file.height), 2);
    put(header, static_cast<std::uint32_t>(file.depth), 2);
    put(header, file.flags, 4);
    put(header, 100, 2);  // the old speed
    put(header, 0, 8);
    put(header, static_cast<std::uint32_t>(file.transparentIndex), 1);
    put(header, 0, 3);
    // Here too 256 colours are written as 0.
    put(header, static_cast<std::uint32_t>(file.palette.size() % 256), 2);
    put(header, 1, 1);
    put(header, 1, 1);
    std::copy(header.begin(), header.end(), out.begin());

    for (std::size_t index = 0; index < file.frames.size(); ++index) {
        std::vector<Bytes> chunks;
        // Palette, layers and tags go into frame 0 ahead of its cels, because cels refer to layers
        // by their index. Later frames hold nothing but cels.
        if (index == 0) chunks = firstFrameChunks(file);
        for (const Cel& cel : file.frames[index].cels) {
            Bytes bytes;
            putChunk(bytes, 0x2005, celChunk(cel));
            chunks.push_back(std::move(bytes));
        }
        Bytes body;
        for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
        // The frame's size includes its own header of 16 bytes: size 4, mark 2, old count 2,
        // duration 2, filler 2, count 4.
        put(out, static_cast<std::uint32_t>(body.size() + 16), 4);
        put(out, 0xF1FA, 2);
        // The older count has only two bytes and stops at 0xFFFF; the full number follows in the
        // last field of the header.
        put(out, static_cast<std::uint32_t>(std::min<std::size_t>(chunks.size(), 0xFFFF)), 2);
        put(out, static_cast<std::uint32_t>(file.frames[index].duration), 2);
        put(out, 0, 2);
        put(out, static_cast<std::uint32_t>(chunks.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    const auto size = static_cast<std::uint32_t>(out.size());
    // The total is known only now, so it replaces the four zeros at the very start, low byte
    // first.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

// A cel of width x height RGBA pixels, each made by rgba(x, y) as 0xRRGGBBAA.
template <typename Pixel>
Cel rgbaCel(int layer, int x, int y, int width, int height, Pixel rgba) {
    // The members not named keep their defaults: full opacity, compressed storage and no shift in
    // the stacking order.
    Cel cel{layer, x, y, width, height};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::uint32_t value = rgba(column, row);
            // The highest byte goes first, which gives red, green, blue, alpha: 0xC0C0C0FF becomes
            // C0 C0 C0 FF.
            for (int shift = 24; shift >= 0; shift -= 8)
                cel.pixels.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    return cel;
}

// One cel of the colour filling it.
inline Cel solidCel(int layer, int x, int y, int width, int height, std::uint32_t rgba) {
    return rgbaCel(layer, x, y, width, height, [rgba](int, int) { return rgba; });
}

// Four greys in diagonal stripes, as 0xRRGGBBAA.
inline std::uint32_t greyStripes(int x, int y) {
    const std::uint32_t greys[] = {0xFFFFFFFF, 0xC0C0C0FF, 0x808080FF, 0x000000FF};
    // Each row starts one grey later than the row above, so a picture shifted by a row or a column
    // shows up. At (3, 2) the sum 5 gives index 1, 0xC0C0C0FF. Coordinates must not be negative.
    return greys[(x + y) % 4];
}

// Three frames of a black 2 x 2 figure walking right over striped ground (linked after the
// first frame), from column 1 by one column a frame in the middle row; tags "walk" (0 to 2)
// and "stand" (0), durations 100, 150 and 100 ms.
inline File walkCycle(int width, int height) {
    File file{width, height};
    file.layers = {{"ground"}, {"figure"}};
    file.tags = {{"walk", 0, 2, 0}, {"stand", 0, 0, 0}};
    // With a height of 8 the figure covers rows 4 and 5. In the last frame it covers columns 3 and
    // 4, so a picture of at least 5 columns holds it entirely.
    const int top = height / 2;
    // linkedFrame keeps its default of 0, so this cel repeats the stripes that layer 0 has in the
    // first frame.
    Cel ground{0, 0, 0};
    ground.storage = Storage::Linked;
    file.frames = {
        {100,
         {rgbaCel(0, 0, 0, width, height, greyStripes), solidCel(1, 1, top, 2, 2, 0x000000FF)}},
        {150, {ground, solidCel(1, 2, top, 2, 2, 0x000000FF)}},
        {100, {ground, solidCel(1, 3, top, 2, 2, 0x000000FF)}}};
    return file;
}

// The files every depth and kind of chunk is seen in, by name: the fuzz seeds.
inline std::vector<std::pair<std::string, Bytes>> seedFiles() {
    std::vector<std::pair<std::string, Bytes>> seeds;

    File rgba{8, 6};
    rgba.layers = {{"body"}};
    rgba.frames = {{100, {rgbaCel(0, 0, 0, 8, 6, greyStripes)}}};
    seeds.emplace_back("rgba-compressed.aseprite", bytesOf(rgba));
    // Only the storage changes, so both files must decode to the same picture.
    rgba.frames[0].cels[0].storage = Storage::Raw;
    seeds.emplace_back("rgba-raw.aseprite", bytesOf(rgba));

    File grey{6, 4, 16};
    grey.layers = {{"grey"}};
    // The cel starts at column 1 and is 4 wide in a picture of 6, which leaves a column without
    // pixels on either side.
    Cel greyCel{0, 1, 0, 4, 4};
    // Values climb from 0 to 240 in steps of 16. The first 12 pixels are opaque, and the last 4,
    // the bottom row, are fully transparent.
    for (int i = 0; i < 16; ++i)
        greyCel.pixels.insert(greyCel.pixels.end(),
                              {std::uint8_t(i * 16), std::uint8_t(i < 12 ? 255 : 0)});
    grey.frames = {{100, {greyCel}}};
    seeds.emplace_back("grayscale.aseprite", bytesOf(grey));

    File indexed{5, 5, 8};
    // Index 3 is also the palette's black. The format applies the transparent index to layers
    // other than the background, so the same number is a colour in the first cel and a hole in the
    // second.
    indexed.transparentIndex = 3;
    indexed.palette = {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {0, 0, 0}};
    indexed.layers = {{"background", 0, 0, kVisible | kBackground}, {"figure"}};
    Cel back{0, 0, 0, 5, 5, Bytes(25, 3)};
    Cel figure{1, 1, 1, 3, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0}};
    indexed.frames = {{100, {back, figure}}};
    seeds.emplace_back("indexed.aseprite", bytesOf(indexed));
    // The same picture again, with its colours in the old kind of palette chunk.
    indexed.oldPalette = true;
    seeds.emplace_back("indexed-old-palette.aseprite", bytesOf(indexed));

    File groups{6, 6};
    groups.flags = 3;  // groups composed apart
    // "figure" is a group holding the three layers after it: "arm" is plain, "ghost" is hidden by
    // flags of 0, and "hat" has an opacity of 128.
    groups.layers = {{"ground"},
                     {"figure", 1},
                     {"arm", 0, 1},
                     {"ghost", 0, 1, 0},
                     {"hat", 0, 1, kVisible, 0, 128}};
    // The group, layer 1, has no cel of its own. The hidden layer's cel is red and covers
    // everything, so a decoder that draws it by mistake cannot go unnoticed.
    groups.frames = {{100,
                      {solidCel(0, 0, 0, 6, 6, 0xFFFFFFFF), solidCel(2, 1, 1, 3, 2, 0x000000FF),
                       solidCel(3, 0, 0, 6, 6, 0xFF0000FF), solidCel(4, 2, 2, 3, 3, 0x808080C0)}}};
    // The group's own opacity comes on top of that of its layers.
    groups.layers[1].opacity = 200;
    seeds.emplace_back("groups.aseprite", bytesOf(groups));

    File walk{4, 4};
    walk.extras = true;
    walk.layers = {{"figure"}};
    // The second tag lies inside the first, so one frame can belong to two tags.
    walk.tags = {{"walk", 0, 3, 0}, {"bounce", 1, 2, 2}};
    // The second and fourth frames link to the first and third. Each link still has its own place
    // and opacity: the last one sits at x = -1, partly outside the picture, with an opacity of
    // 128.
    walk.frames = {{80, {solidCel(0, 0, 0, 2, 2, 0x000000FF)}},
                   {120, {{0, 1, 1, 0, 0, {}, 255, Storage::Linked, 0}}},
                   {80, {solidCel(0, 2, 2, 2, 2, 0x808080FF)}},
                   {120, {{0, -1, 0, 0, 0, {}, 128, Storage::Linked, 2}}}};
    seeds.emplace_back("linked-tags.aseprite", bytesOf(walk));
    seeds.emplace_back("walk-cycle.aseprite", bytesOf(walkCycle(16, 8)));
    return seeds;
}

}  // namespace grivane::test::ase
