// FileWatch: one file watched for new contents, however the program that saves it writes it.
#pragma once

#include <chrono>

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace grivane {

// Paint programs save to a temporary file and rename it over the old one, editors delete the
// file and create it again, others write in place, in pieces. The file's folder is watched
// with the file, so a file replaced or created anew is watched again; and changed() comes only
// once the file has stood still (no event, the same size and time) for the settling time, so
// that a half-written file is not taken for the new one. It comes only when the contents
// differ from the last ones seen; while the file is missing nothing happens.
class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(std::chrono::milliseconds settling = std::chrono::milliseconds(100),
                       QObject* parent = nullptr);

    // Replaces the file watched; its contents as they are now count as seen. An empty path
    // watches nothing.
    void watch(const QString& path);
    const QString& path() const { return path_; }

signals:
    // The file has new contents and has stood still for the settling time.
    void changed();

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    QByteArray contentsDigest() const;
    void noticed();
    void settled();
    void watchFileAgain();

    QFileSystemWatcher watcher_;
    QTimer settling_;
    QString path_;
    Stamp stamp_;        // at the last event
    QByteArray digest_;  // of the contents last seen
};

}  // namespace grivane
