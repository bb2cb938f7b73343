// decodeJpeg: libjpeg-turbo from memory, with a source that notices the end of the data.
#include "picture/jpeg_decoder.h"

#include "picture/decode_guard.h"
#include "picture/picture_decoders.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// jerror.h names the warnings by what jpeglib.h's configuration says is built in.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace grivane {

namespace {

// A progressive picture is refined scan by scan; a real one has a dozen, and each costs a pass
// over every coefficient, so a file of thousands would cost seconds.
constexpr int kMostScans = 128;

struct Session {
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    DecodeGuard guard;
    std::span<const std::uint8_t> bytes;
    bool ranOut = false;
    bool tooManyScans = false;
    std::string error;
};

Session& sessionOf(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

[[noreturn]] void onError(j_common_ptr info) {
    Session& session = sessionOf(info);
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    session.error = message;
    session.guard.leave();
}

// Warnings that mean the coefficients are wrong or missing: the library fills the blocks it
// cannot decode grey and goes on. Such a picture is refused in the library's words.
bool losesPixels(int code) {
    return code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE ||
           code == JWRN_MUST_RESYNC || code == JWRN_BOGUS_PROGRESSION ||
           code == JWRN_NOT_SEQUENTIAL;
}

// Bytes between the entropy-coded data and the next marker. Huffman-coded data is followed by
// such padding in files of many encoders, pictures that lose nothing. The arithmetic decoder
// reads its data to the marker, so there they mean that it lost its way in damaged data; an
// encoder that flushes its last bytes without dropping the trailing zeros leaves only zeros.
// When the warning is made the source stands at the marker, so the bytes skipped lie just
// before it.
bool skippedDamagedArithmeticData(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (info->err->msg_code != JWRN_EXTRANEOUS_DATA || !decompress->arith_code) return false;
    const Session& session = sessionOf(info);
    const JOCTET* marker = decompress->src->next_input_byte;
    const std::uint8_t* begin = session.bytes.data();
    // Past the file's end the source reads the end-of-image marker it puts there itself, and
    // the file is refused as cut short.
    if (marker < begin || marker > begin + session.bytes.size()) return false;
    const auto skipped = static_cast<std::size_t>(info->err->msg_parm.i[0]);
    if (skipped > static_cast<std::size_t>(marker - begin)) return true;
    return std::any_of(marker - skipped, marker, [](JOCTET byte) { return byte != 0; });
}

// Other warnings name what the library repaired or ignored without losing a pixel (a few bytes
// before a marker, an unknown JFIF revision, a bad colour profile, which is not read) and are
// dropped. The end of the data is noticed by the source, which says so; the library's warning
// about the end-of-image marker put there is not an error of its own.
void onMessage(j_common_ptr info, int level) {
    Session& session = sessionOf(info);
    if (level >= 0 || session.ranOut) return;
    if (!losesPixels(info->err->msg_code) && !skippedDamagedArithmeticData(info)) return;
    // Only the session's own string is written: the jump skips the destructors of this frame.
    char message[JMSG_LENGTH_MAX] = {};
    if (info->err->msg_code == JWRN_EXTRANEOUS_DATA) {
        const int skipped = info->err->msg_parm.i[0];
        std::snprintf(message, sizeof message, "%d extraneous byte%s before marker 0x%02x", skipped,
                      skipped == 1 ? "" : "s", info->err->msg_parm.i[1]);
    } else {
        (*info->err->format_message)(info, message);
    }
    constexpr std::string_view kCorrupt = "Corrupt JPEG data: ";
    std::string_view text = message;
    if (text.starts_with(kCorrupt)) text.remove_prefix(kCorrupt.size());
    session.error = text;
    if (!session.error.empty() && session.error[0] >= 'A' && session.error[0] <= 'Z')
        session.error[0] = char(session.error[0] - 'A' + 'a');
    session.guard.leave();
}

void initSource(j_decompress_ptr) {}

// The whole file is in memory from the start; asking for more means it ended. An end-of-image
// marker lets the library finish, and the flag makes the loader refuse what it made.
boolean fillInput(j_decompress_ptr info) {
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    Session& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    session.ranOut = true;
    info->src->next_input_byte = kEnd;
    info->src->bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    while (static_cast<std::size_t>(count) > info->src->bytes_in_buffer) {
        count -= static_cast<long>(info->src->bytes_in_buffer);
        fillInput(info);
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void termSource(j_decompress_ptr) {}

void onProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMostScans) {
        sessionOf(info).tooManyScans = true;
        sessionOf(info).guard.leave();
    }
}

// One decode: what the library's errors leave through the guard to find as it was.
struct Decode {
    Session session;
    jpeg_decompress_struct info{};
    PictureSizeLimit limit;
    RgbaPixels pixels;
    std::vector<JSAMPLE> cmykRow;
    PictureSize size;
    bool sizeRefused = false;
};

// The library's steps, run inside the guard: every error leaves them at once.
void decodeSteps(void* context) {
    Decode& decode = *static_cast<Decode*>(context);
    Session& session = decode.session;
    jpeg_decompress_struct& info = decode.info;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(pictureFileBound(decode.limit) * 4);
    session.source.init_source = initSource;
    session.source.fill_input_buffer = fillInput;
    session.source.skip_input_data = skipInput;
    session.source.resync_to_restart = jpeg_resync_to_restart;
    session.source.term_source = termSource;
    session.source.next_input_byte = session.bytes.data();
    session.source.bytes_in_buffer = session.bytes.size();
    info.src = &session.source;
    session.progress.progress_monitor = onProgress;
    info.progress = &session.progress;

    jpeg_read_header(&info, TRUE);
    decode.size = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    if (!fitsLimit(decode.size, decode.limit)) {
        decode.sizeRefused = true;
        session.guard.leave();
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    RgbaPixels& pixels = decode.pixels;
    pixels.width = static_cast<int>(info.output_width);
    pixels.height = static_cast<int>(info.output_height);
    pixels.bytes.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 4);
    if (cmyk) decode.cmykRow.resize(static_cast<std::size_t>(pixels.width) * 4);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* out =
            pixels.bytes.data() + static_cast<std::size_t>(info.output_scanline) * pixels.width * 4;
        JSAMPROW row = cmyk ? decode.cmykRow.data() : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (!cmyk) continue;
        // Stored inverted, as the programs that write CMYK JPEGs store it; each ink scaled by
        // the black, as Qt converts it.
        for (int x = 0; x < pixels.width; ++x) {
            const JSAMPLE* ink = decode.cmykRow.data() + static_cast<std::size_t>(x) * 4;
            out[4 * x] = static_cast<std::uint8_t>(ink[3] * ink[0] / 255);
            out[4 * x + 1] = static_cast<std::uint8_t>(ink[3] * ink[1] / 255);
            out[4 * x + 2] = static_cast<std::uint8_t>(ink[3] * ink[2] / 255);
            out[4 * x + 3] = 0xFF;
        }
    }
    // Arithmetic-coded data that ends before its marker tells of damage only there, so such a
    // picture's data is read on to the end-of-image marker (its scans are bounded as any).
    if (info.arith_code) jpeg_finish_decompress(&info);
}

}  // namespace

DecodeOutcome decodeJpeg(std::span<const std::uint8_t> bytes, PictureSizeLimit limit) {
    Decode decode;
    Session& session = decode.session;
    session.bytes = bytes;
    decode.limit = limit;
    jpeg_decompress_struct& info = decode.info;
    info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = onError;
    session.errors.emit_message = onMessage;
    info.client_data = &session;

    const bool finished = session.guard.run(decodeSteps, &decode);
    // Finished or left: but for arithmetic-coded data, what follows the last row (more scans'
    // markers, the end) is not read.
    jpeg_destroy_decompress(&info);
    if (!finished) {
        if (decode.sizeRefused) return tooLargeOutcome(decode.size, limit);
        if (session.tooManyScans) {
            return failedOutcome("the JPEG has more than " + std::to_string(kMostScans) + " scans");
        }
        if (session.ranOut) return failedOutcome("the file ends before the picture does");
        return failedOutcome("damaged JPEG data: " + session.error);
    }
    if (session.ranOut) return failedOutcome("the file ends before the picture does");
    DecodeOutcome outcome;
    outcome.pixels = std::move(decode.pixels);
    return outcome;
}

}  // namespace grivane
