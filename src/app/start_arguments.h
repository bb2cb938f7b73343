// grivane's command line: help, the version, or the windows with a picture to open.
#pragma once

#include <QString>
#include <QStringList>

namespace grivane {

struct StartArguments {
    enum class Request { Run, Help, Version };
    Request request = Request::Run;
    // Absolute, as the open dialog gives a path; empty when none was given.
    QString picture;
    QString error;  // a usage error, in words; empty when the line is sound
};

// arguments[0] is the program. "--help" (or "-h") and "--version" win wherever they stand
// before "--", so they can be answered before Qt has removed its own options (-platform,
// -display, ...) and before any display is opened. After "--" every argument is a picture.
StartArguments parseStartArguments(const QStringList& arguments);

// The arguments without the options Qt takes out when its application starts (-platform xcb,
// -style=fusion, -reverse, also with two dashes, and the X11 ones such as -display :0), so that
// a usage error can be told before any display is looked for. An option that only some
// platform takes counts as taken: what that platform leaves is checked again once it started.
QStringList withoutQtOptions(const QStringList& arguments);

QString startHelpText();
QString startVersionText();

}  // namespace grivane
