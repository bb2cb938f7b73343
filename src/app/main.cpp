// Grivane's start: the platform, the application, the main window whose Load builds the group.
#include "mainwindow/main_window.h"
#include "shell/look.h"
#include "shell/qt_platform_services.h"
#include "shell/session_platform.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before the application exists: it picks its platform when it is constructed.
    if (const QByteArray platform =
            grivane::platformToRequest(grivane::currentSessionEnvironment());
        !platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Grivane"));
    QApplication::setWindowIcon(grivane::programIcon());

    grivane::QtPlatformServices services;
    // Its Load shows the title bar and loads the output and palette windows, hidden and
    // placed; its first Resize and Paint show the output window, as "Do ASM" is selected.
    grivane::MainWindow window(services);
    QObject::connect(&window, &grivane::MainWindow::closed, &application, &QApplication::quit);
    window.show();

    return application.exec();
}
