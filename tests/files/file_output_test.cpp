// The atomic file output: new and replaced files, and every failure leaving the old file whole.
#include "files/file_output.h"

#include "files/leftover_temporaries.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePlainFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

std::vector<std::uint8_t> sequence(std::size_t size, int start) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(start + i * 7);
    return bytes;
}

// The bytes through a StreamedFile, appended in pieces of 5, then staged and committed alone.
std::optional<FileError> writeStreamed(const fs::path& path, std::span<const std::uint8_t> bytes,
                                       FileSystem& fileSystem = FileSystem::system(),
                                       bool keepWhenSame = false) {
    StreamedFile file(path, fileSystem);
    for (std::size_t at = 0; at < bytes.size(); at += 5) {
        file.append(bytes.subspan(at, std::min<std::size_t>(5, bytes.size() - at)));
    }
    const FileToWrite files[] = {{path, {}, keepWhenSame, &file}};
    std::vector<FileError> errors = writeFilesTogether(files, fileSystem);
    if (errors.empty()) return std::nullopt;
    return std::move(errors.front());
}

// Whole or streamed: every guarantee of the writer holds for both.
std::optional<FileError> writeEither(bool streamed, const fs::path& path,
                                     std::span<const std::uint8_t> bytes,
                                     FileSystem& fileSystem = FileSystem::system()) {
    return streamed ? writeStreamed(path, bytes, fileSystem)
                    : writeFileAtomically(path, bytes, fileSystem);
}

class FileOutput : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grivane-file-output-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        savedUmask = ::umask(022);
    }
    void TearDown() override {
        ::umask(savedUmask);
        fs::remove_all(dir);
    }

    // Everything in the folder: a temporary file left behind shows up here.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    }

    fs::path dir;
    mode_t savedUmask = 0;
    const std::vector<std::uint8_t> oldBytes = sequence(300, 3);
    const std::vector<std::uint8_t> newBytes = sequence(18, 100);
};

TEST_F(FileOutput, NewFileHoldsTheBytesWithTheUmaskMode) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        ::umask(mask);
        const fs::path target = dir / ("new " + std::to_string(mask) + ".bin");
        ASSERT_EQ(writeFileAtomically(target, newBytes), std::nullopt);
        EXPECT_EQ(readFile(target), newBytes);
        EXPECT_EQ(modeOf(target), 0666 & ~mask);
        fs::remove(target);
        EXPECT_TRUE(entries().empty());
    }
}

TEST_F(FileOutput, ReplacingALongerFileLeavesNoTrailingBytesAndKeepsItsMode) {
    const fs::path target = dir / "sprite.bin";
    writePlainFile(target, oldBytes);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(writeFileAtomically(target, newBytes), std::nullopt);
    EXPECT_EQ(readFile(target), newBytes);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});

    ASSERT_EQ(writeFileAtomically(target, {}), std::nullopt);
    EXPECT_TRUE(readFile(target).empty());
}

TEST_F(FileOutput, RelativePathWritesIntoTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::optional<FileError> error = writeFileAtomically("plain.bin", newBytes);
    fs::current_path(before);
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(readFile(dir / "plain.bin"), newBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"plain.bin"});
}

// Targets the system refuses: the reason is the system's, and nothing is left behind.
TEST_F(FileOutput, UnwritableTargetsFailCleanly) {
    fs::create_directory(dir / "folder");
    writePlainFile(dir / "folder" / "inside.bin", oldBytes);
    writePlainFile(dir / "file.bin", oldBytes);
    struct Case {
        fs::path target;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "missing" / "sprite.bin", "No such file or directory"},
        {dir / "folder", "Is a directory"},
        {dir / "file.bin" / "sprite.bin", "Not a directory"},
    };
    for (const bool streamed : {false, true}) {
        for (const Case& c : cases) {
            const std::optional<FileError> error = writeEither(streamed, c.target, newBytes);
            ASSERT_TRUE(error.has_value()) << c.target;
            EXPECT_EQ(error->path, c.target.string());
            EXPECT_EQ(error->reason, c.reason) << c.target;
            EXPECT_EQ(entries(), (std::set<std::string>{"file.bin", "folder"})) << c.target;
            EXPECT_TRUE(fs::is_directory(dir / "folder"));
            EXPECT_EQ(readFile(dir / "file.bin"), oldBytes);
            EXPECT_EQ(
                std::distance(fs::directory_iterator(dir / "folder"), fs::directory_iterator()), 1);
        }
    }
}

// The real system calls, with one step made to fail (or to stall) on purpose; it counts closes
// so that a leaked or doubly closed descriptor shows.
class FailingFileSystem : public FileSystem {
public:
    enum class Step {
        None,
        CheckWritable,
        CreateTemporary,
        SetMode,
        Write,
        WritePartWay,
        Sync,
        Close,
        Rename
    };

    FailingFileSystem(Step failing, int error) : failing_(failing), error_(error) {}

