// Whether grivane's windows can open a display, told in words instead of a core dump.
#include "app/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QRegularExpression>

namespace grivane {

namespace {

// The value of a Qt option given on the command line ("-platform xcb", also with two dashes),
// or a null string.
QString optionValue(const QStringList& arguments, QLatin1String name) {
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) break;
        QString option = arguments[i];
        if (option.startsWith(QLatin1String("--"))) option.remove(0, 1);
        if (option == name) return arguments[i + 1];
    }
    return {};
}

// A program name that a shell takes back as it is, or quoted so that it does.
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=@%-]+$"));
    if (plain.match(word).hasMatch()) return word;
    QString quoted = word;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The message handler is a plain function, so what it holds lives here, for the one time the
// application starts.
std::vector<HeldMessage> heldMessages;
QString programName;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, QByteArray(context.file), context.line,
                                QByteArray(context.function), QByteArray(context.category), text});
        return;
    }
    // Qt is about to abort: the only fatal message it gives while it starts is the platform's.
    QStringList platformMessages;
    for (const HeldMessage& held : heldMessages) {
        if (held.category.startsWith("qt.qpa")) platformMessages << held.text;
    }
    const QByteArray bytes =
        displayFailureText(platformFailureReason(platformMessages), programName).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    // Half-built, Qt's objects are in no state to be destroyed; nothing is open to be saved.
    std::_Exit(1);
}

}  // namespace

std::optional<QString> missingDisplay(const SessionEnvironment& session,
                                      const QStringList& arguments) {
    QString platform = optionValue(arguments, QLatin1String("-platform"));
    if (platform.isNull()) platform = QString::fromLocal8Bit(session.qtPlatform);
    // "xcb:option=value" names the platform before its colon.
    platform = platform.section(u':', 0, 0).trimmed();
    const bool displayOption = !optionValue(arguments, QLatin1String("-display")).isNull();
    const bool x11 = !session.x11Display.isEmpty() || displayOption;
    if (platform.isEmpty() && !x11 && session.waylandDisplay.isEmpty()) {
        return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    if (platform == QLatin1String("xcb") && !x11) return QStringLiteral("DISPLAY is not set");
    return std::nullopt;
}

QString platformFailureReason(const QStringList& platformMessages) {
    static const QRegularExpression notFound(
        QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    QStringList reasons;
    for (const QString& message : platformMessages) {
        const QString text = message.trimmed();
        if (const QRegularExpressionMatch match = notFound.match(text); match.hasMatch()) {
            reasons
                << QStringLiteral("there is no Qt platform plug-in \"%1\"").arg(match.captured(1));
        } else if (text.startsWith(QLatin1String("Could not load the Qt platform plugin"))) {
            // Follows the plug-in's own reason, which says more.
        } else if (!text.isEmpty()) {
            reasons << text;
        }
    }
    if (reasons.isEmpty()) return QStringLiteral("no Qt platform plug-in could start");
    return reasons.join(QLatin1String("; "));
}

QString displayFailureText(const QString& reason, const QString& program) {
    const QString name = program.isEmpty() ? QStringLiteral("grivane") : program;
    return QStringLiteral(
               "grivane: cannot open a display: %1\n"
               "Run Grivane from a desktop session, or on a virtual X server:\n"
               "  xvfb-run -a -s '-screen 0 1280x800x24' %2\n")
        .arg(reason, shellWord(name));
}

std::unique_ptr<QApplication> startApplication(int& argc, char** argv) {
    programName = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();
    heldMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& held : heldMessages) {
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();
    return application;
}

}  // namespace grivane
