// The capture device's driver adapter: every system call it makes, with its arguments and
// bytes, in order, on a stand-in for SetupAPI and the driver; and on the real system, where no
// such device is present.
#include "platform/win32/driver_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "platform/win32/driver_calls.h"
#include "platform/win32/system_error_text.h"

namespace vistaro {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// What the stand-in system holds and answers.
struct Script {
    // Each flag switches off one step of the search or the open. The defaults let them all
    // succeed, so a test case names only the step it wants to fail.
    bool list = true;         // SetupDiGetClassDevsW makes a list
    bool member = true;       // the list has a member 0
    bool size_answer = true;  // the size query says how much the detail needs
    bool detail = true;       // the detail call succeeds
    std::wstring path =
        L"\\\\?\\usb#vid_1d6b&pid_0104#5&1a2b3c&0&1#{84dc854a-0a93-4557-bb17-71ab4b1a0cb9}";
    bool open = true;  // CreateFileW opens it
};

// These handles are never followed, only returned and logged. A log line with 0x4C1 or 0xD0
// therefore proves that the adapter passed on the very handle it was given.
HDEVINFO const kList = reinterpret_cast<HDEVINFO>(0x4C1);
HANDLE const kHandle = reinterpret_cast<HANDLE>(0xD0);
// FakeEnumDeviceInterfaces stores this in Reserved and FakeGetDeviceInterfaceDetail looks for it
// there, so the log tells whether the adapter handed over the same structure or a fresh one.
constexpr ULONG_PTR kMember0 = 0x5EED;  // marks the interface data member 0 filled in

// The stand-in's state: the script, the calls as they came, and the driver's side of the
// control requests and reads.
struct FakeSystem {
    Script script;
    // One line per call, added on entry before success or failure is decided, so failed calls are
    // listed too.
    std::vector<std::string> calls;
    // Answers a control request: fills `out`, sets `returned`, says whether it succeeded.
    std::function<bool(DWORD code, const Bytes& in, std::uint8_t* out, DWORD out_size,
                       DWORD& returned)>
        driver = [](DWORD, const Bytes&, std::uint8_t*, DWORD, DWORD&) { return true; };
    Bytes frame;        // what a read returns (cut to the buffer)
    bool reads = true;  // ReadFile succeeds
};
// The fakes are plain function pointers with no argument for a context, so they reach their state
// through this global. It must point to a FakeSystem before any of them is called;
// DriverDeviceTest sets and clears it.
FakeSystem* fake = nullptr;

// Upper-case digits without padding, so 0xD0 gives "0xD0" and zero gives "0x0". The expected call
// texts depend on this form.
std::string Hex(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Two digits for each byte and nothing between them: {0, 0x61} gives "0061". A null pointer gives
// "null" whatever the size, which keeps it apart from a buffer that is there but empty.
std::string BytesText(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr) return "null";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        text += two;
    }
    return text;
}

std::string GuidText(const GUID* guid) {
    if (guid == nullptr) return "null";
    char text[64];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid->Data1), guid->Data2, guid->Data3, guid->Data4[0],
                  guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
                  guid->Data4[6], guid->Data4[7]);
    return text;
}

// Real addresses change from run to run, so the log records only whether a pointer was given.
std::string PointerText(const void* pointer) { return pointer == nullptr ? "null" : "set"; }

// Bytes the detail structure needs for this path: the offset of DevicePath (4) plus the path and
// its terminator at two bytes a unit. An empty path needs 4 + 2 = 6. Using sizeof instead would
// count the declared one-unit array and the padding as well.
std::size_t DetailBytes(const std::wstring& path) {
    return offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
           (path.size() + 1) * sizeof(WCHAR);
}

// Failure is INVALID_HANDLE_VALUE, as with the real call, and not null. An adapter that tested for
// null would take the failed list for a good one.
HDEVINFO WINAPI FakeGetClassDevs(const GUID* class_guid, PCWSTR enumerator, HWND parent,
                                 DWORD flags) {
    fake->calls.push_back("SetupDiGetClassDevsW class=" + GuidText(class_guid) +
                          " enumerator=" + PointerText(enumerator) +
                          " parent=" + PointerText(parent) + " flags=" + Hex(flags));
    if (!fake->script.list) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return kList;
}

