// The hive text reader on any file. A file it accepts must survive a save and a new read
// unchanged: the same keys and values, and the saved text a fixed point of save and read,
// since the station rewrites its hive at every settings save and must lose nothing doing so.
#include <string>

#include "fuzz_entries.h"
#include "settings/registry_hive.h"

namespace vistaro::fuzz {
namespace {

// Every key's path and every value's name, kind and data, in order.
std::string Contents(const Hive& hive) {
    std::string out;
    for (const HiveKey& key : hive.Keys()) {
        out += "[" + key.Path() + "]\n";
        for (const HiveValue* value : key.Values()) {
            out += value->name + '\0' + std::to_string(static_cast<std::uint32_t>(value->type)) +
                   '\0' + std::string(value->data.begin(), value->data.end()) + '\n';
        }
    }
    return out;
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

int HiveReader(const std::uint8_t* data, std::size_t size) {
    HiveError error;
    const std::optional<Hive> hive = ParseHive(Bytes(data, size), error);
    if (!hive) {
        if (error.reason.empty()) Violated("a refused hive file gives no reason");
        return 0;
    }
    const std::string saved = SerializeHive(*hive);
    const std::optional<Hive> reread = ParseHive(AsBytes(saved), error);
    if (!reread) Violated("a saved hive cannot be read again: " + error.ToString());
    if (Contents(*reread) != Contents(*hive)) Violated("a save and read change the hive");
    if (SerializeHive(*reread) != saved) Violated("a saved hive is saved differently");
    return 0;
}

}  // namespace vistaro::fuzz
