// grivane-convert: pictures to sprite data from a command line, on the windows' own core.
#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/convert_job.h"
#include "cli/data_check.h"
#include "cli/depfile.h"
#include "cli/message_text.h"
#include "cli/output_clashes.h"
#include "cli/output_folder.h"
#include "cli/output_record.h"
#include "cli/palette_input.h"
#include "cli/project_file.h"
#include "cli/project_index.h"
#include "cli/response_files.h"
#include "cli/reverse_job.h"
#include "cli/run_progress.h"
#include "cli/sprite_label.h"
#include "conversion/output_form.h"
#include "files/file_output.h"
#include "picture/decoder_modules.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <new>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// A standard stream the caller closed would be taken by the next file opened (a library's own
// descriptors among them) and the output would go there. /dev/null opened for reading holds
// the place: writes to it fail with EBADF, which is then reported as for a closed stream.
void holdClosedStandardStreams() {
    // One poll(2) tells all three: a closed descriptor comes back as POLLNVAL.
    pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (::poll(streams, 3, 0) <= 0) return;
    for (const pollfd& stream : streams) {
        if ((stream.revents & POLLNVAL) == 0) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != stream.fd) {
            ::dup2(held, stream.fd);
            ::close(held);
        }
    }
}

// The progress line of the run under way, which the lines told go above; none before the run.
grivane::RunProgress* progressShown = nullptr;

// One line on stderr; the names in it cannot break it or reach the terminal as controls.
void tell(const std::string& line) {
    const std::string text = grivane::escapedForMessage(line) + '\n';
    if (progressShown) {
        progressShown->tell(text);
    } else {
        print(stderr, text);
    }
}

// The run's progress line on stderr when wanted (not with -q, nor with the data on the
// terminal), which the lines told go above while this lives.
class ShownProgress {
public:
    ShownProgress(std::size_t jobs, grivane::RunProgress::NameOf nameOf, bool wanted)
        : progress_(STDERR_FILENO, jobs, std::move(nameOf), wanted) {
        progressShown = &progress_;
    }
    ~ShownProgress() { end(); }
    ShownProgress(const ShownProgress&) = delete;
    ShownProgress& operator=(const ShownProgress&) = delete;
    grivane::RunProgress& operator*() { return progress_; }
    grivane::RunProgress* operator->() { return &progress_; }
    // Clears the line for good: the lines told from here on go straight to stderr.
    void end() {
        progress_.end();
        progressShown = nullptr;
    }

private:
    grivane::RunProgress progress_;
};

int usageError(const grivane::UsageError& error) {
    tell("grivane-convert: " + error.message + "; try --help");
    return 2;
}

// --palette-file, read once for every picture: its slots take the place of -p's, and for the
// masked kind its key that of --key, unless --key is given. False, with the problem told, when
// the file cannot be used; then nothing is written.
bool takePaletteFile(grivane::ConvertOptions& options) {
    if (options.paletteFile.empty()) return true;
    auto read = grivane::readPaletteInput(options.paletteFile, grivane::qtModuleFallback());
    if (const auto* reason = std::get_if<std::string>(&read)) {
        tell("grivane-convert: " + options.paletteFile + ": " + *reason);
        return false;
    }
    const auto& file = std::get<grivane::FilePalette>(read);
    options.palette = file.palette;
    if (!options.key && options.kind == grivane::SpriteKind::GraphlibMasked) options.key = file.key;
    if (options.verbose && file.colors > 4) {
        tell(options.paletteFile + ": " + std::to_string(file.colors) +
             " colours; the first four are the palette");
    }
    return true;
}

