// Hostile and unusual inputs: a huge text chunk, decompression bombs, FIFOs, pipes, standard
// input, sockets, a palette BMP whose indices run past its palette, a TGA; and a process that
// reads the four formats of its own without ever loading Qt.
#include "picture/corpus_pictures.h"
#include "picture/decoder_modules.h"
#include "picture/picture_loader.h"
#include "picture/qt_picture_decoder.h"
#include "support/picture_files.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <QImageReader>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using namespace test;
using Kind = PictureError::Kind;

// An 8-bit RGB PNG of the size whose image data is the given zlib stream.
QByteArray pngWithData(int width, int height, const QByteArray& zlib,
                       const QByteArray& extra = {}) {
    QByteArray header("IHDR");
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, header);
    if (!extra.isEmpty()) appendPngChunk(png, extra);
    appendPngChunk(png, QByteArray("IDAT") + zlib);
    appendPngChunk(png, "IEND");
    return png;
}

class BadFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/grivane-bad-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path write(const std::string& name, const QByteArray& bytes) const {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return path;
    }
    // The windows: regular files only, Qt's readers in-process.
    static PictureLoadResult windows(const std::filesystem::path& path,
                                     PictureSizeLimit limit = {}) {
        PictureLoadOptions options;
        options.limit = limit;
        options.fallback = decodeWithQt;
        return loadPicture(path, options);
    }
    // The tool: streams too, Qt's readers from the module.
    static PictureLoadResult tool(const std::filesystem::path& path, PictureSizeLimit limit = {}) {
        PictureLoadOptions options;
        options.limit = limit;
        options.sources = PictureSources::FilesAndStreams;
        options.fallback = qtModuleFallback({GRIVANE_MODULE_BUILD_DIR});
        return loadPicture(path, options);
    }

    std::filesystem::path folder;
};

void expectRefused(const PictureLoadResult& result, Kind kind, const std::string& reason) {
    ASSERT_TRUE(result.error) << "loaded";
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(result.error->kind, kind);
    EXPECT_EQ(result.error->reason, reason);
}

void expectLoaded(const PictureLoadResult& result, int width, int height) {
    ASSERT_TRUE(result.picture) << result.error->reason;
    EXPECT_EQ(result.picture->surface.width(), width);
    EXPECT_EQ(result.picture->surface.height(), height);
}

// The file's bound follows the size limit: a text chunk larger than any picture of the limit
// can need is refused unread, one within it is skipped, and a sheet's limit takes the same file.
TEST_F(BadFilesTest, TextChunksAreBoundedByTheLimitAndSkipped) {
    const QByteArray picture = encoded(stripes(40, 20), "PNG");
    const auto withText = [&picture](qsizetype size) {
        QByteArray png = picture;
        png.insert(33, [size] {
            QByteArray chunk;
            appendPngChunk(chunk, QByteArray("tEXtComment\0", 12) + QByteArray(size, 'x'));
            return chunk;
        }());
        return png;
    };
    const auto huge = write("huge-text.png", withText(4 << 20));
    const auto large = write("large-text.png", withText(1 << 20));
    for (const auto& load : {windows, tool}) {
        expectRefused(load(huge, {}), Kind::NotAPicture,
                      "the file is larger than any picture of at most 240 x 128 pixels can be");
        expectLoaded(load(large, {}), 40, 20);
        expectLoaded(load(huge, {4096, 4096}), 40, 20);
    }
}

