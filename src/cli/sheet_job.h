// A sheet's job: the picture cut into frames, each converted once, and what is made of them.
#pragma once

#include "cli/job_description.h"
#include "cli/job_picture.h"
#include "files/file_output.h"

namespace grivane {

// With job.frames: converts every frame once, then writes the form's data of the frames (one
// file, or one BIN file a frame in job.frameDir) and the whole sheet's preview and changes
// picture; with job.check, compares the data with that file instead and writes nothing. Frame
// files that would be a picture or another output of the run are a usage problem, and then
// nothing of the sheet is written. Problems, warnings and status lines go to the report.
void runSheet(const ConvertJob& job, const JobPicture& picture, JobReport& report,
              FileSystem& fileSystem);

}  // namespace grivane
