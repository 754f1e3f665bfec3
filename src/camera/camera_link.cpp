// Device connection, control transport, opening and closing.
#include "camera/camera_link.h"

#include <string>

#include "camera/cam_tables.h"

namespace vistaro {
namespace {

using RequestHeader = std::array<std::uint8_t, kRequestHeaderBytes>;

// Four little-endian words: direction, request code, value, register.
RequestHeader Header(std::uint16_t direction, std::uint16_t request, std::uint16_t value,
                     std::uint16_t reg) {
    // The low byte goes first in each word, and the shifts give that order whatever the host's own
    // byte order is. Register 300 (0x012C) becomes the bytes 0x2C, 0x01.
    return {static_cast<std::uint8_t>(direction), static_cast<std::uint8_t>(direction >> 8),
            static_cast<std::uint8_t>(request),   static_cast<std::uint8_t>(request >> 8),
            static_cast<std::uint8_t>(value),     static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(reg),       static_cast<std::uint8_t>(reg >> 8)};
}

// Reads back one word that Header laid down: offset 2 is the request code, 4 the value, 6 the
// register. The caller must make sure that offset + 1 lies inside the span, for nothing is checked
// here.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// What a register request asked for, as the log names it: "register 7 value 137" for a write,
// "register 25, 256 bytes" for a block, "register 33, 2 bytes" for a read.
std::string DescribeRequest(std::span<const std::uint8_t> request, std::size_t answerBytes) {
    const std::string reg = "register " + std::to_string(Word(request, 6));
    if (Word(request, 2) == kRequestRead)
        return reg + ", " + std::to_string(answerBytes) + " bytes";
    // A write with bytes beyond the header is a block write, whose value word is 0 and says
    // nothing, so its payload size is named instead.
    if (request.size() > kRequestHeaderBytes)
        return reg + ", " + std::to_string(request.size() - kRequestHeaderBytes) + " bytes";
    return reg + " value " + std::to_string(Word(request, 4));
}

}  // namespace

CameraLink::CameraLink(DeviceIo& device, Log& log) : device_(device), log_(&log) {}

CameraLink::~CameraLink() { CamClose(); }

// Compares each failure with the last one written, by operation and text together. Three identical
// failures in a row write one line and leave the count at 2; the line "the same failure 2 more
// times" follows when the run ends.
void CameraLink::RecordFailure(std::string_view operation, std::string text) {
    if (operation == lastFailure_.operation && text == lastFailure_.text) {
        ++lastFailure_.repeats;
        return;
    }
    // The old run is closed before the new text is written, so its repeat count stands in the log
    // ahead of the failure that broke it.
    EndFailureRun();
    log_->Write(LogLevel::Warning, operation, text);
    lastFailure_ = {std::string(operation), std::move(text), 0};
}

void CameraLink::EndFailureRun() {
    if (lastFailure_.operation.empty()) return;
    if (lastFailure_.repeats > 0)
        LogIf(*log_, LogLevel::Warning, lastFailure_.operation, [&] {
            return "the same failure " + std::to_string(lastFailure_.repeats) + " more time" +
                   (lastFailure_.repeats == 1 ? "" : "s");
        });
    // An empty operation means that no run is open. Clearing it here makes further calls silent,
    // which matters because every successful control request comes through this method.
    lastFailure_ = {};
}

// Register reads and writes, single or block, all go through here, so failures are logged and runs
// ended in one place. On failure `returned` keeps its old value; on success it receives the byte
// count the device reported.
CamStatus CameraLink::ControlRequest(std::string_view operation,
                                     std::span<const std::uint8_t> request,
                                     std::span<std::uint8_t> out, std::uint32_t* returned) {
    std::uint32_t count = 0;
    const bool ok = device_.Control(handle_, kControlRequest, request, out, count);
    if (!ok) {
        Failed(operation, [&] {
            return DescribeRequest(request, out.size()) + ": the control request failed";
        });
        return CAM_ERROR;
    }
    EndFailureRun();
    if (returned != nullptr) *returned = count;
    return CAM_OK;
}

CamStatus CameraLink::CamWriteRegister(std::uint16_t reg, std::uint16_t value) {
    const RequestHeader request = Header(1, kRequestWrite, value, reg);
    return ControlRequest("CamWriteRegister", request, {}, nullptr);
}

// `destination` is written only when the request succeeds, so a caller that sets it to 0
// beforehand reads 0 after a failure. It may be null.
CamStatus CameraLink::CamReadRegister(std::uint16_t reg, std::uint16_t* destination) {
    const RequestHeader request = Header(0, kRequestRead, 0, reg);
    // Zeroed first because a short answer is still assembled from both bytes: a single byte 0x19
    // gives 25.
    std::array<std::uint8_t, 2> answer{};
    std::uint32_t count = 0;
    const CamStatus status = ControlRequest("CamReadRegister", request, answer, &count);
    // A shorter answer still counts, its missing bytes read as zeros, as it always has.
    if (status == CAM_OK && count < answer.size())
        Failed("CamReadRegister", [&] {
            return "register " + std::to_string(reg) + " answered " + std::to_string(count) +
                   " of 2 bytes";
        });
    if (status == CAM_OK && destination != nullptr)
        *destination = static_cast<std::uint16_t>(answer[0] | (answer[1] << 8));
    return status;
}

CamStatus CameraLink::CamWriteBlock(std::uint16_t reg, std::span<const std::uint8_t> block) {
    std::vector<std::uint8_t> request;
    try {
        // Reserving the full size here leaves the assign and insert below nothing to allocate, so
        // this is the one place where memory for the request can run out.
        request.reserve(kRequestHeaderBytes + block.size());
    } catch (const std::bad_alloc&) {
        Failed("CamWriteBlock", [&] {
            return "register " + std::to_string(reg) + ", " + std::to_string(block.size()) +
                   " bytes: no memory for the request";
        });
        return CAM_ERROR;
    }
    const RequestHeader header = Header(1, kRequestWrite, 0, reg);
    request.assign(header.begin(), header.end());
    request.insert(request.end(), block.begin(), block.end());
    return ControlRequest("CamWriteBlock", request, {}, nullptr);
}

void CameraLink::ResetState() {
    shadow_ = {};
    headPower_ = 0;
    counts_ = {};
    conversion_ = {};
    transfer_ = {};
    decoder_.reset();
    info_ = {};
}

// Changes the shadow alone and sends nothing. Fields not listed keep the zeros of ResetState, so
// it belongs after that call and before SendInitialSettings, which reads these values.
void CameraLink::AssignInitialValues() {
    Shadow& s = shadow_;
    s.reg1 = 1;
    s.headParam2 = 125;
    s.reg5 = 125;
    s.jpegQuality = 75;
    s.headCommand = 125;
    s.reg9 = 1;
    s.frameFormat = CAM_FORMAT_RGB565;
    s.toneCurve = 70;
    s.headParam = 125;
    // Stores the number without selecting a mode: the frame and window sizes are still 0 after
    // this and no geometry is written while opening.
    s.resolution = 1;
    s.reg35 = 125;
    s.reg36 = 125;
    s.reg37 = 256;
    s.reg2 = 1;
    s.windowScale = 1;
}

// Relies on AssignInitialValues having run, since both table uploads are computed from the
// shadow's quality and tone values. With register 1 stored as 1, the request for register 37 comes
// back busy and its 256 stays in the shadow.
void CameraLink::SendInitialSettings() {
    // The order matters to the device: the head command and parameter registers must hold 125
    // before any other head traffic. Outcomes are not looked at; the shadow keeps the values.
    const Shadow& s = shadow_;
    (void)CamWriteRegister(1, s.reg1);
    (void)CamWriteRegister(5, s.reg5);
    (void)CamWriteRegister(48, s.reg48);
    (void)CamWriteRegister(reg::kHeadParam2, s.headParam2);
    (void)UploadQuantTable();
    (void)CamWriteRegister(reg::kHeadCommand, s.headCommand);
    (void)CamWriteRegister(9, s.reg9);
    (void)CamWriteRegister(15, s.reg15);
    (void)UploadToneCurve();
    (void)CamWriteRegister(17, s.reg17);
    (void)CamWriteRegister(18, s.reg18);
    (void)CamWriteRegister(19, s.reg19);
    (void)CamWriteRegister(20, s.reg20);
    // These go through the property rules, so register 37 stays unwritten while register 1 is
    // nonzero, as the device requires.
    (void)SetNamed(CamPropHeadParam, s.headParam);
    (void)SetNamed(CamPropReg35, s.reg35);
    (void)SetNamed(CamPropReg36, s.reg36);
    (void)SetNamed(CamPropReg37, s.reg37);
    (void)SetNamed(CamPropReg2, s.reg2);
    (void)CamWriteRegister(21, 0);
    (void)CamWriteRegister(46, 0);
}

// A second call on an open link returns at once and resets nothing, so settings made since the
// first call survive. After CAM_ERROR the link is closed.
CamStatus CameraLink::CamOpen() {
    if (IsOpen()) return CAM_OK;

    std::string path;
    if (!device_.Find(path)) {
        Failed("CamOpen", [] { return std::string("no capture device found"); });
    } else {
        handle_ = device_.Open(path);
        if (!IsOpen()) Failed("CamOpen", [&] { return "cannot open the device " + path; });
    }
    if (!IsOpen()) {
        CamClose();
        return CAM_ERROR;
    }

    // Has to come before the information request, because it also clears the block which that
    // request fills.
    ResetState();
    std::uint32_t infoBytes = 0;
    if (!device_.Control(handle_, kControlDeviceInfo, {}, info_, infoBytes)) {
        // Clears whatever a failed request may have left in the block. Opening goes on, as the
        // block feeds the information properties and not the register setup.
        info_ = {};
        Failed("CamOpen", [] {
            return "the information block request failed; its words and texts read as zeros";
        });
    }

    AssignInitialValues();
    (void)CamReadRegister(reg::kMaxWidth, &shadow_.maxWidth);
    (void)CamReadRegister(reg::kMaxHeight, &shadow_.maxHeight);
    // Needs both limits read first. If those reads fail the limits stay 0, and SelectResolution
    // then refuses every mode.
    shadow_.maxResolution = MaxResolution(shadow_.maxWidth, shadow_.maxHeight);
    SendInitialSettings();

    if (const int created = JpegDecCreate(decoder_, JPEGDEC_Y0CB_Y1CR); created != 0) {
        Failed("CamOpen", [&] {
            return "the frame decoder could not be created (status " + std::to_string(created) +
                   ")";
        });
        CamClose();
        return CAM_ERROR;
    }
    return CAM_OK;
}

// Also runs on a link that is not open, as after a failed CamOpen or from the destructor following
// an explicit close; the device steps are then skipped.
CamStatus CameraLink::CamClose() {
    if (IsOpen()) {
        // Stopping the stream and switching the head off both need the handle, so they come before
        // the device is closed.
        StopStream();
        headPower_ = 0;
        (void)CamWriteRegister(reg::kHeadPower, 0);
        device_.Close(handle_);
        // Marks the link closed, so that another CamClose does not close the same handle twice and
        // property calls are refused.
        handle_ = kInvalidDevice;
    }
    conversion_ = {};
    if (decoder_) (void)JpegDecDestroy(decoder_);
    // Repeats counted up to here are written now: nothing follows that would end the run.
    EndFailureRun();
    return CAM_OK;
}

}  // namespace vistaro
