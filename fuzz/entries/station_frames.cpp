// A host's bytes on the station socket, read as the socket reads them and handed to a whole
// station core (the simulated camera, an in-memory registry, the fake desktop, virtual time).
//
// Byte 0 chooses how the stream arrives: the bytes of one read are 1 + (byte 0 % 64) at a
// time, so that frames split across reads as they do on a real connection. Each message is
// delivered through the event loop as the desktop delivers it, and what goes back to its host
// meanwhile (the station's own notifications, then the answer) is cut into frames again: it
// must hold exactly one reply, to this message's number, carrying the handler's result. A reply
// to nothing or a frame of an unknown kind ends the connection, as the socket ends it; WM_CLOSE
// ends the station.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "fuzz_entries.h"
#include "platform/posix/host_frame.h"
#include "sim/sim_device.h"
#include "station/kelda_dlg.h"
#include "testing/fake_host_channel.h"
#include "testing/fake_toolkit.h"
#include "testing/memory_log.h"
#include "testing/memory_registry.h"
#include "testing/virtual_clock.h"

namespace vistaro::fuzz {
namespace {

constexpr auto kMessage = static_cast<std::uint32_t>(FrameKind::Message);
constexpr auto kReply = static_cast<std::uint32_t>(FrameKind::Reply);
// More frames than this add time per run and no new paths: every message is handled alike.
constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kRunsPerStation = 1000;

sim::SimOptions QuietDevice() {
    sim::SimOptions options;
    options.keepLog = false;
    options.maxWidth = 64;
    options.maxHeight = 48;
    return options;
}

struct Station {
    VirtualClock clock;
    MemoryLog log{MemoryLog::kOff};
    sim::SimDevice device{clock, QuietDevice()};
    CameraLink link{device, log};
    MemoryRegistry registry;
    FakeToolkit toolkit{clock};
    FakeHostChannel host{clock};
    CKeldaDlg dlg{StationPorts{link, registry, toolkit, clock, &host, &log}};

    Station() {
        host.SetPoster([this](std::function<void()> deliver) { toolkit.Post(std::move(deliver)); });
    }
};

void Append(std::vector<std::uint8_t>& wire, const HostFrame& frame) {
    const HostFrameBytes bytes = EncodeHostFrame(frame);
    wire.insert(wire.end(), bytes.begin(), bytes.end());
}

// Handles one message from `from` and checks what went back to that host.
void Handle(Station& station, HostId from, const HostFrame& frame) {
    const std::size_t sentBefore = station.host.SentMessages().size();
    const std::size_t receivedBefore = station.host.ReceivedMessages().size();
    station.host.Inject(from, frame.message, frame.wParam, frame.lParam);
    station.toolkit.RunPending();

    const auto& received = station.host.ReceivedMessages();
    if (received.size() != receivedBefore + 1) Violated("a message was not received once");
    if (!received.back().result) Violated("a message was never answered");

    // The host's side of the connection: the station's sends to it, then the answer.
    std::vector<std::uint8_t> wire;
    const auto& sent = station.host.SentMessages();
    for (std::size_t i = sentBefore; i < sent.size(); ++i) {
        if (sent[i].message.host != from) continue;
        Append(wire,
               {kMessage, sent[i].message.message, sent[i].message.wParam, sent[i].message.lParam});
    }
    Append(wire, {kReply, frame.message, *received.back().result, 0});

    int replies = 0;
    while (const std::optional<HostFrame> back = NextFrame(wire)) {
        if (back->kind != kReply) continue;
        ++replies;
        if (back->message != frame.message) Violated("a reply carries another message's number");
        if (back->wParam != *received.back().result || back->lParam != 0) {
            Violated("a reply does not carry the handler's result");
        }
    }
    if (replies != 1) Violated("a message got other than one reply");
    if (!wire.empty()) Violated("the answers are not whole frames");
}

}  // namespace

int StationFrames(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + kHostFrameSize) return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const std::uint8_t* stream = data + 1;
    const std::size_t streamSize = std::min(size - 1, kMaxFrames * kHostFrameSize);

    // One station serves the runs one after the other, each run a new host on it, as a
    // station serves hosts that come and go: its start-up costs more than a hundred runs.
    // A station a host closed is replaced by a new one, and so is every station after
    // kRunsPerStation runs, since the fakes keep a record of everything that passed.
    static std::unique_ptr<Station> station;
    static std::size_t runs = 0;
    if (++runs % kRunsPerStation == 0) station.reset();
    if (!station) {
        station = std::make_unique<Station>();
        if (!station->dlg.OnInitDialog()) Violated("the station does not start");
    }
    const HostId host = station->host.Connect();

    std::vector<std::uint8_t> input;
    for (std::size_t at = 0; at < streamSize; at += chunk) {
        const std::size_t take = std::min(chunk, streamSize - at);
        input.insert(input.end(), stream + at, stream + at + take);
        while (const std::optional<HostFrame> frame = NextFrame(input)) {
            if (frame->kind != kMessage) {  // the socket drops the connection
                station->host.Disconnect(host);
                return 0;
            }
            Handle(*station, host, *frame);
            if (frame->message == WM_CLOSE) {
                station.reset();
                return 0;
            }
        }
    }
    station->host.Disconnect(host);
    return 0;
}

}  // namespace vistaro::fuzz