    int checkWritable(const std::string& path) override {
        return failing_ == Step::CheckWritable ? error_ : FileSystem::checkWritable(path);
    }
    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        if (failing_ == Step::CreateTemporary) return error_;
        return FileSystem::createTemporary(directory, fd, tempPath);
    }
    int setMode(int fd, mode_t mode) override {
        return failing_ == Step::SetMode ? error_ : FileSystem::setMode(fd, mode);
    }
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        ++writes;
        if (failing_ == Step::Write) return error_;
        if (failing_ == Step::WritePartWay && writes > 1) return error_;
        if (failing_ == Step::WritePartWay) size = size / 2;  // a short write, then the failure
        if (failing_ == Step::None) {
            if (writes % 2 == 1) return EINTR;  // interrupted before anything was written
            size = std::min<std::size_t>(size, 5);
        }
        return FileSystem::write(fd, data, size, written);
    }
    int sync(int fd) override { return failing_ == Step::Sync ? error_ : FileSystem::sync(fd); }
    int close(int fd) override {
        ++closes;
        const int result = FileSystem::close(fd);
        return failing_ == Step::Close ? error_ : result;
    }
    int rename(const std::string& from, const std::string& to) override {
        return failing_ == Step::Rename ? error_ : FileSystem::rename(from, to);
    }

    int writes = 0;
    int closes = 0;

private:
    Step failing_;
    int error_;
};

TEST_F(FileOutput, InterruptedAndShortWritesStillWriteEverything) {
    const fs::path target = dir / "sprite.bin";
    writePlainFile(target, oldBytes);
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        FailingFileSystem system(FailingFileSystem::Step::None, 0);
        ASSERT_EQ(writeEither(streamed, target, newBytes, system), std::nullopt);
        EXPECT_EQ(readFile(target), newBytes);
        EXPECT_EQ(system.closes, 1);
        EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
    }
}

TEST_F(FileOutput, AFailureAtAnyStepLeavesTheOldFileWhole) {
    using Step = FailingFileSystem::Step;
    struct Case {
        const char* name;
        Step step;
        int error;
        int closes;
    };
    const Case cases[] = {
        {"read-only target", Step::CheckWritable, EACCES, 0},
        {"no temporary", Step::CreateTemporary, EACCES, 0},
        {"mode", Step::SetMode, EPERM, 1},
        {"first write", Step::Write, EIO, 1},
        {"write part way", Step::WritePartWay, ENOSPC, 1},
        {"sync", Step::Sync, EIO, 1},
        {"close", Step::Close, EIO, 1},
        {"rename", Step::Rename, EXDEV, 1},
    };
    const fs::path target = dir / "sprite.bin";
    for (const bool streamed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (streamed ? ", streamed" : ""));
            writePlainFile(target, oldBytes);
            ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
            FailingFileSystem system(c.step, c.error);
            const std::optional<FileError> error = writeEither(streamed, target, newBytes, system);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->path, target.string());
            EXPECT_EQ(error->reason, std::strerror(c.error));
            EXPECT_EQ(readFile(target), oldBytes);
            EXPECT_EQ(modeOf(target), 0600u);
            EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
            EXPECT_EQ(system.closes, c.closes);
        }
    }
}

// The writes go to /dev/full, so the full disk is the system's own ENOSPC.
class FullDisk : public FileSystem {
public:
    FullDisk() : full_(::open("/dev/full", O_WRONLY | O_CLOEXEC)) {}
    ~FullDisk() override {
        if (full_ >= 0) ::close(full_);
    }
    bool available() const { return full_ >= 0; }
    int write(int, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        return FileSystem::write(full_, data, size, written);
    }

private:
    int full_;
};

TEST_F(FileOutput, FullDiskLeavesTheOldFileWhole) {
    FullDisk disk;
    if (!disk.available()) GTEST_SKIP() << "no /dev/full";
    const fs::path target = dir / "sprite.bin";
    writePlainFile(target, oldBytes);
    for (const bool streamed : {false, true}) {
        const std::optional<FileError> error = writeEither(streamed, target, newBytes, disk);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->reason, "No space left on device");
        EXPECT_EQ(readFile(target), oldBytes);
        EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
    }
}

