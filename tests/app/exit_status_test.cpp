// The program's exit statuses: one table, one meaning per code, and the codes callers and
// scripts already rely on.
#include "app/exit_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace vistaro::app {
namespace {

using ::testing::HasSubstr;

// The codes the program had before the table keep their meanings; the running copy that would
// not close has one of its own instead of sharing 3 with "no picture".
static_assert(exit_status_checks::CodesAndNamesAreUnique());
static_assert(Code(ExitStatus::Done) == 0);
static_assert(Code(ExitStatus::NoDevice) == 1 && Code(ExitStatus::NoHead) == 2);
static_assert(Code(ExitStatus::NoPicture) == 3 && Code(ExitStatus::NotWritten) == 4);
static_assert(Code(ExitStatus::RunningStays) == 5 && Code(ExitStatus::NoWindow) == 6);
static_assert(Code(ExitStatus::StationRuns) == 8);
static_assert(Code(ExitStatus::Usage) == 64);

TEST(ExitStatuses, TheHelpParagraphListsEachCodeWithItsMeaningWithinItsWidth) {
    for (const std::size_t width : {std::size_t{80}, std::size_t{40}}) {
        SCOPED_TRACE(width);
        const std::string help = ExitStatusHelp(width);
        std::istringstream lines(help);
        std::string unwrapped;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), width) << line;
            unwrapped += (unwrapped.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(unwrapped.rfind("Exit status: 0 done; ", 0), 0u) << unwrapped;
        for (const ExitStatusInfo& info : kExitStatuses)
            EXPECT_THAT(unwrapped, HasSubstr(" " + std::to_string(Code(info.status)) + " " +
                                             std::string(info.meaning) +
                                             (info.status == ExitStatus::Usage ? "." : ";")));
    }
}

}  // namespace
}  // namespace vistaro::app
