// FileWatch: one file watched for new contents, however the program that saves it writes it.
#include "shell/file_watch.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace grivane {

namespace {

// Far more than a picture of the largest size takes in any format the program reads.
constexpr qint64 kMostBytesHashed = qint64(64) << 20;

}  // namespace

FileWatch::FileWatch(std::chrono::milliseconds settling, QObject* parent) : QObject(parent) {
    settling_.setSingleShot(true);
    settling_.setInterval(settling);
    connect(&settling_, &QTimer::timeout, this, &FileWatch::settled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::noticed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::noticed);
}

void FileWatch::watch(const QString& path) {
    settling_.stop();
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty()) {
        watcher_.removePaths(watched);
    }
    path_ = path;  // as given, so that a reload reads and shows the path Open did
    if (path_.isEmpty()) return;
    watcher_.addPath(QFileInfo(path_).absolutePath());
    watchFileAgain();
    stamp_ = stampNow();
    digest_ = contentsDigest();
}

FileWatch::Stamp FileWatch::stampNow() const {
    const QFileInfo info(path_);
    if (!info.exists()) return {};
    // A folder, FIFO or device under the name is no file to read again.
    if (!info.isFile()) return {true, -1, {}};
    return {true, info.size(), info.lastModified()};
}

// Empty when the file cannot be read. Only a regular file is read, opened without waiting (a
// FIFO put in its place would otherwise block the program), and at most kMostBytesHashed of
// it; the stamp sees a change further on by its size or time.
QByteArray FileWatch::contentsDigest() const {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat status {};
    QFile file;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kChunk = 1 << 16;
    for (qint64 hashed = 0; hashed < kMostBytesHashed;) {
        const QByteArray chunk = file.read(std::min(kChunk, kMostBytesHashed - hashed));
        if (chunk.isEmpty()) break;
        hash.addData(chunk);
        hashed += chunk.size();
    }
    return hash.result();
}

// A file renamed over or deleted is no longer watched by the watcher, which follows the old
// file; the new one under the same name is added again.
void FileWatch::watchFileAgain() {
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void FileWatch::noticed() {
    if (path_.isEmpty()) return;
    watchFileAgain();
    stamp_ = stampNow();
    settling_.start();  // from the start again: the file is still being written
}

void FileWatch::settled() {
    const Stamp now = stampNow();
    if (now != stamp_) {  // written meanwhile without an event reaching us yet
        stamp_ = now;
        settling_.start();
        return;
    }
    watchFileAgain();
    if (!now.exists || now.size < 0) return;  // gone: what was read stays until a file is back
    const QByteArray digest = contentsDigest();
    if (digest.isEmpty() || digest == digest_) return;
    digest_ = digest;
    emit changed();
}

}  // namespace grivane