// One job's lines on stderr; the exit status with its problems taken in.
int reportJob(const grivane::ConvertOptions& options, const grivane::ConvertJob& job,
              const grivane::JobReport& report, int status) {
    if (options.verbose) {
        for (const std::string& line : report.statusLines) tell(job.picture + ':' + line);
    }
    if (!options.quiet) {
        for (const std::string& warning : report.warnings) {
            tell("grivane-convert: " + job.picture + ": warning: " + warning);
        }
    }
    for (const grivane::JobProblem& problem : report.problems) {
        // A clash found once a sheet was cut is the usage error it would have been had its
        // names been known before: exit 2 whatever else failed.
        if (problem.usage) {
            tell("grivane-convert: " + problem.reason + "; try --help");
            status = 2;
            continue;
        }
        tell("grivane-convert: " + problem.path + ": " + problem.reason);
        // --check is cmp's way: 1 for a difference, 2 for trouble.
        const int failure = options.check.empty() || problem.difference ? 1 : 2;
        status = std::max(status, failure);
    }
    return status;
}

// What must hold before any picture is read, once the jobs are planned: no BIN data into a
// terminal unless -o - insists, and -d's folder there (or made, with --mkdir). The exit status
// when it does not.
std::optional<int> refusedBeforeWork(const grivane::ConvertOptions& options) {
    if (grivane::isBin(*options.form) && options.output.empty() && options.outputDir.empty() &&
        options.check.empty() && !options.standardOutputNamed && !options.listOutputs &&
        ::isatty(STDOUT_FILENO)) {
        tell("grivane-convert: not writing BIN data to a terminal; use -o FILE, or -o - to insist");
        return 2;
    }
    // Listing makes no folder: the run that writes will.
    if (options.outputDir.empty() || (options.listOutputs && options.makeOutputDir))
        return std::nullopt;
    if (auto error = grivane::prepareOutputFolder(options.outputDir, options.makeOutputDir)) {
        tell("grivane-convert: " + error->path + ": " + error->reason);
        return 1;
    }
    return std::nullopt;
}

// The files a run reads, as its depfile names them: the response files, the pictures and the
// palette file; standard input is none.
std::vector<std::string> filesRead(const std::vector<std::string>& responseFiles,
                                   const std::vector<std::string>& pictures,
                                   const std::string& paletteFile = {}) {
    std::vector<std::string> files;
    for (const auto* group : {&responseFiles, &pictures}) {
        for (const std::string& file : *group) {
            if (file != "-") files.push_back(file);
        }
    }
    if (!paletteFile.empty()) files.push_back(paletteFile);
    return files;
}

// The depfile is an output like the others: it may replace none of the files read or written.
std::optional<grivane::UsageError> depfileClash(const std::string& depfile,
                                                const std::vector<std::string>& read,
                                                const std::vector<std::string>& written) {
    if (depfile.empty()) return std::nullopt;
    for (const std::string& file : read) {
        if (grivane::wouldOverwrite(depfile, file)) {
            return grivane::UsageError{depfile + " would overwrite " + file + ", which is read"};
        }
    }
    for (const std::string& file : written) {
        if (grivane::wouldOverwrite(depfile, file)) {
            return grivane::UsageError{depfile + " is also written as " + file};
        }
    }
    return std::nullopt;
}

// The files the jobs name to write: each one's output, previews, palette file and index.
std::vector<std::string> filesNamed(const std::vector<grivane::ConvertJob>& jobs) {
    std::vector<std::string> files;
    for (const grivane::ConvertJob& job : jobs) {
        for (const std::string* file :
             {&job.output, &job.preview, &job.previewChanges, &job.writePalette, &job.index}) {
            if (!file->empty()) files.push_back(*file);
        }
    }
    return files;
}

// The files written, one a line, for --list-outputs; the exit status.
int listFiles(const std::vector<std::string>& files, int status) {
    for (const std::string& file : files) {
        if (file.find('\n') != std::string::npos) {
            tell("grivane-convert: " + file + ": a file name with a line end cannot be listed");
            status = std::max(status, 1);
            continue;
        }
        print(stdout, file + '\n');
    }
    return status;
}

