// The frame stream: start, stop, and grabbing one frame into the caller's picture.
#include <string>

#include "camera/camera_link.h"
#include "camera/pixel_convert.h"

namespace vistaro {

void CameraLink::StartStream(std::uint16_t value) {
    Shadow& s = shadow_;
    s.stream = value;
    const std::uint32_t pixels = std::uint32_t{s.frameWidth} * s.frameHeight;
    // Starting again while running is how the transfer mode is switched without a stop; held
    // buffers are matched to the new counts at the next grab.
    if (s.frameFormat == CAM_FORMAT_JPEG || s.compressedTransfer == 1) {
        (void)CamWriteRegister(reg::kTransferEncoding, kTransferCompressed);
        counts_.transfer = 3 * pixels;
    } else {
        (void)CamWriteRegister(reg::kTransferEncoding, kTransferUncompressed);
        counts_.transfer = 2 * pixels;
    }
    (void)CamWriteRegister(reg::kStream, 1);
    counts_.output = static_cast<std::uint32_t>(
        FrameOutputBytes(static_cast<CamFormat>(s.frameFormat), s.frameWidth, s.frameHeight));
    counts_.conversion = 2 * pixels;
}

void CameraLink::StopStream() {
    shadow_.stream = 0;
    (void)CamWriteRegister(reg::kStream, 0);
    conversion_ = {};
    transfer_ = {};
}

bool CameraLink::Fit(std::vector<std::uint8_t>& buffer, std::uint32_t bytes) {
    if (buffer.size() == bytes) return true;
    try {
        std::vector<std::uint8_t> fresh(bytes);
        buffer.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;  // the buffer already held stays held
    }
    return true;
}

CamStatus CameraLink::CamGrabFrame(void* buffer, std::uint32_t size, std::uint32_t* returned) {
    lastGrabWhole_ = false;
    lastGrabFault_ = "the grab failed";
    if (!IsOpen() || returned == nullptr || (buffer == nullptr && size > 0)) {
        Failed("CamGrabFrame", [&] {
            return std::string(IsOpen() ? "refused: no buffer or no count given"
                                        : "refused: the device is not open");
        });
        return CAM_ERROR;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);

    if (shadow_.frameFormat == CAM_FORMAT_JPEG) {
        std::uint32_t bytesRead = 0;
        if (!ReadFrame(std::span<std::uint8_t>(out, size), bytesRead)) return CAM_ERROR;
        *returned = counts_.lastFrame = bytesRead;
        lastGrabWhole_ = true;
        lastGrabFault_.clear();
        EndFailureRun();
        return CAM_OK;
    }
    return GrabConverted(out, size, returned);
}

bool CameraLink::ReadFrame(std::span<std::uint8_t> out, std::uint32_t& bytesRead) {
    if (!device_.Read(handle_, out, bytesRead)) {
        Failed("CamGrabFrame", [&] {
            return "the read of a frame into " + std::to_string(out.size()) + " bytes failed";
        });
        return false;
    }
    return true;
}

CamStatus CameraLink::GrabConverted(std::uint8_t* buffer, std::uint32_t size,
                                    std::uint32_t* returned) {
    // The picture is converted with the geometry stored now, which must still fit the buffers
    // sized at the last stream start and the caller's buffer: a frame size changed while the
    // stream ran is refused until the next start, never converted past a buffer's end.
    const std::uint32_t width = shadow_.frameWidth;
    const std::uint32_t height = shadow_.frameHeight;
    const auto format = static_cast<CamFormat>(shadow_.frameFormat);
    const auto sizeText = [&] { return std::to_string(width) + "x" + std::to_string(height); };
    if (std::uint64_t{2} * width * height > counts_.conversion) {
        Failed("CamGrabFrame", [&] {
            return "refused: the frame size " + sizeText() +
                   " outgrew the buffers of the stream's start";
        });
        return CAM_ERROR;
    }
    if (const std::size_t needed = FrameOutputBytes(format, width, height); needed > size) {
        Failed("CamGrabFrame", [&] {
            return "refused: a " + sizeText() + " picture needs " + std::to_string(needed) +
                   " bytes, the buffer holds " + std::to_string(size);
        });
        return CAM_BUFFER_TOO_SMALL;
    }

    const auto noMemory = [&](std::uint32_t bytes) {
        Failed("CamGrabFrame", [&] {
            return "no memory for a frame buffer of " + std::to_string(bytes) + " bytes";
        });
        return CAM_ERROR;
    };
    if (!Fit(conversion_, counts_.conversion)) return noMemory(counts_.conversion);
    std::uint32_t bytesRead = 0;
    if (shadow_.compressedTransfer == 1) {
        if (!decoder_) {
            Failed("CamGrabFrame", [] { return std::string("no frame decoder"); });
            return CAM_ERROR;
        }
        if (!Fit(transfer_, counts_.transfer)) return noMemory(counts_.transfer);
        if (!ReadFrame(transfer_, bytesRead)) return CAM_ERROR;
        std::uint32_t frameWidth = 0, frameHeight = 0;
        if (JpegDecReadHeaders(decoder_.get(), transfer_.data(), bytesRead, &frameWidth,
                               &frameHeight) != 0) {
            Failed("CamGrabFrame", [&] {
                return "a compressed frame of " + std::to_string(bytesRead) +
                       " bytes was refused: " + DecoderRefusal();
            });
            return CAM_ERROR;
        }
        // A frame larger than the one configured would not fit the picture: refuse it whole.
        if (frameWidth > width || frameHeight > height) {
            Failed("CamGrabFrame", [&] {
                return "a compressed frame of " + std::to_string(frameWidth) + "x" +
                       std::to_string(frameHeight) + " is larger than the " + sizeText() +
                       " configured: refused";
            });
            return CAM_ERROR;
        }
        if (JpegDecDecode(decoder_.get(), conversion_.data(), conversion_.size()) != 0) {
            Failed("CamGrabFrame", [&] {
                return "a compressed frame of " + std::to_string(bytesRead) +
                       " bytes does not decode: " + DecoderRefusal();
            });
            return CAM_ERROR;
        }
        NoteDecodedFrame();
    } else {
        // Switching compressed transfer off without a restart leaves a larger transfer count;
        // the read still stops at the end of the conversion buffer.
        const std::size_t limit = std::min<std::size_t>(counts_.transfer, conversion_.size());
        if (!ReadFrame(std::span<std::uint8_t>(conversion_.data(), limit), bytesRead))
            return CAM_ERROR;
        if (bytesRead < limit) {
            lastGrabFault_ = "short read: " + std::to_string(bytesRead) + " of " +
                             std::to_string(limit) + " bytes";
            Failed("CamGrabFrame", [&] {
                return lastGrabFault_ + "; the rest of the picture is the frame before";
            });
        } else {
            lastGrabWhole_ = true;
            lastGrabFault_.clear();
            EndFailureRun();
        }
    }
    // A short read is converted as it is: the rest of the buffer holds the previous frame.
    ConvertPacked422(conversion_.data(), buffer, width, height, format);
    *returned = counts_.output;
    counts_.lastFrame = bytesRead;
    return CAM_OK;
}

void CameraLink::NoteDecodedFrame() {
    JpegDecInfo info;
    if (JpegDecGetInfo(decoder_.get(), &info) != 0) return;
    // Codes outside the standard's tables and runs past a block's end are decoded as defined
    // and shown in the live picture; they leave a trace here, and the still is not made from
    // such a frame. The text has no counts, so that a device that sends such frames all the
    // time leaves one line and a count of repeats; vistaro-frame shows the counts of one frame.
    if (info.outOfTableCodes != 0 || info.runsPastBlockEnd != 0)
        Failed("CamGrabFrame", [&] {
            return std::string("a compressed frame holds ") +
                   (info.outOfTableCodes != 0 ? "codes outside the standard tables" : "") +
                   (info.outOfTableCodes != 0 && info.runsPastBlockEnd != 0 ? " and " : "") +
                   (info.runsPastBlockEnd != 0 ? "zero runs past a block's end" : "") +
                   ", decoded as defined";
        });
    if (info.completeness != JpegDecCompleteness::kWhole) {
        lastGrabFault_ = std::string("a compressed frame is not whole: ") +
                         JpegDecCompletenessText(info.completeness);
        Failed("CamGrabFrame", [&] { return lastGrabFault_; });
        return;
    }
    lastGrabWhole_ = true;
    lastGrabFault_.clear();
    EndFailureRun();
}

std::string CameraLink::DecoderRefusal() const {
    JpegDecInfo info;
    if (JpegDecGetInfo(decoder_.get(), &info) != 0) return "no decoder";
    return JpegDecRefusalText(info.refusal);
}

}  // namespace vistaro
