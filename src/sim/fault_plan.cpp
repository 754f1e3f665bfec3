#include "sim/fault_plan.h"

#include <charconv>

namespace vistaro::sim {
namespace {

struct FaultInfo {
    Fault fault;
    std::string_view name;
    bool needsCount;
    std::string_view help;
};

constexpr std::array<FaultInfo, kFaultCount> kFaults{{
    {Fault::NoDevice, "nodevice", false, "no capture device is found"},
    {Fault::OpenFail, "openfail", false, "the device is found but cannot be opened"},
    {Fault::ReadFail, "readfail", false, "every Nth frame read fails (default every read)"},
    {Fault::ShortRead, "shortread", false, "every Nth frame read delivers half a frame"},
    {Fault::Unplug, "unplug", true, "every request fails after N frames"},
    {Fault::Corrupt, "corrupt", false, "every Nth compressed frame is damaged at random"},
}};

}  // namespace

std::optional<FaultPlan> FaultPlan::Parse(std::string_view text, std::string& error) {
    FaultPlan plan;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (item.empty()) continue;

        const std::size_t eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        const FaultInfo* info = nullptr;
        for (const FaultInfo& f : kFaults)
            if (f.name == name) info = &f;
        if (info == nullptr) {
            error = "unknown fault '" + std::string(name) + "'";
            return std::nullopt;
        }
        std::uint32_t every = 1;
        if (eq != std::string_view::npos) {
            const std::string_view count = item.substr(eq + 1);
            const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), every);
            if (ec != std::errc{} || end != count.data() + count.size() || every == 0) {
                error = "fault '" + std::string(name) + "' needs a positive count, not '" +
                        std::string(count) + "'";
                return std::nullopt;
            }
        } else if (info->needsCount) {
            error = "fault '" + std::string(name) + "' needs a count: " + std::string(name) + "=N";
            return std::nullopt;
        }
        plan.Set(info->fault, every);
    }
    return plan;
}

std::string FaultPlan::Help() {
    std::string text;
    for (const FaultInfo& f : kFaults) {
        std::string usage(f.name);
        usage += f.needsCount ? "=N" : (f.fault == Fault::NoDevice || f.fault == Fault::OpenFail ? "" : "[=N]");
        usage.resize(std::max<std::size_t>(usage.size() + 2, 14), ' ');
        text += "  " + usage + std::string(f.help) + "\n";
    }
    return text;
}

}  // namespace vistaro::sim