// The rule of every file written on every file read, kept as it is when it holds that already.
int writeDepfile(const std::string& depfile, const std::vector<std::string>& written,
                 const std::vector<std::string>& read) {
    for (const auto* group : {&written, &read}) {
        if (const auto path = grivane::unnameableInRule(*group)) {
            tell("grivane-convert: " + *path + ": a file name with a line end cannot be named in " +
                 depfile);
            return 1;
        }
    }
    const std::string rule = grivane::dependencyRule(written, read);
    const grivane::FileToWrite file{
        depfile, {reinterpret_cast<const std::uint8_t*>(rule.data()), rule.size()}, true};
    const std::vector<grivane::FileError> errors = grivane::writeFilesTogether(std::span(&file, 1));
    for (const grivane::FileError& error : errors) {
        tell("grivane-convert: " + error.path + ": " + error.reason);
    }
    return errors.empty() ? 0 : 1;
}

// After the jobs: the list of --list-outputs, or the rule of --depfile; the exit status.
int tellTheBuild(const grivane::ConvertOptions& options, const std::vector<std::string>& written,
                 const std::vector<std::string>& read, int status) {
    if (options.listOutputs) return listFiles(written, status);
    // A failed run leaves the rule of the last good one: the failed rule runs again anyway.
    if (!options.depfile.empty() && status == 0)
        return writeDepfile(options.depfile, written, read);
    return status;
}

// The reverse run under the progress line, cleared before its report reaches the terminal.
grivane::JobReport reverseShown(grivane::ReverseJob& job, bool quiet) {
    // A PNG written to the terminal would be torn by the line's redraws.
    const bool wanted = !quiet && !(job.output.empty() && !job.listOnly && ::isatty(STDOUT_FILENO));
    ShownProgress progress(
        1, [&job](std::size_t) { return job.data; }, wanted);
    job.meter = progress->meter(0);
    if (!progress->shown()) return grivane::runReverse(job);
    const grivane::Lookout lookout(*progress, 0);
    return grivane::runReverse(job);
}

// --reverse: the data read back into a PNG, or named with --list-outputs; its rule with
// --depfile.
int reverseData(const grivane::ConvertOptions& options,
                const std::vector<std::string>& responseFiles) {
    const auto planned = grivane::planReverse(options);
    if (const auto* error = std::get_if<grivane::UsageError>(&planned)) return usageError(*error);
    auto job = std::get<grivane::ReverseJob>(planned);
    std::vector<std::string> read = filesRead(responseFiles, {job.data}, options.paletteFile);
    if (!job.index.empty()) read.push_back(job.index);
    if (auto clash = depfileClash(options.depfile, read, {})) return usageError(*clash);
    if (!options.depfile.empty() && grivane::wouldOverwrite(options.depfile, job.output))
        return usageError({options.depfile + " is also written as " + job.output});
    // A PNG is binary, as BIN data is: not for a terminal unless -o - insists.
    if (job.output.empty() && !options.standardOutputNamed && !options.listOutputs &&
        ::isatty(STDOUT_FILENO)) {
        tell("grivane-convert: not writing a PNG to a terminal; use -o FILE, or -o - to insist");
        return 2;
    }
    const grivane::JobReport report = reverseShown(job, options.quiet);
    if (options.verbose) {
        for (const std::string& line : report.statusLines) tell(job.data + ':' + line);
    }
    for (const grivane::JobProblem& problem : report.problems) {
        tell("grivane-convert: " + problem.path + ": " + problem.reason);
    }
    return tellTheBuild(options, report.files, read, report.problems.empty() ? 0 : 1);
}

