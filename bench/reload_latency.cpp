// How long a save of the picture takes to show in the main window: from the rename of a new
// file over the old one (as paint programs save) to the status line that the reload sets, the
// largest picture, offscreen. The figure includes the 100 ms the file must stand still.
// Usage: reload_latency [ROUNDS]   (default 21); prints the median, the fastest and slowest.
#include "mainwindow/main_window.h"
#include "shell/qt_platform_services.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The four default greys from a fixed seed, so that the decoder has real work.
QImage greys(int width, int height, unsigned seed) {
    const QRgb colors[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    QImage image(width, height, QImage::Format_RGB32);
    unsigned state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            image.setPixel(x, y, colors[(state >> 16) % 4]);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("sprite.png"));
    const QString saved = folder.filePath(QStringLiteral(".sprite.png.new"));
    greys(240, 128, 1).save(picture);
    grivane::QtPlatformServices services;
    grivane::MainWindow window(services);
    window.show();
    window.openFile(picture);

    std::vector<double> milliseconds;
    for (int round = 0; round < rounds; ++round) {
        // Two widths in turn, so that each reload changes the status line.
        const int width = round % 2 == 0 ? 239 : 240;
        greys(width, 128, unsigned(round + 2)).save(saved, "PNG");
        const QString expected = QStringLiteral(" Image %1x128 (pixels).").arg(width);
        QElapsedTimer timer;
        timer.start();
        std::filesystem::rename(QFile::encodeName(saved).toStdString(),
                                QFile::encodeName(picture).toStdString());
        // Woken by each event, so the figure is not rounded to a polling step.
        while (window.statusText() != expected) {
            if (timer.elapsed() > 5000) {
                std::fprintf(stderr, "reload_latency: round %d never reloaded\n", round);
                return 1;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("reload after a rename, %d rounds: median %.1f ms, fastest %.1f, slowest %.1f\n",
                rounds, milliseconds[milliseconds.size() / 2], milliseconds.front(),
                milliseconds.back());
    return 0;
}
