// The atomic file output: new and replaced files, and every failure leaving the old file whole.
#include "conversion/file_output.h"

#include <cerrno>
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
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored. A file that cannot be opened reads as empty, so
// comparing with non-empty bytes also proves that the file exists.
std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening cuts an existing file to nothing but keeps its permission bits, so tests that depend on
// the mode set it afterwards.
void writePlainFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// symbolic link is followed to its target.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

std::vector<std::uint8_t> sequence(std::size_t size, int start) {
    std::vector<std::uint8_t> bytes(size);
    // Values wrap at 256. As 7 is odd, 256 steps pass through every byte value, so the 300 old
    // bytes include zeros and line breaks.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(start + i * 7);
    return bytes;
}

// Gives each test an empty folder of its own and a known umask, and takes both back afterwards.
class FileOutput : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "grivane-file-output-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // modifiable buffer; the folder is taken from it only after success.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The umask belongs to the whole process, so the old value is kept for TearDown. With 022
        // a new file gets mode 0644.
        savedUmask = ::umask(022);
    }
    void TearDown() override {
        ::umask(savedUmask);
        fs::remove_all(dir);
    }

    // Everything in the folder: a temporary file left behind shows up here.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        // Only direct children are listed; a file left inside a subfolder needs a separate check.
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    }

    fs::path dir;
    mode_t savedUmask = 0;
    // The old content is far longer than the new, 300 bytes against 18, so leftovers of an
    // overwrite in place would show.
    const std::vector<std::uint8_t> oldBytes = sequence(300, 3);
    const std::vector<std::uint8_t> newBytes = sequence(18, 100);
};

TEST_F(FileOutput, NewFileHoldsTheBytesWithTheUmaskMode) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        ::umask(mask);
        // The mask is printed in decimal, so 022 gives "new 18.bin".
        const fs::path target = dir / ("new " + std::to_string(mask) + ".bin");
        ASSERT_EQ(writeFileAtomically(target, newBytes), std::nullopt);
        EXPECT_EQ(readFile(target), newBytes);
        // The three masks give 0644, 0600 and 0664.
        EXPECT_EQ(modeOf(target), 0666 & ~mask);
        // Removed so that the next mask meets a new file again, and so that whatever is still in
        // the folder must be a leftover.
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
    // Under the umask 022 a new file would get 0644, so 0640 can only come from the replaced file.
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});

    // Empty content is valid and leaves an empty file, not an error.
    ASSERT_EQ(writeFileAtomically(target, {}), std::nullopt);
    EXPECT_TRUE(readFile(target).empty());
}

TEST_F(FileOutput, RelativePathWritesIntoTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::optional<FileError> error = writeFileAtomically("plain.bin", newBytes);
    // The working folder is shared by the process and a failed ASSERT leaves the test at once, so
    // it is restored before the result is looked at.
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
    for (const Case& c : cases) {
        const std::optional<FileError> error = writeFileAtomically(c.target, newBytes);
        ASSERT_TRUE(error.has_value()) << c.target;
        // The error names the target the caller gave, not a temporary file.
        EXPECT_EQ(error->path, c.target.string());
        EXPECT_EQ(error->reason, c.reason) << c.target;
        EXPECT_EQ(entries(), (std::set<std::string>{"file.bin", "folder"})) << c.target;
        EXPECT_TRUE(fs::is_directory(dir / "folder"));
        EXPECT_EQ(readFile(dir / "file.bin"), oldBytes);
        // Only inside.bin may be here; entries() does not look into this folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "folder"), fs::directory_iterator()),
                  1);
    }
}

// The real system calls, with one step made to fail (or to stall) on purpose; it counts closes
// so that a leaked or doubly closed descriptor shows.
class FailingFileSystem : public FileSystem {
public:
    // None is not a plain run: it has writes interrupted and cut short without any final error.
    // WritePartWay lets a first, shortened write through and fails the second.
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

    // The error is an errno value, returned by the chosen step; the steps return 0 for success.
    FailingFileSystem(Step failing, int error) : failing_(failing), error_(error) {}

    int checkWritable(const std::string& path) override {
        return failing_ == Step::CheckWritable ? error_ : FileSystem::checkWritable(path);
    }
    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        // Fails before anything exists, so there is no descriptor to close and no file to remove.
        if (failing_ == Step::CreateTemporary) return error_;
        return FileSystem::createTemporary(directory, fd, tempPath);
    }
    int setMode(int fd, mode_t mode) override {
        return failing_ == Step::SetMode ? error_ : FileSystem::setMode(fd, mode);
    }
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        // Counted before the branches, because they choose by the number of the call, starting at
        // 1.
        ++writes;
        if (failing_ == Step::Write) return error_;
        if (failing_ == Step::WritePartWay && writes > 1) return error_;
        // Of 18 bytes 9 are really written, so the temporary file holds half the content when the
        // next call fails.
        if (failing_ == Step::WritePartWay) size = size / 2;  // a short write, then the failure
        if (failing_ == Step::None) {
            // Odd calls report an interruption and even ones write at most 5 bytes. The 18 new
            // bytes therefore take 5, 5, 5 and 3, eight calls in all, and the writer has to retry
            // and to advance by what was written.
            if (writes % 2 == 1) return EINTR;  // interrupted before anything was written
            size = std::min<std::size_t>(size, 5);
        }
        return FileSystem::write(fd, data, size, written);
    }
    int sync(int fd) override { return failing_ == Step::Sync ? error_ : FileSystem::sync(fd); }
    int close(int fd) override {
        ++closes;
        // The descriptor is really closed even when a failure is reported, as Linux does; closing
        // it again would raise the count to 2.
        const int result = FileSystem::close(fd);
        return failing_ == Step::Close ? error_ : result;
    }
    int rename(const std::string& from, const std::string& to) override {
        // A failing rename is not carried out, so the temporary file is still there for the writer
        // to remove.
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
    FailingFileSystem system(FailingFileSystem::Step::None, 0);
    ASSERT_EQ(writeFileAtomically(target, newBytes, system), std::nullopt);
    EXPECT_EQ(readFile(target), newBytes);
    // A single close although the writes were retried: one descriptor serves them all.
    EXPECT_EQ(system.closes, 1);
    EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
}

