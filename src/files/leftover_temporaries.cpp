// Leftover temporary files: the maker's marks in the name, and the checks before a removal.
#include "files/leftover_temporaries.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

namespace {

constexpr std::string_view kPrefix = ".grivane-";

std::string firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The 22nd field of /proc/PID/stat, counted after the command's closing parenthesis (the
// command may hold blanks and parentheses); 0 when there is no such process.
unsigned long long startOf(const std::string& statPath) {
    const std::string line = firstLine(statPath.c_str());
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::size_t at = close + 2;  // the state, the 3rd field
    for (int field = 3; field < 22 && at < line.size(); ++field) {
        at = line.find(' ', at);
        if (at == std::string::npos) return 0;
        ++at;
    }
    unsigned long long start = 0;
    std::from_chars(line.data() + std::min(at, line.size()), line.data() + line.size(), start);
    return start;
}

// The digits of a pid namespace's link ("pid:[4026531836]"), or empty.
std::string namespaceOf(const char* link) {
    char text[64];
    const ssize_t length = ::readlink(link, text, sizeof text - 1);
    if (length <= 0) return {};
    const std::string_view whole(text, static_cast<std::size_t>(length));
    const std::size_t open = whole.find('[');
    const std::size_t close = whole.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return {};
    return std::string(whole.substr(open + 1, close - open - 1));
}

// The maker a name of temporaryPrefix's form gives, or false for any other name (the random
// part must follow, and no ".old").
bool makerOf(std::string_view name, TemporaryMaker& maker) {
    if (!name.starts_with(kPrefix) || name.ends_with(".old")) return false;
    name.remove_prefix(kPrefix.size());
    std::string_view parts[4];
    for (std::string_view& part : parts) {
        const std::size_t dash = name.find('-');
        if (dash == std::string_view::npos || dash == 0) return false;
        part = name.substr(0, dash);
        name.remove_prefix(dash + 1);
    }
    if (name.empty()) return false;
    maker.boot = parts[0];
    maker.pidNamespace = parts[1];
    const auto number = [](std::string_view digits, auto& value) {
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    return number(parts[2], maker.pid) && maker.pid > 0 && number(parts[3], maker.start);
}

// Whether the maker, of this boot and namespace, runs no more: no process of its number, or
// one that started at another time. Any doubt keeps the file.
bool makerIsGone(const TemporaryMaker& maker) {
    const TemporaryMaker& self = thisProcess();
    if (self.boot.empty() || self.pidNamespace.empty() || maker.boot != self.boot ||
        maker.pidNamespace != self.pidNamespace) {
        return false;
    }
    // No process of that number at all; or one, readable, that started at another time.
    if (::kill(maker.pid, 0) != 0 && errno == ESRCH) return true;
    const unsigned long long start = startOf("/proc/" + std::to_string(maker.pid) + "/stat");
    return start != 0 && start != maker.start;
}

TemporaryMaker askedOfTheSystem() {
    TemporaryMaker maker;
    maker.boot = firstLine("/proc/sys/kernel/random/boot_id").substr(0, 8);
    maker.pidNamespace = namespaceOf("/proc/self/ns/pid");
    maker.pid = ::getpid();
    maker.start = startOf("/proc/self/stat");
    return maker;
}

// Asked once, and again in a child of fork(2), which is another process.
std::mutex asking;
std::atomic<bool> known{false};
TemporaryMaker self;

}  // namespace

const TemporaryMaker& thisProcess() {
    if (known.load(std::memory_order_acquire)) return self;
    const std::lock_guard lock(asking);
    if (!known.load()) {
        static const int forkWatched =
            ::pthread_atfork(nullptr, nullptr, [] { known.store(false); });
        (void)forkWatched;
        self = askedOfTheSystem();
        known.store(true, std::memory_order_release);
    }
    return self;
}

std::string temporaryPrefix(const TemporaryMaker& maker) {
    // Without /proc the marks are unknown: the names then say nothing a later run could trust.
    if (maker.boot.empty() || maker.pidNamespace.empty() || maker.start == 0)
        return std::string(kPrefix);
    return std::string(kPrefix) + maker.boot + "-" + maker.pidNamespace + "-" +
           std::to_string(maker.pid) + "-" + std::to_string(maker.start) + "-";
}

void removeLeftTemporaries(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        const std::lock_guard lock(mutex);
        if (!done.insert(folder).second) return;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        TemporaryMaker maker;
        if (!makerOf(entry->d_name, maker)) continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != user || info.st_nlink != 1) continue;
        if (makerIsGone(maker)) ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(entries);
}

}  // namespace grivane