// Reads data->cbSize for the log, so the caller must pass a structure with its size already filled
// in. On success it fills in the other fields, as the system would.
BOOL WINAPI FakeEnumDeviceInterfaces(HDEVINFO list, PSP_DEVINFO_DATA device, const GUID* class_guid,
                                     DWORD member, PSP_DEVICE_INTERFACE_DATA data) {
    fake->calls.push_back(
        "SetupDiEnumDeviceInterfaces list=" + Hex(reinterpret_cast<std::uintptr_t>(list)) +
        " device=" + PointerText(device) + " class=" + GuidText(class_guid) +
        " member=" + std::to_string(member) + " cbSize=" + std::to_string(data->cbSize));
    if (!fake->script.member) {
        ::SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = *class_guid;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = kMember0;
    return TRUE;
}

BOOL WINAPI FakeGetDeviceInterfaceDetail(HDEVINFO list, PSP_DEVICE_INTERFACE_DATA data,
                                         PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                         PDWORD required, PSP_DEVINFO_DATA device) {
    fake->calls.push_back(
        "SetupDiGetDeviceInterfaceDetailW list=" + Hex(reinterpret_cast<std::uintptr_t>(list)) +
        " interface=" + (data->Reserved == kMember0 ? "member0" : "other") +
        " detail=" + (detail == nullptr ? "null" : "cbSize=" + std::to_string(detail->cbSize)) +
        " size=" + std::to_string(size) + " required=" + PointerText(required) +
        " device=" + PointerText(device));
    const std::size_t needed = DetailBytes(fake->script.path);
    // The size query fails even when it goes well: it returns FALSE with
    // ERROR_INSUFFICIENT_BUFFER, and the size in `required` is the real answer. With size_answer
    // off, `required` is left untouched, so the adapter has no size to work with.
    if (detail == nullptr) {
        if (fake->script.size_answer && required != nullptr) *required = static_cast<DWORD>(needed);
        ::SetLastError(fake->script.size_answer ? ERROR_INSUFFICIENT_BUFFER
                                                : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // `size` counts the whole structure in bytes. A buffer without room for the path and its
    // terminator is refused here, before the copy below could run past its end.
    if (!fake->script.detail || size < needed) {
        ::SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // The extra unit copies the terminator, which the adapter needs because no path length is
    // returned to it.
    std::memcpy(detail->DevicePath, fake->script.path.c_str(),
                (fake->script.path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL WINAPI FakeDestroyDeviceInfoList(HDEVINFO list) {
    fake->calls.push_back("SetupDiDestroyDeviceInfoList list=" +
                          Hex(reinterpret_cast<std::uintptr_t>(list)));
    return TRUE;
}

// Narrow turns the wide path back into a plain string for the log, so a test can compare it with
// the path it passed to Open.
HANDLE WINAPI FakeCreateFile(LPCWSTR path, DWORD access, DWORD share,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                             HANDLE template_file) {
    fake->calls.push_back("CreateFileW path=" + Narrow(path) + " access=" + Hex(access) +
                          " share=" + Hex(share) + " security=" + PointerText(security) +
                          " disposition=" + std::to_string(disposition) + " flags=" + Hex(flags) +
                          " template=" + PointerText(template_file));
    if (!fake->script.open) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return kHandle;
}

BOOL WINAPI FakeDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out,
                                DWORD out_size, LPDWORD returned, LPOVERLAPPED overlapped) {
    const auto* in_bytes = static_cast<const std::uint8_t*>(in);
    fake->calls.push_back(
        "DeviceIoControl handle=" + Hex(reinterpret_cast<std::uintptr_t>(device)) +
        " code=" + Hex(code) + " in=" + BytesText(in_bytes, in_size) + " out=" + PointerText(out) +
        " size=" + std::to_string(out_size) + " returned=" + PointerText(returned) +
        " overlapped=" + PointerText(overlapped));
    // A null input becomes an empty vector, so the scripted driver never has to deal with a null
    // pointer.
    const Bytes input = in_bytes == nullptr ? Bytes{} : Bytes(in_bytes, in_bytes + in_size);
    // Starts at zero, so a driver that does not set the count reports no bytes.
    DWORD count = 0;
    const bool ok = fake->driver(code, input, static_cast<std::uint8_t*>(out), out_size, count);
    // The count is handed over before success is looked at, so a driver that fails may still
    // report one.
    if (returned != nullptr) *returned = count;
    if (!ok) ::SetLastError(ERROR_GEN_FAILURE);
    return ok;
}

BOOL WINAPI FakeReadFile(HANDLE device, LPVOID buffer, DWORD size, LPDWORD read,
                         LPOVERLAPPED overlapped) {
    fake->calls.push_back("ReadFile handle=" + Hex(reinterpret_cast<std::uintptr_t>(device)) +
                          " buffer=" + PointerText(buffer) + " size=" + std::to_string(size) +
                          " read=" + PointerText(read) + " overlapped=" + PointerText(overlapped));
    // A failed read touches neither the buffer nor the count. The zero that the frame test expects
    // after a failure must therefore come from the adapter.
    if (!fake->reads) {
        ::SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // Cut to the smaller of the two: a 7-byte frame read into 16 bytes gives 7, and a longer frame
    // would give 16, never writing past the buffer.
    const DWORD count = std::min<DWORD>(size, static_cast<DWORD>(fake->frame.size()));
    std::memcpy(buffer, fake->frame.data(), count);
    *read = count;
    return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
    fake->calls.push_back("CloseHandle handle=" + Hex(reinterpret_cast<std::uintptr_t>(handle)));
    return TRUE;
}

// The entries go by position and must keep the order of DriverCalls. FakeDestroyDeviceInfoList and
// FakeCloseHandle have the same signature, so swapping those two would still compile and show up
// only in the logged calls.
constexpr DriverCalls kFakeCalls{&FakeGetClassDevs,
                                 &FakeEnumDeviceInterfaces,
                                 &FakeGetDeviceInterfaceDetail,
                                 &FakeDestroyDeviceInfoList,
                                 &FakeCreateFile,
                                 &FakeDeviceIoControl,
                                 &FakeReadFile,
                                 &FakeCloseHandle};

// The expected calls, spelled out once: the class's GUID, present devices' interfaces
// (DIGCF_PRESENT 0x2 | DIGCF_DEVICEINTERFACE 0x10), member 0, the x86-64 structure sizes.
const std::string kClassDevs =
    "SetupDiGetClassDevsW class={84DC854A-0A93-4557-BB17-71AB4B1A0CB9} enumerator=null "
    "parent=null flags=0x12";
// cbSize=32 is the 64-bit layout: 4 for the size, 16 for the GUID, 4 for the flags and 8 for the
// pointer-sized Reserved.
const std::string kEnum =
    "SetupDiEnumDeviceInterfaces list=0x4C1 device=null "
    "class={84DC854A-0A93-4557-BB17-71AB4B1A0CB9} member=0 cbSize=32";
const std::string kSizeQuery =
    "SetupDiGetDeviceInterfaceDetailW list=0x4C1 interface=member0 detail=null size=0 "
    "required=set device=null";
// The two sizes differ on purpose. cbSize is the fixed size of the declared structure (4 + 2,
// padded to 8), while `size` is the whole buffer including the path.
std::string DetailQuery(std::size_t size) {
    return "SetupDiGetDeviceInterfaceDetailW list=0x4C1 interface=member0 detail=cbSize=8 "
           "size=" +
           std::to_string(size) + " required=null device=null";
}
const std::string kDestroy = "SetupDiDestroyDeviceInfoList list=0x4C1";

// Gives each test a fresh FakeSystem and an adapter wired to the fakes. device_ is made before the
// constructor body sets `fake` and destroyed after the destructor has cleared it, so neither
// making nor destroying the adapter may call through the table.
class DriverDeviceTest : public ::testing::Test {
protected:
    DriverDeviceTest() { fake = &system_; }
    ~DriverDeviceTest() override { fake = nullptr; }

    FakeSystem system_;
    std::unique_ptr<DeviceIo> device_ = MakeDriverDevice(kFakeCalls);
};

// One run of Find: the script, the expected result and the exact calls in order. GoogleTest picks
// up PrintTo and shows the case's name in place of the raw bytes.
struct FindCase {
    const char* name;
    Script script;
    bool found;
    std::vector<std::string> calls;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

// `units` counts the whole path without its terminator, including the four-unit prefix:
// PathOf(511) is the prefix and 507 letters. It must be at least 4, or the subtraction wraps
// round.
std::wstring PathOf(std::size_t units) { return L"\\\\?\\" + std::wstring(units - 4, L'x'); }

class DriverDiscovery : public DriverDeviceTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(DriverDiscovery, AsksTheSystemInOrderAndReleasesTheList) {
    const FindCase& c = GetParam();
    system_.script = c.script;
    // A value Find would not produce, so the check below shows that a failed search leaves the
    // caller's string alone.
    std::string path = "before";
    EXPECT_EQ(device_->Find(path), c.found);
    EXPECT_EQ(path, c.found ? Narrow(c.script.path) : "before");
    // Compares order and number as well as text, so a list released twice or not at all fails the
    // case.
    EXPECT_THAT(system_.calls, ElementsAreArray(c.calls));
}

// Only NoList ends without kDestroy, since there is no list to release; every other failure must
// still release it. PathTooLong and EmptyPath are turned down after the detail call has succeeded,
// so their calls match those of a successful search and only the result differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverDiscovery,
    ::testing::Values(FindCase{"Found",
                               {},
                               true,
                               {kClassDevs, kEnum, kSizeQuery,
                                DetailQuery(DetailBytes(Script{}.path)), kDestroy}},
                      FindCase{"NoList", {.list = false}, false, {kClassDevs}},
                      FindCase{"NoDevice", {.member = false}, false, {kClassDevs, kEnum, kDestroy}},
                      FindCase{"NoSizeForTheDetail",
                               {.size_answer = false},
                               false,
                               {kClassDevs, kEnum, kSizeQuery, kDestroy}},
                      FindCase{"DetailFails",
                               {.detail = false},
                               false,
                               {kClassDevs, kEnum, kSizeQuery,
                                DetailQuery(DetailBytes(Script{}.path)), kDestroy}},
                      // 511 units and the terminator fill the station's path buffer exactly.
                      FindCase{"LongestPath",
                               {.path = PathOf(511)},
                               true,
                               {kClassDevs, kEnum, kSizeQuery, DetailQuery(4 + 512 * 2), kDestroy}},
                      FindCase{"PathTooLong",
                               {.path = PathOf(512)},
                               false,
                               {kClassDevs, kEnum, kSizeQuery, DetailQuery(4 + 513 * 2), kDestroy}},
                      FindCase{"EmptyPath",
                               {.path = L""},
                               false,
                               {kClassDevs, kEnum, kSizeQuery, DetailQuery(4 + 2), kDestroy}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DriverDeviceTest, OpensTheDeviceByItsWidePathForReadingAndWritingShared) {
    // Letters outside ASCII must survive the way to the wide call and back, since the logged path
    // is compared with this one.
    const std::string path = "\\\\?\\usb#Фото Анна#写真";
    EXPECT_EQ(device_->Open(path), reinterpret_cast<DeviceHandle>(kHandle));
    // The second open fails only in its answer. The adapter must ask in the same way, so the same
    // call text is expected twice.
    system_.script.open = false;
    EXPECT_EQ(device_->Open(path), kInvalidDevice);
    const std::string call = "CreateFileW path=" + path +
                             " access=0xC0000000 share=0x3 security=null disposition=3 "
                             "flags=0x0 template=null";
    EXPECT_THAT(system_.calls, ElementsAre(call, call));
}

struct ControlCase {
    const char* name;
    std::uint32_t code;
    Bytes in;
    // Size of the buffer handed to Control. Zero stands for a request without output, which must
    // reach the system as a null pointer.
    std::size_t out_size;
    Bytes reply;  // what the driver writes and counts
    bool ok;
    friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
};

class DriverControl : public DriverDeviceTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(DriverControl, PassesTheBytesBothWaysAndTheCount) {
    const ControlCase& c = GetParam();
    system_.driver = [&](DWORD, const Bytes&, std::uint8_t* out, DWORD out_size, DWORD& count) {
        // The expectation does not stop the copy on the next line; it reports a case whose reply
        // is larger than its out_size.
        EXPECT_LE(c.reply.size(), out_size);
        // Without a reply `out` may be null, so the copy is skipped.
        if (!c.reply.empty()) std::memcpy(out, c.reply.data(), c.reply.size());
        count = static_cast<DWORD>(c.reply.size());
        return c.ok;
    };
    // Filled with 0xEE so that reply bytes the adapter failed to pass on would not match by
    // chance.
    Bytes out(c.out_size, 0xEE);
    // An unlikely starting value: the check after the call proves that Control sets the count
    // itself, to zero when the request fails.
    std::uint32_t returned = 12345;
    EXPECT_EQ(
        device_->Control(reinterpret_cast<DeviceHandle>(kHandle), c.code, c.in, out, returned),
        c.ok);
    EXPECT_EQ(returned, c.ok ? c.reply.size() : 0u);
    if (c.ok) {
        EXPECT_TRUE(std::equal(c.reply.begin(), c.reply.end(), out.begin()));
    }
    // An empty input must arrive as a null pointer too, not as a pointer to nothing. For
    // RegisterRead the input reads 0000610000002100, with register 33 as 21 in the seventh byte.
    EXPECT_THAT(system_.calls,
                ElementsAre("DeviceIoControl handle=0xD0 code=" + Hex(c.code) +
                            " in=" + (c.in.empty() ? "null" : BytesText(c.in.data(), c.in.size())) +
                            " out=" + (c.out_size == 0 ? "null" : "set") + " size=" +
                            std::to_string(c.out_size) + " returned=set overlapped=null"));
}

Bytes InfoBlock() {
    Bytes block(1542, 0);
    // The values run 0, 7, 14 and wrap at 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes
    // always differ, which makes shifted or swapped bytes visible.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    return block;
}

Bytes BlockWrite() {
    // The same 8-byte header as a single register write, here for register 25, followed by 256
    // data bytes from 255 down to 0: 264 bytes in one request.
    Bytes request{1, 0, 0x60, 0, 0, 0, 25, 0};
    for (int i = 0; i < 256; ++i) request.push_back(static_cast<std::uint8_t>(255 - i));
    return request;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverControl,
    ::testing::Values(
        // Register 33 read: direction 0, request 0x61, value 0, register 33; a 2-byte reply.
        ControlCase{
            "RegisterRead", kControlRequest, {0, 0, 0x61, 0, 0, 0, 33, 0}, 2, {0xD0, 0x02}, true},
        // Register 7 <- 125: the header alone, no output buffer.
        ControlCase{"RegisterWrite", kControlRequest, {1, 0, 0x60, 0, 125, 0, 7, 0}, 0, {}, true},
        ControlCase{"BlockWrite", kControlRequest, BlockWrite(), 0, {}, true},
        // The information block: no input, 1542 bytes out.
        ControlCase{"InfoBlock", kControlDeviceInfo, {}, 1542, InfoBlock(), true},
        ControlCase{"Fails", kControlRequest, {0, 0, 0x61, 0, 0, 0, 34, 0}, 2, {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DriverDeviceTest, ReadsAFrameSynchronouslyAndClosesTheHandleOnce) {
    const DeviceHandle handle = reinterpret_cast<DeviceHandle>(kHandle);
    system_.frame = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    Bytes buffer(16, 0);
    std::uint32_t count = 99;
    EXPECT_TRUE(device_->Read(handle, buffer, count));
    EXPECT_EQ(count, 7u);
    EXPECT_TRUE(std::equal(system_.frame.begin(), system_.frame.end(), buffer.begin()));
    system_.reads = false;
    // `count` still holds 7 from the first read, so the zero below shows that a failed read resets
    // it.
    EXPECT_FALSE(device_->Read(handle, buffer, count));
    EXPECT_EQ(count, 0u);
    device_->Close(handle);
    device_->Close(kInvalidDevice);  // nothing open: no call
    const std::string read = "ReadFile handle=0xD0 buffer=set size=16 read=set overlapped=null";
    EXPECT_THAT(system_.calls, ElementsAre(read, read, "CloseHandle handle=0xD0"));
}

// The camera link opens, reads the sensor's size and the information block, and closes
// through the adapter: the port carries what the link needs.
TEST_F(DriverDeviceTest, CarriesTheCameraLinksOpenAndClose) {
    // The control requests in short form, "rd 33" or "wr 6 0", kept apart from system_.calls so
    // that their order can be checked without the raw bytes.
    std::vector<std::string> requests;
    system_.driver = [&](DWORD code, const Bytes& in, std::uint8_t* out, DWORD out_size,
                         DWORD& count) {
        if (code == kControlDeviceInfo) {
            const Bytes block = InfoBlock();
            EXPECT_EQ(out_size, block.size());
            std::memcpy(out, block.data(), block.size());
            count = out_size;
            return true;
        }
        EXPECT_EQ(code, kControlRequest);
        EXPECT_GE(in.size(), 8u);
        // Both fields are stored low byte first: the value in bytes 4 and 5, the register in bytes
        // 6 and 7. The header {1, 0, 0x60, 0, 125, 0, 7, 0} gives register 7 and value 125.
        const unsigned reg = in[6] | in[7] << 8, value = in[4] | in[5] << 8;
        if (in[0] == 0) {  // a read: the sensor is 1280 x 1024
            // Registers other than the two for the size answer zero, so further reads by the link
            // still succeed.
            const std::uint16_t answer = reg == 33 ? 1280 : reg == 34 ? 1024 : 0;
            EXPECT_EQ(out_size, 2u);
            // Low byte first again: 1280 is 0x0500 and goes out as 00 05.
            out[0] = answer & 0xFF;
            out[1] = answer >> 8;
            count = 2;
            requests.push_back("rd " + std::to_string(reg));
        } else {
            // A write longer than the 8-byte header carries data and is listed as a block.
            requests.push_back((in.size() > 8 ? "blk " : "wr ") + std::to_string(reg) + " " +
                               std::to_string(value));
        }
        return true;
    };
    {
        // The inner scope ends the link before the checks, so anything its destructor might send
        // is already in the logs when the last entries are compared.
        CameraLink link(*device_);
        ASSERT_EQ(link.CamOpen(), CAM_OK);
        std::uint16_t word = 0;
        ASSERT_EQ(link.CamGetProperty(CamPropMaxWidth, &word, 2, nullptr), CAM_OK);
        EXPECT_EQ(word, 1280);
        ASSERT_EQ(link.CamGetProperty(CamPropMaxResolution, &word, 2, nullptr), CAM_OK);
        EXPECT_EQ(word, 10);
        ASSERT_EQ(link.CamGetProperty(CamPropInfoWord0, &word, 2, nullptr), CAM_OK);
        EXPECT_EQ(word, 0x0700) << "bytes 0 and 1 of the block, little-endian";
        EXPECT_EQ(link.CamClose(), CAM_OK);
    }
    // Guards the fixed indexes below. Calls 0 to 4 are the search (class list, member, size,
    // detail, release), call 5 opens the device and call 6 asks for the information block.
    ASSERT_GE(system_.calls.size(), 8u);
    // rfind with position 0 matches only at the start, so this checks the path; the other
    // arguments are checked in the test for Open.
    EXPECT_EQ(system_.calls[5].rfind("CreateFileW path=" + Narrow(Script{}.path), 0), 0u);
    EXPECT_EQ(system_.calls[6],
              "DeviceIoControl handle=0xD0 code=0x22E004 in=null out=set size=1542 "
              "returned=set overlapped=null");
    EXPECT_EQ(system_.calls.back(), "CloseHandle handle=0xD0");
    // With at least four requests, the first two and the last two cannot overlap. What the link
    // sends between them is left open, so only the start and the end of the exchange are fixed.
    ASSERT_GE(requests.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(requests.begin(), requests.begin() + 2),
                ElementsAre("rd 33", "rd 34"));
    EXPECT_THAT(std::vector<std::string>(requests.end() - 2, requests.end()),
                ElementsAre("wr 6 0", "wr 23 0"));
}

// Wine has no capture device: the real system calls find none, and a made-up path opens
// nothing.
TEST(DriverDeviceOnTheSystem, FindsNoDeviceWhereThereIsNone) {
    // Without an argument the adapter does not use the fakes. `fake` is null here, because this
    // test has no fixture, so a call that reached them would crash.
    const std::unique_ptr<DeviceIo> device = MakeDriverDevice();
    std::string path = "before";
    EXPECT_FALSE(device->Find(path));
    EXPECT_EQ(path, "before");
    EXPECT_EQ(device->Open("\\\\.\\VistaroNoSuchCaptureDevice"), kInvalidDevice);
    // Closing the invalid handle must be harmless on the real system as well, since a caller may
    // close after a failed open.
    device->Close(kInvalidDevice);
}

}  // namespace
}  // namespace vistaro
