// A bare Qt program that shows a text in a plain text box when a button is released: the floor
// that the output window's "Create!" to text is timed against (bench/create_latency.sh).
//   bare_text_window ASM_TEXT OTHER_TEXT
// The text box window ("bare text", 265 x 217 at 560,146) is the size of the output window's
// text box; the buttons window ("bare buttons", at 79,162) holds "Other" and "ASM".
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString readText(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bare_text_window: cannot read %s\n", path);
        std::exit(2);
    }
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_text_window ASM_TEXT OTHER_TEXT\n");
        return 2;
    }
    const QString asmText = readText(argv[1]);
    const QString otherText = readText(argv[2]);

    QPlainTextEdit box;
    box.setWindowTitle(QStringLiteral("bare text"));
    box.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    box.setReadOnly(true);
    box.setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.5);
    box.setFont(font);
    box.setGeometry(560, 146, 265, 217);

    QWidget buttons;
    buttons.setWindowTitle(QStringLiteral("bare buttons"));
    buttons.setWindowFlags(Qt::FramelessWindowHint);
    buttons.setGeometry(79, 162, 200, 40);
    auto* other = new QPushButton(QStringLiteral("Other"), &buttons);
    other->setGeometry(0, 0, 90, 40);
    auto* asmButton = new QPushButton(QStringLiteral("ASM"), &buttons);
    asmButton->setGeometry(100, 0, 90, 40);
    QObject::connect(other, &QPushButton::released, &box, [&] { box.setPlainText(otherText); });
    QObject::connect(asmButton, &QPushButton::released, &box, [&] { box.setPlainText(asmText); });

    box.show();
    buttons.show();
    return application.exec();
}