// The jobs as one batch under the progress line, which names them by nameOf, each report
// handed to `landed` in the jobs' order; the folders that could not be flushed are told after
// them, and the line is cleared before anything else reaches the terminal. False when a folder
// could not be flushed.
bool runShown(std::vector<grivane::ConvertJob>& jobs, const grivane::ConvertOptions& options,
              grivane::RunProgress::NameOf nameOf, const grivane::JobReporter& landed) {
    ShownProgress progress(jobs.size(), std::move(nameOf),
                           !options.quiet && !grivane::dataOnTerminal(jobs));
    for (std::size_t i = 0; progress->shown() && i < jobs.size(); ++i)
        jobs[i].meter = progress->meter(i);
    const std::vector<grivane::FileError> notDurable = grivane::runBatch(
        jobs,
        [&](const grivane::ConvertJob& job, const grivane::JobReport& report) {
            landed(job, report);
            progress->landed();
        },
        options.jobs, grivane::FileSystem::system(), progress->shown() ? &*progress : nullptr);
    for (grivane::ConvertJob& job : jobs) job.meter = nullptr;  // gone with the line
    for (const grivane::FileError& folder : notDurable) {
        tell("grivane-convert: " + folder.path + ": " + folder.reason);
    }
    progress.end();
    return notDurable.empty();
}

int runConversions(grivane::ConvertOptions& options,
                   const std::vector<std::string>& responseFiles) {
    auto planned = grivane::planJobs(options);
    if (const auto* error = std::get_if<grivane::UsageError>(&planned)) return usageError(*error);
    auto& jobs = std::get<std::vector<grivane::ConvertJob>>(planned);
    const std::vector<std::string> read =
        filesRead(responseFiles, options.pictures, options.paletteFile);
    if (auto clash = depfileClash(options.depfile, read, filesNamed(jobs))) {
        return usageError(*clash);
    }
    if (const std::optional<int> status = refusedBeforeWork(options)) return *status;
    if (!takePaletteFile(options)) return 1;
    for (grivane::ConvertJob& job : jobs) {
        if (options.palette) job.palette = options.palette;
        job.key = options.key;
    }
    // Qt's readers, for pictures of none of the loader's own formats, come from a module loaded
    // only when such a picture is met: a PNG, BMP, GIF or JPEG loads no Qt library.
    const grivane::FallbackDecoder fallback = grivane::qtModuleFallback();
    for (grivane::ConvertJob& job : jobs) job.fallback = fallback;
    // A name given with -n is used verbatim, as in the windows; the text would not assemble or
    // compile with one that is no label, which deserves a word (the BIN form has no label).
    if (!options.quiet && options.spriteName && !grivane::isBin(*options.form) &&
        !grivane::isLabel(*options.spriteName)) {
        tell("grivane-convert: warning: the name '" + *options.spriteName +
             "' is not a valid label in ASM or C");
    }
    int status = 0;
    std::vector<std::string> written;
    const bool durable = runShown(
        jobs, options, [&jobs](std::size_t index) { return jobs[index].picture; },
        [&](const grivane::ConvertJob& job, const grivane::JobReport& report) {
            status = reportJob(options, job, report, status);
            written.insert(written.end(), report.files.begin(), report.files.end());
        });
    if (!durable && status == 0) status = 1;
    return tellTheBuild(options, written, read, status);
}

// The files a project's job compares under --check: each form's, and a sheet's index.
bool isComparedBy(const grivane::ConvertJob& job, const std::string& path) {
    if (path == job.check || (!job.index.empty() && path == job.index)) return true;
    return std::any_of(job.sameSprite.begin(), job.sameSprite.end(),
                       [&](const grivane::ConvertJob& form) { return isComparedBy(form, path); });
}

// Under --check an output the project has not written yet is stale, as one of other bytes is.
void missingAsStale(const grivane::ConvertJob& job, grivane::JobReport& report) {
    for (grivane::JobProblem& problem : report.problems) {
        struct stat status {};
        if (problem.difference || !isComparedBy(job, problem.path) ||
            ::lstat(problem.path.c_str(), &status) == 0 || errno != ENOENT) {
            continue;
        }
        problem.reason = "missing: the project writes it";
        problem.difference = true;
    }
}

