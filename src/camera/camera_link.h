// The camera link: opens the capture device, keeps a shadow of its registers, exposes numbered
// camera properties, runs the frame stream and turns frames into pictures.
//
// One object per device, owned by its user; every operation runs on the caller's thread and
// answers a CamStatus. The names are those the rest of the station speaks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "camera/cam_types.h"
#include "camera/jpeg_decoder.h"
#include "platform/device_io.h"
#include "platform/log.h"

namespace vistaro {

class CameraLink {
public:
    // `log` receives a warning for every device request that fails and every grab that brings
    // no usable frame; it must outlive the link (closing at destruction may still write).
    explicit CameraLink(DeviceIo& device, Log& log = NullLog());
    ~CameraLink();
    CameraLink(const CameraLink&) = delete;
    CameraLink& operator=(const CameraLink&) = delete;

    // Opens the device and brings it to its initial state. CAM_OK also when already open.
    [[nodiscard]] CamStatus CamOpen();
    // Stops the stream, switches the head off, closes the device, releases buffers and decoder.
    CamStatus CamClose();

    // Grabs one frame into `buffer` in the stored format. `returned` must not be null.
    [[nodiscard]] CamStatus CamGrabFrame(void* buffer, std::uint32_t size, std::uint32_t* returned);
    [[nodiscard]] CamStatus CamGetProperty(std::uint32_t id, void* buffer, std::uint32_t size,
                                           std::uint32_t* returned);
    // `length` matters only for raw registers (256-511): above 2 the request carries a data
    // block of `length` bytes taken from `data` (zeros where `data` is shorter).
    [[nodiscard]] CamStatus CamSetProperty(std::uint32_t id, std::int32_t value,
                                           std::uint32_t length,
                                           std::span<const std::uint8_t> data = {});

    // The transport the properties and the frame path are built on.
    CamStatus CamWriteRegister(std::uint16_t reg, std::uint16_t value);
    CamStatus CamReadRegister(std::uint16_t reg, std::uint16_t* destination);
    CamStatus CamWriteBlock(std::uint16_t reg, std::span<const std::uint8_t> block);

    bool IsOpen() const { return handle_ != kInvalidDevice; }

    // Whether the picture of the last CamGrabFrame came from a whole frame: a compressed frame
    // decoded to its last MCU with its entropy data ending at the end marker there, or an
    // uncompressed one read to its full length. The grab answers CAM_OK for a damaged frame
    // all the same, for the live picture shows frames as they decode; a still must not be
    // made from one. False when the grab failed; a frame passed on in CAM_FORMAT_JPEG is not
    // decoded here and counts as whole.
    bool LastGrabWhole() const { return lastGrabWhole_; }
    // Why the last grab brought no whole frame, for the log; empty when it did.
    const std::string& LastGrabFault() const { return lastGrabFault_; }

    // The diagnostic log, for a program that creates the link before its log. The callers go on
    // ignoring the statuses they always have; the log is where a failure leaves its trace.
    void SetLog(Log& log) { log_ = &log; }

private:
    // The last value written to every stored property, as the device should hold it.
    struct Shadow {
        std::uint16_t reg1, windowLeft, windowTop, toneLift, reg48, headParam2, reg5, stream,
            compressedTransfer, jpegQuality, headCommand, reg9, frameFormat, toneCurve, reg15,
            reg17, reg18, reg19, reg20, headParam, resolution, frameWidth, frameHeight, windowWidth,
            windowHeight, maxResolution, maxWidth, maxHeight, reg35, reg36, reg37, reg2,
            windowScale;
    };
    // Byte counts fixed at stream start, and what the last grab read.
    struct FrameCounts {
        std::uint32_t output, conversion, transfer, lastFrame;
    };

    // One register request; `operation` names the public call it serves, for the log.
    CamStatus ControlRequest(std::string_view operation, std::span<const std::uint8_t> request,
                             std::span<std::uint8_t> out, std::uint32_t* returned);

    // A warning for a failure, its text built only when warnings are on. A failure identical
    // to the one before is counted instead of written again, so a device that fails every
    // preview frame leaves one line and a count rather than forty lines a second.
    template <class Format>
    void Failed(std::string_view operation, Format&& format) {
        if (log_->Enabled(LogLevel::Warning)) RecordFailure(operation, format());
    }
    void RecordFailure(std::string_view operation, std::string text);
    // Writes how often the last failure repeated, if it did; a success or the close ends a run.
    void EndFailureRun();
    void ResetState();
    void AssignInitialValues();
    void SendInitialSettings();

    CamStatus GetNamed(std::uint32_t id, std::uint8_t* buffer, std::uint32_t size,
                       std::uint32_t* returned);
    CamStatus SetNamed(std::uint32_t id, std::uint16_t value);
    CamStatus GetRaw(std::uint32_t id, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* returned);
    CamStatus SetRaw(std::uint32_t id, std::int32_t value, std::uint32_t length,
                     std::span<const std::uint8_t> data);
    CamStatus GetText(std::uint32_t offset, bool wide, std::uint8_t* buffer, std::uint32_t size,
                      std::uint32_t* returned);
    CamStatus StoreAndWrite(std::uint16_t& stored, std::uint16_t value, std::uint16_t reg);
    CamStatus SelectResolution(std::uint16_t mode);
    CamStatus SetFrameOrWindowSize(std::uint32_t id, std::uint16_t value);
    CamStatus SetWindowScale(std::uint16_t scale);
    void WriteGeometry();
    CamStatus UploadQuantTable();
    CamStatus UploadToneCurve();

    void StartStream(std::uint16_t value);
    void StopStream();
    bool StreamRunning() const { return shadow_.stream != 0; }
    CamStatus GrabConverted(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* returned);
    // One frame read from the device; a failure is logged. Only a whole, usable frame ends a
    // run of failures: a read that brings a frame the decoder refuses does not.
    bool ReadFrame(std::span<std::uint8_t> out, std::uint32_t& bytesRead);
    // Whether the frame just decoded was whole; what it met that is not is logged.
    void NoteDecodedFrame();
    // Why the decoder refused the last frame, for the log.
    std::string DecoderRefusal() const;
    static bool Fit(std::vector<std::uint8_t>& buffer, std::uint32_t bytes);

    DeviceIo& device_;
    Log* log_;
    DeviceHandle handle_ = kInvalidDevice;
    Shadow shadow_{};
    std::uint16_t headPower_ = 0;
    FrameCounts counts_{};
    std::vector<std::uint8_t> conversion_;  // one packed 4:2:2 frame
    std::vector<std::uint8_t> transfer_;    // one compressed frame as read
    JpegDecHandle decoder_;
    std::array<std::uint8_t, kDeviceInfoBytes> info_{};
    // The failure last written and how often it has recurred since.
    struct FailureRun {
        std::string operation;
        std::string text;
        std::uint64_t repeats = 0;
    };
    FailureRun lastFailure_;
    bool lastGrabWhole_ = false;
    std::string lastGrabFault_ = "no frame grabbed yet";
};

}  // namespace vistaro
