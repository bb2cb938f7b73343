// Atomic file output: the sprite files, header files and previews the program writes.
#pragma once

#include "conversion/file_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <signal.h>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace grivane {

// Why a file in place is not yet durable: "flushing its folder failed (Input/output error):
// the file is in place but not yet durable", or with `folder` the words for the folder itself.
std::string notDurableReason(int error, bool folder = false);

// The reasons of the writer's own refusals, which have no errno of their own.
inline constexpr const char* kNotRegularFileReason = "Not a regular file";
inline constexpr const char* kDanglingLinkReason = "the symbolic link leads nowhere";
// A link of the kernel's to a pipe or a socket (/dev/stdout into a pipe): no file to replace.
inline constexpr const char* kStreamLinkReason =
    "the symbolic link names a pipe or socket, not a file";
inline constexpr const char* kSharedFolderLinkReason =
    "a symbolic link in a shared folder, owned by neither you nor the folder's owner";
inline constexpr const char* kSharedFolderFileReason =
    "a file in a shared folder, owned by neither you nor the folder's owner";

// The system calls the writer makes, as a seam: tests replace one of them to make it fail
// where the operating system would not (a root test run ignores permission bits).
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Each returns 0 or an errno value.
    virtual int createTemporary(const std::string& directory, int& fd, std::string& tempPath);
    virtual int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written);
    virtual int sync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    virtual int remove(const std::string& path);
    virtual int setMode(int fd, mode_t mode);
    // fchown(2); -1 leaves that id as it is.
    virtual int setOwner(int fd, uid_t owner, gid_t group);
    // A second name for an existing file, so that a replaced file can be put back.
    virtual int link(const std::string& from, const std::string& to);
    // Makes a folder's entries (a rename into it) durable.
    virtual int syncDirectory(const std::string& directory);
    // Whether this process may write the existing file at path; a read-only file gives EACCES.
    virtual int checkWritable(const std::string& path);
    // Opens an existing device or pipe (/dev/null, a terminal, a FIFO) to be written in place.
    virtual int openInPlace(const std::string& path, int& fd);
    // Opens the folder and takes an exclusive flock(2) on it, which every Grivane process takes
    // to put a set of files in place; closing fd releases it. A wait for it gives up with EINTR
    // once an ending signal has come (removeTemporaryFilesOnSignals below).
    virtual int lockFolder(const std::string& directory, int& fd);

    static FileSystem& system();
};

// Writes the bytes to a temporary file beside the target and renames it over the target only
// when every byte is written and flushed; the folder is then flushed too. On failure the old
// file stays as it was and no temporary file is left.
//
// A replaced file keeps its permission bits without setuid, setgid and sticky, and its owner and
// group where this process may give them (root; the group when this process is a member). It
// is a new file: other hard links to the old one keep the old bytes. A file this process may
// not write is refused rather than replaced.
//
// A symbolic link is followed, so the file it points to is replaced and the link stays, but
// only as far as the kernel's protected-symlinks rule lets open(2) follow links: in a sticky
// folder anyone may write (/tmp), only a link owned by this user or by the folder's owner. A
// link leading nowhere is refused, not replaced by a file. A device or pipe has nothing to
// replace and is written in place; any other target that is no regular file is refused.
[[nodiscard]] std::optional<FileError> writeFileAtomically(
    const std::string& path, std::span<const std::uint8_t> bytes,
    FileSystem& fileSystem = FileSystem::system());

class StreamedFile;

struct FileToWrite {
    std::string path;
    std::span<const std::uint8_t> bytes;
    // A regular file that already holds exactly these bytes is left as it is (its inode and
    // times kept), so that tools that look at times see nothing new; it still counts as written.
    bool keepWhenSame = false;
    // The file's bytes came already, into this streamed file of the same path; `bytes` is then
    // not read. Staging takes the streamed file over.
    StreamedFile* streamed = nullptr;
};

// Several files written as one: all are written to temporary files first, and renamed, in the
// order given, only when every one is whole; when a rename fails the files already renamed are
// put back (through a hard link to each old file, where the folder takes one). Devices and
// pipes are written last, in place. Returns every file's error, in the order given; empty when
// all were written. The paths must name different files. It is stage() and commit() below.
[[nodiscard]] std::vector<FileError> writeFilesTogether(
    std::span<const FileToWrite> files, FileSystem& fileSystem = FileSystem::system());

