// Every fuzz target's seeds and every input that once broke it (fuzz/regressions/<target>/),
// fed to the target's entry function as the fuzzer feeds them. An entry checks its own
// properties and aborts the program when one fails; here that fails the target's test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_entries.h"

namespace vistaro::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(std::string_view target) {
    std::vector<fs::path> files;
    for (const char* folder : {"seeds", "regressions"}) {
        const fs::path dir = fs::path(VISTARO_SOURCE_DIR) / "fuzz" / folder / target;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzInputs : public ::testing::TestWithParam<NamedEntry> {};

TEST_P(FuzzInputs, EveryKeptInputPasses) {
    const std::vector<fs::path> files = Inputs(GetParam().target);
    ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().target;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read " << file;
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // A copy of exactly the input's size, as libFuzzer hands it over.
        const std::vector<std::uint8_t> input(bytes);
        EXPECT_EQ(GetParam().entry(input.data(), input.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<NamedEntry>& target) {
                             return std::string(target.param.target);
                         });

}  // namespace
}  // namespace vistaro::fuzz
