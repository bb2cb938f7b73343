// Atomic file output over POSIX: a temporary file beside the target, renamed over it when whole.
#include "conversion/file_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// umask() can only be read by setting it, which would briefly change it for every thread;
// Linux reports it in /proc, so that is asked first.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A replaced file keeps its permission bits; a new one gets what open(2) would have given it.
mode_t modeForTarget(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    return 0666 & ~currentUmask();
}

FileError errorFor(const std::string& path, int error) { return {path, std::strerror(error)}; }

// The file a path names: a symbolic link is replaced by what it points to, so that the
// rename below replaces that file and not the link. A link that leads nowhere stays as it is.
std::string resolvedTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Every byte, through short and interrupted writes; 0 or an errno value.
int writeAll(FileSystem& fileSystem, int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t written = 0;
        const int error = fileSystem.write(fd, bytes.data() + done, bytes.size() - done, written);
        if (error == EINTR) continue;
        if (error) return error;
        if (written == 0) return EIO;  // no progress and no reason: do not spin
        done += written;
    }
    return 0;
}

// A device or a pipe cannot be replaced by a rename (that would put a plain file where
// /dev/null was); its bytes go straight in.
std::optional<FileError> writeInPlace(const std::string& path, const std::string& target,
                                      std::span<const std::uint8_t> bytes, FileSystem& fileSystem) {
    int fd = -1;
    if (const int error = fileSystem.openInPlace(target, fd)) return errorFor(path, error);
    const int error = writeAll(fileSystem, fd, bytes);
    const int closeError = fileSystem.close(fd);
    if (error || closeError) return errorFor(path, error ? error : closeError);
    return std::nullopt;
}

}  // namespace

int FileSystem::createTemporary(const std::string& directory, int& fd, std::string& tempPath) {
    std::string pattern = directory + "/.grivane-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    tempPath = pattern;
    return 0;
}

int FileSystem::write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    const ssize_t result = ::write(fd, data, size);
    if (result < 0) {
        written = 0;
        return errno;
    }
    written = static_cast<std::size_t>(result);
    return 0;
}

int FileSystem::sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int FileSystem::close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int FileSystem::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileSystem::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int FileSystem::setMode(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : errno; }

// The effective ids decide, as they would for open(2); root passes whatever the permission bits.
int FileSystem::checkWritable(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Without a reader a FIFO refuses at once (ENXIO) instead of blocking; the writes then block
// as usual.
int FileSystem::openInPlace(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return 0;
}

FileSystem& FileSystem::system() {
    static FileSystem posix;
    return posix;
}

std::optional<FileError> writeFileAtomically(const std::string& path,
                                             std::span<const std::uint8_t> bytes,
                                             FileSystem& fileSystem) {
    const std::string target = resolvedTarget(path);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return errorFor(path, EISDIR);
        if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
            return writeInPlace(path, target, bytes, fileSystem);
        }
        if (!S_ISREG(existing.st_mode)) return FileError{path, "Not a regular file"};
        // The rename needs only the folder's permission; the file's own is honoured here.
        if (const int error = fileSystem.checkWritable(target)) return errorFor(path, error);
    }

    const mode_t mode = modeForTarget(target);
    int fd = -1;
    std::string tempPath;
    if (const int error = fileSystem.createTemporary(directoryOf(target), fd, tempPath)) {
        return errorFor(path, error);
    }

    // Until the rename succeeds the target is untouched; every failure discards the temporary.
    const auto fail = [&](int error, bool closed) {
        if (!closed) fileSystem.close(fd);
        fileSystem.remove(tempPath);
        return errorFor(path, error);
    };

    if (const int error = fileSystem.setMode(fd, mode)) return fail(error, false);
    if (const int error = writeAll(fileSystem, fd, bytes)) return fail(error, false);
    if (const int error = fileSystem.sync(fd)) return fail(error, false);
    // A failed close has still released the descriptor (Linux, and POSIX for most errors).
    if (const int error = fileSystem.close(fd)) return fail(error, true);
    if (const int error = fileSystem.rename(tempPath, target)) return fail(error, true);
    return std::nullopt;
}

}  // namespace grivane
