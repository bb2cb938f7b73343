// A FileSystem with one step made to fail, for the fault tables of every writer's tests.
#pragma once

#include "files/file_output.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace grivane {

// Every step is the real one except the failing step, which returns its errno without doing
// anything. The tests run as root, which ignores permission bits: a read-only file is made
// here by failing the writability check.
class FailingFileSystem : public FileSystem {
public:
    // SyncDirectory comes after the renames: the files are in place when it fails.
    enum class Step {
        None,
        CheckWritable,
        CreateTemporary,
        Write,
        Sync,
        Close,
        Rename,
        SyncDirectory
    };

    FailingFileSystem() = default;
    FailingFileSystem(Step step, int error) : step_(step), error_(error) {}

    int checkWritable(const std::string& path) override {
        return step_ == Step::CheckWritable ? error_ : FileSystem::checkWritable(path);
    }
    int createTemporary(const std::string& directory, int& fd, std::string& tempPath) override {
        if (step_ == Step::CreateTemporary) return error_;
        const int error = FileSystem::createTemporary(directory, fd, tempPath);
        if (error == 0) ++temporaries;
        return error;
    }
    // A full disk takes the first bytes and then refuses, so a part is on disk when it fails.
    int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        if (step_ != Step::Write) return FileSystem::write(fd, data, size, written);
        if (size < 2 || wroteOnce_) return error_;
        wroteOnce_ = true;
        return FileSystem::write(fd, data, size / 2, written);
    }
    int sync(int fd) override { return step_ == Step::Sync ? error_ : FileSystem::sync(fd); }
    // The descriptor is released whatever close reports, as on Linux.
    int close(int fd) override {
        const int result = FileSystem::close(fd);
        return step_ == Step::Close ? error_ : result;
    }
    int rename(const std::string& from, const std::string& to) override {
        return step_ == Step::Rename ? error_ : FileSystem::rename(from, to);
    }
    int syncDirectory(const std::string& directory) override {
        return step_ == Step::SyncDirectory ? error_ : FileSystem::syncDirectory(directory);
    }

    int temporaries = 0;  // temporary files made, so a test sees that the failing step was reached

private:
    Step step_ = Step::None;
    int error_ = 0;
    bool wroteOnce_ = false;
};

// The failures the operating system will not produce on demand for a root test run, each with
// an errno its step really reports. A missing folder and a folder as the target are real cases
// and belong to each test's own table.
struct InjectedFault {
    const char* name;
    FailingFileSystem::Step step;
    int error;
    std::string reason() const { return std::strerror(error); }
};

inline const InjectedFault kInjectedFaults[] = {
    {"read-only target", FailingFileSystem::Step::CheckWritable, EACCES},
    {"read-only folder", FailingFileSystem::Step::CreateTemporary, EACCES},
    {"no space left", FailingFileSystem::Step::Write, ENOSPC},
    {"failing fsync", FailingFileSystem::Step::Sync, EIO},
    {"failing close", FailingFileSystem::Step::Close, EDQUOT},
    {"failing rename", FailingFileSystem::Step::Rename, EBUSY},
};

}  // namespace grivane
