// Temporary files a killed run left behind: named for their maker, removed by a later run once
// that maker is gone.
#pragma once

#include <string>
#include <sys/types.h>

namespace grivane {

// Who made a temporary file, as its name says: this boot of the machine (the first characters
// of its boot id), the pid namespace, the process and the time it started (in clock ticks since
// boot, /proc/PID/stat's 22nd field), so that a process with the same number later is told
// apart.
struct TemporaryMaker {
    std::string boot;
    std::string pidNamespace;
    pid_t pid = 0;
    unsigned long long start = 0;
};

// This process, asked once.
const TemporaryMaker& thisProcess();

// ".grivane-BOOT-NAMESPACE-PID-START-": what the names of the maker's temporary files begin
// with; a random part follows (and ".old" for the second name of a file being replaced).
std::string temporaryPrefix(const TemporaryMaker& maker);

// Removes from the folder every temporary file that a process killed before it could remove it
// (SIGKILL, a crash, a power cut) left there: a regular file of this user with one name only,
// named by temporaryPrefix for a maker of this boot and pid namespace that is no longer running.
// Anything else is left alone: files of another user, of another machine or container or boot,
// of a maker still running, the second names of replaced files (".old", whose old bytes may be
// the only ones left), links, and names of another form. Done once a folder in a process.
void removeLeftTemporaries(const std::string& folder);

}  // namespace grivane
