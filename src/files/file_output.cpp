// Atomic file output over POSIX: a temporary file beside the target, renamed over it when whole.
#include "files/file_output.h"

#include "files/leftover_temporaries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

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

FileError errorFor(const std::string& path, int error) { return {path, std::strerror(error)}; }

// The temporary files in progress, where a signal handler can find them: fixed buffers, each
// claimed and released with a lock-free atomic, so the handler never meets a half-written path.
// A batch keeps few enough jobs staged at once for them all to fit.
constexpr int kTemporarySlots = kTemporaryFilesKnownToSignals;
enum SlotState : int { kFree, kFilling, kHeld };
static_assert(std::atomic<int>::is_always_lock_free);
// Initialised at compile time: written at start, the 2 MB of paths would be faulted in by
// every run. The states lie apart from the paths, so that a search for a free slot reads
// one page and a path's page is first touched when a file is held there: the lowest free slot
// is taken, so a run touches only as many as it ever holds at once. Faults on those pages
// from many threads at once queue for one page-table lock.
constinit std::atomic<int> slotStates[kTemporarySlots];
constinit char slotPaths[kTemporarySlots][PATH_MAX];

// The slot holding path, or -1 when none is free (the file is then only not removed on a
// signal).
int holdTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int expected = kFree;
        if (slotStates[i].load(std::memory_order_relaxed) == kFree &&
            slotStates[i].compare_exchange_strong(expected, kFilling)) {
            std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
            slotStates[i].store(kHeld);
            return i;
        }
    }
    return -1;
}

void releaseTemporary(int& slot) {
    if (slot >= 0) slotStates[slot].store(kFree);
    slot = -1;
}

// A temporary file is made and recorded in one step as the signal handler sees it, and a batch
// puts a job's files in place and tells them in one: a handler that finds such a step under way
// on any thread (its own included) only notes the signal, and leaves the ending to the last step
// to finish, which ends the process as soon as its file is recorded or its job told. No step
// starts once the handler has run. Nothing waits on another thread, so none can hold up the end
// (a batch's job may be waiting for its turn to rename). A rename or a removal needs no such
// care: should the handler unlink a file already renamed or removed, it only finds nothing
// there. Counting the steps costs no system call, as holding the signals back around each would.
std::atomic<int> stepsUnderWay{0};
std::atomic<int> deferredSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The steps this thread is inside: one within another (a backup made while a job's files are
// put in place) goes on after a signal, since the step around it has yet to finish and end the
// process, which has not begun its clean-up meanwhile.
thread_local int stepsHere = 0;

// The signals that end a run: Ctrl-C, kill, a closed terminal, and a reader that went away.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

extern "C" void removeTemporariesAndEnd(int signal);

// The handler for one ending signal. SA_RESETHAND: once it has run, the same signal again takes
// the default action, unless the handler put itself back. SA_RESTART: a signal noted during a
// step cuts none of the step's system calls short (a message half written to a terminal).
void installHandler(int signal) {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    action.sa_mask = endingSignalSet();
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void endBySignal(int signal) {
    removeTemporaryFilesInProgress();
    // The default action, which a handler that noted the signal had put back to itself. The
    // signal sent again to the process ends it with the status the caller expects, on whichever
    // thread does not hold it back: once the handler returns, when sent from it; a thread that
    // holds the signals for good (a batch's) cannot end it by raise(), which would wait on that
    // thread for ever.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    ::kill(::getpid(), signal);
}

// The deferral is noted before the count is read and the count lowered before the deferral is
// read, so that the handler or the step's thread (or both) ends the process. While a step is
// under way the handler stays, so that the signal sent again (a second Ctrl-C) is noted too,
// rather than taken by the default action in the middle of the step.
extern "C" void removeTemporariesAndEnd(int signal) {
    deferredSignal.store(signal);
    if (stepsUnderWay.load() != 0) {
        installHandler(signal);
        return;
    }
    endBySignal(signal);
}

// A thread that goes no further once a signal has been noted: it leaves every step it is inside
// unfinished, and the last step to finish, its own or another thread's, ends the process.
[[noreturn]] void awaitTheEnd() {
    const int here = std::exchange(stepsHere, 0);
    if (stepsUnderWay.fetch_sub(here) == here) endBySignal(deferredSignal.load());
    for (;;) ::pause();
}

using CreationStep = EndingSignalsDeferred;

// Where the path leads: a symbolic link is followed as open(2) would follow it under the
// kernel's protected-symlinks rule, hop by hop, so that the rule applies to every link of a
// chain. A link into nowhere is refused: replacing it would make a file where the link's
// owner chose the name.
struct LinkTarget {
    std::string path;
    int error = 0;                 // an errno value
    const char* reason = nullptr;  // or one of the writer's own refusals
    // What the walk saw of the path, no link (lstat(2)): the file, when there is one, and its
    // folder, when the walk met it as the path's last folder; the writer then need not ask again.
    std::optional<struct stat> file = std::nullopt;
    bool missing = false;  // no file there at all: lstat failed, and so would stat
    std::optional<struct stat> folder = std::nullopt;
};

constexpr int kMaxLinks = 40;  // as the kernel, before ELOOP

// This process's effective ids: those ProcessIdsFixed took while one lives, else the kernel's.
constinit std::atomic<int> idsFixed{0};
constinit std::atomic<uid_t> fixedUser{0};
constinit std::atomic<gid_t> fixedGroup{0};

uid_t effectiveUser() { return idsFixed.load() > 0 ? fixedUser.load() : ::geteuid(); }
gid_t effectiveGroup() { return idsFixed.load() > 0 ? fixedGroup.load() : ::getegid(); }

// Whether the kernel's protected-symlinks rule (fs.protected_symlinks = 1) forbids following
// a link of this owner in this folder: a sticky folder anyone may write, the link owned by
// neither the follower nor the folder's owner.
bool sharedFolderForbids(const struct stat& folder, uid_t owner) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
           owner != effectiveUser() && owner != folder.st_uid;
}

// The text of a link met in `folder`, or why it is not followed: the rule, or readlink's error.
std::optional<LinkTarget> readLinkIn(const std::string& folder, const std::string& link,
                                     uid_t owner, std::string& text) {
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) == 0 && sharedFolderForbids(folderInfo, owner))
        return LinkTarget{link, 0, kSharedFolderLinkReason};
    text.assign(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
    if (length < 0) return LinkTarget{link, errno};
    if (static_cast<std::size_t>(length) >= text.size()) return LinkTarget{link, ENAMETOOLONG};
    text.resize(static_cast<std::size_t>(length));
    return std::nullopt;
}

