// The page's C interface to the conversion core compiled for wasm32-wasi.
//
// The page owns the memory it hands in: it takes room with grivane_alloc, writes picture bytes,
// palettes and names there, and frees it with grivane_free. A call's results stay in the module
// until the next call of the same kind and are read through the getters below:
//   grivane_status()/grivane_status_size()  the status line's text, UTF-8, as the windows show it
//   grivane_output()/grivane_output_size()  the bytes of the last conversion or preview
//   grivane_frames()/grivane_frames_size()  a sheet's frames, one line each: "INDEX NAME BYTES\n"
// A palette is four 0x00BBGGRR colours in the order White, Light Gray, Dark Gray, Black.
// Kinds: 0 Genlib, 1 Graphlib, 2 Graphlib masked. Forms: 0 BIN, 1 ASM, 2 GNU ASM, 3 C, 4 header.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

void* grivane_alloc(std::size_t size);
void grivane_free(void* memory);

const char* grivane_status();
std::size_t grivane_status_size();
const std::uint8_t* grivane_output();
std::size_t grivane_output_size();
const char* grivane_frames();
std::size_t grivane_frames_size();

// One of the windows' fixed texts as the status: 0 picking for a slot (0 White .. 3 Black),
// 1 the end of picking (" Done!"), 2 no picture in the picture box.
void grivane_status_text(int which, int slot);

// The picture from a file's bytes, through the desktop loader's checks; name is the file's name
// for the status text. With sheet set, sheets up to 4096 x 4096 are taken. 1 when a picture
// was loaded (the status gives its size), 0 when not (the status says why; the picture before
// is dropped, as the main window drops it).
int grivane_open(const std::uint8_t* bytes, std::size_t size, const char* name,
                 std::size_t nameSize, int sheet);
int grivane_width();
int grivane_height();
// The picture box's colour at a pixel (0x00BBGGRR), or -1 outside the picture.
std::int32_t grivane_color_at(int x, int y);

// The picture as the picture box shows it, 4 bytes a pixel (red, green, blue, 255), in output.
void grivane_picture();

// The picture as the file stores it, straight red, green, blue, alpha, in output: the pixels
// the desktop loader gives for the same file.
void grivane_pixels();

// Autodetect: the four colours written into palette; the status is the palette window's.
// Returns the number of distinct colours seen (4 meaning four or more).
int grivane_autodetect(std::int32_t* palette);

// Create!: the form's bytes in output and the main window's status texts. With frameWidth and
// frameHeight above 0 the picture is a sheet of frames, each converted alone and named NAME_k;
// with nearest set every pixel first moves to the nearest slot colour. 1 on success, 0 when the
// status says why nothing was made.
int grivane_convert(int kind, int form, const std::int32_t* palette, const char* name,
                    std::size_t nameSize, int nearest, int frameWidth, int frameHeight,
                    int skipEmpty);

// The coverage report: counts[0..4] = Black, Light Gray, Dark Gray, White, in no slot.
void grivane_coverage(int kind, const std::int32_t* palette, int nearest, int* counts);

// The preview: the sprite decoded from its own BIN bytes, cropped to the picture, 4 bytes a
// pixel (red, green, blue, alpha; alpha 0 where a masked sprite is transparent) in output,
// with the pixels of no slot (or, with nearest, the moved pixels) pure red. A sheet is shown
// frame by frame in place. Returns the count of red pixels, or -1 when no preview can be made.
int grivane_preview(int kind, const std::int32_t* palette, int nearest, int frameWidth,
                    int frameHeight);

// Nearest-colour matching alone: the pixels that would move onto a slot.
int grivane_nearest(const std::int32_t* palette);

// Sprite data (BIN bytes or ASM/C text) read back into a picture in the palette's colours,
// which becomes the page's picture; 1 on success, 0 when the status says why.
int grivane_reverse(const std::uint8_t* data, std::size_t size, int kind,
                    const std::int32_t* palette);

}  // extern "C"
