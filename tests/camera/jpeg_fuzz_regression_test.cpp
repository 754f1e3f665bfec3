// Every input kept in the fuzz target's seed folder (the seeds and the inputs the fuzzer once
// found failing) run through the fuzz target itself, so that the sanitizer build of the tests
// replays them on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The target's entry function, built without libFuzzer.
#include "fuzz_entries.h"

namespace vistaro {
namespace {

TEST(JpegDecFuzzRegression, SeedsAndFoundInputsRunClean) {
    const std::filesystem::path dir =
        std::filesystem::path(VISTARO_SOURCE_DIR) / "fuzz" / "seeds" / "fuzz_jpeg_decoder";
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(in), {});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(fuzz::FrameDecoder(data.data(), data.size()), 0);
        ++inputs;
    }
    EXPECT_GE(inputs, 7u);
}

}  // namespace
}  // namespace vistaro
