// A project's aggregate files: the header and the assembler files that index every sprite.
#pragma once

#include "cli/project_file.h"
#include "conversion/output_form.h"
#include "conversion/sprite_index.h"

#include <cstdint>
#include <span>
#include <vector>

namespace grivane {

struct AggregateFile {
    std::string path;
    const OutputForm* form;  // the form whose reader and comparison the file shares
    std::vector<std::uint8_t> bytes;
};

// Every aggregate of the plan. held has, for each sprite of the plan, the sprites its data holds
// (JobReport::sprites of one of its jobs). Each aggregate takes in the sprites' files of its
// form by name, from the output folder they share.
std::vector<AggregateFile> aggregateFiles(const ProjectPlan& plan,
                                          std::span<const std::vector<IndexedSprite>> held);

}  // namespace grivane
