// Grivane's start: the application, the main window at its design place, the event loop.
#include "look.h"
#include "main_window.h"
#include "qt_platform_services.h"
#include "twips.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Grivane"));
    QApplication::setWindowIcon(grivane::programIcon());

    grivane::QtPlatformServices services;
    grivane::MainWindow window(services);
    window.setWindowIcon(grivane::programIcon());
    window.move(grivane::twips(1185), grivane::twips(2430));
    window.show();

    // Beside the main window, level with the title bar's place above it.
    grivane::OutputWindow& output = window.outputWindow().get();
    output.move(window.x() + window.width() + grivane::twips(105),
                window.y() - grivane::twips(360));
    window.outputWindow().show();

    return application.exec();
}