// The project's aggregates, once its sprites have landed: compared under --check, or else
// written together when every sprite was. The exit status with theirs taken in.
int landAggregates(const grivane::ConvertOptions& options, const grivane::ProjectPlan& plan,
                   const std::vector<std::vector<grivane::IndexedSprite>>& held, int status) {
    // A sprite that could not be built has been told of, and there is nothing to index it by.
    const bool whole =
        std::none_of(held.begin(), held.end(), [](const auto& sprites) { return sprites.empty(); });
    if (plan.aggregates.empty() || !whole || (!options.checkProject && status != 0)) return status;
    const std::vector<grivane::AggregateFile> files = grivane::aggregateFiles(plan, held);
    if (options.checkProject) {
        for (const grivane::AggregateFile& file : files) {
            grivane::ConvertJob job;
            job.picture = plan.file;
            job.check = file.path;
            job.formByOptions = false;
            job.form = file.form;
            grivane::JobReport report;
            grivane::checkData(job, file.bytes, {}, report);
            missingAsStale(job, report);
            status = reportJob(options, job, report, status);
        }
        return status;
    }
    std::vector<grivane::FileToWrite> writes;
    for (const grivane::AggregateFile& file : files)
        writes.push_back({file.path, file.bytes, true});
    for (const grivane::FileError& error :
         grivane::writeFilesTogether(writes, grivane::FileSystem::system())) {
        tell("grivane-convert: " + error.path + ": " + error.reason);
        status = 1;
    }
    return status;
}

// After a project's jobs and aggregates: its record of the files written kept, the outputs it no
// longer writes removed, then the list or the rule. The aggregates, written only when every
// sprite was, and the record are among the files written.
int finishProject(const grivane::ConvertOptions& options, const grivane::ProjectPlan& plan,
                  std::vector<std::string>& written, const std::vector<std::string>& read,
                  int status) {
    if (options.listOutputs || status == 0) {
        for (const grivane::ProjectAggregate& aggregate : plan.aggregates)
            written.push_back(aggregate.path);
    }
    const std::string record = grivane::recordPath(plan.outputDir, plan.file);
    if (!options.listOutputs) {
        const grivane::RecordUpdate update =
            grivane::updateRecord(record, written, read, status == 0);
        for (const std::string& file : update.stale.removed) {
            if (options.verbose) tell(file + ": removed, no longer written");
        }
        for (const std::string& file : update.stale.left) {
            if (!options.quiet) {
                tell("grivane-convert: " + file +
                     ": warning: no longer written, but left: it changed since it was");
            }
        }
        if (update.problem) {
            tell("grivane-convert: " + record + ": " + *update.problem);
            status = std::max(status, 1);
        }
    }
    written.push_back(record);
    return tellTheBuild(options, written, read, status);
}

// A check compares every form's file instead of writing it; a listing makes no folder (the run
// that writes will); a build makes the output folder. The exit status when it cannot be made.
std::optional<int> prepareProjectRun(grivane::ConvertOptions& options, grivane::ProjectPlan& plan) {
    if (options.checkProject) {
        options.check = options.project;  // the exit status as --check gives it
        for (grivane::ConvertJob& job : plan.jobs) {
            for (grivane::ConvertJob& form : job.sameSprite) {
                form.check = form.output;
                form.formByOptions = false;
                form.output.clear();
            }
            job.check = job.output;
            job.formByOptions = false;
            job.output.clear();
        }
        return std::nullopt;
    }
    if (options.listOutputs) return std::nullopt;
    if (auto error = grivane::prepareOutputFolder(plan.outputDir, true)) {
        tell("grivane-convert: " + error->path + ": " + error->reason);
        return 1;
    }
    return std::nullopt;
}

// The name of the sprite a project's job builds, as its project file gives it (or its picture).
std::string spriteOfJob(const grivane::ProjectPlan& plan, std::size_t job) {
    const auto sprite = std::upper_bound(
        plan.sprites.begin(), plan.sprites.end(), job,
        [](std::size_t index, const grivane::ProjectSprite& s) { return index < s.firstJob; });
    return sprite == plan.sprites.begin() ? plan.jobs[job].picture : std::prev(sprite)->name;
}

