// Output clashes: every file a run writes against its pictures and its other files, by identity.
#include "cli/output_clashes.h"

#include "cli/job_description.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace grivane {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct FileIdentity {
    bool comparable = false;  // false: nothing a write could destroy, or nothing known
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    // Where the file is or will be: its folder's real path and its name, after every symbolic
    // link. Empty for standard input, which has no name.
    std::string place;
};

// Two identities are one file when both exist and are one inode, or when both have one place.
bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    if (!a.comparable || !b.comparable) return false;
    if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
    return !a.place.empty() && a.place == b.place;
}

// The real paths of folders, each looked up once: a sheet's frame files all share one.
class FolderPaths {
public:
    std::string placeOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        auto found = real_.find(folder);
        if (found == real_.end()) {
            std::optional<std::string> real;
            if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
                real = resolved;
                std::free(resolved);
            }
            found = real_.emplace(folder, std::move(real)).first;
        }
        if (!found->second) {
            // No such folder (yet): the spelling, made absolute and without "." and "..", is
            // all there is to compare.
            std::error_code ignored;
            return std::filesystem::absolute(path, ignored).lexically_normal().string();
        }
        const std::string& real = *found->second;
        return real.ends_with('/') ? real + name : real + "/" + name;
    }

private:
    std::unordered_map<std::string, std::optional<std::string>> real_;
};

// "-" as a picture is standard input, which may be a file given with "<". A symbolic link is
// followed to the end of its chain, dangling or not: the writer replaces the file it leads to.
FileIdentity identityOf(const std::string& path, bool isPicture, FolderPaths& folders) {
    struct stat info {};
    if (isPicture && path == "-") {
        if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return {};
        return {true, true, info.st_dev, info.st_ino, {}};
    }
    if (path.empty()) return {};  // standard output
    std::string located = path;
    // The kernel's own limit on links in a chain; a longer one is refused by the writer.
    constexpr int kMaxLinks = 40;
    for (int links = 0;; ++links) {
        if (::lstat(located.c_str(), &info) != 0) {
            return {true, false, 0, 0, folders.placeOf(located)};
        }
        if (!S_ISLNK(info.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(located.c_str(), target, sizeof target);
        if (links == kMaxLinks || length <= 0 || length == static_cast<ssize_t>(sizeof target)) {
            return {};
        }
        const std::string_view to(target, static_cast<std::size_t>(length));
        const std::size_t slash = located.rfind('/');
        located = to.starts_with('/') || slash == std::string::npos
                      ? std::string(to)
                      : located.substr(0, slash + 1) + std::string(to);
    }
    if (!S_ISREG(info.st_mode)) return {};
    return {true, true, info.st_dev, info.st_ino, folders.placeOf(located)};
}

// Files by their inodes and places, so that a sheet of 65,536 frames is checked in as many
// lookups. Each key keeps the first file added under it: a later file of the same key is
// either a clash, and never added, or the same file of the same picture claimed again.
class IdentityIndex {
public:
    void add(FileIdentity identity, std::size_t value) {
        if (!identity.comparable) return;
        if (identity.exists) byInode_.emplace(Inode{identity.device, identity.inode}, value);
        if (!identity.place.empty()) byPlace_.emplace(std::move(identity.place), value);
    }

    // Takes back every file added as value first or later: slow, but only a refused claim does.
    void removeFrom(std::size_t first) {
        std::erase_if(byInode_, [&](const auto& entry) { return entry.second >= first; });
        std::erase_if(byPlace_, [&](const auto& entry) { return entry.second >= first; });
    }

    // The files added that are this one: by inode, then by place; kNone where there is none.
    std::array<std::size_t, 2> matches(const FileIdentity& identity) const {
        std::array<std::size_t, 2> found{kNone, kNone};
        if (!identity.comparable) return found;
        if (identity.exists) {
            const auto it = byInode_.find(Inode{identity.device, identity.inode});
            if (it != byInode_.end()) found[0] = it->second;
        }
        if (!identity.place.empty()) {
            const auto it = byPlace_.find(identity.place);
            if (it != byPlace_.end()) found[1] = it->second;
        }
        return found;
    }

    std::size_t first(const FileIdentity& identity) const {
        const std::array<std::size_t, 2> found = matches(identity);
        return std::min(found[0], found[1]);
    }

private:
    struct Inode {
        dev_t device;
        ino_t inode;
        bool operator==(const Inode&) const = default;
    };
    struct InodeHash {
        std::size_t operator()(const Inode& key) const {
            return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(key.inode) *
                                                  0x9E3779B97F4A7C15u ^
                                              static_cast<std::uint64_t>(key.device));
        }
    };
    std::unordered_map<Inode, std::size_t, InodeHash> byInode_;
    std::unordered_map<std::string, std::size_t> byPlace_;
};

std::vector<PlannedFile> plannedFiles(const ConvertJob& job) {
    // A sheet cut into one BIN file a frame writes no output of its own. Its frame 0 stands for
    // its frames here: two sheets' frames share names exactly when their frames 0 do (NAME_k is
    // no frame name of another NAME), so two sheets of one name are refused before anything is
    // read. Frame 0 counts even where --skip-empty will leave it out; every frame file made is
    // checked once the sheet is cut.
    const bool frameFiles = !job.frameDir.empty();
    return {
        {frameFiles ? frameFilePath(job, 0) : job.output, frameFiles ? "frame" : "output"},
        {job.preview, "preview"},
        {job.previewChanges, "changes picture"},
        {job.writePalette, "palette"},
        {job.index, "index"},
    };
}

std::string oneFile(const PlannedFile& later, std::string_view role, const std::string& path) {
    return std::string("the ") + later.role + " " + later.path + " and the " + std::string(role) +
           " " + path + " are one file";
}

}  // namespace

