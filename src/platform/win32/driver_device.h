// The capture device through its Windows driver: the device port on SetupAPI discovery and the
// driver's file handle (CreateFileW, DeviceIoControl, ReadFile, CloseHandle).
//
// No Windows header here: the station's wiring needs only the factory. The system calls the
// adapter makes, and the table a test replaces them with, are in driver_calls.h.
#pragma once

#include <memory>

#include "platform/device_io.h"

namespace vistaro {

struct DriverCalls;

// The device port on the system's own calls.
std::unique_ptr<DeviceIo> MakeDriverDevice();

// The device port on `calls`, which must outlive it (a test's stand-ins for the system).
std::unique_ptr<DeviceIo> MakeDriverDevice(const DriverCalls& calls);

}  // namespace vistaro
