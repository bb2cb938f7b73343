// grivane-convert: pictures to sprite data from a command line, on the windows' own core.
#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/convert_job.h"
#include "cli/reverse_job.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <span>
#include <string>
#include <unistd.h>
#include <variant>

namespace {

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// A standard stream the caller closed would be taken by the next file opened (a library's own
// descriptors among them) and the output would go there. /dev/null opened for reading holds
// the place: writes to it fail with EBADF, which is then reported as for a closed stream.
void holdClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

int usageError(const grivane::UsageError& error) {
    print(stderr, "grivane-convert: " + error.message + "; try --help\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    holdClosedStandardStreams();
    const auto parsed = grivane::parseCommandLine(
        std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
    if (const auto* error = std::get_if<grivane::UsageError>(&parsed)) return usageError(*error);
    const auto& options = std::get<grivane::ConvertOptions>(parsed);
    switch (options.request) {
        case grivane::ConvertOptions::Request::Help:
            print(stdout, grivane::helpText());
            return 0;
        case grivane::ConvertOptions::Request::Version:
            print(stdout, grivane::versionText());
            return 0;
        case grivane::ConvertOptions::Request::Convert:
            break;
    }

    if (options.reverse) {
        const auto planned = grivane::planReverse(options);
        if (const auto* error = std::get_if<grivane::UsageError>(&planned)) {
            return usageError(*error);
        }
        const auto& job = std::get<grivane::ReverseJob>(planned);
        const grivane::JobReport report = grivane::runReverse(job);
        if (options.verbose) {
            for (const std::string& line : report.statusLines) {
                print(stderr, job.data + ':' + line + '\n');
            }
        }
        for (const grivane::JobProblem& problem : report.problems) {
            print(stderr, "grivane-convert: " + problem.path + ": " + problem.reason + '\n');
        }
        return report.problems.empty() ? 0 : 1;
    }

    const auto planned = grivane::planJobs(options);
    if (const auto* error = std::get_if<grivane::UsageError>(&planned)) return usageError(*error);
    int status = 0;
    grivane::runBatch(
        std::get<std::vector<grivane::ConvertJob>>(planned),
        [&](const grivane::ConvertJob& job, const grivane::JobReport& report) {
            if (options.verbose) {
                for (const std::string& line : report.statusLines) {
                    print(stderr, job.picture + ':' + line + '\n');
                }
            }
            if (!options.quiet) {
                for (const std::string& warning : report.warnings) {
                    print(stderr,
                          "grivane-convert: " + job.picture + ": warning: " + warning + '\n');
                }
            }
            for (const grivane::JobProblem& problem : report.problems) {
                print(stderr, "grivane-convert: " + problem.path + ": " + problem.reason + '\n');
                status = 1;
            }
        });
    return status;
}