// The permission bits of a read-only file are honoured although the folder would allow the
// rename. Root passes every such check, so the writer runs as nobody in a child process then.
TEST_F(FileOutput, AReadOnlyFileIsRefusedNotReplaced) {
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const fs::path locked = dir / "locked.bin";
    const fs::path open = dir / "open.bin";
    writePlainFile(locked, oldBytes);
    writePlainFile(open, oldBytes);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
    const auto writeAsUser = [&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        for (const bool streamed : {false, true}) {
            const std::optional<FileError> refused = writeEither(streamed, locked, newBytes);
            if (!refused || refused->reason != "Permission denied") std::_Exit(1);
            if (writeEither(streamed, open, newBytes)) std::_Exit(2);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(writeAsUser(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(locked), oldBytes);
    EXPECT_EQ(modeOf(locked), 0444u);
    EXPECT_EQ(readFile(open), newBytes) << "a file the user may write is still replaced";
    EXPECT_EQ(entries(), (std::set<std::string>{"locked.bin", "open.bin"}));
}

// A link is followed; devices and pipes are written where they are, never renamed over.
TEST_F(FileOutput, TargetsThatAreNoPlainFileKeepWhatTheyAre) {
    const fs::path elsewhere = dir / "assets";
    fs::create_directory(elsewhere);
    writePlainFile(elsewhere / "hero.bin", oldBytes);
    ASSERT_EQ(::chmod((elsewhere / "hero.bin").c_str(), 0640), 0);
    fs::create_symlink("assets/hero.bin", dir / "hero.bin");
    ASSERT_EQ(writeFileAtomically(dir / "hero.bin", newBytes), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dir / "hero.bin"));
    EXPECT_EQ(readFile(elsewhere / "hero.bin"), newBytes);
    EXPECT_EQ(modeOf(elsewhere / "hero.bin"), 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);

    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::optional<FileError> noReader = writeFileAtomically(pipe, newBytes);
    ASSERT_TRUE(noReader.has_value());
    EXPECT_EQ(noReader->reason, "No such device or address");
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeFileAtomically(pipe, newBytes), std::nullopt);
    std::vector<std::uint8_t> received(newBytes.size() + 1);
    EXPECT_EQ(::read(reader, received.data(), received.size()),
              static_cast<ssize_t>(newBytes.size()));
    received.resize(newBytes.size());
    EXPECT_EQ(received, newBytes);
    // Streamed, a pipe's bytes wait for the commit, and then go in whole.
    EXPECT_EQ(writeStreamed(pipe, newBytes), std::nullopt);
    received.assign(newBytes.size() + 1, 0);
    EXPECT_EQ(::read(reader, received.data(), received.size()),
              static_cast<ssize_t>(newBytes.size()));
    received.resize(newBytes.size());
    EXPECT_EQ(received, newBytes);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));

    // A null device of our own, so that a regression cannot replace the system's.
    const fs::path null = dir / "null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_EQ(writeFileAtomically(null, newBytes), std::nullopt);
        EXPECT_TRUE(fs::is_character_file(null));
    }

    const fs::path socketPath = dir / "socket";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::optional<FileError> socketError = writeFileAtomically(socketPath, newBytes);
    const std::optional<FileError> streamedError = writeStreamed(socketPath, newBytes);
    ::close(listening);
    ASSERT_TRUE(socketError.has_value());
    EXPECT_EQ(socketError->reason, "Not a regular file");
    ASSERT_TRUE(streamedError.has_value());
    EXPECT_EQ(streamedError->reason, "Not a regular file");
    EXPECT_TRUE(fs::is_socket(socketPath));

    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_NE(entry.path().filename().string().rfind(".grivane-", 0), 0u) << entry.path();
    }
}

// A user other than root, nobody and the folder's owner, to own planted links.
constexpr uid_t kOtherUser = 4242;
constexpr uid_t kNobody = 65534;

struct stat statusOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// shared/, a sticky folder anyone may write (as /tmp), and keep/, nobody's, beside it. Files
// are owned by other users, so this needs root.
class SharedFolder : public FileOutput {
protected:
    void SetUp() override {
        FileOutput::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        shared = dir / "shared";
        keep = dir / "keep";
        fs::create_directory(shared);
        fs::create_directory(keep);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chown(keep.c_str(), kNobody, kNobody), 0);
    }

    fs::path shared;
    fs::path keep;
};