// The path with its folders' links resolved, each checked by that rule in its own folder, so
// that a link used as a folder of the path (`/tmp/planted/sprite.bin`) is held to it as the
// last one is: the kernel's resolution would follow it whatever fs.protected_symlinks says.
// The last component is left as it is, for followLinks. Lexical "..": the folder resolved so
// far holds no link.
LinkTarget resolveFolders(const std::string& path, int& hops) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {path};
    std::vector<std::string> rest;  // the components still to walk, the next one last
    const auto push = [&rest](const std::string& text) {
        std::vector<std::string> parts;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('/', at), text.size());
            if (end > at) parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    push(path.substr(0, slash));
    std::string resolved = path.starts_with('/') ? "" : ".";
    std::optional<struct stat> folder;  // what `resolved` is, when its last step saw it
    while (!rest.empty()) {
        const std::string part = rest.back();
        rest.pop_back();
        if (part == ".") continue;
        folder.reset();
        if (part == ".." && resolved != "." && !resolved.ends_with("..")) {
            resolved = resolved.empty() ? "" : directoryOf(resolved);
            if (resolved == "/") resolved.clear();
            continue;
        }
        const std::string candidate = resolved + "/" + part;
        struct stat link {};
        const bool seen = ::lstat(candidate.c_str(), &link) == 0;
        if (!seen || !S_ISLNK(link.st_mode)) {
            resolved = candidate;  // a folder, or what the writer meets again and reports
            if (seen && S_ISDIR(link.st_mode)) folder = link;
            continue;
        }
        if (++hops > kMaxLinks) return {candidate, ELOOP};
        std::string text;
        if (auto refused =
                readLinkIn(resolved.empty() ? "/" : resolved, candidate, link.st_uid, text)) {
            return *refused;
        }
        if (text.starts_with('/')) resolved.clear();
        push(text);
    }
    LinkTarget target{(resolved.empty() ? "" : resolved) + path.substr(slash)};
    target.folder = folder;
    return target;
}

