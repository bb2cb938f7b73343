// Output clashes: every output against every picture and every other output, by file identity.
#include "cli/output_clashes.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace grivane {

namespace {

struct FileIdentity {
    bool comparable = false;  // false: nothing a write could destroy, or nothing known
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;  // a file not yet there: its folder's real path, then its name

    bool operator==(const FileIdentity& other) const {
        if (!comparable || !other.comparable || exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : resolved == other.resolved;
    }
};

FileIdentity identityOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return {};
    return {true, true, info.st_dev, info.st_ino, {}};
}

// "-" as a picture is standard input, which may be a file given with "<".
FileIdentity identityOf(const std::string& path, bool isPicture) {
    struct stat info {};
    if (isPicture && path == "-")
        return ::fstat(STDIN_FILENO, &info) == 0 ? identityOf(info) : FileIdentity{};
    if (path.empty()) return {};  // standard output
    if (::stat(path.c_str(), &info) == 0) return identityOf(info);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        // No such folder (yet): the spelling, made absolute and without "." and "..", is all
        // there is to compare.
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
        return {true, false, 0, 0, absolute.lexically_normal().string()};
    }
    FileIdentity identity{true, false, 0, 0, std::string(real) + "/" + name};
    std::free(real);
    return identity;
}

}  // namespace

std::optional<std::string> findOutputClash(std::span<const ConvertJob> jobs) {
    struct Known {
        std::string path;
        FileIdentity identity;
        const ConvertJob* job;
    };
    std::vector<Known> pictures;
    for (const ConvertJob& job : jobs) {
        pictures.push_back({job.picture, identityOf(job.picture, true), &job});
    }

    std::vector<Known> outputs;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ConvertJob& job = jobs[i];
        const Known main{job.output, identityOf(job.output, false), &job};
        const Known preview{job.preview, identityOf(job.preview, false), &job};
        const Known changes{job.previewChanges, identityOf(job.previewChanges, false), &job};
        for (const Known* output : {&main, &preview, &changes}) {
            for (const Known& picture : pictures) {
                if (output->identity == picture.identity) {
                    return output->path + " would overwrite the picture " + picture.path;
                }
            }
        }
        if (main.identity == preview.identity) {
            return "the preview " + job.preview + " and the output " + job.output + " are one file";
        }
        if (main.identity == changes.identity) {
            return "the changes picture " + job.previewChanges + " and the output " + job.output +
                   " are one file";
        }
        if (preview.identity == changes.identity) {
            return "the changes picture " + job.previewChanges + " and the preview " + job.preview +
                   " are one file";
        }
        for (const Known& earlier : outputs) {
            for (const Known* output : {&main, &preview, &changes}) {
                if (!(output->identity == earlier.identity)) continue;
                if (pictures[i].identity == identityOf(earlier.job->picture, true) &&
                    pictures[i].identity.comparable) {
                    continue;  // the same picture again
                }
                return earlier.job->picture + " and " + job.picture + " would both write " +
                       output->path;
            }
        }
        outputs.push_back(main);
        outputs.push_back(preview);
        outputs.push_back(changes);
    }
    return std::nullopt;
}

}  // namespace grivane