// A link is followed as far as the kernel's protected-symlinks rule lets open() follow one: in
// a sticky folder anyone may write, only a link of this user's or of the folder's owner. The
// writer runs as nobody, in a child process, and as root; the links point at a file nobody may
// write, in a folder of its own.
TEST_F(SharedFolder, LinksAreFollowedOnlyAsTheKernelWould) {
    struct Case {
        const char* link;
        uid_t linkOwner;
        bool asNobody;
        bool followed;
    };
    const Case cases[] = {
        {"planted-for-nobody", kOtherUser, true, false},
        {"planted-for-root", kOtherUser, false, false},
        {"nobodys-own", kNobody, true, true},
        {"folder-owners", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path victim = keep / (std::string(c.link) + ".bin");
        writePlainFile(victim, oldBytes);
        ASSERT_EQ(::chown(victim.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        const fs::path link = shared / c.link;
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        const auto write = [&] {
            if (c.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(3);
            for (const bool streamed : {false, true}) {
                const std::optional<FileError> error = writeEither(streamed, link, newBytes);
                if (c.followed && error) std::_Exit(1);
                if (!c.followed && !(error && error->path == link.string() &&
                                     error->reason == kSharedFolderLinkReason)) {
                    std::_Exit(2);
                }
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(write(), testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile(victim), c.followed ? newBytes : oldBytes);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(statusOf(victim).st_uid, kNobody);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 4);

    // The rule holds for each link of a chain: a link of nobody's to a planted one.
    const fs::path planted = shared / "planted-for-nobody";
    fs::create_symlink(planted, shared / "chain");
    ASSERT_EQ(::lchown((shared / "chain").c_str(), kNobody, kNobody), 0);
    const std::optional<FileError> chained = writeFileAtomically(shared / "chain", newBytes);
    ASSERT_TRUE(chained.has_value());
    EXPECT_EQ(chained->reason, kSharedFolderLinkReason);
}

// The same rule for a link used as a folder of the path, which the kernel's resolution would
// follow whatever fs.protected_symlinks says; and the protected-regular rule: a file in such a
// folder owned by neither this user nor the folder's owner is not replaced (root gave the new
// file back to whoever planted the old one). As root, and as nobody.
TEST_F(SharedFolder, FolderLinksAndPlantedFilesAreRefused) {
    const fs::path victim = keep / "x.bin";
    writePlainFile(victim, oldBytes);
    ASSERT_EQ(::chown(victim.c_str(), kNobody, kNobody), 0);
    struct Case {
        const char* name;
        bool folderLink;  // a link to keep/, written through as NAME/x.bin; else a file
        uid_t owner;
        bool asNobody;
        const char* refusal;  // or nullptr: replaced
    };
    const Case cases[] = {
        {"planted-folder", true, kOtherUser, false, kSharedFolderLinkReason},
        {"planted-folder-for-nobody", true, kOtherUser, true, kSharedFolderLinkReason},
        {"owners-folder", true, 0, false, nullptr},
        {"planted.bin", false, kOtherUser, false, kSharedFolderFileReason},
        {"planted-for-nobody.bin", false, kOtherUser, true, kSharedFolderFileReason},
        {"owners.bin", false, 0, false, nullptr},
        {"nobodys.bin", false, kNobody, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePlainFile(victim, oldBytes);
        const fs::path named = shared / c.name;
        if (c.folderLink) {
            fs::create_directory_symlink(keep, named);
            ASSERT_EQ(::lchown(named.c_str(), c.owner, c.owner), 0);
        } else {
            writePlainFile(named, oldBytes);
            ASSERT_EQ(::chown(named.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(named.c_str(), 0666), 0);
        }
        const fs::path target = c.folderLink ? named / "x.bin" : named;
        const auto write = [&] {
            if (c.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(3);
            for (const bool streamed : {false, true}) {
                const std::optional<FileError> error = writeEither(streamed, target, newBytes);
                if (!c.refusal && error) std::_Exit(1);
                if (c.refusal &&
                    !(error && error->path == target.string() && error->reason == c.refusal)) {
                    std::_Exit(2);
                }
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(write(), testing::ExitedWithCode(0), "");
        const fs::path written = c.folderLink ? victim : named;
        EXPECT_EQ(readFile(written), c.refusal ? oldBytes : newBytes);
        if (!c.folderLink) {
            EXPECT_EQ(statusOf(named).st_uid, c.owner);
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 7);
}

// A link that leads nowhere is refused: replacing it would create a file where the link points.
TEST_F(FileOutput, ADanglingLinkIsRefusedNotReplaced) {
    for (const char* to : {"missing.bin", "missing-folder/sprite.bin", "/nonexistent/x.bin"}) {
        SCOPED_TRACE(to);
        const fs::path link = dir / "dangling";
        fs::create_symlink(to, link);
        const std::optional<FileError> error = writeFileAtomically(link, newBytes);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->reason, kDanglingLinkReason);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(entries(), std::set<std::string>{"dangling"});
        fs::remove(link);
    }
    // What the kernel's descriptor links show for a pipe or a socket, which no file can be.
    for (const char* to : {"pipe:[4711]", "socket:[12]", "anon_inode:[eventfd]"}) {
        SCOPED_TRACE(to);
        fs::create_symlink(to, dir / "stream");
        const std::optional<FileError> error = writeFileAtomically(dir / "stream", newBytes);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->reason, kStreamLinkReason);
        EXPECT_EQ(entries(), std::set<std::string>{"stream"});
        fs::remove(dir / "stream");
    }
    fs::create_symlink("pipe:[x]", dir / "dangling");
    EXPECT_EQ(writeFileAtomically(dir / "dangling", newBytes)->reason, kDanglingLinkReason);
    fs::remove(dir / "dangling");
    fs::create_symlink("loop", dir / "loop");
    const std::optional<FileError> loop = writeFileAtomically(dir / "loop", newBytes);
    ASSERT_TRUE(loop.has_value());
    EXPECT_EQ(loop->reason, std::strerror(ELOOP));
}

// The new file takes the old one's owner and group (root may give them) but not its setuid,
// setgid and sticky bits, which were given to the old contents; a second hard link keeps the old
// bytes, as the rename makes a new file.
TEST_F(FileOutput, AReplacedFileKeepsItsOwnerButNoSpecialBitsAndSplitsHardLinks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const fs::path target = dir / "tool";
    writePlainFile(target, oldBytes);
    ASSERT_EQ(::chown(target.c_str(), kNobody, kOtherUser), 0);
    ASSERT_EQ(::chmod(target.c_str(), 07755), 0);
    ASSERT_EQ(::link(target.c_str(), (dir / "second").c_str()), 0);

    ASSERT_EQ(writeFileAtomically(target, newBytes), std::nullopt);
    const struct stat replaced = statusOf(target);
    EXPECT_EQ(replaced.st_uid, kNobody);
    EXPECT_EQ(replaced.st_gid, kOtherUser);
    EXPECT_EQ(replaced.st_mode & 07777, 0755u);
    EXPECT_EQ(readFile(target), newBytes);
    EXPECT_EQ(readFile(dir / "second"), oldBytes);
    EXPECT_EQ(statusOf(dir / "second").st_mode & 07777, 07755u);
}

// The owner and group a replaced file keeps, as root, whether or not the new file would have
// had them anyway: a folder that is setgid gives new files its group, so this process's own
// user and group on the old file are given back, and with the ids fixed (as a batch fixes
// them) as without.
TEST_F(FileOutput, AReplacedFileKeepsItsOwnerAndGroupInAnyFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        bool setgidFolder;  // owned by kOtherUser's group
        bool idsFixed;
    };
    const Case cases[] = {
        {"root's", 0, 0, false, false},
        {"root's, setgid folder", 0, 0, true, false},
        {"root's, ids fixed", 0, 0, true, true},
        {"nobody's", kNobody, kNobody, false, true},
        {"the folder's group", 0, kOtherUser, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directory(folder);
        if (c.setgidFolder) {
            ASSERT_EQ(::chown(folder.c_str(), 0, kOtherUser), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 02755), 0);
        }
        const fs::path target = folder / "sprite.bin";
        writePlainFile(target, oldBytes);
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        {
            std::optional<ProcessIdsFixed> ids;
            if (c.idsFixed) ids.emplace();
            ASSERT_EQ(writeFileAtomically(target, newBytes), std::nullopt);
        }
        EXPECT_EQ(statusOf(target).st_uid, c.owner);
        EXPECT_EQ(statusOf(target).st_gid, c.group);
        EXPECT_EQ(readFile(target), newBytes);
    }
}

// Records the calls after the temporary file is made, so that their order shows.
class RecordingFileSystem : public FileSystem {
public:
    int rename(const std::string& from, const std::string& to) override {
        calls.push_back("rename " + fs::path(to).filename().string());
        if (failRenameTo && fs::path(to).filename() == failRenameTo) return EBUSY;
        return FileSystem::rename(from, to);
    }
    int syncDirectory(const std::string& directory) override {
        calls.push_back("sync folder " + directory);
        return FileSystem::syncDirectory(directory);
    }
    int link(const std::string& from, const std::string& to) override {
        calls.push_back("link " + fs::path(from).filename().string());
        return FileSystem::link(from, to);
    }
    std::vector<std::string> calls;
    const char* failRenameTo = nullptr;
};

TEST_F(FileOutput, TheFolderIsSyncedAfterTheRename) {
    RecordingFileSystem system;
    ASSERT_EQ(writeFileAtomically(dir / "sprite.bin", newBytes, system), std::nullopt);
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{"rename sprite.bin", "sync folder " + dir.string()}));
}

// Files written together are all replaced or none: a failure to write one, or to rename one,
// leaves every target as it was, the old files back under their names, no new file and no
// temporary or backup file.
TEST_F(FileOutput, FilesWrittenTogetherAreAllReplacedOrNone) {
    const fs::path old = dir / "old.bin";
    const fs::path fresh = dir / "fresh.png";
    const std::vector<std::uint8_t> otherBytes = sequence(40, 9);
    const FileToWrite files[] = {{old, newBytes}, {fresh, otherBytes}};

    writePlainFile(old, oldBytes);
    fs::create_directory(dir / "fresh.png");  // the second cannot be written at all
    std::vector<FileError> errors = writeFilesTogether(files);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, fresh.string());
    EXPECT_EQ(errors[0].reason, "Is a directory");
    EXPECT_EQ(readFile(old), oldBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "fresh.png"}));
    fs::remove(dir / "fresh.png");

    // The second rename fails after the first has replaced its file: the first is put back.
    RecordingFileSystem failing;
    failing.failRenameTo = "fresh.png";
    errors = writeFilesTogether(files, failing);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, fresh.string());
    EXPECT_EQ(errors[0].reason, std::strerror(EBUSY));
    EXPECT_EQ(readFile(old), oldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"old.bin"});

    // The first fails and the second, a new file, is taken away again.
    const FileToWrite reversed[] = {{fresh, otherBytes}, {old, newBytes}};
    failing.failRenameTo = "old.bin";
    errors = writeFilesTogether(reversed, failing);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, old.string());
    EXPECT_EQ(readFile(old), oldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"old.bin"});

    RecordingFileSystem working;
    EXPECT_TRUE(writeFilesTogether(files, working).empty());
    EXPECT_EQ(readFile(old), newBytes);
    EXPECT_EQ(readFile(fresh), otherBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "fresh.png"}));
    EXPECT_EQ(working.calls,
              (std::vector<std::string>{"link old.bin", "rename old.bin", "rename fresh.png",
                                        "sync folder " + dir.string()}));
}

