// The fuzz targets' entry functions, kept apart from libFuzzer so that the regular test suite
// (any compiler, no fuzzer runtime) feeds them the seeds and every input a fuzzer once broke
// them with. Each takes any byte string, answers 0 and aborts through Violated() when a
// property it checks does not hold; the sanitizers of the fuzz build catch the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vistaro::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

int HiveReader(const std::uint8_t* data, std::size_t size);
int SettingsImport(const std::uint8_t* data, std::size_t size);
int StationFrames(const std::uint8_t* data, std::size_t size);
int SceneFile(const std::uint8_t* data, std::size_t size);
int CommandLines(const std::uint8_t* data, std::size_t size);
int FrameDecoder(const std::uint8_t* data, std::size_t size);

struct NamedEntry {
    std::string_view target;  // the fuzz program, and its folders of seeds and regressions
    Entry entry;
};

inline constexpr NamedEntry kEntries[] = {
    {"fuzz_hive_reader", &HiveReader},       {"fuzz_settings_import", &SettingsImport},
    {"fuzz_station_frames", &StationFrames}, {"fuzz_scene_file", &SceneFile},
    {"fuzz_command_lines", &CommandLines},   {"fuzz_jpeg_decoder", &FrameDecoder},
};

// A property that must hold for every input does not: says which on standard error and aborts,
// so that the fuzzer keeps the input and a regression test fails where it stands.
[[noreturn]] void Violated(std::string_view what);

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

}  // namespace vistaro::fuzz
