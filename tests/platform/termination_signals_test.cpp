// Termination signals as close requests: marked for the event loop, never acted on in the
// handler, except that a second one ends the process at once.
#include "platform/posix/termination_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace vistaro {
namespace {

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

TEST(TerminationSignals, EachSignalBecomesAReadableRequestAndTheOldHandlersComeBack) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        {
            TerminationSignals signals;
            ASSERT_TRUE(signals.valid());
            EXPECT_FALSE(Readable(signals.fd()));
            ASSERT_EQ(std::raise(signal), 0);  // this process goes on: only a request
            EXPECT_TRUE(Readable(signals.fd()));
            EXPECT_EQ(signals.Take(), signal);
            EXPECT_FALSE(Readable(signals.fd())) << "taken once";
        }
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

TEST(TerminationSignals, ASecondSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            TerminationSignals signals;
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(0);  // not reached
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
}  // namespace vistaro
