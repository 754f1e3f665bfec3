// The in-memory host channel that core tests drive the station with: it must keep the port's
// promises (delivery by the event loop, in order, never inside a send; bounded sends on virtual
// time), or station tests built on it would pass for the wrong reasons.
#include "testing/fake_host_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_toolkit.h"
#include "testing/virtual_clock.h"

namespace vistaro {
namespace {

using Answer = FakeHostChannel::Answer;
using ::testing::ElementsAre;

// Wires the channel to an event loop as the station would: what the channel has to deliver is
// posted to the toolkit and waits there until RunPending(). Toolkit and channel share one virtual
// clock, declared first because both are built from it. The poster captures this, so a Loop must
// stay where it was built.
struct Loop {
    Loop() {
        channel.SetPoster([this](std::function<void()> task) { toolkit.Post(std::move(task)); });
    }
    VirtualClock clock;
    FakeToolkit toolkit{clock};
    FakeHostChannel channel{clock};
};

TEST(FakeHostChannel, DeliversThroughTheEventLoopInOrderAndRecordsTheAnswers) {
    Loop loop;
    std::vector<std::uint32_t> handled;
    loop.channel.SetHandler([&](HostId, std::uint32_t message, std::int64_t w, std::int64_t) {
        handled.push_back(message);
        // Answering w + 1 ties each recorded result to its own message: 10 must give 11 and 20
        // must give 21, so swapped or lost answers would show.
        return w + 1;
    });
    const HostId host = loop.channel.Connect();
    loop.channel.Inject(host, WM_HOSTREGISTER, 10);
    loop.channel.Inject(host, WM_HOSTHIDE, 20);
    EXPECT_TRUE(handled.empty()) << "only the event loop delivers";

    loop.toolkit.RunPending();
    EXPECT_THAT(handled, ElementsAre(WM_HOSTREGISTER, WM_HOSTHIDE));
    ASSERT_EQ(loop.channel.ReceivedMessages().size(), 2u);
    EXPECT_EQ(loop.channel.ReceivedMessages()[0].result, 11);
    EXPECT_EQ(loop.channel.ReceivedMessages()[1].result, 21);
}

TEST(FakeHostChannel, ASendTakesTheVirtualTimeTheHostTakes) {
    struct Case {
        const char* what;
        std::optional<Answer> answer;  // none: unscripted
        bool disconnected;
        HostSendStatus status;
        std::int64_t result;
        Millis elapsed;
        bool connectedAfter;  // a host whose wait ran out is dropped, as by the socket
    };
    const Millis timeout = kHostReplyTimeout;
    // The rows rely on kHostReplyTimeout being at least 2000 ms and below 6000 ms; a limit outside
    // that range needs other delays here. An answer exactly at the limit still counts as a reply.
    // After a timeout or a hang-up the result is 0, not the scripted 7.
    const Case cases[] = {
        {"unscripted", std::nullopt, false, HostSendStatus::Replied, 0, Millis(0), true},
        {"answers in time", Answer{Answer::Kind::Reply, 7, Millis(2000), {}}, false,
         HostSendStatus::Replied, 7, Millis(2000), true},
        {"answers at the limit", Answer{Answer::Kind::Reply, 7, timeout, {}}, false,
         HostSendStatus::Replied, 7, timeout, true},
        {"answers too late", Answer{Answer::Kind::Reply, 7, Millis(6000), {}}, false,
         HostSendStatus::TimedOut, 0, timeout, false},
        {"hangs", Answer{Answer::Kind::Hang, 7, Millis(0), {}}, false, HostSendStatus::TimedOut, 0,
         timeout, false},
        {"hangs up", Answer{Answer::Kind::HangUp, 7, Millis(300), {}}, false, HostSendStatus::Gone,
         0, Millis(300), false},
        {"already gone", std::nullopt, true, HostSendStatus::Gone, 0, Millis(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Loop for each row starts the clock at zero, so Now() after the send is the time
        // the send took.
        Loop loop;
        const HostId host = loop.channel.Connect();
        if (c.answer) loop.channel.ScriptAnswer(host, *c.answer);
        if (c.disconnected) loop.channel.Disconnect(host);
        const HostReply reply = loop.channel.Send(host, WM_PICTUREREADY, 0, 0, timeout);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(loop.clock.Now(), c.elapsed);
        // The attempt is recorded even when the host had already gone and nothing could reach it.
        ASSERT_EQ(loop.channel.SentMessages().size(), 1u);
        EXPECT_EQ(loop.channel.SentMessages()[0].reply.status, c.status);
        EXPECT_EQ(loop.channel.Connected(host), c.connectedAfter);
    }
}

TEST(FakeHostChannel, MessagesSentDuringAWaitAreHandledAfterTheHandlerThatWaited) {
    Loop loop;
    const HostId host = loop.channel.Connect();
    std::vector<std::string> events;
    loop.channel.SetHandler([&](HostId from, std::uint32_t message, std::int64_t, std::int64_t) {
        events.push_back("handle " + std::to_string(message));
        // Only the command sends from inside its handler; the other messages are just noted, so
        // the list shows whether one of them cut in during the wait.
        if (message == WM_COMMAND) {
            const HostReply r = loop.channel.Send(from, WM_PICTUREREADY, 0, 0, kHostReplyTimeout);
            events.push_back("sent " + std::string(ToString(r.status)));
        }
        return std::int64_t{0};
    });
    // The last part of the answer lists messages the host sends while the station is waiting for
    // its reply. They must be queued, not handled on the spot.
    loop.channel.ScriptAnswer(host, Answer{Answer::Kind::Reply,
                                           0,
                                           Millis(10),
                                           {{host, WM_HOSTHIDE, 0, 0}, {host, WM_HOSTSHOW, 0, 0}}});
    loop.channel.Inject(host, WM_COMMAND, 1023);
    loop.toolkit.RunPending();

    // 273 is WM_COMMAND. "sent replied" coming before 1234 and 1274 shows that the waiting handler
    // ran to its end first, and that the two queued messages kept the order of the script. A
    // single RunPending() handles all three.
    EXPECT_THAT(events, ElementsAre("handle 273", "sent replied", "handle 1234", "handle 1274"));
    EXPECT_EQ(loop.channel.SentTo(host).size(), 1u);
}

}  // namespace
}  // namespace vistaro
