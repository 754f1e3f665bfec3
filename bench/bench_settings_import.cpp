// The settings tool's import of a large registry export: parse, merge, plan and apply into a
// hive in memory, which is the tool's work apart from reading and writing the files. The time
// per value should stay flat as the number of values grows.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "settings/hive_registry.h"
#include "settings/registry_hive.h"
#include "vistaro-settings/settings_import.h"

namespace {

// A file of `count` dword values in the station's key, as an export of a crowded hive.
std::vector<std::uint8_t> ExportOf(std::size_t count) {
    std::string text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Vistaro]\n";
    char line[64];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "\"Value%zu\"=dword:%08zx\n", i, i);
        text += line;
    }
    return {text.begin(), text.end()};
}

void BM_ImportValues(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = ExportOf(count);
    // No password in the file, so nothing is hashed.
    const vistaro::tool::PasswordHasher hash = [](const std::string&) {
        return std::optional<std::string>();
    };
    for (auto _ : state) {
        vistaro::HiveRegistry registry{vistaro::Hive()};
        const vistaro::tool::ImportResult result =
            vistaro::tool::ImportRegistryExport(bytes, registry, hash);
        if (result.outcome != vistaro::tool::ImportOutcome::Imported) {
            state.SkipWithError("the import failed");
            break;
        }
        benchmark::DoNotOptimize(registry.hive());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ImportValues)->Arg(10'000)->Arg(40'000)->Arg(160'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
