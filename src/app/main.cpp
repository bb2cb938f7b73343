// Grivane's start: the command line, the display, the application, the main window whose Load
// builds the group.
#include "app/display_check.h"
#include "app/start_arguments.h"
#include "mainwindow/main_window.h"
#include "shell/look.h"
#include "shell/qt_platform_services.h"
#include "shell/session_platform.h"

#include <cstdio>

#include <QApplication>

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

QStringList rawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int usageError(const QString& error) {
    print(stderr, QStringLiteral("grivane: %1; try --help\n").arg(error));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Help, the version and usage errors need no display, so they are answered before Qt
    // starts.
    const QStringList raw = rawArguments(argc, argv);
    const grivane::StartArguments early =
        grivane::parseStartArguments(grivane::withoutQtOptions(raw));
    if (early.request == grivane::StartArguments::Request::Help) {
        print(stdout, grivane::startHelpText());
        return 0;
    }
    if (early.request == grivane::StartArguments::Request::Version) {
        print(stdout, grivane::startVersionText());
        return 0;
    }
    if (!early.error.isEmpty()) return usageError(early.error);

    // Before the application exists: it picks its platform when it is constructed.
    if (const QByteArray platform =
            grivane::platformToRequest(grivane::currentSessionEnvironment());
        !platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    if (const auto reason = grivane::missingDisplay(grivane::currentSessionEnvironment(), raw)) {
        print(stderr, grivane::displayFailureText(*reason, raw.value(0)));
        return 1;
    }
    const auto application = grivane::startApplication(argc, argv);
    // Qt has taken its own options out; what is left is Grivane's.
    const grivane::StartArguments arguments =
        grivane::parseStartArguments(QApplication::arguments());
    if (!arguments.error.isEmpty()) return usageError(arguments.error);
    QApplication::setApplicationName(QStringLiteral("Grivane"));
    QApplication::setWindowIcon(grivane::programIcon());

    grivane::QtPlatformServices services;
    // Its Load shows the title bar and loads the output and palette windows, hidden and
    // placed; its first Resize and Paint show the output window, as "Do ASM" is selected.
    grivane::MainWindow window(services);
    QObject::connect(&window, &grivane::MainWindow::closed, application.get(), &QApplication::quit);
    window.show();
    // The picture given at start is opened as "Open" opens one, once the windows are up.
    if (!arguments.picture.isEmpty()) window.openFile(arguments.picture);

    return application->exec();
}