// A set whose files share a folder spelled three ways (relative, absolute, through a link to it)
// lands: the folder is locked once, where a second lock of the same process would wait on the
// first for ever.
TEST_F(FileOutput, FilesOfOneFolderSpelledSeveralWaysLand) {
    fs::create_directory_symlink(dir, dir / "here");
    const std::vector<std::uint8_t> otherBytes = sequence(40, 9);
    const FileToWrite files[] = {{"a.bin", newBytes},
                                 {(dir / "b.png").string(), otherBytes},
                                 {(dir / "here/c.h").string(), oldBytes}};
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::vector<FileError> errors = writeFilesTogether(files);
    fs::current_path(before);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(readFile(dir / "a.bin"), newBytes);
    EXPECT_EQ(readFile(dir / "b.png"), otherBytes);
    EXPECT_EQ(readFile(dir / "c.h"), oldBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.bin", "b.png", "c.h", "here"}));
}

// Asked to, the writer leaves a file that holds its bytes already as it is (inode and time),
// replaces one whose bytes differ, even by content alone, and keeps all or none with the rest.
TEST_F(FileOutput, FilesHoldingTheirBytesAlreadyAreKeptWhenAsked) {
    const fs::path file = dir / "sprite.bin";
    const timespec past[2] = {{1000, 0}, {1000, 0}};
    const auto planted = [&](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        writePlainFile(path, bytes);
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
        return statusOf(path);
    };
    const struct {
        bool keep;
        std::vector<std::uint8_t> before;
        bool kept;
    } cases[] = {
        {true, newBytes, true},
        {false, newBytes, false},
        {true, oldBytes, false},
        {true, sequence(18, 101), false},  // the same size, other bytes
    };
    for (const bool streamed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.keep << " " << c.before.size() << " " << streamed);
            const struct stat before = planted(file, c.before);
            const FileToWrite files[] = {{file, newBytes, c.keep}};
            if (streamed) {
                EXPECT_EQ(writeStreamed(file, newBytes, FileSystem::system(), c.keep),
                          std::nullopt);
            } else {
                EXPECT_TRUE(writeFilesTogether(files).empty());
            }
            const struct stat after = statusOf(file);
            EXPECT_EQ(readFile(file), newBytes);
            EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
            EXPECT_EQ(after.st_mtim.tv_sec == 1000, c.kept);
            EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
        }
    }

    // One kept, one to replace whose rename fails: neither changes, nothing is left behind.
    const fs::path changed = dir / "changed.bin";
    const fs::path same = dir / "same.png";
    const std::vector<std::uint8_t> picture = sequence(40, 9);
    planted(changed, oldBytes);
    const struct stat sameBefore = planted(same, picture);
    const FileToWrite pair[] = {{changed, newBytes, true}, {same, picture, true}};
    RecordingFileSystem failing;
    failing.failRenameTo = "changed.bin";
    EXPECT_EQ(writeFilesTogether(pair, failing).size(), 1u);
    EXPECT_EQ(readFile(changed), oldBytes);
    EXPECT_EQ(statusOf(same).st_ino, sameBefore.st_ino);
    EXPECT_EQ(statusOf(same).st_mtim.tv_sec, 1000);
    EXPECT_EQ(entries(), (std::set<std::string>{"sprite.bin", "changed.bin", "same.png"}));

    RecordingFileSystem working;
    EXPECT_TRUE(writeFilesTogether(pair, working).empty());
    EXPECT_EQ(readFile(changed), newBytes);
    EXPECT_EQ(statusOf(same).st_ino, sameBefore.st_ino);
    EXPECT_EQ(working.calls, (std::vector<std::string>{"link changed.bin", "rename changed.bin",
                                                       "sync folder " + dir.string()}));
}

