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
        const char* role;  // how a message names it
        const ConvertJob* job;
    };
    std::vector<Known> pictures;
    for (const ConvertJob& job : jobs) {
        pictures.push_back({job.picture, identityOf(job.picture, true), "picture", &job});
    }

    std::vector<Known> earlierOutputs;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ConvertJob& job = jobs[i];
        // The output first: a message names the later one of a pair first.
        const Known outputs[] = {
            {job.output, identityOf(job.output, false), "output", &job},
            {job.preview, identityOf(job.preview, false), "preview", &job},
            {job.previewChanges, identityOf(job.previewChanges, false), "changes picture", &job},
        };
        for (const Known& output : outputs) {
            for (const Known& picture : pictures) {
                if (output.identity == picture.identity) {
                    return output.path + " would overwrite the picture " + picture.path;
                }
            }
        }
        for (std::size_t a = 0; a < std::size(outputs); ++a) {
            for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
                if (!(outputs[a].identity == outputs[b].identity)) continue;
                return std::string("the ") + outputs[b].role + " " + outputs[b].path + " and the " +
                       outputs[a].role + " " + outputs[a].path + " are one file";
            }
        }
        for (const Known& earlier : earlierOutputs) {
            for (const Known& output : outputs) {
                if (!(output.identity == earlier.identity)) continue;
                if (pictures[i].identity == identityOf(earlier.job->picture, true) &&
                    pictures[i].identity.comparable) {
                    continue;  // the same picture again
                }
                return earlier.job->picture + " and " + job.picture + " would both write " +
                       output.path;
            }
        }
        earlierOutputs.insert(earlierOutputs.end(), std::begin(outputs), std::end(outputs));
    }
    return std::nullopt;
}

bool wouldOverwrite(const std::string& output, const std::string& input) {
    return identityOf(output, false) == identityOf(input, true);
}

}  // namespace grivane
