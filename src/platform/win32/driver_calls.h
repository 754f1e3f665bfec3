// The Win32 calls the driver adapter makes, as a table of function pointers: the system's own
// in the station, stand-ins in the tests, which check every call's arguments and bytes.
#pragma once

#include <windows.h>
// setupapi.h needs what windows.h declares.
#include <setupapi.h>

namespace vistaro {

struct DriverCalls {
    HDEVINFO(WINAPI* getClassDevs)
    (const GUID* class_guid, PCWSTR enumerator, HWND parent, DWORD flags);
    BOOL(WINAPI* enumDeviceInterfaces)
    (HDEVINFO list, PSP_DEVINFO_DATA device, const GUID* class_guid, DWORD member,
     PSP_DEVICE_INTERFACE_DATA interface_data);
    BOOL(WINAPI* getDeviceInterfaceDetail)
    (HDEVINFO list, PSP_DEVICE_INTERFACE_DATA interface_data,
     PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detail_size, PDWORD required_size,
     PSP_DEVINFO_DATA device);
    BOOL(WINAPI* destroyDeviceInfoList)(HDEVINFO list);
    HANDLE(WINAPI* createFile)
    (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
     DWORD flags, HANDLE template_file);
    BOOL(WINAPI* deviceIoControl)
    (HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
     LPDWORD returned, LPOVERLAPPED overlapped);
    BOOL(WINAPI* readFile)
    (HANDLE device, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
    BOOL(WINAPI* closeHandle)(HANDLE handle);
};

// SetupAPI's and kernel32's own functions.
const DriverCalls& SystemDriverCalls();

// The device-interface class the capture device's driver registers.
inline constexpr GUID kCaptureInterfaceClass = {
    0x84DC854A, 0x0A93, 0x4557, {0xBB, 0x17, 0x71, 0xAB, 0x4B, 0x1A, 0x0C, 0xB9}};

// The longest device path the adapter takes, in UTF-16 units without the terminator: the
// station keeps the path in a fixed 512-unit buffer, so a longer one is no device at all
// rather than a cut-off name that opens something else.
inline constexpr std::size_t kMaxDevicePathUnits = 511;

}  // namespace vistaro