// The name the kernel gives a descriptor's link to what has no path: "pipe:[4711]",
// "socket:[4711]" or "anon_inode:[eventfd]".
bool namesAStream(const std::string& path) {
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (name.starts_with("anon_inode:")) return true;
    for (const std::string_view kind : {"pipe:[", "socket:["}) {
        if (name.size() > kind.size() + 1 && name.starts_with(kind) && name.ends_with(']') &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kind.size()), name.end() - 1,
                        [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

LinkTarget followLinks(const std::string& path) {
    std::string current = path;
    int folderHops = 0;
    for (int hops = 0;; ++hops) {
        LinkTarget folders = resolveFolders(current, folderHops);
        if (folders.error || folders.reason) return folders;
        current = folders.path;
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0) {
            const int error = errno;
            // No link at all: a new file, or a failure the writer meets again and reports.
            if (hops == 0) {
                folders.missing = true;
                return folders;
            }
            if (error == ENOENT)
                return {current, 0,
                        namesAStream(current) ? kStreamLinkReason : kDanglingLinkReason};
            return {current, error};
        }
        if (!S_ISLNK(link.st_mode)) {
            folders.file = link;
            return folders;
        }
        if (hops == kMaxLinks) return {current, ELOOP};
        const std::string folder = directoryOf(current);
        std::string text;
        if (auto refused = readLinkIn(folder, current, link.st_uid, text)) return *refused;
        current = text.starts_with('/') ? text : folder + "/" + text;
    }
}

bool isMemberOf(gid_t group) {
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    }
    return false;
}

// The new file takes the old one's owner and group where this process may give them; where it
// may not, it is this process's, as any file it makes. A new file is this process's user's,
// its group the effective group or the folder's (a setgid folder, a file system mounted with
// grpid): when the old file's owner and group are this process's and the folder's group is the
// same, nothing would change.
void keepOwnership(FileSystem& fileSystem, int fd, const struct stat& old,
                   const std::optional<struct stat>& folder) {
    const uid_t user = effectiveUser();
    const gid_t group = effectiveGroup();
    if (old.st_uid == user && old.st_gid == group && folder && folder->st_gid == group) return;
    if (user == 0) {
        fileSystem.setOwner(fd, old.st_uid, old.st_gid);
    } else if (old.st_gid != group && isMemberOf(old.st_gid)) {
        fileSystem.setOwner(fd, static_cast<uid_t>(-1), old.st_gid);
    }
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

// One file on its way: its bytes whole in a temporary file beside the target, or a target to
// be written in place.
struct StagedFiles::File {
    std::string path;    // the target the caller asked for
    std::string target;  // where the links lead
    bool inPlace = false;
    bool existed = false;
    bool unchanged = false;  // the file holds the bytes already: nothing to put in place
    std::vector<std::uint8_t> inPlaceBytes;  // a device's or pipe's, until commit() writes them
    std::string temporary;
    int temporarySlot = -1;
    std::string backup;  // a second name of the old file while others may still fail
    int backupSlot = -1;
    int oldFile = -1;  // the file to be replaced, held open (see holdOldFile)
};

namespace {

using StagedFile = StagedFiles::File;

void removeHeld(FileSystem& fileSystem, std::string& path, int& slot) {
    if (!path.empty()) fileSystem.remove(path);
    path.clear();
    releaseTemporary(slot);
}

// How many old files are held open at once, at most: few enough to leave the process the
// descriptors it needs for its pictures and temporary files.
std::atomic<int> oldFilesHeld{0};

int oldFilesAllowed() {
    static const int allowed = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
        return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 8, 128));
    }();
    return allowed;
}

}  // namespace

void reserveDescriptors(int others) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // 0 to 2, then the rest; a duplicate at the highest of them makes the table that large.
    const rlim_t highest = std::min<rlim_t>(
        static_cast<rlim_t>(3 + oldFilesAllowed() + std::max(others, 0)), limit.rlim_cur - 1);
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0) return;
    const int duplicate = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(highest));
    if (duplicate >= 0) ::close(duplicate);
    ::close(any);
}

