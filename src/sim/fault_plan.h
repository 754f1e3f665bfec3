// Faults the simulated device shows on purpose, and the behaviour of its camera head, parsed
// from "name[=N],name[=N],...".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vistaro::sim {

enum class Fault : std::uint8_t {
    NoDevice,    // discovery finds no device
    OpenFail,    // the device is found but cannot be opened
    ReadFail,    // every Nth frame read fails
    ShortRead,   // every Nth frame read delivers only half the frame
    EmptyRead,   // every Nth frame read succeeds but delivers no bytes at all
    Unplug,      // after N frames every request fails, as if the cable were pulled
    Replug,      // with Unplug: the cable is put back N ms after it was pulled
    Corrupt,     // every Nth compressed frame has bytes damaged at random
    ModelAfter,  // the head answers the model query only from its Nth query after power-on
    NotReady,    // the head never answers the readiness check with "ready"
    ReadyAfter,  // the head answers "ready" from the Nth readiness check after power-on
    NoFocus,     // the head never turns to automatic focus
    FocusAfter,  // the head powers on in manual focus and turns automatic on the Nth FocusAuto
    FlashOdd,    // the flash-lit field of a flash frame is on the odd lines (default: even)
};
inline constexpr std::size_t kFaultCount = 14;

class FaultPlan {
public:
    // The model a head answers unless the plan says otherwise: a full head on camera type 0.
    static constexpr std::uint16_t kDefaultModel = 64;

    // Null with a message naming the bad item when `text` does not parse. Empty text: no faults.
    static std::optional<FaultPlan> Parse(std::string_view text, std::string& error);
    // Adds the items of `text` to this plan; a later item overrides an earlier one of the same
    // name. False with a message (and the plan partly changed) when an item does not parse.
    bool Merge(std::string_view text, std::string& error);
    // Command-line short forms of plan items, for the programs' option parsers: "--sim-model"
    // with "62" is "model=62". The item, or nothing when `option` is not a short form.
    static std::optional<std::string> ShortForm(std::string_view option, std::string_view value);
    // One line per item for --help: "name[=N]  what it does".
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

    // What the head answers to the model query: kDefaultModel unless "model=N"; nothing at all
    // for "model=none" (the head leaves the parameter register as it was).
    std::optional<std::uint16_t> ModelAnswer() const { return model_; }
    void SetModelAnswer(std::optional<std::uint16_t> model) { model_ = model; }

private:
    static std::size_t Index(Fault fault) { return static_cast<std::size_t>(fault); }
    std::array<std::uint32_t, kFaultCount> every_{};
    std::optional<std::uint16_t> model_ = kDefaultModel;
};

}  // namespace vistaro::sim
