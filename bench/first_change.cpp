// Times a click to the first change of a window's pixels on an X server, with real X input.
//   first_change WINDOW RUNS PREPARE... -- TIMED
// Each of RUNS rounds clicks every PREPARE point (root coordinates "X,Y"), letting each settle,
// then clicks TIMED and polls WINDOW's pixels until they differ from how they were before the
// click. The time runs from the button's release, when a label button acts, to the first
// changed image. Prints every round and the median in milliseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The XTest extension's client library ships with xdotool; its two calls are declared here so
// that the benchmark needs no development package beyond Xlib's.
using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
FakeButton fakeButton = nullptr;
FakeMotion fakeMotion = nullptr;

struct Point {
    int x = 0, y = 0;
};

Point parsePoint(const char* text) {
    Point p;
    if (std::sscanf(text, "%d,%d", &p.x, &p.y) != 2) {
        std::fprintf(stderr, "first_change: '%s' is no point X,Y\n", text);
        std::exit(2);
    }
    return p;
}

std::vector<char> pixels(Display* display, Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> bytes(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void moveTo(Display* display, Point p) {
    fakeMotion(display, -1, p.x, p.y, CurrentTime);
    XSync(display, False);
    pause(60);  // the hover highlight, if any, has its time
}

void click(Display* display, Point p) {
    moveTo(display, p);
    fakeButton(display, 1, True, CurrentTime);
    XSync(display, False);
    pause(30);
    fakeButton(display, 1, False, CurrentTime);
    XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: first_change WINDOW RUNS PREPARE... -- TIMED\n");
        return 2;
    }
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtest) {
        fakeButton = reinterpret_cast<FakeButton>(dlsym(xtest, "XTestFakeButtonEvent"));
        fakeMotion = reinterpret_cast<FakeMotion>(dlsym(xtest, "XTestFakeMotionEvent"));
    }
    if (!fakeButton || !fakeMotion) {
        std::fprintf(stderr, "first_change: libXtst.so.6 is missing (xdotool brings it)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_change: no X display\n");
        return 2;
    }
    const Window watched = std::strtoul(argv[1], nullptr, 0);
    const int runs = std::atoi(argv[2]);
    std::vector<Point> prepare;
    int i = 3;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) prepare.push_back(parsePoint(argv[i]));
    if (i + 1 >= argc) {
        std::fprintf(stderr, "first_change: no timed point after --\n");
        return 2;
    }
    const Point timed = parsePoint(argv[i + 1]);

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        for (Point p : prepare) {
            click(display, p);
            pause(300);
        }
        moveTo(display, timed);
        fakeButton(display, 1, True, CurrentTime);
        XSync(display, False);
        pause(30);
        const std::vector<char> before = pixels(display, watched);

        const auto start = std::chrono::steady_clock::now();
        fakeButton(display, 1, False, CurrentTime);
        XFlush(display);
        double elapsed = -1;
        while (true) {
            const auto now = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - start).count();
            if (pixels(display, watched) != before) {
                elapsed = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
                break;
            }
            if (ms > 3000) break;
        }
        if (elapsed < 0) {
            std::fprintf(stderr, "first_change: round %d: the window never changed\n", run + 1);
            return 1;
        }
        std::printf("round %d: %.2f ms\n", run + 1, elapsed);
        std::fflush(stdout);
        times.push_back(elapsed);
        pause(200);
    }
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("median %.2f ms over %zu rounds\n", median, n);
    XCloseDisplay(display);
    return 0;
}