// writeFilesTogether in two steps, so that the slow one (the writes and their fsyncs) can run
// on any thread and the files still take their places in an order of the caller's choosing:
// stage() leaves every file whole and flushed in its temporary file, commit() puts them in
// place. Until then the targets are untouched, and the temporary files are removed on a
// signal, by the destructor, or by a failing commit. The files a commit replaced are freed
// only when this is destroyed, by the thread that destroys it: on a disk mounted with discard
// freeing a file's blocks waits for the device, which the rename then need not.
class StagedFiles {
public:
    StagedFiles();
    ~StagedFiles();
    StagedFiles(StagedFiles&& other) noexcept;
    StagedFiles& operator=(StagedFiles&& other) noexcept;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes every file to a temporary file beside its target and flushes it (a streamed file
    // is taken over, whole already); the bytes of a device or pipe are kept to be written by
    // commit(). Returns every file's error, in the order given; on any error nothing stays
    // staged.
    [[nodiscard]] std::vector<FileError> stage(std::span<const FileToWrite> files,
                                               FileSystem& fileSystem = FileSystem::system());
    // The backups, the renames (all or none), the devices and pipes, and the folders' flush.
    // Returns every file's error, as writeFilesTogether; afterwards nothing stays staged.
    [[nodiscard]] std::vector<FileError> commit(FileSystem& fileSystem = FileSystem::system());

    // Whether nothing waits for commit().
    bool empty() const;

    struct File;  // one file on its way, the writer's own

private:
    static std::optional<FileError> takeOver(StreamedFile& streamed, File& staged,
                                             bool keepWhenSame);
    void discardAll(FileSystem& fileSystem) noexcept;
    void releaseReplaced() noexcept;

    std::vector<File> files_;
    std::vector<int> replaced_;  // descriptors of the files a commit replaced
};

// A file whose bytes come piece by piece, more than are worth holding (a sheet's frames as they
// are converted). Made, it examines its target as StagedFiles::stage() does (links, the shared
// folder's rules, a file this process may not write) and opens the temporary file beside it;
// each append() goes on into that file. Staged with the other files of its set (through
// FileToWrite::streamed) it is then flushed, compared under keepWhenSame, and committed all or
// none with them, under every guarantee of stage() and commit(). The first failure is kept and
// stage() reports it in the file's place; the temporary file is removed at once, later appends
// do nothing. A device or pipe has its bytes kept for commit(), which writes them in place once
// nothing else can fail. Dropped before it is staged, it is discarded and its target untouched.
class StreamedFile {
public:
    explicit StreamedFile(const std::string& path, FileSystem& fileSystem = FileSystem::system());
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    void append(std::span<const std::uint8_t> bytes);
    const std::string& path() const { return path_; }

private:
    friend class StagedFiles;
    void flush();
    void fail(int error);

    std::string path_;
    FileSystem& fileSystem_;
    std::unique_ptr<StagedFiles::File> file_;  // nothing once staged or failed
    std::optional<FileError> error_;
    int fd_ = -1;
    dev_t device_ = 0;                  // of the file to be replaced
    std::uint64_t size_ = 0;            // the bytes appended
    std::vector<std::uint8_t> buffer_;  // a write's worth, so that small pieces cost no call each
    static constexpr std::size_t kBufferSize = 1 << 16;
};

// Makes room in the process's descriptor table for every file StagedFiles may hold open at
// once, plus `others`, while the caller has a single thread. Once threads share the table,
// growing it waits for the kernel's RCU grace period each time it doubles, which a batch
// started with only descriptors 0 to 2 open would pay (docs/performance.md, Batches).
void reserveDescriptors(int others);

// How many temporary files (backups included) the signal handler can know of at once; beyond
// them files are still written, but one left by a signal stays.
inline constexpr int kTemporaryFilesKnownToSignals = 512;

// Removes the temporary files the writer has made and not yet renamed or removed. Safe to call
// from a signal handler: it only reads fixed buffers and calls unlink(2).
void removeTemporaryFilesInProgress() noexcept;

// SIGINT, SIGTERM, SIGHUP and SIGPIPE first remove the temporary files in progress, then end
// the process as the signal would have. A signal ignored when this is called stays ignored.
void removeTemporaryFilesOnSignals();

// While one lives, the writer takes this process's effective user and group as they were when
// it was made, instead of asking the kernel for every file: a batch, which changes neither,
// holds one for its run. Without one each file asks.
class ProcessIdsFixed {
public:
    ProcessIdsFixed();
    ~ProcessIdsFixed();
    ProcessIdsFixed(const ProcessIdsFixed&) = delete;
    ProcessIdsFixed& operator=(const ProcessIdsFixed&) = delete;
};

// Holds those signals back on this thread while it lives, for good: a batch's threads that
// stage files hold them, so that the handler runs on the thread that puts the files in place.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// While one lives on any thread, an ending signal is noted, not taken: the step it guards (a
// job's files put in place and told) finishes, and the last such step to finish ends the
// process; none starts once a signal has come (the constructor then waits for the end). So a
// signal comes between two jobs, and no job lands after it. It makes no system call unless a
// signal comes, as holding the signals back around each step would.
class EndingSignalsDeferred {
public:
    EndingSignalsDeferred();
    ~EndingSignalsDeferred();
    EndingSignalsDeferred(const EndingSignalsDeferred&) = delete;
    EndingSignalsDeferred& operator=(const EndingSignalsDeferred&) = delete;

private:
    void finish();
};

}  // namespace grivane
