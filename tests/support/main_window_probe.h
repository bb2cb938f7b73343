// MainWindowProbe: the main window's conversion host, for tests that drive an encoder directly.
#pragma once

#include "conversion/conversion_host.h"
#include "mainwindow/main_window.h"

namespace grivane {

// The host "Create!" hands the encoders, reached without a press of "Create!".
class MainWindowProbe {
public:
    static ConversionHost& conversionHost(MainWindow& window) { return window.conversionHost(); }
};

}  // namespace grivane
