// The frames of the station socket (the wire is described in station_socket.h): encoding,
// decoding and cutting a stream of bytes into frames. Pure functions of their bytes, apart from
// the socket, so that both ends share them and the reading can be fuzzed without one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vistaro {

enum class FrameKind : std::uint32_t { Message = 1, Reply = 2 };

struct HostFrame {
    std::uint32_t kind = 0;  // a FrameKind on a well-formed frame; anything as read
    std::uint32_t message = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
};

inline constexpr std::size_t kHostFrameSize = 24;
using HostFrameBytes = std::array<std::uint8_t, kHostFrameSize>;

HostFrameBytes EncodeHostFrame(const HostFrame& frame);
HostFrame DecodeHostFrame(std::span<const std::uint8_t, kHostFrameSize> bytes);

// Takes the first complete frame off `input` (the bytes read so far from one connection);
// nothing while less than a frame is there.
std::optional<HostFrame> NextFrame(std::vector<std::uint8_t>& input);

}  // namespace vistaro
