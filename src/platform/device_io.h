// The capture device as the camera link sees it: five synchronous operations.
//
// The link knows nothing of the driver behind them. The simulated device in src/sim is one
// implementation; the driver on Windows (platform/win32/driver_device.h) is another. No
// operation throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vistaro {

using DeviceHandle = std::intptr_t;
inline constexpr DeviceHandle kInvalidDevice = -1;

// Control codes of the capture device's driver: device type 0x22, functions 0x800 and 0x801,
// buffered transfer, read and write access.
inline constexpr std::uint32_t kControlRequest = 0x22E000;
inline constexpr std::uint32_t kControlDeviceInfo = 0x22E004;

class DeviceIo {
public:
    virtual ~DeviceIo() = default;

    // Path of the first present device of the capture device's interface class.
    // False when there is none (or the path does not fit 511 units).
    virtual bool Find(std::string& path) = 0;

    // Opens an existing device for reading and writing; kInvalidDevice on failure.
    virtual DeviceHandle Open(const std::string& path) = 0;

    // One control request. `returned` receives the bytes written to `out`.
    virtual bool Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out, std::uint32_t& returned) = 0;

    // One frame read: at most out.size() bytes of one frame, from its first byte.
    virtual bool Read(DeviceHandle device, std::span<std::uint8_t> out,
                      std::uint32_t& bytesRead) = 0;

    virtual void Close(DeviceHandle device) = 0;
};

}  // namespace vistaro