namespace {

// Where a file held open is simply freed at its last close. A network file system keeps it
// under a name of its own meanwhile (NFS's .nfsXXXX), which is left alone.
bool freedAtLastClose(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// freedAtLastClose by device, asked once for each of the few a run writes to.
class FreeingByDevice {
public:
    std::optional<bool> known(dev_t device) {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            if (devices_[i] == device) return freed_[i];
        }
        return std::nullopt;
    }
    void note(dev_t device, bool freed) {
        const std::lock_guard lock(mutex_);
        if (count_ == kDevices) return;
        devices_[count_] = device;
        freed_[count_++] = freed;
    }

private:
    static constexpr std::size_t kDevices = 8;
    std::mutex mutex_;
    dev_t devices_[kDevices] = {};
    bool freed_[kDevices] = {};
    std::size_t count_ = 0;
};

constinit FreeingByDevice freeingByDevice;

// The file a rename is to replace, held by an O_PATH descriptor (which needs no permission
// and reads nothing), so that the rename only takes its name away and the freeing of its
// blocks waits for the descriptor's closing. -1 when too many are held or it is not held:
// the rename then frees it.
int holdOldFile(const std::string& target, dev_t device) {
    const std::optional<bool> freed = freeingByDevice.known(device);
    if (freed == false) return -1;
    if (oldFilesHeld.fetch_add(1) >= oldFilesAllowed()) {
        oldFilesHeld.fetch_sub(1);
        return -1;
    }
    int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && !freed) {
        const bool freedHere = freedAtLastClose(fd);
        freeingByDevice.note(device, freedHere);
        if (!freedHere) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) oldFilesHeld.fetch_sub(1);
    return fd;
}

void releaseOldFile(int& fd) noexcept {
    if (fd < 0) return;
    ::close(fd);
    oldFilesHeld.fetch_sub(1);
    fd = -1;
}

void discard(FileSystem& fileSystem, StagedFile& staged) {
    removeHeld(fileSystem, staged.temporary, staged.temporarySlot);
    removeHeld(fileSystem, staged.backup, staged.backupSlot);
    releaseOldFile(staged.oldFile);
}

// Whether the regular file at path holds exactly `size` bytes, each piece of them as read
// passing `matches` (given where the piece lies); any trouble reading it is a no.
template <typename Matches>
bool holdsExactly(const std::string& path, std::uint64_t size, const Matches& matches) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status {};
    bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<std::uint64_t>(status.st_size) == size;
    std::vector<std::uint8_t> buffer(same ? std::min<std::uint64_t>(size, 65536) : 0);
    for (std::uint64_t at = 0; same && at < size;) {
        const ssize_t got =
            ::read(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - at));
        if (got < 0 && errno == EINTR) continue;
        same = got > 0 && matches(at, std::span(buffer.data(), static_cast<std::size_t>(got)));
        at += got > 0 ? static_cast<std::uint64_t>(got) : 0;
    }
    ::close(fd);
    return same;
}

bool holdsExactly(const std::string& path, std::span<const std::uint8_t> bytes) {
    return holdsExactly(path, bytes.size(),
                        [&](std::uint64_t at, std::span<const std::uint8_t> got) {
                            return std::equal(got.begin(), got.end(),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(at));
                        });
}

// The same for the `size` bytes of the file open at fd (a streamed file's temporary file).
bool holdsExactly(const std::string& path, int fd, std::uint64_t size) {
    std::vector<std::uint8_t> ours;
    return holdsExactly(path, size, [&](std::uint64_t at, std::span<const std::uint8_t> got) {
        ours.resize(got.size());
        for (std::size_t done = 0; done < got.size();) {
            const ssize_t read =
                ::pread(fd, ours.data() + done, got.size() - done, static_cast<off_t>(at + done));
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) return false;
            done += static_cast<std::size_t>(read);
        }
        return std::equal(got.begin(), got.end(), ours.begin());
    });
}

// What examining a target saw: the file there (when staged.existed) and its folder.
struct Examined {
    struct stat existing {};
    std::optional<struct stat> folder;
    mode_t mode = 0;  // the new file's
};

