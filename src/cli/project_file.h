// A project file (grivane.toml) read into the plan that builds it, before anything is written.
#pragma once

#include "cli/job_description.h"
#include "picture/picture_loader.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace grivane {

// A file of the whole project: one C header, or one assembler file of a syntax, that takes in
// every sprite's own file and indexes them.
struct ProjectAggregate {
    enum class Form { Header, Asm, GnuAsm };
    Form form = Form::Header;
    std::string path;  // in the output folder
    int line = 0;      // of its key in the project file
};

// One [[sprite]] table: its job is plan.jobs[firstJob] (jobCount is 1), of its first form, with
// its other forms in ConvertJob::sameSprite, in the order of the forms; so its files land all
// or none.
struct ProjectSprite {
    std::string name;
    int line = 0;
    std::size_t firstJob = 0;
    std::size_t jobCount = 0;
    bool nameFromPicture = false;  // no name key: the name its picture's file name gives
};

// What the project builds and from what. Paths are as the run names them: the project file's
// own folder joined to what the file says, unless that is absolute, each spelt without "." or
// ".." steps (relative paths stay relative), so that every message, list and rule spells a
// file alike.
struct ProjectPlan {
    std::string file;       // the project file, as named on the command line (spelt alike)
    std::string outputDir;  // the output folder, made with its parents when missing
    std::string indexName;  // the aggregates' prefix: NAME_COUNT, NAME_data, ...
    // Every sprite's job in the file's order, each file written only when its bytes changed.
    std::vector<ConvertJob> jobs;
    std::vector<ProjectSprite> sprites;
    std::vector<ProjectAggregate> aggregates;
    // Every file read, each once, in the order first met: the project file, the pictures, the
    // palette files.
    std::vector<std::string> inputs;
};

// Every file the plan writes, in the order of its jobs (each form's output, then its index
// file), then the aggregates.
std::vector<std::string> plannedOutputs(const ProjectPlan& plan);

// What is wrong with the project file, in words that start with its name and the line:
// "grivane.toml:12: kind: unknown kind 'x' (genlib, graphlib or graphlib-masked)".
struct ProjectError {
    std::string message;
};

// Reads and checks the whole project: its TOML, every key (through the command line's own
// option code), that every picture and palette file can be read, that no two sprites share a
// name, and that no output is an input or another output. Palette files are read here, once.
std::variant<ProjectPlan, ProjectError> readProject(const std::string& path,
                                                    const FallbackDecoder& fallback);

}  // namespace grivane