// Staged files are whole in their temporary files and touch no target until committed; the
// commit puts them in place as writeFilesTogether does, and staged files never committed are
// taken away again, also after a move.
TEST_F(FileOutput, StagedFilesTouchNoTargetUntilCommitted) {
    const fs::path old = dir / "old.bin";
    const fs::path fresh = dir / "fresh.png";
    const std::vector<std::uint8_t> otherBytes = sequence(40, 9);
    const FileToWrite files[] = {{old, newBytes}, {fresh, otherBytes}};
    const auto temporaries = [&] {
        std::vector<std::vector<std::uint8_t>> found;
        for (const std::string& name : entries()) {
            if (name.starts_with(".grivane-")) found.push_back(readFile(dir / name));
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    writePlainFile(old, oldBytes);
    const std::size_t descriptors = openDescriptors();

    StagedFiles staged;
    ASSERT_TRUE(staged.stage(files).empty());
    EXPECT_FALSE(staged.empty());
    EXPECT_EQ(readFile(old), oldBytes);
    EXPECT_FALSE(fs::exists(fresh));
    std::vector<std::vector<std::uint8_t>> whole{newBytes, otherBytes};
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(temporaries(), whole);

    StagedFiles moved = std::move(staged);
    EXPECT_TRUE(staged.empty());
    RecordingFileSystem recording;
    EXPECT_TRUE(moved.commit(recording).empty());
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(readFile(old), newBytes);
    EXPECT_EQ(readFile(fresh), otherBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "fresh.png"}));
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"link old.bin", "rename old.bin", "rename fresh.png",
                                        "sync folder " + dir.string()}));
    // A replaced file may be held until the staged files are dropped, and is then let go.
    moved = StagedFiles();
    EXPECT_EQ(openDescriptors(), descriptors);

    const FileToWrite again[] = {{old, oldBytes}, {fresh, oldBytes}};
    {
        StagedFiles dropped;
        ASSERT_TRUE(dropped.stage(again).empty());
        StagedFiles replaced;
        ASSERT_TRUE(replaced.stage(again).empty());
        replaced = std::move(dropped);
        EXPECT_EQ(temporaries().size(), 2u);
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "fresh.png"}));
    EXPECT_EQ(readFile(old), newBytes);

    // A failing stage keeps nothing, and a commit after it has nothing to do.
    fs::remove(fresh);
    fs::create_directory(fresh);
    StagedFiles failed;
    const std::vector<FileError> errors = failed.stage(again);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].reason, "Is a directory");
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(failed.commit().empty());
    EXPECT_EQ(readFile(old), newBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"old.bin", "fresh.png"}));
    EXPECT_EQ(openDescriptors(), descriptors);
}