struct OutputClaims::State {
    struct Picture {
        std::string path;
        FileIdentity identity;
        std::size_t group;  // the first picture that is the same file, or has the same name
    };
    struct Claimed {
        std::string path;
        std::string_view role;
        std::size_t picture;
        std::size_t group;
    };

    FolderPaths folders;
    std::vector<Picture> pictures;
    std::unordered_map<std::string, std::size_t> pictureByPath;
    IdentityIndex pictureFiles;
    std::vector<Claimed> claimed;
    IdentityIndex claimedFiles;

    std::size_t pictureIndex(const std::string& path) {
        if (const auto found = pictureByPath.find(path); found != pictureByPath.end()) {
            return found->second;
        }
        FileIdentity identity = identityOf(path, true, folders);
        const std::size_t index = pictures.size();
        const std::size_t same = pictureFiles.first(identity);
        pictures.push_back({path, identity, same == kNone ? index : pictures[same].group});
        pictureFiles.add(identity, index);
        pictureByPath.emplace(path, index);
        return index;
    }
};

OutputClaims::OutputClaims() : state_(std::make_unique<State>()) {}
OutputClaims::~OutputClaims() = default;

std::variant<std::shared_ptr<OutputClaims>, std::string> OutputClaims::plan(
    std::span<const ConvertJob> jobs) {
    auto claims = std::make_shared<OutputClaims>();
    for (const ConvertJob& job : jobs) claims->state_->pictureIndex(job.picture);
    for (const ConvertJob& job : jobs) {
        if (auto clash = claims->claim(job.picture, plannedFiles(job))) return std::move(*clash);
    }
    return claims;
}

std::optional<std::string> OutputClaims::claim(const std::string& picture,
                                               std::span<const PlannedFile> files) {
    const std::lock_guard lock(mutex_);
    State& state = *state_;
    const std::size_t self = state.pictureIndex(picture);
    const std::size_t group = state.pictures[self].group;
    std::vector<FileIdentity> identities;
    identities.reserve(files.size());
    for (const PlannedFile& file : files) {
        identities.push_back(identityOf(file.path, false, state.folders));
    }

    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t found = state.pictureFiles.first(identities[i]);
        if (found != kNone) {
            return files[i].path + " would overwrite the picture " + state.pictures[found].path;
        }
    }

    // Each file is added once checked, so that it meets the later files of this claim, and all
    // are taken back on a clash. One file with another of the same picture's files, of this
    // claim or of one before (a sheet's frames meet its preview there), is found first; the
    // message names the later one of a pair first. Then one file with a file of another
    // picture: the one claimed first, as the jobs come in order.
    const std::size_t base = state.claimed.size();
    const auto takeBack = [&](std::string words) {
        state.claimedFiles.removeFrom(base);
        state.claimed.erase(state.claimed.begin() + static_cast<std::ptrdiff_t>(base),
                            state.claimed.end());
        return words;
    };
    std::size_t first = kNone;
    std::size_t which = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::size_t same = kNone;
        for (const std::size_t c : state.claimedFiles.matches(identities[i])) {
            if (c == kNone) continue;
            const State::Claimed& other = state.claimed[c];
            if (other.group != group) {
                if (c < first) {
                    first = c;
                    which = i;
                }
            } else if (other.role != files[i].role || other.path != files[i].path) {
                same = std::min(same, c);  // not the same file claimed again, written again
            }
        }
        if (same != kNone) {
            return takeBack(oneFile(files[i], state.claimed[same].role, state.claimed[same].path));
        }
        state.claimedFiles.add(std::move(identities[i]), state.claimed.size());
        state.claimed.push_back({files[i].path, files[i].role, self, group});
    }
    if (first != kNone) {
        return takeBack(state.pictures[state.claimed[first].picture].path + " and " + picture +
                        " would both write " + files[which].path);
    }
    return std::nullopt;
}

std::optional<std::string> claimOutputs(std::span<ConvertJob> jobs) {
    auto planned = OutputClaims::plan(jobs);
    if (auto* clash = std::get_if<std::string>(&planned)) return std::move(*clash);
    for (ConvertJob& job : jobs) job.claims = std::get<std::shared_ptr<OutputClaims>>(planned);
    return std::nullopt;
}

std::optional<std::string> claimFrameFiles(const ConvertJob& job,
                                           std::span<const std::string> paths, const char* role) {
    std::shared_ptr<OutputClaims> claims = job.claims;
    if (!claims) {
        auto planned = OutputClaims::plan(std::span(&job, 1));
        if (auto* clash = std::get_if<std::string>(&planned)) return std::move(*clash);
        claims = std::get<std::shared_ptr<OutputClaims>>(std::move(planned));
    }
    std::vector<PlannedFile> files;
    files.reserve(paths.size());
    for (const std::string& path : paths) files.push_back({path, role});
    return claims->claim(job.picture, files);
}

bool wouldOverwrite(const std::string& output, const std::string& input) {
    FolderPaths folders;
    return sameFile(identityOf(output, false, folders), identityOf(input, true, folders));
}

}  // namespace grivane
