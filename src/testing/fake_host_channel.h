// A host channel in memory, for tests: hosts that connect and go away, messages injected as if
// a host had sent them, scripted answers to what the station sends, and a record of both
// directions.
//
// Incoming messages reach the station's handler the way the event loop would deliver them:
// each injected message is handed to a poster (FakeToolkit::Post in station tests), so it is
// handled when the loop runs, after whatever the station is doing now. Without a poster,
// DeliverPending() delivers them.
//
// A send takes virtual time: a host scripted to answer after a while, or to hang, moves the
// clock on by that while (at most the timeout), as the real wait would block.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/host_channel.h"
#include "testing/virtual_clock.h"

namespace vistaro {

class FakeHostChannel final : public HostChannel {
public:
    struct Message {
        HostId host = kNoHost;
        std::uint32_t message = 0;
        std::int64_t wParam = 0;
        std::int64_t lParam = 0;
    };

    // How a host answers one message the station sends it.
    struct Answer {
        enum class Kind : std::uint8_t {
            Reply,   // answers `result` after `after`
            Hang,    // never answers (the station's wait runs out and the host is dropped)
            HangUp,  // closes its connection after `after` without answering
        };
        Kind kind = Kind::Reply;
        std::int64_t result = 0;
        Millis after{0};
        // Messages the host sends while the station waits; they are queued for the event loop.
        std::vector<Message> meanwhile;
    };

    // A message injected for the station, with the result it was answered with once handled.
    struct Received {
        Message message;
        std::optional<std::int64_t> result;
    };

    // A message the station sent, when the send began, and how it ended.
    struct Sent {
        Millis time;
        Message message;
        HostReply reply;
    };

    using Poster = std::function<void(std::function<void()>)>;

    explicit FakeHostChannel(Clock& clock) : clock_(clock) {}

    // Where deliveries go: the event loop's post. Set before injecting.
    void SetPoster(Poster post) { post_ = std::move(post); }

    // --- hosts ---
    HostId Connect();
    // The host's connection closes: later sends to it are Gone. Its messages already queued
    // are still handled (they arrived whole).
    void Disconnect(HostId host);
    bool Connected(HostId host) const { return connected_.count(host) != 0; }

    // --- the hosts' side ---
    // Queues a message from `host` for the station.
    void Inject(HostId host, std::uint32_t message, std::int64_t wParam = 0,
                std::int64_t lParam = 0);
    // Handles every queued message now, in order; answers how many were handled.
    std::size_t DeliverPending();
    std::size_t PendingCount() const { return queue_.size(); }
    // The answer of `host` to the next message the station sends it. Unscripted messages are
    // answered 0 at once.
    void ScriptAnswer(HostId host, Answer answer) { scripts_[host].push_back(std::move(answer)); }

    // --- what happened ---
    const std::vector<Received>& ReceivedMessages() const { return received_; }
    const std::vector<Sent>& SentMessages() const { return sent_; }
    // The messages the station sent to `host`, in order.
    std::vector<Message> SentTo(HostId host) const;

    // --- the port ---
    void SetHandler(HostMessageHandler handler) override { handler_ = std::move(handler); }
    HostReply Send(HostId host, std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                   Millis timeout) override;

private:
    void Queue(const Message& message);
    void DeliverOne();

    Clock& clock_;
    Poster post_;
    HostMessageHandler handler_;
    std::uint64_t last_id_ = 0;
    std::set<HostId> connected_;
    std::map<HostId, std::deque<Answer>> scripts_;
    std::deque<std::size_t> queue_;  // indexes into received_, oldest first
    std::vector<Received> received_;
    std::vector<Sent> sent_;
};

}  // namespace vistaro
