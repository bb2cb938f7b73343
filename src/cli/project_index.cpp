// The aggregates of a project, printed from the sprites its jobs built.
#include "cli/project_index.h"

#include "conversion/frame_table.h"
#include "conversion/header_text.h"

#include <string>

namespace grivane {

namespace {

// Builds the bytes of a project's aggregates in memory and leaves writing them to the caller.
// aggregateFiles joins the held sprites into one list, then for each aggregate finds its form,
// gathers the names of the sprites' files of that form and prints header or assembler text from
// both. Forms are matched by address, so the jobs must point at the same OutputForm objects that
// findOutputForm returns here.
const OutputForm& formOf(ProjectAggregate::Form form) {
    switch (form) {
        case ProjectAggregate::Form::Header:
            return *findOutputForm("h");
        case ProjectAggregate::Form::Asm:
            return *findOutputForm("asm", "motorola");
        case ProjectAggregate::Form::GnuAsm:
            break;
    }
    return *findOutputForm("asm", "gnu");
}

// "out/gfx/hero.h" gives "hero.h"; a path without '/' comes back whole.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each sprite's file of the form, by its name in the output folder.
std::vector<std::string> includesOf(const ProjectPlan& plan, const OutputForm& form) {
    std::vector<std::string> includes;
    for (const ProjectSprite& sprite : plan.sprites) {
        const ConvertJob& first = plan.jobs[sprite.firstJob];
        // The pointers refer into the plan, so no job is copied; a sprite without this form adds
        // no include.
        std::vector<const ConvertJob*> forms = {&first};
        for (const ConvertJob& other : first.sameSprite) forms.push_back(&other);
        for (const ConvertJob* job : forms) {
            if (job->form != &form) continue;
            // A job with an empty output names its file in check instead, so the aggregate's text
            // is the same either way.
            includes.push_back(fileNameOf(job->output.empty() ? job->check : job->output));
            break;
        }
    }
    return includes;
}

}  // namespace

std::vector<AggregateFile> aggregateFiles(const ProjectPlan& plan,
                                          std::span<const std::vector<IndexedSprite>> held) {
    // One sprite of the plan may hold several: lists of 2 and 1 entries become 3 index entries, in
    // held's order.
    std::vector<IndexedSprite> sprites;
    for (const std::vector<IndexedSprite>& each : held) {
        sprites.insert(sprites.end(), each.begin(), each.end());
    }
    std::vector<AggregateFile> files;
    for (const ProjectAggregate& aggregate : plan.aggregates) {
        const OutputForm& form = formOf(aggregate.form);
        const std::vector<std::string> includes = includesOf(plan, form);
        std::string text;
        if (aggregate.form == ProjectAggregate::Form::Header) {
            text = indexHeaderText(includes, sprites, plan.indexName,
                                   headerGuardName(aggregate.path, plan.indexName));
        } else {
            text = indexAsmText(
                aggregate.form == ProjectAggregate::Form::Asm ? kAsmTable : kGnuAsmTable, includes,
                sprites, plan.indexName);
        }
        files.push_back({aggregate.path, &form, {text.begin(), text.end()}});
    }
    return files;
}

}  // namespace grivane
