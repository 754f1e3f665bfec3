// A camera link on the simulated device and a virtual clock, with readable request logs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "sim/sim_device.h"
#include "testing/memory_log.h"
#include "testing/virtual_clock.h"

namespace vistaro::test {

// The simulator's request log without times: "wr 7 125 0", "blk 25 0 256", ...
std::vector<std::string> Requests(const std::vector<sim::SimRequest>& log);

// A device that forwards to another one but fails chosen control requests, for failures the
// simulator has no fault for (an unreadable information block, a failing register read).
class FlakyDevice final : public DeviceIo {
public:
    // Returns true for a request that must fail: control code and, for register requests, the
    // register and the request code (0x60 write, 0x61 read).
    using FailWhen =
        std::function<bool(std::uint32_t code, std::uint16_t reg, std::uint16_t request)>;

    FlakyDevice(DeviceIo& inner, FailWhen failWhen)
        : inner_(inner), failWhen_(std::move(failWhen)) {}
    bool Find(std::string& path) override { return inner_.Find(path); }
    DeviceHandle Open(const std::string& path) override { return inner_.Open(path); }
    bool Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& returned) override;
    bool Read(DeviceHandle device, std::span<std::uint8_t> out, std::uint32_t& bytesRead) override {
        return inner_.Read(device, out, bytesRead);
    }
    void Close(DeviceHandle device) override { inner_.Close(device); }

private:
    DeviceIo& inner_;
    FailWhen failWhen_;
};

struct LinkRig {
    explicit LinkRig(sim::SimOptions options = {})
        : device(clock, std::move(options)), link(device, log) {}

    // Opens the link and forgets the opening traffic.
    void Open();
    // Configures a w x h stream as the main window does and starts it.
    void StartStream(std::uint16_t width, std::uint16_t height, CamFormat format, bool compressed,
                     std::uint16_t quality = 75);
    std::vector<std::string> Requests() const { return test::Requests(device.Log()); }

    VirtualClock clock;
    MemoryLog log;  // the link's warnings
    sim::SimDevice device;
    CameraLink link;
};

}  // namespace vistaro::test
