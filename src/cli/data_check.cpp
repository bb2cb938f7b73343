// The comparison of --check.
#include "cli/data_check.h"

#include "cli/data_file.h"
#include "conversion/data_compare.h"
#include "conversion/data_position.h"
#include "conversion/status_texts.h"

#include <string>
#include <variant>
#include <vector>

namespace grivane {

void checkData(const ConvertJob& job, std::span<const std::uint8_t> expected, JobReport& report) {
    auto data = readDataFile(job.check);
    if (auto* reason = std::get_if<std::string>(&data)) {
        report.problems.push_back({job.check, *reason});
        return;
    }
    if (const auto difference = firstDifference(std::get<std::vector<std::uint8_t>>(data), expected,
                                                job.form->windowsForm)) {
        report.problems.push_back(
            {job.check,
             "differs from " + job.picture + "'s conversion, first at " + describe(*difference)});
        return;
    }
    report.statusLines.emplace_back(kDoneText);
}

}  // namespace grivane
