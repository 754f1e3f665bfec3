// FNV-1a over bytes: a short fingerprint of a picture, for results pinned to one value on
// every platform the station is built for.
#pragma once

#include <cstdint>
#include <span>

namespace vistaro::test {

inline std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
}

}  // namespace vistaro::test