// A bomb of a megabyte that would inflate to 155 MB is refused on the size of its data; one
// within what the picture may need is inflated only as far as the picture's last row.
TEST_F(BadFilesTest, DecompressionBombsCostNothing) {
    const auto bomb = write("bomb.png", pngWithData(240, 128, zeroBomb(600'000)));
    expectRefused(windows(bomb), Kind::NotAPicture,
                  "the PNG holds more image data than a picture of 240 x 128 pixels can need");
    const auto small = write("small-bomb.png", pngWithData(240, 128, zeroBomb(40'000)));
    const PictureLoadResult loaded = windows(small);
    expectLoaded(loaded, 240, 128);
    EXPECT_EQ(loaded.picture->surface.Point(239, 127), 0x00000000);
}

TEST_F(BadFilesTest, FifosNeverHangTheWindowsAndTheToolReadsThem) {
    const std::filesystem::path fifo = folder / "picture.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer: opening it to read would wait for ever.
    expectRefused(windows(fifo), Kind::Unreadable, "not a regular file");

    const QByteArray png = encoded(stripes(12, 6), "PNG");
    std::thread writer([&fifo, &png] {
        std::ofstream(fifo, std::ios::binary).write(png.constData(), png.size());
    });
    const PictureLoadResult result = tool(fifo);
    writer.join();
    expectLoaded(result, 12, 6);
}

// A pipe by its /proc path, and standard input as "-" and as /dev/stdin: the tool reads each
// to its end, the windows refuse them.
TEST_F(BadFilesTest, PipesAndStandardInput) {
    const QByteArray png = encoded(stripes(12, 6), "PNG");
    const auto piped = [&png](const std::function<void(int)>& use) {
        std::array<int, 2> ends{};
        ASSERT_EQ(::pipe(ends.data()), 0);
        ASSERT_EQ(::write(ends[1], png.constData(), png.size()), png.size());
        ::close(ends[1]);
        use(ends[0]);
        ::close(ends[0]);
    };
    piped([this](int fd) {
        const std::filesystem::path path = "/proc/self/fd/" + std::to_string(fd);
        expectRefused(windows(path), Kind::Unreadable, "not a regular file");
        expectLoaded(tool(path), 12, 6);
    });
    for (const char* name : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        piped([name](int fd) {
            const int saved = ::dup(STDIN_FILENO);
            ::dup2(fd, STDIN_FILENO);
            const PictureLoadResult result = tool(name);
            ::dup2(saved, STDIN_FILENO);
            ::close(saved);
            expectLoaded(result, 12, 6);
        });
    }
}

TEST_F(BadFilesTest, SocketsAndFoldersAreRefused) {
    const std::filesystem::path socketPath = folder / "socket.png";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(folder / "folder.png");
    for (const auto& load : {windows, tool}) {
        expectRefused(load(socketPath, {}), Kind::Unreadable, "not a regular file");
        expectRefused(load(folder / "folder.png", {}), Kind::Unreadable, "Is a directory");
    }
    ::close(server);
}

// Qt's reader read a complete 8-bit BMP whose indices run past its palette as memory it never
// wrote; the loader names the colour.
TEST_F(BadFilesTest, PaletteIndicesPastThePalette) {
    BmpShape shape{40, 8};
    shape.paletteSize = 16;
    QByteArray bmp = bmpOf(shape, 5);
    bmp[bmp.size() - 4] = char(200);  // a pixel of the top row
    expectRefused(windows(write("indices.bmp", bmp)), Kind::NotAPicture,
                  "a pixel has colour 200, beyond the 16 colours of the palette");
}

// A 32 x 16 TGA starts like a cursor file with no pictures, which Qt's icon reader took as
// 256 x 256. It now loads at its size where Qt has a TGA reader; elsewhere it is no picture,
// and the tool's words name the package that reads it.
TEST_F(BadFilesTest, ATgaIsNeverTakenForAnIcon) {
    QByteArray tga("\0\0\2\0\0\0\0\0\0\0\0\0", 12);
    appendLittleEndian(tga, 32, 2);
    appendLittleEndian(tga, 16, 2);
    tga.append('\x18').append('\x20');
    for (int i = 0; i < 32 * 16; ++i) tga.append("\x80\x80\x80", 3);
    const auto path = write("picture.tga", tga);
    for (const auto& load : {windows, tool}) {
        const PictureLoadResult result = load(path, {});
        if (result.picture) {
            expectLoaded(result, 32, 16);
        } else {
            expectRefused(result, Kind::NotAPicture,
                          load == tool ? "no reader for TGA pictures here; the Debian package "
                                         "qt6-image-formats-plugins reads them"
                                       : "not a picture Qt can read: Unsupported image format");
        }
    }
}

// A batch decodes on several threads; Qt's process-wide message handler and allocation limit
// are set and restored around each decode, and must end as they were.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

TEST_F(BadFilesTest, QtsReadersTakeTurnsAcrossThreads) {
    const QByteArray xpm =
        "/* XPM */\nstatic char *p[] = {\"2 1 1 1\", \"a c #808080\", \"aa\"};\n";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(xpm.data()),
                                              static_cast<std::size_t>(xpm.size()));
    const QtMessageHandler before = qInstallMessageHandler(keepMessage);
    const int limitBefore = QImageReader::allocationLimit();
    std::vector<std::thread> threads;
    std::atomic<int> decoded{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (decodeWithQt(bytes, "xpm", {}).pixels) ++decoded;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(decoded, 8 * 50);
    EXPECT_EQ(qInstallMessageHandler(before), keepMessage);
    EXPECT_EQ(QImageReader::allocationLimit(), limitBefore);
}

// Each picture in a process of its own, as grivane-convert reads it: the four formats of the
// loader's own never map a Qt library; another format loads Qt's readers for itself; only a
// JPEG or a GIF maps libjpeg or libgif, through their module.
TEST_F(BadFilesTest, EachPictureMapsOnlyTheLibrariesItNeeds) {
    const QByteArray xpm =
        "/* XPM */\nstatic char *p[] = {\"2 1 1 1\", \"a c #808080\", \"aa\"};\n";
    const std::filesystem::path files[] = {
        write("picture.png", encoded(stripes(8, 4), "PNG")),
        write("picture.bmp", encoded(stripes(8, 4), "BMP")),
        write("picture.gif", gifOf(8, 4, std::vector<int>(32, 1), -1)),
        write("picture.jpg", encoded(stripes(8, 4), "JPEG")),
        write("picture.xpm", xpm),
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::string command =
            std::string(GRIVANE_MODULE_BUILD_DIR) + "/load_probe " + file.string();
        FILE* probe = ::popen(command.c_str(), "r");
        ASSERT_NE(probe, nullptr);
        std::array<char, 512> line{};
        const std::string said = std::fgets(line.data(), line.size(), probe) ? line.data() : "";
        EXPECT_EQ(::pclose(probe), 0) << said;
        const bool other = file.extension() == ".xpm";
        const bool jpegOrGif = file.extension() == ".jpg" || file.extension() == ".gif";
        EXPECT_EQ(said, file.string() + (other ? ": 2x1; Qt loaded" : ": 8x4; Qt not loaded") +
                            (jpegOrGif ? "; libjpeg or libgif mapped\n"
                                       : "; neither libjpeg nor libgif mapped\n"));
    }
}

}  // namespace
}  // namespace grivane