// Where the path leads and whether a file may be put there; a device or pipe is marked to be
// written in place.
std::optional<FileError> examine(StagedFile& staged, Examined& seen, FileSystem& fileSystem) {
    const std::string& path = staged.path;
    const LinkTarget followed = followLinks(path);
    if (followed.reason) return FileError{path, followed.reason};
    if (followed.error) return errorFor(path, followed.error);
    staged.target = followed.path;

    struct stat& existing = seen.existing;
    const bool exists = followed.file
                            ? (existing = *followed.file, true)
                            : !followed.missing && ::stat(staged.target.c_str(), &existing) == 0;
    seen.folder = followed.folder;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return errorFor(path, EISDIR);
        if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
            staged.inPlace = true;
            return std::nullopt;
        }
        if (!S_ISREG(existing.st_mode)) return FileError{path, kNotRegularFileReason};
        // The kernel's protected-regular rule (fs.protected_regular = 1), which an open(2)
        // meets but a rename never does: a file in a sticky folder anyone may write, owned by
        // neither this user nor the folder's owner, is not replaced. Root would otherwise give
        // the new file back to whoever planted the old one.
        struct stat folderInfo {};
        if (!seen.folder && ::stat(directoryOf(staged.target).c_str(), &folderInfo) == 0)
            seen.folder = folderInfo;
        if (seen.folder && sharedFolderForbids(*seen.folder, existing.st_uid)) {
            return FileError{path, kSharedFolderFileReason};
        }
        // The rename needs only the folder's permission; the file's own is honoured here.
        if (const int error = fileSystem.checkWritable(staged.target)) {
            return errorFor(path, error);
        }
        staged.existed = true;
    }
    // A new file gets what open(2) would have given it; a replaced one keeps its permission
    // bits, but not setuid, setgid and sticky, which were given to the old contents.
    seen.mode = staged.existed ? existing.st_mode & 0777 : 0666 & ~currentUmask();
    return std::nullopt;
}

// Until the rename the target is untouched; every failure discards the temporary.
FileError failTemporary(FileSystem& fileSystem, StagedFile& staged, int fd, int error,
                        bool closed) {
    if (!closed) fileSystem.close(fd);
    discard(fileSystem, staged);
    return errorFor(staged.path, error);
}

// The temporary file beside the target, with the permission bits and owner the file is to have.
std::optional<FileError> openTemporary(StagedFile& staged, const Examined& seen,
                                       FileSystem& fileSystem, int& fd) {
    {
        const CreationStep step;
        std::string temporary;
        if (const int error =
                fileSystem.createTemporary(directoryOf(staged.target), fd, temporary)) {
            return errorFor(staged.path, error);
        }
        staged.temporary = temporary;
        staged.temporarySlot = holdTemporary(temporary);
    }
    if (staged.existed) keepOwnership(fileSystem, fd, seen.existing, seen.folder);
    if (const int error = fileSystem.setMode(fd, seen.mode)) {
        return failTemporary(fileSystem, staged, fd, error, false);
    }
    return std::nullopt;
}

// The temporary file's bytes made durable and its descriptor closed; the file it is to replace
// held from then on.
std::optional<FileError> closeTemporary(StagedFile& staged, int fd, dev_t device,
                                        FileSystem& fileSystem) {
    if (const int error = fileSystem.sync(fd)) {
        return failTemporary(fileSystem, staged, fd, error, false);
    }
    // A failed close has still released the descriptor (Linux, and POSIX for most errors).
    if (const int error = fileSystem.close(fd)) {
        return failTemporary(fileSystem, staged, fd, error, true);
    }
    if (staged.existed) staged.oldFile = holdOldFile(staged.target, device);
    return std::nullopt;
}

std::optional<FileError> stageOne(StagedFile& staged, std::span<const std::uint8_t> bytes,
                                  bool keepWhenSame, FileSystem& fileSystem) {
    Examined seen;
    if (auto error = examine(staged, seen, fileSystem)) return error;
    if (staged.inPlace) {
        staged.inPlaceBytes.assign(bytes.begin(), bytes.end());
        return std::nullopt;
    }
    if (staged.existed && keepWhenSame && holdsExactly(staged.target, bytes)) {
        staged.unchanged = true;
        return std::nullopt;
    }
    int fd = -1;
    if (auto error = openTemporary(staged, seen, fileSystem, fd)) return error;
    if (const int error = writeAll(fileSystem, fd, bytes)) {
        return failTemporary(fileSystem, staged, fd, error, false);
    }
    return closeTemporary(staged, fd, seen.existing.st_dev, fileSystem);
}