TEST_F(FileOutput, AFailureAtAnyStepLeavesTheOldFileWhole) {
    using Step = FailingFileSystem::Step;
    struct Case {
        const char* name;
        Step step;
        int error;
        // Zero where the step fails before a descriptor is open, otherwise one, also when the
        // close itself is what fails.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old bytes and mode are set again for each case, so that one case cannot hide the damage
        // of another.
        writePlainFile(target, oldBytes);
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        // A fresh object for each case starts its counters at zero.
        FailingFileSystem system(c.step, c.error);
        const std::optional<FileError> error = writeFileAtomically(target, newBytes, system);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->path, target.string());
        EXPECT_EQ(error->reason, std::strerror(c.error));
        EXPECT_EQ(readFile(target), oldBytes);
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
        EXPECT_EQ(system.closes, c.closes);
    }
}

// The writes go to /dev/full, so the full disk is the system's own ENOSPC.
class FullDisk : public FileSystem {
public:
    // Stays negative where the device cannot be opened; the test is then skipped.
    FullDisk() : full_(::open("/dev/full", O_WRONLY | O_CLOEXEC)) {}
    ~FullDisk() override {
        // The global qualifier is needed, as a plain close would name the member inherited from
        // FileSystem.
        if (full_ >= 0) ::close(full_);
    }
    bool available() const { return full_ >= 0; }
    // The writer's descriptor is ignored, so its temporary file stays empty while the other steps
    // run as usual on it.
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
    const std::optional<FileError> error = writeFileAtomically(target, newBytes, disk);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->reason, "No space left on device");
    EXPECT_EQ(readFile(target), oldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"sprite.bin"});
}

// The permission bits of a read-only file are honoured although the folder would allow the
// rename. Root passes every such check, so the writer runs as nobody in a child process then.
TEST_F(FileOutput, AReadOnlyFileIsRefusedNotReplaced) {
    // mkdtemp makes the folder for its owner alone. Opened to everyone, it lets the unprivileged
    // child create and rename files, so that only the file's own bits can cause the refusal.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const fs::path locked = dir / "locked.bin";
    const fs::path open = dir / "open.bin";
    writePlainFile(locked, oldBytes);
    writePlainFile(open, oldBytes);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
    const auto writeAsUser = [&] {
        // The group goes first, since a process that has given up root may no longer change it.
        // Exit code 3 means that the switch failed, 1 that the locked file was not refused as
        // expected, 2 that the open one was not written.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        const std::optional<FileError> refused = writeFileAtomically(locked, newBytes);
        if (!refused || refused->reason != "Permission denied") std::_Exit(1);
        if (writeFileAtomically(open, newBytes)) std::_Exit(2);
        std::_Exit(0);
    };
    // The child's changes to the files remain for the checks below, while its change of user ends
    // with it.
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
    // The relative link target counts from the folder of the link, not from the working folder.
    fs::create_symlink("assets/hero.bin", dir / "hero.bin");
    ASSERT_EQ(writeFileAtomically(dir / "hero.bin", newBytes), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dir / "hero.bin"));
    EXPECT_EQ(readFile(elsewhere / "hero.bin"), newBytes);
    EXPECT_EQ(modeOf(elsewhere / "hero.bin"), 0640u);
    // A temporary file left beside the link's real target would make this two.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);

    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Without a reader, a non-blocking open for writing fails with this reason; a blocking one
    // would hang the test.
    const std::optional<FileError> noReader = writeFileAtomically(pipe, newBytes);
    ASSERT_TRUE(noReader.has_value());
    EXPECT_EQ(noReader->reason, "No such device or address");
    // Non-blocking, because a plain open for reading would wait for a writer.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeFileAtomically(pipe, newBytes), std::nullopt);
    // One byte of extra room, so that a surplus byte would show in the count read. The 18 bytes
    // fit into the pipe's buffer, so the write can finish before this read.
    std::vector<std::uint8_t> received(newBytes.size() + 1);
    EXPECT_EQ(::read(reader, received.data(), received.size()),
              static_cast<ssize_t>(newBytes.size()));
    received.resize(newBytes.size());
    EXPECT_EQ(received, newBytes);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));

    // A null device of our own, so that a regression cannot replace the system's.
    const fs::path null = dir / "null";
    // Making a device node takes privileges; without them this part is passed over. On Linux 1, 3
    // is the null device.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_EQ(writeFileAtomically(null, newBytes), std::nullopt);
        EXPECT_TRUE(fs::is_character_file(null));
    }

    const fs::path socketPath = dir / "socket";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied, so the zeroed structure keeps a terminator after the
    // path.
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::optional<FileError> socketError = writeFileAtomically(socketPath, newBytes);
    ::close(listening);
    ASSERT_TRUE(socketError.has_value());
    // This text is the writer's own, unlike the system reasons above.
    EXPECT_EQ(socketError->reason, "Not a regular file");
    // The socket's file outlives the closed descriptor, so its type can still be checked.
    EXPECT_TRUE(fs::is_socket(socketPath));

    for (const auto& entry : fs::directory_iterator(dir)) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_NE(entry.path().filename().string().rfind(".grivane-", 0), 0u) << entry.path();
    }
}

}  // namespace
}  // namespace grivane