// --project: every sprite of the project file built (or, with --check, compared) as one batch,
// each output written only when its bytes change, then the aggregates. A project file that
// cannot be used is a usage error: nothing is read or written past it.
int runProject(grivane::ConvertOptions options, const std::vector<std::string>& responseFiles) {
    auto planned = grivane::readProject(options.project, grivane::qtModuleFallback());
    if (const auto* error = std::get_if<grivane::ProjectError>(&planned)) {
        tell("grivane-convert: " + error->message);
        return 2;
    }
    grivane::ProjectPlan& plan = std::get<grivane::ProjectPlan>(planned);
    std::vector<std::string> read = filesRead(responseFiles, {});
    read.insert(read.end(), plan.inputs.begin(), plan.inputs.end());
    // Every form of every sprite, and the index files.
    if (auto clash = depfileClash(options.depfile, read, grivane::plannedOutputs(plan))) {
        return usageError(*clash);
    }
    const grivane::FallbackDecoder fallback = grivane::qtModuleFallback();
    for (grivane::ConvertJob& job : plan.jobs) {
        job.fallback = fallback;
        job.listOnly = options.listOutputs;
    }
    if (const std::optional<int> refused = prepareProjectRun(options, plan)) return *refused;
    int status = 0;
    std::vector<std::string> written;
    std::vector<std::vector<grivane::IndexedSprite>> held(plan.sprites.size());
    std::size_t landed = 0;
    std::size_t sprite = 0;
    const bool durable = runShown(
        plan.jobs, options, [&plan](std::size_t index) { return spriteOfJob(plan, index); },
        [&](const grivane::ConvertJob& job, const grivane::JobReport& report) {
            while (landed >= plan.sprites[sprite].firstJob + plan.sprites[sprite].jobCount)
                ++sprite;
            if (landed++ == plan.sprites[sprite].firstJob) held[sprite] = report.sprites;
            grivane::JobReport told = report;
            if (options.checkProject) missingAsStale(job, told);
            status = reportJob(options, job, told, status);
            written.insert(written.end(), report.files.begin(), report.files.end());
        });
    if (!durable && status == 0) status = 1;
    if (options.checkProject) return landAggregates(options, plan, held, status);
    if (!options.listOutputs) status = landAggregates(options, plan, held, status);
    return finishProject(options, plan, written, read, status);
}

}  // namespace

int main(int argc, char* argv[]) {
    holdClosedStandardStreams();
    const auto expanded = grivane::expandResponseFiles(
        std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
    if (const auto* error = std::get_if<grivane::ResponseFileError>(&expanded)) {
        tell("grivane-convert: " + error->path + ": " + error->reason);
        return 2;
    }
    const auto& arguments = std::get<grivane::ExpandedArguments>(expanded);
    std::vector<const char*> words;
    for (const std::string& argument : arguments.arguments) words.push_back(argument.c_str());
    const auto parsed = grivane::parseCommandLine(words);
    if (const auto* error = std::get_if<grivane::UsageError>(&parsed)) return usageError(*error);
    auto options = std::get<grivane::ConvertOptions>(parsed);
    // A list of files is all that listing says: the warnings are the run's that writes them.
    if (options.listOutputs) options.quiet = true;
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
    grivane::removeTemporaryFilesOnSignals();
    // Memory that runs out on this thread unwinds to here: the writer's temporary files are
    // removed on the way, and the words say what happened instead of an abort.
    try {
        if (!options.project.empty()) return runProject(options, arguments.files);
        if (options.reverse && !takePaletteFile(options)) return 1;
        return options.reverse ? reverseData(options, arguments.files)
                               : runConversions(options, arguments.files);
    } catch (const std::bad_alloc&) {
        tell("grivane-convert: out of memory");
        return 1;
    } catch (const std::system_error& error) {
        // What the standard library could not get from the system, such as a batch's first
        // thread under a limit of processes or of address space: words, not an abort.
        tell(std::string("grivane-convert: ") + error.what());
        return 1;
    }
}