// A second name for the old file, beside it, so that it can be put back; without one (a folder
// that takes no hard links) the file is replaced all the same.
void keepBackup(FileSystem& fileSystem, StagedFile& staged) {
    const CreationStep step;
    // The temporary's name is unique while it exists; the suffix keeps the backup's name from
    // any other writer's temporary.
    const std::string backup = staged.temporary + ".old";
    if (fileSystem.link(staged.target, backup) != 0) return;
    staged.backup = backup;
    staged.backupSlot = holdTemporary(backup);
}

// Undoes a rename: the old file back under its name, or the new file gone where there was none.
void putBack(FileSystem& fileSystem, StagedFile& staged) {
    if (!staged.backup.empty()) {
        // Should even that fail, the old bytes stay under the backup's name rather than none.
        fileSystem.rename(staged.backup, staged.target);
        staged.backup.clear();
        releaseTemporary(staged.backupSlot);
    } else if (!staged.existed) {
        fileSystem.remove(staged.target);
    }
}

}  // namespace

// Named for this process, so that should it be killed before it removes the file, a later run
// can tell the file is a leftover; such leftovers in the folder are removed first.
int FileSystem::createTemporary(const std::string& directory, int& fd, std::string& tempPath) {
    removeLeftTemporaries(directory);
    std::string pattern = directory + "/" + temporaryPrefix(thisProcess()) + "XXXXXX";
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

int FileSystem::setOwner(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

int FileSystem::link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A wait for another process's lock gives up with EINTR once an ending signal has been noted:
// the landing step around it holds the end back until it finishes, and a flock(2) restarted
// after the handler would wait for the holder (a run stopped with Ctrl-Z) for ever. The wait
// tries LOCK_NB between sleeps (0.1 ms, doubling up to 10 ms: a short hold costs a short wait)
// rather than blocking in flock(2) without SA_RESTART, so that the handler keeps SA_RESTART
// and no other call (a message being printed, a pipe being written) is cut short. The handler
// cuts a sleep on this thread short whatever SA_RESTART says; one handled on another thread is
// seen within one sleep. Uncontended, the lock is one call, as it was.
int FileSystem::lockFolder(const std::string& directory, int& fd) {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    constexpr long kLongestNap = 10'000'000;  // nanoseconds
    for (long nap = 100'000; ::flock(fd, LOCK_EX | LOCK_NB) != 0;
         nap = std::min(2 * nap, kLongestNap)) {
        int error = errno;
        if (error == EWOULDBLOCK || error == EINTR) {
            if (deferredSignal.load() == 0) {
                const timespec wait{0, nap};
                ::nanosleep(&wait, nullptr);
                continue;
            }
            error = EINTR;
        }
        ::close(fd);
        fd = -1;
        return error;
    }
    return 0;
}

int FileSystem::syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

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
    const FileToWrite file{path, bytes};
    std::vector<FileError> errors = writeFilesTogether({&file, 1}, fileSystem);
    if (errors.empty()) return std::nullopt;
    return std::move(errors.front());
}

std::vector<FileError> writeFilesTogether(std::span<const FileToWrite> files,
                                          FileSystem& fileSystem) {
    StagedFiles staged;
    std::vector<FileError> errors = staged.stage(files, fileSystem);
    if (!errors.empty()) return errors;
    return staged.commit(fileSystem);
}

StagedFiles::StagedFiles() = default;

StagedFiles::~StagedFiles() {
    discardAll(FileSystem::system());
    releaseReplaced();
}

StagedFiles::StagedFiles(StagedFiles&& other) noexcept
    : files_(std::move(other.files_)), replaced_(std::move(other.replaced_)) {
    other.files_.clear();
    other.replaced_.clear();
}

StagedFiles& StagedFiles::operator=(StagedFiles&& other) noexcept {
    if (this != &other) {
        discardAll(FileSystem::system());
        releaseReplaced();
        files_ = std::move(other.files_);
        replaced_ = std::move(other.replaced_);
        other.files_.clear();
        other.replaced_.clear();
    }
    return *this;
}

void StagedFiles::releaseReplaced() noexcept {
    for (int& fd : replaced_) releaseOldFile(fd);
    replaced_.clear();
}

bool StagedFiles::empty() const { return files_.empty(); }

void StagedFiles::discardAll(FileSystem& fileSystem) noexcept {
    for (File& file : files_) discard(fileSystem, file);
    files_.clear();
}

std::vector<FileError> StagedFiles::stage(std::span<const FileToWrite> files,
                                          FileSystem& fileSystem) {
    discardAll(fileSystem);
    files_.resize(files.size());
    std::vector<FileError> errors;
    for (std::size_t i = 0; i < files.size(); ++i) {
        files_[i].path = files[i].path;
        auto error = files[i].streamed
                         ? takeOver(*files[i].streamed, files_[i], files[i].keepWhenSame)
                         : stageOne(files_[i], files[i].bytes, files[i].keepWhenSame, fileSystem);
        if (error) errors.push_back(std::move(*error));
    }
    if (!errors.empty()) discardAll(fileSystem);
    return errors;
}

std::optional<FileError> StagedFiles::takeOver(StreamedFile& streamed, File& staged,
                                               bool keepWhenSame) {
    streamed.flush();
    if (streamed.error_) return std::exchange(streamed.error_, std::nullopt);
    if (!streamed.file_) return std::nullopt;  // taken over already: not reached
    staged = std::move(*streamed.file_);
    streamed.file_.reset();
    const int fd = std::exchange(streamed.fd_, -1);
    if (staged.inPlace) return std::nullopt;
    FileSystem& fileSystem = streamed.fileSystem_;
    if (staged.existed && keepWhenSame && holdsExactly(staged.target, fd, streamed.size_)) {
        fileSystem.close(fd);
        discard(fileSystem, staged);
        staged.unchanged = true;
        return std::nullopt;
    }
    return closeTemporary(staged, fd, streamed.device_, fileSystem);
}

StreamedFile::StreamedFile(const std::string& path, FileSystem& fileSystem)
    : path_(path), fileSystem_(fileSystem), file_(std::make_unique<StagedFiles::File>()) {
    file_->path = path;
    Examined seen;
    std::optional<FileError> error = examine(*file_, seen, fileSystem_);
    if (!error && !file_->inPlace) error = openTemporary(*file_, seen, fileSystem_, fd_);
    if (error) {
        file_.reset();
        fd_ = -1;
        error_ = std::move(error);
        return;
    }
    device_ = seen.existing.st_dev;
    buffer_.reserve(kBufferSize);
}

StreamedFile::~StreamedFile() {
    if (!file_) return;
    if (fd_ >= 0) fileSystem_.close(fd_);
    discard(fileSystem_, *file_);
}

void StreamedFile::append(std::span<const std::uint8_t> bytes) {
    if (!file_) return;
    if (file_->inPlace) {
        file_->inPlaceBytes.insert(file_->inPlaceBytes.end(), bytes.begin(), bytes.end());
        return;
    }
    size_ += bytes.size();
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    if (!file_) return;
    if (bytes.size() >= kBufferSize) {
        if (const int error = writeAll(fileSystem_, fd_, bytes)) fail(error);
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void StreamedFile::flush() {
    if (!file_ || file_->inPlace || buffer_.empty()) return;
    if (const int error = writeAll(fileSystem_, fd_, buffer_)) fail(error);
    buffer_.clear();
}

void StreamedFile::fail(int error) {
    error_ = failTemporary(fileSystem_, *file_, fd_, error, false);
    file_.reset();
    fd_ = -1;
    buffer_ = {};
}

namespace {

// A set of files is put in place holding an exclusive flock(2) on each of their folders, which
// every Grivane process takes for its sets: two runs writing the same output and preview then
// never leave one's output beside the other's preview. The folders are locked in the order of
// their names, so that two sets never wait on each other. A folder that cannot be opened is not
// locked; its renames then fail or succeed as they would.
class FolderLocks {
public:
    FolderLocks(const std::vector<StagedFile>& files, FileSystem& fileSystem) {
        std::set<std::string> folders;
        for (const StagedFile& file : files) {
            if (!file.inPlace) folders.insert(folderName(directoryOf(file.target)));
        }
        if (renamedCount(files) < 2) return;
        for (const std::string& folder : folders) {
            int fd = -1;
            const int error = fileSystem.lockFolder(folder, fd);
            if (error == 0) held_.push_back(fd);
            // Given up for a signal: nothing of the set is renamed yet, and its temporary files
            // are the handler's to remove.
            if (error == EINTR && deferredSignal.load() != 0) awaitTheEnd();
        }
    }
    ~FolderLocks() {
        for (const int fd : held_) ::close(fd);  // which releases the lock
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    // The folder's one name, its links and dots resolved: one folder spelled two ways ("." and
    // its absolute path, or through a link) would be locked twice, and the second flock waits on
    // the first for ever; one name also gives every run the same order. A folder that cannot be
    // resolved keeps the name it has.
    static std::string folderName(const std::string& folder) {
        char resolved[PATH_MAX];
        return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    }
    static std::size_t renamedCount(const std::vector<StagedFile>& files) {
        return static_cast<std::size_t>(std::count_if(
            files.begin(), files.end(), [](const StagedFile& file) { return !file.inPlace; }));
    }

    std::vector<int> held_;
};

}  // namespace

std::vector<FileError> StagedFiles::commit(FileSystem& fileSystem) {
    // Every rename is tried, so that each failure is reported; any failure puts back the files
    // already renamed. With one file there is nothing to put back and no backup is made.
    std::vector<FileError> errors;
    const FolderLocks locks(files_, fileSystem);
    const bool canUndo = files_.size() > 1;
    std::vector<File*> renamed;
    for (File& file : files_) {
        if (file.inPlace || file.unchanged) continue;
        if (canUndo && file.existed) keepBackup(fileSystem, file);
        if (const int error = fileSystem.rename(file.temporary, file.target)) {
            errors.push_back(errorFor(file.path, error));
            continue;
        }
        file.temporary.clear();
        releaseTemporary(file.temporarySlot);
        renamed.push_back(&file);
    }
    // Devices and pipes last: their bytes cannot be taken back.
    if (errors.empty()) {
        for (File& file : files_) {
            if (!file.inPlace) continue;
            if (auto error = writeInPlace(file.path, file.target, file.inPlaceBytes, fileSystem)) {
                errors.push_back(std::move(*error));
            }
        }
    }
    if (!errors.empty()) {
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) putBack(fileSystem, **it);
        discardAll(fileSystem);
        return errors;
    }
    // The renames are only durable once their folders are.
    std::map<std::string, std::vector<std::string>> folders;  // and the files put in each
    for (File* file : renamed) {
        folders[directoryOf(file->target)].push_back(file->path);
        if (file->oldFile >= 0) replaced_.push_back(std::exchange(file->oldFile, -1));
    }
    discardAll(fileSystem);  // the backups
    // The files are in place whatever the flush says; a failure is told as such.
    for (const auto& [folder, paths] : folders) {
        const int error = fileSystem.syncDirectory(folder);
        if (error == 0) continue;
        for (const std::string& path : paths)
            errors.push_back({path, notDurableReason(error), true});
    }
    return errors;
}

std::string notDurableReason(int error, bool folder) {
    return std::string(folder ? "flushing the folder failed (" : "flushing its folder failed (") +
           std::strerror(error) +
           (folder ? "): its files are in place but not yet durable"
                   : "): the file is in place but not yet durable");
}

void removeTemporaryFilesInProgress() noexcept {
    for (int i = 0; i < kTemporarySlots; ++i) {
        if (slotStates[i].load() == kHeld) ::unlink(slotPaths[i]);
    }
}

void removeTemporaryFilesOnSignals() {
    for (const int signal : kEndingSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        installHandler(signal);
    }
}

EndingSignalsDeferred::EndingSignalsDeferred() {
    stepsUnderWay.fetch_add(1);
    ++stepsHere;
    // The process is ending: a file made now could be made after the handler's clean-up, and
    // a job put in place now would land after the signal.
    if (stepsHere == 1 && deferredSignal.load() != 0) awaitTheEnd();
}

EndingSignalsDeferred::~EndingSignalsDeferred() { finish(); }

// The last step to finish after the handler has run ends the process: an earlier one would
// clean up before the others' files are recorded.
void EndingSignalsDeferred::finish() {
    --stepsHere;
    if (stepsUnderWay.fetch_sub(1) == 1) {
        if (const int signal = deferredSignal.load()) endBySignal(signal);
    }
}

ProcessIdsFixed::ProcessIdsFixed() {
    fixedUser.store(::geteuid());
    fixedGroup.store(::getegid());
    idsFixed.fetch_add(1);
}

ProcessIdsFixed::~ProcessIdsFixed() { idsFixed.fetch_sub(1); }

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t set = endingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace grivane
