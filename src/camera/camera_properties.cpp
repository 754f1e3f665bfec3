// Camera properties: stored settings, live register reads, geometry, table uploads, the
// information block and raw registers.
#include <algorithm>
#include <cstring>

#include "camera/cam_tables.h"
#include "camera/camera_link.h"

namespace vistaro {
namespace {

// The id is unsigned, so one comparison covers 0 to 127. An id that is neither named nor raw, such
// as 200, is answered with CAM_UNSUPPORTED.
bool IsNamed(std::uint32_t id) { return id < 128; }
bool IsRaw(std::uint32_t id) { return id >= kCamRawFirst && id <= kCamRawLast; }

// Stores the low byte first, so 256 becomes 0, 1. The caller must provide two writable bytes.
void PutWord(std::uint8_t* buffer, std::uint16_t value) {
    buffer[0] = static_cast<std::uint8_t>(value);
    buffer[1] = static_cast<std::uint8_t>(value >> 8);
}

// Appends one code point as UTF-8, the narrow encoding of this platform.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    // The branches follow the UTF-8 length limits: one byte below 0x80, two below 0x800, three
    // below 0x10000, four from there on.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The first byte carries the top bits and each later one six more. U+00E9 gives 0xC0 | 3 =
        // 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC splits into 2, 0x02 and 0x2C, which gives the bytes 0xE2, 0x82, 0xAC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Reached for code points joined from a surrogate pair. The highest of these is 0x10FFFF,
        // so the lead byte does not go beyond 0xF4.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The result can need more bytes than the text has units: one unit takes up to three bytes and a
// surrogate pair takes four. Malformed input does not fail; it is replaced unit by unit.
std::string Utf16ToUtf8(std::span<const std::uint16_t> units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t cp = units[i];
        // The index check comes before the look at the next unit, so a high surrogate at the very
        // end is not paired with memory past the span and falls through to the replacement below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The increment consumes the low half, which would otherwise be converted a
            // second time as an unpaired surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // an unpaired surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Information-block texts are capped at 512 bytes once converted, terminator included.
constexpr std::uint32_t kNarrowTextLimit = 512;

}  // namespace

// Even values held in the shadow are refused while the device is closed. A refusal made here
// touches neither `buffer` nor `returned`.
CamStatus CameraLink::CamGetProperty(std::uint32_t id, void* buffer, std::uint32_t size,
                                     std::uint32_t* returned) {
    if (!IsOpen()) return CAM_ERROR;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (IsRaw(id)) return GetRaw(id, bytes, size, returned);
    if (!IsNamed(id)) return CAM_UNSUPPORTED;
    return GetNamed(id, bytes, size, returned);
}

CamStatus CameraLink::CamSetProperty(std::uint32_t id, std::int32_t value, std::uint32_t length,
                                     std::span<const std::uint8_t> data) {
    if (!IsOpen()) return CAM_ERROR;
    if (IsRaw(id)) return SetRaw(id, value, length, data);
    if (!IsNamed(id)) return CAM_UNSUPPORTED;
    // Named properties are 16 bits wide, so the upper half of the value is dropped: -1 is passed
    // on as 65535 and 65536 as 0. `length` and `data` play no part for them.
    return SetNamed(id, static_cast<std::uint16_t>(value & 0xFFFF));
}

// Texts are handled first because a size of 0 is a length query for them, while for a word it is a
// buffer that is too small. The rest pick a word, from the shadow, the information block or the
// device, and share one ending.
CamStatus CameraLink::GetNamed(std::uint32_t id, std::uint8_t* buffer, std::uint32_t size,
                               std::uint32_t* returned) {
    switch (id) {
        case CamPropInfoText1: return GetText(kInfoText1Offset, false, buffer, size, returned);
        case CamPropInfoText1W: return GetText(kInfoText1Offset, true, buffer, size, returned);
        case CamPropInfoText2: return GetText(kInfoText2Offset, false, buffer, size, returned);
        case CamPropInfoText2W: return GetText(kInfoText2Offset, true, buffer, size, returned);
        case CamPropInfoText3: return GetText(kInfoText3Offset, false, buffer, size, returned);
        case CamPropInfoText3W: return GetText(kInfoText3Offset, true, buffer, size, returned);
        default: break;
    }
    // Every other named read answers a 16-bit word (or the 32-bit frame count): a missing or
    // too small buffer is refused rather than written past.
    if (buffer == nullptr && size > 0) return CAM_ERROR;
    // The word fills two bytes at most, so clearing first makes the rest of a larger buffer read
    // as zeros. At size 0 the pointer may be null and must not be touched.
    if (size > 0) std::memset(buffer, 0, size);

    const Shadow& s = shadow_;
    std::uint16_t word = 0;
    // The switch only notes which register to read; one request after it does the work. Properties
    // that leave this false are answered without any device traffic.
    bool live = false;
    std::uint16_t liveRegister = 0;
    // clang-format off
    switch (id) {
        case CamPropReg1: word = s.reg1; break;
        case CamPropWindowLeft: word = s.windowLeft; break;
        case CamPropWindowTop: word = s.windowTop; break;
        case CamPropToneLift: word = s.toneLift; break;
        case CamPropReg48: word = s.reg48; break;
        case CamPropHeadParam2: live = true; liveRegister = reg::kHeadParam2; break;
        case CamPropReg5: word = s.reg5; break;
        case CamPropStream: word = s.stream; break;
        case CamPropCompressedTransfer: word = s.compressedTransfer; break;
        case CamPropJpegQuality: word = s.jpegQuality; break;
        case CamPropHeadCommand: word = s.headCommand; break;
        case CamPropReg9: word = s.reg9; break;
        case CamPropFrameFormat: word = s.frameFormat; break;
        case CamPropToneCurve: word = s.toneCurve; break;
        case CamPropReg42: live = true; liveRegister = 42; break;
        case CamPropReg14: live = true; liveRegister = 14; break;
        case CamPropReg15: word = s.reg15; break;
        case CamPropReg17: word = s.reg17; break;
        case CamPropReg18: word = s.reg18; break;
        // The block is a byte array, so the word is copied out instead of being read through a
        // cast pointer, which could break alignment and aliasing rules.
        case CamPropInfoWord1: std::memcpy(&word, &info_[2], 2); break;
        case CamPropReg19: word = s.reg19; break;
        case CamPropReg20: word = s.reg20; break;
        case CamPropHeadPower: word = headPower_; break;
        case CamPropInfoWord2: std::memcpy(&word, &info_[kInfoWord2Offset], 2); break;
        case CamPropHeadParam: live = true; liveRegister = reg::kHeadParam; break;
        case CamPropResolution: word = s.resolution; break;
        case CamPropFrameWidth: word = s.frameWidth; break;
        case CamPropFrameHeight: word = s.frameHeight; break;
        case CamPropWindowWidth: word = s.windowWidth; break;
        case CamPropWindowHeight: word = s.windowHeight; break;
        case CamPropMaxResolution: word = s.maxResolution; break;
        case CamPropMaxWidth: word = s.maxWidth; break;
        case CamPropMaxHeight: word = s.maxHeight; break;
        case CamPropReg35: word = s.reg35; break;
        case CamPropReg36: word = s.reg36; break;
        // Read from the device and not from the shadow, because SetNamed can refuse this register
        // while the shadow holds a value that was not sent.
        case CamPropReg37: live = true; liveRegister = 37; break;
        case CamPropInfoWord0: std::memcpy(&word, &info_[0], 2); break;
        case CamPropReg8: live = true; liveRegister = 8; break;
        case CamPropReg16: live = true; liveRegister = 16; break;
        case CamPropReg2: word = s.reg2; break;
        case CamPropWindowScale: word = s.windowScale; break;
        case CamPropFrameBytes:
            // The frame count is the one 32-bit answer, so it checks for four bytes and returns
            // here, past the 16-bit ending. A count of 70000 (0x11170) is stored as 0x70, 0x11,
            // 0x01, 0x00.
            if (size < 4) return CAM_BUFFER_TOO_SMALL;
            for (int i = 0; i < 4; ++i)
                buffer[i] = static_cast<std::uint8_t>(counts_.lastFrame >> (8 * i));
            if (returned != nullptr) *returned = size;
            return CAM_OK;
        default:
            if (returned != nullptr) *returned = size;
            return CAM_UNSUPPORTED;
    }
    // clang-format on
    // A live read's outcome is not looked at: a failed request reads as 0.
    if (live) (void)CamReadRegister(liveRegister, &word);
    // Checked after the live read, so a buffer that is too small still costs a device request. A
    // null buffer of size 0 ends here too, before PutWord could write through it.
    if (size < 2) return CAM_BUFFER_TOO_SMALL;
    PutWord(buffer, word);
    // Reports the caller's buffer size and not the two bytes of the word: a read into 8 bytes
    // answers 8.
    if (returned != nullptr) *returned = size;
    return CAM_OK;
}

// A size of 0 asks for the space needed, terminator included. Otherwise the narrow form is
// delivered whole or refused, while the wide form is shortened to fit the buffer.
CamStatus CameraLink::GetText(std::uint32_t offset, bool wide, std::uint8_t* buffer,
                              std::uint32_t size, std::uint32_t* returned) {
    // Copying the bytes into an array of 16-bit units gives them proper alignment and lets the
    // terminator be forced without changing the stored block.
    std::array<std::uint16_t, kInfoTextUnits> units{};
    std::memcpy(units.data(), &info_[offset], sizeof units);
    // The block's text may lack its terminator; the last unit always ends it.
    units.back() = 0;
    // Counts the units before the first zero. The search finds one in any case, since the last
    // unit was just set to 0, so n stays below kInfoTextUnits.
    const auto n = static_cast<std::uint32_t>(
        std::find(units.begin(), units.end(), std::uint16_t{0}) - units.begin());
    const std::span<const std::uint16_t> text(units.data(), n);

    // For a text of "AB", n is 2: the wide form needs 6 bytes and the narrow one 3. The narrow
    // length has to come from a real conversion, because bytes per unit vary.
    if (size == 0) {
        if (returned != nullptr)
            *returned =
                wide ? 2 * (n + 1) : static_cast<std::uint32_t>(Utf16ToUtf8(text).size() + 1);
        return CAM_OK;
    }
    if (buffer == nullptr) {
        if (returned != nullptr) *returned = size;
        return CAM_ERROR;
    }
    std::memset(buffer, 0, size);
    if (!wide) {
        const std::string narrow = Utf16ToUtf8(text);
        const auto bytes = static_cast<std::uint32_t>(narrow.size() + 1);
        // Eleven bytes are needed for ten ASCII characters, so a buffer of 10 is refused. It is
        // left filled with zeros, which reads as an empty text.
        if (bytes > std::min(size, kNarrowTextLimit)) return CAM_ERROR;  // does not fit
        // The terminator is not copied; it is the zero left by the memset, and the check above has
        // kept room for it.
        std::memcpy(buffer, narrow.data(), narrow.size());
        if (returned != nullptr) *returned = bytes;
        return CAM_OK;
    }
    const std::uint32_t needed = 2 * (n + 1);
    if (size >= needed) {
        std::memcpy(buffer, text.data(), 2 * n);
        if (returned != nullptr) *returned = needed;
        return CAM_OK;
    }
    // Too small: as much of the text as leaves room for a terminator. A one-byte buffer cannot
    // hold even that.
    if (size < 2) {
        if (returned != nullptr) *returned = size;
        return CAM_BUFFER_TOO_SMALL;
    }
    // The last two bytes keep their zeros as the terminator. "ABCD" needs 10 bytes; a buffer of 6
    // receives 4 bytes, "AB", and the terminator. The status is still CAM_OK, so a caller that
    // must have the whole text should ask for its length first.
    std::memcpy(buffer, text.data(), size - 2);
    if (returned != nullptr) *returned = size;
    return CAM_OK;
}

// The new value is kept even if the write fails, and the failure shows in the log and not in the
// status. `stored` is usually a shadow field, but head power passes its own member.
CamStatus CameraLink::StoreAndWrite(std::uint16_t& stored, std::uint16_t value, std::uint16_t reg) {
    stored = value;
    (void)CamWriteRegister(reg, value);
    return CAM_OK;
}

// Plain register settings answer CAM_OK whatever the device did, whereas the quality and tone
// settings return the status of their table upload. Ids that can only be read, such as the size
// limits, end in the default case.
CamStatus CameraLink::SetNamed(std::uint32_t id, std::uint16_t value) {
    Shadow& s = shadow_;
    switch (id) {
        case CamPropReg1: return StoreAndWrite(s.reg1, value, 1);
        case CamPropWindowLeft: return StoreAndWrite(s.windowLeft, value, reg::kWindowLeft);
        case CamPropWindowTop: return StoreAndWrite(s.windowTop, value, reg::kWindowTop);
        case CamPropToneLift:
            // The limited value is what gets stored, so setting 300 reads back as 255. The curve
            // is built from lift and curve value together, so a change to either uploads the whole
            // table again.
            s.toneLift = std::min<std::uint16_t>(value, 255);
            return UploadToneCurve();
        case CamPropReg48: return StoreAndWrite(s.reg48, value, 48);
        case CamPropHeadParam2: return StoreAndWrite(s.headParam2, value, reg::kHeadParam2);
        case CamPropReg5: return StoreAndWrite(s.reg5, value, 5);
        case CamPropStream:
            // Neither helper returns a status, so CAM_OK does not tell whether a stream is
            // running; StreamRunning judges that by the stored stream value.
            if (value != 0)
                StartStream(value);
            else
                StopStream();
            return CAM_OK;
        // Kept on the host alone; no register is written for it here.
        case CamPropCompressedTransfer: s.compressedTransfer = value; return CAM_OK;
        case CamPropJpegQuality:
            s.jpegQuality = std::min<std::uint16_t>(value, 100);
            return UploadQuantTable();
        case CamPropHeadCommand: return StoreAndWrite(s.headCommand, value, reg::kHeadCommand);
        case CamPropReg9: return StoreAndWrite(s.reg9, value, 9);
        case CamPropFrameFormat:
            // Tested before storing, so a refused format leaves the previous one in force. An
            // accepted one is stored without any device request.
            if (value != CAM_FORMAT_BGR24 && value != CAM_FORMAT_RGB565 &&
                value != CAM_FORMAT_LUMA8 && value != CAM_FORMAT_JPEG)
                return CAM_OUT_OF_RANGE;
            s.frameFormat = value;
            return CAM_OK;
        case CamPropToneCurve:
            s.toneCurve = std::min<std::uint16_t>(value, 255);
            return UploadToneCurve();
        // Has no shadow field; reading this property goes to the device as well.
        case CamPropReg42: (void)CamWriteRegister(42, value); return CAM_OK;
        case CamPropReg15: return StoreAndWrite(s.reg15, value, 15);
        case CamPropReg17: return StoreAndWrite(s.reg17, value, 17);
        case CamPropReg18: return StoreAndWrite(s.reg18, value, 18);
        case CamPropReg19: return StoreAndWrite(s.reg19, value, 19);
        case CamPropReg20: return StoreAndWrite(s.reg20, value, 20);
        case CamPropHeadPower: return StoreAndWrite(headPower_, value, reg::kHeadPower);
        case CamPropHeadParam: return StoreAndWrite(s.headParam, value, reg::kHeadParam);
        case CamPropResolution: return SelectResolution(value);
        case CamPropFrameWidth:
        case CamPropFrameHeight:
        case CamPropWindowWidth:
        case CamPropWindowHeight: return SetFrameOrWindowSize(id, value);
        case CamPropReg35: return StoreAndWrite(s.reg35, value, 35);
        case CamPropReg36: return StoreAndWrite(s.reg36, value, 36);
        case CamPropReg37:
            // The test uses the stored register 1, not the device's. Opening stores 1 there, so
            // this property answers busy until register 1 has been set to 0.
            if (s.reg1 != 0) return CAM_BUSY;
            return StoreAndWrite(s.reg37, value, 37);
        case CamPropReg2: return StoreAndWrite(s.reg2, value, 2);
        case CamPropWindowScale: return SetWindowScale(value);
        default: return CAM_UNSUPPORTED;
    }
}

// Sends what the shadow holds, so callers update all the sizes first. The window's left and top
// positions are not part of it and keep their registers.
void CameraLink::WriteGeometry() {
    (void)CamWriteRegister(reg::kFrameWidth, shadow_.frameWidth);
    (void)CamWriteRegister(reg::kFrameHeight, shadow_.frameHeight);
    (void)CamWriteRegister(reg::kWindowWidth, shadow_.windowWidth);
    (void)CamWriteRegister(reg::kWindowHeight, shadow_.windowHeight);
}

// Refused while streaming. The first table entry that has the wanted mode and fits the device's
// limits sets frame and window to the same size, which matches a window scale of 1.
CamStatus CameraLink::SelectResolution(std::uint16_t mode) {
    if (StreamRunning()) return CAM_BUSY;
    shadow_.windowScale = 1;
    for (const Resolution& r : kResolutions) {
        // An entry of width 0 ends the table; without this stop its zero size would pass the limit
        // test below if its mode matched.
        if (r.width == 0) break;
        // Both sides must fit. An entry that is too large is passed over, not refused at once, so
        // a later one with the same mode number could still be taken.
        if (r.mode == mode && r.width <= shadow_.maxWidth && r.height <= shadow_.maxHeight) {
            shadow_.frameWidth = shadow_.windowWidth = r.width;
            shadow_.frameHeight = shadow_.windowHeight = r.height;
            WriteGeometry();
            return CAM_OK;
        }
    }
    return CAM_OUT_OF_RANGE;
}

CamStatus CameraLink::SetFrameOrWindowSize(std::uint32_t id, std::uint16_t value) {
    // Member pointers let the four properties share one path: each names the field to change, the
    // limit it must respect and the register to write.
    struct Size {
        std::uint16_t Shadow::*stored;
        std::uint16_t Shadow::*bound;
        std::uint16_t reg;
    };
    const Size size = id == CamPropFrameWidth
                          ? Size{&Shadow::frameWidth, &Shadow::maxWidth, reg::kFrameWidth}
                      : id == CamPropFrameHeight
                          ? Size{&Shadow::frameHeight, &Shadow::maxHeight, reg::kFrameHeight}
                      : id == CamPropWindowWidth
                          ? Size{&Shadow::windowWidth, &Shadow::maxWidth, reg::kWindowWidth}
                          : Size{&Shadow::windowHeight, &Shadow::maxHeight, reg::kWindowHeight};
    // The frame width sizes the stream's buffers and is refused outright while it runs; the
    // other three are applied and reported busy, as the device has always behaved.
    if (id == CamPropFrameWidth && StreamRunning()) return CAM_BUSY;
    // The limit itself is allowed: with a maximum width of 1280, 1280 passes and 1281 is refused.
    // The test precedes the store, so a refused value leaves the shadow and the device as they
    // were.
    if (value > shadow_.*size.bound) return CAM_OUT_OF_RANGE;
    shadow_.*size.stored = value;
    // Setting a single size replaces the stored resolution number, so reading that property then
    // answers 255.
    shadow_.resolution = 255;
    (void)CamWriteRegister(size.reg, value);
    return StreamRunning() ? CAM_BUSY : CAM_OK;
}

// The window becomes the frame size times the scale: a 320 x 240 frame at scale 2 gives 640 x 480,
// provided the device's limits allow it. The frame size itself does not change.
CamStatus CameraLink::SetWindowScale(std::uint16_t scale) {
    if (StreamRunning()) return CAM_BUSY;
    // Multiplied in 32 bits so that the limit test sees the true product. A width of 40000 at
    // scale 2 is 80000, which cut to 16 bits would be 14464 and could pass.
    const std::uint32_t width = std::uint32_t{shadow_.frameWidth} * scale;
    const std::uint32_t height = std::uint32_t{shadow_.frameHeight} * scale;
    if (scale == 0 || width > shadow_.maxWidth || height > shadow_.maxHeight)
        return CAM_OUT_OF_RANGE;
    // The casts lose nothing, since both products have just been found no larger than 16-bit
    // limits.
    shadow_.windowWidth = static_cast<std::uint16_t>(width);
    shadow_.windowHeight = static_cast<std::uint16_t>(height);
    shadow_.windowScale = scale;
    WriteGeometry();
    return CAM_OK;
}

CamStatus CameraLink::UploadQuantTable() {
    const std::array<std::uint16_t, 128> table = QuantTableForQuality(shadow_.jpegQuality);
    std::array<std::uint8_t, kUploadBlockBytes> block{};
    // Each of the 128 entries takes two bytes, low byte first, so entry 127 lands at bytes 254 and
    // 255 and the block must hold at least 256 bytes.
    for (std::size_t i = 0; i < table.size(); ++i) PutWord(&block[2 * i], table[i]);
    return CamWriteBlock(reg::kQuantTable, block);
}

// Lift and curve value are both read from the shadow, so a caller stores its change before
// calling. The status of the block write is passed back.
CamStatus CameraLink::UploadToneCurve() {
    const std::array<std::uint8_t, 256> block = ToneCurveBlock(shadow_.toneLift, shadow_.toneCurve);
    return CamWriteBlock(reg::kToneCurve, block);
}

// Here `returned` gets the number of bytes the device reported, unlike GetNamed, which answers the
// buffer size. The buffer is cleared beforehand, so bytes the device does not fill read as zeros.
CamStatus CameraLink::GetRaw(std::uint32_t id, std::uint8_t* buffer, std::uint32_t size,
                             std::uint32_t* returned) {
    if (buffer == nullptr && size > 0) return CAM_ERROR;
    if (size > 0) std::memset(buffer, 0, size);
    // The same four words as Header builds, with direction and value 0. The id is sent as it is,
    // without taking off the start of the raw range: 300 goes out as 0x2C, 0x01.
    const std::array<std::uint8_t, kRequestHeaderBytes> request{0,
                                                                0,
                                                                kRequestRead,
                                                                0,
                                                                0,
                                                                0,
                                                                static_cast<std::uint8_t>(id),
                                                                static_cast<std::uint8_t>(id >> 8)};
    return ControlRequest("CamGetProperty", request, std::span<std::uint8_t>(buffer, size),
                          returned);
}

// `length` decides which argument counts: up to 2 the register gets the low 16 bits of `value` and
// `data` is ignored; above 2 the block is sent and `value` is ignored.
CamStatus CameraLink::SetRaw(std::uint32_t id, std::int32_t value, std::uint32_t length,
                             std::span<const std::uint8_t> data) {
    const auto reg = static_cast<std::uint16_t>(id);
    if (length <= 2) return CamWriteRegister(reg, static_cast<std::uint16_t>(value & 0xFFFF));
    std::vector<std::uint8_t> block;
    try {
        // The caller chooses the length, so the allocation may fail; the call then ends before
        // anything is sent. The zero fill supplies the bytes that `data` does not cover.
        block.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return CAM_ERROR;
    }
    // Copies no more than either side holds. With length 4, three data bytes are followed by one
    // zero, and of six data bytes the last two are left out.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), length), block.begin());
    return CamWriteBlock(reg, block);
}

}  // namespace vistaro