// A streamed file's bytes are in its temporary file alone until the commit: dropped before it is
// staged it leaves nothing, a write failing part way removes the temporary file at once, a set
// failing on another file or on a rename takes it away with the rest, and committed it holds
// every byte appended.
TEST_F(FileOutput, AStreamedFileTouchesNoTargetUntilCommitted) {
    const fs::path target = dir / "sheet.asm";
    const fs::path preview = dir / "sheet.png";
    writePlainFile(target, oldBytes);
    const std::vector<std::uint8_t> large = sequence(200000, 1);  // many writes' worth
    const auto stream = [&](StreamedFile& file) {
        for (std::size_t at = 0; at < large.size(); at += 7000) {
            file.append(
                std::span(large).subspan(at, std::min<std::size_t>(7000, large.size() - at)));
        }
    };
    const std::size_t descriptors = openDescriptors();
    {
        StreamedFile dropped(target);
        stream(dropped);
        EXPECT_EQ(entries().size(), 2u);  // the target and the temporary file
    }
    EXPECT_EQ(entries(), std::set<std::string>{"sheet.asm"});

    FailingFileSystem full(FailingFileSystem::Step::WritePartWay, ENOSPC);
    StreamedFile failing(target, full);
    stream(failing);
    EXPECT_EQ(entries(), std::set<std::string>{"sheet.asm"});
    const FileToWrite failingSet[] = {{target, {}, false, &failing}, {preview, newBytes}};
    std::vector<FileError> errors = writeFilesTogether(failingSet);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, target.string());
    EXPECT_EQ(errors[0].reason, std::strerror(ENOSPC));
    EXPECT_EQ(entries(), std::set<std::string>{"sheet.asm"});

    fs::create_directory(preview);
    StreamedFile whole(target);
    stream(whole);
    const FileToWrite blocked[] = {{target, {}, false, &whole}, {preview, newBytes}};
    errors = writeFilesTogether(blocked);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].reason, "Is a directory");
    EXPECT_EQ(entries(), (std::set<std::string>{"sheet.asm", "sheet.png"}));
    fs::remove(preview);

    StreamedFile renamed(target);
    stream(renamed);
    RecordingFileSystem failingRename;
    failingRename.failRenameTo = "sheet.png";
    const FileToWrite undone[] = {{target, {}, false, &renamed}, {preview, newBytes}};
    EXPECT_EQ(writeFilesTogether(undone, failingRename).size(), 1u);
    EXPECT_EQ(readFile(target), oldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"sheet.asm"});

    StreamedFile landing(target);
    stream(landing);
    const FileToWrite set[] = {{target, {}, false, &landing}, {preview, newBytes}};
    EXPECT_TRUE(writeFilesTogether(set).empty());
    EXPECT_EQ(readFile(target), large);
    EXPECT_EQ(readFile(preview), newBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"sheet.asm", "sheet.png"}));
    EXPECT_EQ(openDescriptors(), descriptors);
}

// A signal arriving while the temporary file is being written: the handler removes it, and the
// process ends as the signal would have ended it.
class SignalledWrite : public FileSystem {
public:
    explicit SignalledWrite(int signal) : signal_(signal) {}
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        ::raise(signal_);
        return FileSystem::write(fd, data, size, written);
    }

private:
    int signal_;
};

TEST_F(FileOutput, ASignalRemovesTheTemporaryFileAndEndsTheProcess) {
    const fs::path target = dir / "sprite.bin";
    writePlainFile(target, oldBytes);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const auto writeAndBeInterrupted = [&] {
            removeTemporaryFilesOnSignals();
            SignalledWrite system(signal);
            (void)writeFileAtomically(target, newBytes, system);
            std::_Exit(0);  // not reached: the signal ends the process first
        };
        EXPECT_EXIT(writeAndBeInterrupted(), testing::KilledBySignal(signal), "");
        EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
        EXPECT_EQ(readFile(target), oldBytes);
    }
}

