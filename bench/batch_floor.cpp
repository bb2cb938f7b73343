// The floor for timing grivane-convert -d: a bare threaded libpng program that decodes each
// PNG and writes its pixels, as RGBA, to DIR/NAME.bin, on one thread per CPU of its affinity
// mask (or -j N), each thread taking the next picture. No checks, no temporary files, no
// renames, no flushes: nothing a converter that does them can cost less.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: batch_floor [-j N] DIR PICTURE.png...\n");
    return 2;
}

unsigned cpusOfTheMask() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&mask), 1));
}

// DIR/NAME.bin for PICTURE, NAME its file name without the last extension.
std::string outputFor(const std::string& folder, const std::string& picture) {
    const std::size_t slash = picture.rfind('/');
    std::string name = slash == std::string::npos ? picture : picture.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return folder + "/" + name + ".bin";
}

bool convert(const std::string& picture, const std::string& output) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, picture.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool whole =
        ::write(fd, pixels.data(), pixels.size()) == static_cast<ssize_t>(pixels.size());
    return ::close(fd) == 0 && whole;
}

}  // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    unsigned threads = 0;
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        threads = static_cast<unsigned>(std::atoi(argv[2]));
        if (threads == 0) return usage();
        first = 3;
    }
    if (argc - first < 2) return usage();
    const std::string folder = argv[first];
    const std::vector<std::string> pictures(argv + first + 1, argv + argc);
    if (threads == 0) threads = cpusOfTheMask();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, pictures.size()));

    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    const auto work = [&] {
        for (std::size_t i = next++; i < pictures.size(); i = next++) {
            if (!convert(pictures[i], outputFor(folder, pictures[i]))) failed = true;
        }
    };
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
        for (std::thread& thread : pool) thread.join();
    }
    if (failed) std::fprintf(stderr, "batch_floor: a picture could not be converted\n");
    return failed ? 1 : 0;
}
