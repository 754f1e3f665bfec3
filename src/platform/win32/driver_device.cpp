#include "platform/win32/driver_device.h"

#include <cstddef>
#include <cwchar>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "platform/win32/driver_calls.h"
#include "platform/win32/system_error_text.h"

namespace vistaro {

namespace {

// What discovery asks for: the interfaces of the class whose devices are present.
constexpr DWORD kDiscoveryFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
static_assert(kDiscoveryFlags == 0x12);

// How the device is opened: read and write access, others may read and write it too, the
// device must exist, no flags (so every call on it is synchronous).
constexpr DWORD kOpenAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kOpenShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kOpenDisposition = OPEN_EXISTING;
constexpr DWORD kOpenFlags = 0;
static_assert(kOpenAccess == 0xC0000000u && kOpenShare == 3 && kOpenDisposition == 3);

// Where the device path starts in the interface detail, and the most detail data taken: room
// for the longest path Windows has (32767 units), far beyond any device's.
constexpr std::size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
constexpr std::size_t kMaxDetailBytes = kPathOffset + 32768 * sizeof(WCHAR);

// The device's handle as the port carries it. The invalid handle values coincide, so a failed
// open is kInvalidDevice without a test.
static_assert(sizeof(HANDLE) == sizeof(DeviceHandle));
DeviceHandle ToDevice(HANDLE handle) { return reinterpret_cast<DeviceHandle>(handle); }
HANDLE ToHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

// The device list, destroyed however discovery ends.
class DeviceList {
public:
    DeviceList(const DriverCalls& calls, HDEVINFO list) : calls_(calls), list_(list) {}
    ~DeviceList() {
        // Nothing to do about a list that will not go: discovery's answer stands.
        if (ok()) calls_.destroyDeviceInfoList(list_);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    bool ok() const { return list_ != INVALID_HANDLE_VALUE && list_ != nullptr; }
    HDEVINFO get() const { return list_; }

private:
    const DriverCalls& calls_;
    HDEVINFO list_;
};

class DriverDevice final : public DeviceIo {
public:
    explicit DriverDevice(const DriverCalls& calls) : calls_(calls) {}

    bool Find(std::string& path) override {
        try {
            return Discover(path);
        } catch (const std::exception&) {
            return false;  // the port throws nothing: no memory for the path is no device
        }
    }

    DeviceHandle Open(const std::string& path) override {
        try {
            const std::wstring wide = Widen(path);
            return ToDevice(calls_.createFile(wide.c_str(), kOpenAccess, kOpenShare, nullptr,
                                              kOpenDisposition, kOpenFlags, nullptr));
        } catch (const std::exception&) {
            return kInvalidDevice;
        }
    }

    bool Control(DeviceHandle device, std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& returned) override {
        returned = 0;
        if (!Fits(in.size()) || !Fits(out.size())) return false;
        // The driver reads the input only; the call's parameter is not const all the same.
        void* const input = in.empty() ? nullptr : const_cast<std::uint8_t*>(in.data());
        void* const output = out.empty() ? nullptr : out.data();
        DWORD count = 0;
        if (!calls_.deviceIoControl(ToHandle(device), code, input, static_cast<DWORD>(in.size()),
                                    output, static_cast<DWORD>(out.size()), &count, nullptr))
            return false;
        returned = count;
        return true;
    }

    bool Read(DeviceHandle device, std::span<std::uint8_t> out, std::uint32_t& bytesRead) override {
        bytesRead = 0;
        if (!Fits(out.size())) return false;
        DWORD count = 0;
        if (!calls_.readFile(ToHandle(device), out.data(), static_cast<DWORD>(out.size()), &count,
                             nullptr))
            return false;
        bytesRead = count;
        return true;
    }

    void Close(DeviceHandle device) override {
        // A handle that will not close leaves nothing the station could do about it.
        if (device != kInvalidDevice) calls_.closeHandle(ToHandle(device));
    }

private:
    static bool Fits(std::size_t size) { return size <= std::numeric_limits<DWORD>::max(); }

    bool Discover(std::string& path) {
        const DeviceList list(calls_, calls_.getClassDevs(&kCaptureInterfaceClass, nullptr, nullptr,
                                                          kDiscoveryFlags));
        if (!list.ok()) return false;
        SP_DEVICE_INTERFACE_DATA interface_data{};
        interface_data.cbSize = sizeof(interface_data);
        // Member 0 only: the station drives one device, and a second is never tried.
        if (!calls_.enumDeviceInterfaces(list.get(), nullptr, &kCaptureInterfaceClass, 0,
                                         &interface_data))
            return false;
        // The first call fails by design (no buffer) and says how much the detail needs; what
        // it answers is checked rather than its failure, which the second call would repeat.
        DWORD needed = 0;
        calls_.getDeviceInterfaceDetail(list.get(), &interface_data, nullptr, 0, &needed, nullptr);
        if (needed < kPathOffset + sizeof(WCHAR) || needed > kMaxDetailBytes) return false;
        // Whole 8-byte words, so the detail structure is aligned as the system expects.
        std::vector<std::uint64_t> storage((needed + sizeof(std::uint64_t) - 1) /
                                           sizeof(std::uint64_t));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // The structure's own size, not the buffer's: the call checks it against its layout.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!calls_.getDeviceInterfaceDetail(list.get(), &interface_data, detail, needed, nullptr,
                                             nullptr))
            return false;
        // The path ends at its terminator inside the data; none there is no path at all.
        const std::size_t room = (needed - kPathOffset) / sizeof(WCHAR);
        const std::size_t units = wcsnlen(detail->DevicePath, room);
        if (units == room || units == 0 || units > kMaxDevicePathUnits) return false;
        path = Narrow(std::wstring_view(detail->DevicePath, units));
        return true;
    }

    const DriverCalls& calls_;
};

}  // namespace

const DriverCalls& SystemDriverCalls() {
    // Not constexpr: the addresses of imported functions are known only once loaded.
    static const DriverCalls calls{&::SetupDiGetClassDevsW,
                                   &::SetupDiEnumDeviceInterfaces,
                                   &::SetupDiGetDeviceInterfaceDetailW,
                                   &::SetupDiDestroyDeviceInfoList,
                                   &::CreateFileW,
                                   &::DeviceIoControl,
                                   &::ReadFile,
                                   &::CloseHandle};
    return calls;
}

std::unique_ptr<DeviceIo> MakeDriverDevice() { return MakeDriverDevice(SystemDriverCalls()); }

std::unique_ptr<DeviceIo> MakeDriverDevice(const DriverCalls& calls) {
    return std::make_unique<DriverDevice>(calls);
}

}  // namespace vistaro
