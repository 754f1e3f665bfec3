/*
 * Turns a comma-separated text such as "readfail=3,model=62" into settings of a fault plan, and
 * builds the help text that lists what can be written there. One table holds the name, count rule
 * and help line of the faults, and both the parser and the help read it, so they cannot drift
 * apart. The model answer is kept outside that table because it follows other value rules. Parsing
 * a fresh plan is merging into a default one, and a short command line option is first rewritten
 * as an ordinary item of the same text.
 */
#include "sim/fault_plan.h"

#include <algorithm>
#include <charconv>

namespace vistaro::sim {
namespace {

// None refuses "=N", Optional takes 1 when the name stands alone, and Required refuses the bare
// name.
enum class Count : std::uint8_t { None, Optional, Required };

struct FaultInfo {
    Fault fault;
    std::string_view name;
    Count count;
    std::string_view help;
};

// The array size is fixed by kFaultCount: an extra entry does not compile, but a forgotten one
// leaves an entry with an empty name, which an item such as "=3" would match.
constexpr std::array<FaultInfo, kFaultCount> kFaults{{
    {Fault::NoDevice, "nodevice", Count::None, "no capture device is found"},
    {Fault::OpenFail, "openfail", Count::None, "the device is found but cannot be opened"},
    {Fault::ReadFail, "readfail", Count::Optional,
     "every Nth frame read fails (default every read)"},
    {Fault::ShortRead, "shortread", Count::Optional, "every Nth frame read delivers half a frame"},
    {Fault::EmptyRead, "emptyread", Count::Optional,
     "every Nth frame read succeeds with no bytes (default every read)"},
    {Fault::Unplug, "unplug", Count::Required, "every request fails after N frames"},
    {Fault::Replug, "replug", Count::Required,
     "with unplug: N ms after the pull the device can be found and opened again"},
    {Fault::Corrupt, "corrupt", Count::Optional, "every Nth compressed frame is damaged at random"},
    {Fault::ModelAfter, "modelafter", Count::Required,
     "the head answers the model query from its Nth query after power-on"},
    {Fault::NotReady, "notready", Count::None, "the head never reports ready (175)"},
    {Fault::ReadyAfter, "readyafter", Count::Required,
     "the head reports ready from the Nth readiness check after power-on"},
    {Fault::NoFocus, "nofocus", Count::None, "the head never reports automatic focus"},
    {Fault::FocusAfter, "focusafter", Count::Required,
     "the head starts in manual focus; the Nth FocusAuto makes it automatic"},
    {Fault::FlashOdd, "flashodd", Count::None, "the flash-lit field is on the odd lines"},
}};

constexpr std::string_view kModelName = "model";
constexpr std::string_view kModelHelp =
    "the head's model answer (default 64; 62 camera type 1; 2, 8, 13, 14, 26, 27, 63 basic "
    "heads; none: no answer)";

struct ShortOption {
    std::string_view option;
    std::string_view item;
};
constexpr std::array<ShortOption, 1> kShortForms{{{"--sim-model", kModelName}}};

// Accepts the text only when the number uses all of it: "12x", " 12" and an empty text fail, and
// so does a number too big for T, such as 65536 for the 16-bit model.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// An empty text gives the default plan. On an error the half-filled plan is dropped.
std::optional<FaultPlan> FaultPlan::Parse(std::string_view text, std::string& error) {
    FaultPlan plan;
    if (!plan.Merge(text, error)) return std::nullopt;
    return plan;
}

// Items take effect from left to right as they are read, so after a failure those before the bad
// one stay applied. `error` is written only on failure.
bool FaultPlan::Merge(std::string_view text, std::string& error) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        // Stray commas are harmless: "nodevice,,notready," reads as two items.
        if (item.empty()) continue;

        const std::size_t eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        const std::string_view count =
            eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);

        // Tested before the table lookup since, unlike a fault's count, 0 is a valid model and
        // "none" clears it. A bare "model" is an error.
        if (name == kModelName) {
            std::uint16_t model = 0;
            if (count == "none") {
                model_.reset();
            } else if (eq != std::string_view::npos && ParseNumber(count, model)) {
                model_ = model;
            } else {
                error = "'model' needs a number 0-65535 or none: model=N";
                return false;
            }
            continue;
        }

        const auto info = std::find_if(kFaults.begin(), kFaults.end(),
                                       [&](const FaultInfo& f) { return f.name == name; });
        if (info == kFaults.end()) {
            error = "unknown fault '" + std::string(name) + "'";
            return false;
        }
        std::uint32_t every = 1;
        if (eq != std::string_view::npos) {
            if (info->count == Count::None) {
                error = "fault '" + std::string(name) + "' takes no count";
                return false;
            }
            // "readfail=" also ends here: the equals sign is present, so the empty count is parsed
            // and refused rather than taken as the default 1.
            if (!ParseNumber(count, every) || every == 0) {
                error = "fault '" + std::string(name) + "' needs a positive count, not '" +
                        std::string(count) + "'";
                return false;
            }
        } else if (info->count == Count::Required) {
            error = "fault '" + std::string(name) + "' needs a count: " + std::string(name) + "=N";
            return false;
        }
        Set(info->fault, every);
    }
    return true;
}

// The value is passed on unchecked: "--sim-model" with "62" gives "model=62", the form Merge
// reads. An option not in the table gives nothing.
std::optional<std::string> FaultPlan::ShortForm(std::string_view option, std::string_view value) {
    for (const ShortOption& form : kShortForms)
        if (form.option == option) return std::string(form.item) + '=' + std::string(value);
    return std::nullopt;
}

std::string FaultPlan::Help() {
    const auto line = [](std::string usage, std::string_view help) {
        // Help starts at column 14 of the usage, with at least two spaces before it: "nodevice" is
        // padded from 8 to 14, while "shortread[=N]" with its 13 characters grows to 15.
        usage.resize(std::max<std::size_t>(usage.size() + 2, 14), ' ');
        return "  " + usage + std::string(help) + "\n";
    };
    std::string text;
    for (const FaultInfo& f : kFaults) {
        std::string usage(f.name);
        usage += f.count == Count::Required ? "=N" : f.count == Count::Optional ? "[=N]" : "";
        text += line(usage, f.help);
    }
    text += line(std::string(kModelName) + "=N|none", kModelHelp);
    for (const ShortOption& form : kShortForms)
        text += line(std::string(form.option) + " N", "short for " + std::string(form.item) + "=N");
    return text;
}

}  // namespace vistaro::sim
