// The floor under grivane-convert's time: a bare Qt program that only loads the pictures given.
#include <cstdio>

#include <QCoreApplication>
#include <QImageReader>
#include <QStringList>

// Starts Qt as grivane-convert does and decodes each picture; exit 1 if one could not be read.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    int status = 0;
    const QStringList pictures = QCoreApplication::arguments().mid(1);
    for (const QString& picture : pictures) {
        QImageReader reader(picture);
        if (reader.read().isNull()) {
            std::fprintf(stderr, "qt_load_baseline: %s: %s\n", qPrintable(picture),
                         qPrintable(reader.errorString()));
            status = 1;
        }
    }
    return status;
}
