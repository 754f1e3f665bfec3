// Faults the simulated device shows on purpose, parsed from "name[=N],name[=N],...".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistaro::sim {

enum class Fault : std::uint8_t {
    NoDevice,   // discovery finds no device
    OpenFail,   // the device is found but cannot be opened
    ReadFail,   // every Nth frame read fails
    ShortRead,  // every Nth frame read delivers only half the frame
    Unplug,     // after N frames every request fails, as if the cable were pulled
    Corrupt,    // every Nth compressed frame has bytes damaged at random
};
inline constexpr std::size_t kFaultCount = 6;

class FaultPlan {
public:
    // Null with a message naming the bad item when `text` does not parse. Empty text: no faults.
    static std::optional<FaultPlan> Parse(std::string_view text, std::string& error);
    // One line per fault for --help: "name[=N]  what it does".
    static std::string Help();

    bool Has(Fault fault) const { return every_[Index(fault)] != 0; }
    // N of the fault (1 when it was given without a count); 0 when absent.
    std::uint32_t Every(Fault fault) const { return every_[Index(fault)]; }
    void Set(Fault fault, std::uint32_t every) { every_[Index(fault)] = every; }
    // True when the fault is planned and `count` (1-based) is a multiple of its N.
    bool Hits(Fault fault, std::uint64_t count) const {
        const std::uint32_t n = Every(fault);
        return n != 0 && count % n == 0;
    }

private:
    static std::size_t Index(Fault fault) { return static_cast<std::size_t>(fault); }
    std::array<std::uint32_t, kFaultCount> every_{};
};

}  // namespace vistaro::sim
