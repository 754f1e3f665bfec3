// Status codes, property identifiers and frame formats of the camera link.
#pragma once

#include <cstdint>

namespace vistaro {

// Every public camera-link call answers one of these; no other codes exist.
enum CamStatus : int {
    CAM_OK = 0,
    CAM_ERROR = 1,  // no device, a device request failed, or no memory
    CAM_UNSUPPORTED = 3,
    CAM_OUT_OF_RANGE = 5,
    CAM_BUSY = 7,  // refused (or done but reported) because the stream runs or a setting locks it
    CAM_BUFFER_TOO_SMALL = 8,
};

// Named camera properties. Identifiers 256-511 address device registers directly.
enum CamProp : std::uint32_t {
    CamPropReg1 = 1,
    CamPropWindowLeft = 2,
    CamPropWindowTop = 3,
    CamPropToneLift = 4,
    CamPropReg48 = 5,
    CamPropHeadParam2 = 6,
    CamPropReg5 = 7,
    CamPropStream = 8,
    CamPropCompressedTransfer = 9,
    CamPropJpegQuality = 10,
    CamPropHeadCommand = 11,
    CamPropReg9 = 12,
    CamPropFrameFormat = 13,
    CamPropToneCurve = 14,
    CamPropReg42 = 15,
    CamPropReg14 = 16,
    CamPropReg15 = 17,
    CamPropReg17 = 18,
    CamPropReg18 = 19,
    CamPropInfoWord1 = 20,
    CamPropInfoText1 = 21,
    CamPropInfoText1W = 22,
    CamPropReg19 = 23,
    CamPropReg20 = 24,
    CamPropHeadPower = 25,
    CamPropInfoWord2 = 26,
    CamPropInfoText2 = 27,
    CamPropInfoText2W = 28,
    CamPropHeadParam = 29,
    CamPropResolution = 30,
    CamPropFrameWidth = 31,
    CamPropFrameHeight = 32,
    CamPropWindowWidth = 33,
    CamPropWindowHeight = 34,
    CamPropMaxResolution = 35,
    CamPropMaxWidth = 36,
    CamPropMaxHeight = 37,
    CamPropReg35 = 38,
    CamPropInfoText3 = 39,
    CamPropInfoText3W = 40,
    CamPropReg36 = 41,
    CamPropReg37 = 42,
    CamPropInfoWord0 = 43,
    CamPropReg8 = 44,
    CamPropReg16 = 45,
    CamPropReg2 = 46,
    CamPropWindowScale = 47,
    CamPropFrameBytes = 48,
};

inline constexpr std::uint32_t kCamRawFirst = 256;
inline constexpr std::uint32_t kCamRawLast = 511;

// Pixel formats a grab can deliver (the stored CamPropFrameFormat).
enum CamFormat : std::uint16_t {
    CAM_FORMAT_BGR24 = 2,   // 3 bytes per pixel, blue first, bottom row first
    CAM_FORMAT_RGB565 = 4,  // little-endian 16-bit words, bottom row first
    CAM_FORMAT_LUMA8 = 6,   // one luma byte per pixel, bottom row first
    CAM_FORMAT_JPEG = 11,   // the compressed frame as it came from the device
};

// Device registers the link writes and reads.
namespace reg {
inline constexpr std::uint16_t kHeadParam2 = 4;
inline constexpr std::uint16_t kStream = 6;
inline constexpr std::uint16_t kHeadCommand = 7;
inline constexpr std::uint16_t kTransferEncoding = 10;
inline constexpr std::uint16_t kToneCurve = 13;
inline constexpr std::uint16_t kHeadPower = 23;
inline constexpr std::uint16_t kQuantTable = 25;
inline constexpr std::uint16_t kHeadParam = 26;
inline constexpr std::uint16_t kWindowWidth = 27;
inline constexpr std::uint16_t kWindowHeight = 28;
inline constexpr std::uint16_t kFrameWidth = 29;
inline constexpr std::uint16_t kFrameHeight = 30;
inline constexpr std::uint16_t kWindowLeft = 31;
inline constexpr std::uint16_t kWindowTop = 32;
inline constexpr std::uint16_t kMaxWidth = 33;
inline constexpr std::uint16_t kMaxHeight = 34;
}  // namespace reg

// Register 10: what the device sends while streaming.
inline constexpr std::uint16_t kTransferCompressed = 16;
inline constexpr std::uint16_t kTransferUncompressed = 0;

// Control request header fields.
inline constexpr std::uint16_t kRequestWrite = 0x60;
inline constexpr std::uint16_t kRequestRead = 0x61;
inline constexpr std::uint32_t kRequestHeaderBytes = 8;
inline constexpr std::uint32_t kUploadBlockBytes = 256;

// The information block read at open.
inline constexpr std::uint32_t kDeviceInfoBytes = 1542;
inline constexpr std::uint32_t kInfoTextUnits = 256;
inline constexpr std::uint32_t kInfoText1Offset = 4;
inline constexpr std::uint32_t kInfoWord2Offset = 516;
inline constexpr std::uint32_t kInfoText2Offset = 518;
inline constexpr std::uint32_t kInfoText3Offset = 1030;

}  // namespace vistaro
