// Messages between the station and a host application: the station's side.
//
// A host application is another process that drives the station with the original platform's
// window messages: a message is a number and two 64-bit parameters, and the receiver answers
// it with exactly one 64-bit result. Either side may send. The core names a host by an opaque
// HostId: the connection a message came from. It keeps that id (for instance as the host that
// registered) and sends its notifications back to it.
//
// Incoming messages are delivered by the event loop on the user-interface thread, to one
// handler, one at a time, and never inside a Clock wait: while the station is busy in a head
// sequence they wait; while a modal box or dialog runs its own loop they are handled. The
// handler's return value is the reply.
//
// Sending is synchronous, as the original's SendMessage was, but bounded: a host that does not
// answer within the timeout is treated like a window that no longer exists, and its connection
// is closed then, so a hung host costs the station one wait and its late answer can never be
// taken for the answer to a later message. While the station
// waits for a reply it keeps reading its connections; a message that arrives meanwhile is
// queued and handled by the event loop after the send returns, in arrival order, so a reply
// can never be stuck behind a handler and the two sides never wait on each other.
//
// Implementations: StationSocket (a Unix-domain socket, platform/posix) and FakeHostChannel
// (in memory, for tests). No call throws.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace vistaro {

// One connected host, as long as its connection lasts. Ids are never reused within a process,
// so an id kept after its host went away never names a newer host.
enum class HostId : std::uint64_t {};
inline constexpr HostId kNoHost{0};

// Message numbers of the original window messages that travel on the channel.
inline constexpr std::uint32_t WM_CLOSE = 16;
inline constexpr std::uint32_t WM_COMMAND = 273;
inline constexpr std::uint32_t WM_USER = 1024;
inline constexpr std::uint32_t WM_HOSTREGISTER = WM_USER + 200;   // host -> station
inline constexpr std::uint32_t WM_HOSTHIDE = WM_USER + 210;       // host -> station
inline constexpr std::uint32_t WM_HOSTSHOW = WM_USER + 250;       // host -> station
inline constexpr std::uint32_t WM_PICTUREREADY = WM_USER + 300;   // station -> host
inline constexpr std::uint32_t WM_STATIONCLOSED = WM_USER + 301;  // station -> host

// How long the station waits for a host's reply before it gives up on that host. The
// original waited for ever; a hung host must not freeze the station.
inline constexpr Millis kHostReplyTimeout{5000};

// Answers one incoming message: (the host it came from, message, wParam, lParam) -> result.
using HostMessageHandler = std::function<std::int64_t(HostId host, std::uint32_t message,
                                                      std::int64_t wParam, std::int64_t lParam)>;

enum class HostSendStatus : std::uint8_t {
    Replied,   // the host answered; the result is its answer
    TimedOut,  // no answer within the timeout; the host's connection has been closed
    Gone,      // no such host, or its connection closed before it answered
};

constexpr const char* ToString(HostSendStatus status) {
    switch (status) {
        case HostSendStatus::Replied: return "replied";
        case HostSendStatus::TimedOut: return "timed out";
        case HostSendStatus::Gone: return "gone";
    }
    return "?";
}

// The outcome of one send. Callers that treat a missing host as "no effect" say so by
// discarding it explicitly.
struct [[nodiscard]] HostReply {
    HostSendStatus status = HostSendStatus::Gone;
    std::int64_t result = 0;  // the host's answer; 0 unless Replied

    bool replied() const { return status == HostSendStatus::Replied; }
};

class HostChannel {
public:
    virtual ~HostChannel() = default;

    // The handler for incoming messages. Until one is set, and after setting an empty one,
    // every message is answered with 0, which is also what a handler should answer for a
    // message it does not know.
    virtual void SetHandler(HostMessageHandler handler) = 0;

    // Sends a message to `host` and waits up to `timeout` (kHostReplyTimeout for the station's
    // notifications) for its answer. Messages that arrive
    // during the wait are queued for the event loop, not handled here.
    virtual HostReply Send(HostId host, std::uint32_t message, std::int64_t wParam,
                           std::int64_t lParam, Millis timeout) = 0;
};

}  // namespace vistaro
