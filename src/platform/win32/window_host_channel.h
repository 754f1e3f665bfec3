// Host applications by window messages: the Windows form of the host channel, as the hosts in
// the field speak it.
//
// A host finds the station as the top-level window captioned "Vistaro" and sends it its
// messages (WM_HOSTREGISTER with its own window in wParam, WM_HOSTHIDE, WM_HOSTSHOW,
// WM_COMMAND with a control's number, WM_CLOSE); the station window's procedure hands them to
// Route. The station's notifications (WM_PICTUREREADY, WM_STATIONCLOSED) go to the registered
// host's window by SendMessageTimeoutW, SMTO_ABORTIFHUNG, within the bound asked for.
//
// While the station waits inside such a send, the system delivers messages sent to it meanwhile
// (a host that sends a command from its own notification handler): each is answered at once
// with 0 (ReplyMessage) and kept, and the kept ones are handled from the event loop once the
// send is over, in the order they came. So no handler ever runs inside another, and a host that
// sends from its notification handler waits for nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "platform/host_channel.h"
#include "platform/station_platform.h"

namespace vistaro {

// The HostId of the window a host registers with: wParam's low 32 bits, sign-extended, as a
// window handle's value (32-bit hosts pass their handle so, and 64-bit handles fit in them).
HostId HostOfRegistration(std::uint64_t wParam);

class WindowHostChannel final : public HostChannel {
public:
    WindowHostChannel();
    ~WindowHostChannel() override;
    WindowHostChannel(const WindowHostChannel&) = delete;
    WindowHostChannel& operator=(const WindowHostChannel&) = delete;

    void SetHandler(HostMessageHandler handler) override;
    HostReply Send(HostId host, std::uint32_t message, std::int64_t wParam, std::int64_t lParam,
                   Millis timeout) override;

    // A message of the station window: the host messages are taken and answered; every other
    // message is left to the window (nothing). A control's own WM_COMMAND (lParam: the
    // control's window) is the window's.
    std::optional<std::int64_t> Route(const WindowMessage& message);

    // Signalled while messages kept during a send wait to be handled.
    Waitable kept() const;
    // Handles the kept messages, in order; from the event loop.
    void HandleKept();

private:
    std::int64_t Handle(const WindowMessage& message);

    HostMessageHandler handler_;
    bool sending_ = false;
    std::deque<WindowMessage> kept_;
    void* keptEvent_ = nullptr;  // manual-reset: kept_ is not empty
};

// The channel as the station hears it, served from the station window's procedure and the
// event loop.
class WindowHostMessages final : public HostMessages {
public:
    HostChannel& channel() override { return channel_; }
    void Attach(EventLoop& loop) override;

private:
    WindowHostChannel channel_;
};

// Single copy by the station's window: a top-level window captioned exactly "Vistaro" is
// restored, sent WM_CLOSE synchronously (its whole close routine runs) and waited for until
// gone, within `bound`; then `afterClose` runs. OtherStays when it does not go in time. With
// RunningCopy::Leave such a window is sent nothing: OtherRuns, naming it and its process.
TakeOverResult TakeOverByWindow(RunningCopy running, const std::function<void()>& afterClose,
                                Millis bound);

}  // namespace vistaro
