// The log port's promise: a line whose level is off is never formatted, and one that is on is
// formatted once and written as given.
#include "platform/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/memory_log.h"

namespace vistaro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(LogIf, FormatsOnlyForALevelThatIsOn) {
    MemoryLog off(MemoryLog::kOff);
    MemoryLog warnings(LogLevel::Warning);
    MemoryLog everything;
    struct Case {
        Log* log;
        LogLevel level;
        bool on;
    };
    const Case cases[] = {
        {&NullLog(), LogLevel::Error, false}, {&off, LogLevel::Error, false},
        {&off, LogLevel::Debug, false},       {&warnings, LogLevel::Debug, false},
        {&warnings, LogLevel::Info, false},   {&warnings, LogLevel::Warning, true},
        {&warnings, LogLevel::Error, true},   {&everything, LogLevel::Debug, true},
    };
    for (const Case& c : cases) {
        int formatted = 0;
        LogIf(*c.log, c.level, "op", [&] {
            ++formatted;
            return "at " + std::string(ToString(c.level));
        });
        EXPECT_EQ(formatted, c.on ? 1 : 0) << ToString(c.level);
    }
    EXPECT_THAT(off.Lines(), IsEmpty());
    EXPECT_THAT(warnings.At(LogLevel::Warning), ElementsAre("op: at warning"));
    EXPECT_THAT(warnings.At(LogLevel::Error), ElementsAre("op: at error"));
    EXPECT_EQ(warnings.Lines().size(), 2u);
    EXPECT_EQ(everything.Dump(), "debug op: at debug\n");
}

}  // namespace
}  // namespace vistaro