// Files staged by other threads and waiting for their commit are removed too, and a file still
// being streamed.
TEST_F(FileOutput, ASignalRemovesStagedFilesNotYetCommitted) {
    const fs::path target = dir / "sprite.bin";
    writePlainFile(target, oldBytes);
    const FileToWrite first[] = {{target, newBytes}, {dir / "preview.png", newBytes}};
    const FileToWrite second[] = {{dir / "other.bin", newBytes}};
    const auto stageAndBeInterrupted = [&] {
        removeTemporaryFilesOnSignals();
        StagedFiles staged[2];
        std::thread([&] { EXPECT_TRUE(staged[0].stage(first).empty()); }).join();
        std::thread([&] { EXPECT_TRUE(staged[1].stage(second).empty()); }).join();
        StreamedFile streamed(dir / "streamed.asm");  // still coming
        streamed.append(newBytes);
        if (entries().size() != 5) std::_Exit(1);  // the old file and four temporaries
        ::raise(SIGTERM);
        std::_Exit(0);  // not reached
    };
    EXPECT_EXIT(stageAndBeInterrupted(), testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
    EXPECT_EQ(readFile(target), oldBytes);
}

// A signal, once or twice, while a set is put in place inside a step that defers it, as a
// batch puts a job's files in place: the set lands whole (the backup made for its second file
// after the signal included), no temporary file stays, and the process ends by the signal
// when the step ends, not before and not never.
class SignalledRename : public FileSystem {
public:
    SignalledRename(int signal, int times) : signal_(signal), times_(times) {}
    int rename(const std::string& from, const std::string& to) override {
        for (; times_ > 0; --times_) ::raise(signal_);
        return FileSystem::rename(from, to);
    }

private:
    int signal_;
    int times_;
};

TEST_F(FileOutput, ASignalWhileASetLandsEndsTheProcessOnceTheSetIsWhole) {
    const fs::path output = dir / "sprite.bin";
    const fs::path preview = dir / "preview.png";
    const std::vector<std::uint8_t> newPreview{'p', 'n', 'g'};
    const FileToWrite set[] = {{output, newBytes}, {preview, newPreview}};
    for (const int times : {1, 2}) {
        SCOPED_TRACE(times);
        writePlainFile(output, oldBytes);
        writePlainFile(preview, oldBytes);
        const auto landAndBeInterrupted = [&] {
            removeTemporaryFilesOnSignals();
            SignalledRename system(SIGTERM, times);
            {
                const EndingSignalsDeferred landing;
                if (!writeFilesTogether(set, system).empty()) std::_Exit(1);
                if (readFile(output) != newBytes || readFile(preview) != newPreview) std::_Exit(2);
            }
            std::_Exit(3);  // not reached: the step's end ends the process
        };
        EXPECT_EXIT(landAndBeInterrupted(), testing::KilledBySignal(SIGTERM), "");
        EXPECT_EQ(entries(), (std::set<std::string>{"preview.png", "sprite.bin"}));
        EXPECT_EQ(readFile(output), newBytes);
        EXPECT_EQ(readFile(preview), newPreview);
    }
}

// What a run killed with SIGKILL left: the next run writing into the folder removes the
// temporary files whose maker is gone, and nothing that another process, user, machine or
// boot might still need, nor anything that is not one of them.
TEST_F(FileOutput, ARunRemovesOnlyTheTemporaryFilesOfKilledRunsLeftInItsFolder) {
    const pid_t gone = ::fork();
    if (gone == 0) std::_Exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    TemporaryMaker dead = thisProcess();
    dead.pid = gone;
    TemporaryMaker reused = thisProcess();  // this process's number, another start
    reused.start += 1;
    TemporaryMaker otherBoot = dead;
    otherBoot.boot = "00000000";
    TemporaryMaker otherNamespace = dead;
    otherNamespace.pidNamespace = "1";
    struct Case {
        std::string name;
        bool removed;
        enum { File, Link, SecondName, OtherUser } kind = File;
    };
    const Case cases[] = {
        {temporaryPrefix(dead) + "a1B2c3", true},
        {temporaryPrefix(reused) + "a1B2c3", true},
        {temporaryPrefix(thisProcess()) + "a1B2c3", false},  // its maker runs
        {temporaryPrefix(otherBoot) + "a1B2c3", false},
        {temporaryPrefix(otherNamespace) + "a1B2c3", false},
        {temporaryPrefix(dead) + "a1B2c3.old", false},  // the old bytes of a replaced file
        {temporaryPrefix(dead) + "d4E5f6", false, Case::Link},
        {temporaryPrefix(dead) + "g7H8i9", false, Case::SecondName},
        {temporaryPrefix(dead) + "j1K2l3", false, Case::OtherUser},
        {temporaryPrefix(dead), false},  // no random part
        {".grivane-m4N5o6", false},      // no maker named
        {".grivane-x-y-z-w-p7Q8r9", false},
    };
    std::set<std::string> kept{"sprite.bin", "elsewhere"};
    for (const Case& c : cases) {
        const fs::path path = dir / c.name;
        if (c.kind == Case::Link) {
            fs::create_symlink(dir / "elsewhere", path);
        } else {
            writePlainFile(path, oldBytes);
        }
        if (c.kind == Case::SecondName) fs::create_hard_link(path, dir / "elsewhere");
        if (c.kind == Case::OtherUser && ::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
        if (!c.removed && (c.kind != Case::OtherUser || ::geteuid() == 0)) kept.insert(c.name);
    }
    if (!fs::exists(dir / "elsewhere")) writePlainFile(dir / "elsewhere", oldBytes);
    ASSERT_EQ(writeFileAtomically(dir / "sprite.bin", newBytes), std::nullopt);
    EXPECT_EQ(entries(), kept);
}

}  // namespace
}  // namespace grivane
