/*
 * Turns frames into 24 bytes and back, each field least significant byte first whatever the
 * machine's own order, and cuts frames off the front of a byte stream. Encoder and decoder must
 * agree on the offsets 0, 4, 8 and 16.
 */
#include "platform/posix/host_frame.h"

namespace vistaro {

HostFrameBytes EncodeHostFrame(const HostFrame& frame) {
    HostFrameBytes bytes{};
    auto put = [&bytes](std::size_t at, std::uint64_t value, int size) {
        // The value 0x0102 in a 4-byte field becomes 02 01 00 00.
        for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, frame.kind, 4);
    put(4, frame.message, 4);
    put(8, static_cast<std::uint64_t>(frame.wParam), 8);
    put(16, static_cast<std::uint64_t>(frame.lParam), 8);
    return bytes;
}

HostFrame DecodeHostFrame(std::span<const std::uint8_t, kHostFrameSize> bytes) {
    auto get = [&bytes](std::size_t at, int size) {
        std::uint64_t value = 0;
        // Starts at the highest byte, so 02 01 00 00 reads back as 0x0102.
        for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
        return value;
    };
    HostFrame frame;
    frame.kind = static_cast<std::uint32_t>(get(0, 4));
    frame.message = static_cast<std::uint32_t>(get(4, 4));
    frame.wParam = static_cast<std::int64_t>(get(8, 8));
    frame.lParam = static_cast<std::int64_t>(get(16, 8));
    return frame;
}

std::optional<HostFrame> NextFrame(std::vector<std::uint8_t>& input) {
    if (input.size() < kHostFrameSize) return std::nullopt;
    const HostFrame frame = DecodeHostFrame(
        std::span<const std::uint8_t, kHostFrameSize>(input.data(), kHostFrameSize));
    // Bytes of a following, perhaps partial, frame move to the front for the next call.
    input.erase(input.begin(), input.begin() + kHostFrameSize);
    return frame;
}

}  // namespace vistaro
