// The simulator's AVX2 loops against its portable ones, which are the reference: the render, the
// head's processing and the encoder's input must be the same bytes in every form, or a frame
// pinned on one machine differs on another. Each case is sized so that whole vector groups and
// a portable remainder both occur, and the pictures hold every byte value.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/simd_forms.h"
#include "sim/frame_encoder.h"
#include "sim/live_scene.h"
#include "sim/scene.h"
#include "sim/sim_head.h"

namespace vistaro::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes that hit every value and no short period (xorshift).
Bytes Noise(std::size_t n, std::uint64_t seed) {
    Bytes bytes(n);
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : bytes) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        b = static_cast<std::uint8_t>(s >> 24);
    }
    return bytes;
}

class SimForms : public ::testing::Test {
protected:
    void SetUp() override {
        if (BestSimdForm() != SimdForm::kAvx2) GTEST_SKIP() << "this CPU has no AVX2";
    }

    // `run` once in the portable form and once in AVX2.
    template <typename Run>
    static std::pair<Bytes, Bytes> InBothForms(Run run) {
        Bytes portable, avx2;
        {
            const testing_forms::FormScope scope(SimdForm::kPortable);
            portable = run();
        }
        {
            const testing_forms::FormScope scope(SimdForm::kAvx2);
            avx2 = run();
        }
        return {portable, avx2};
    }
};

TEST_F(SimForms, HeadProcessingIsTheSameInEveryForm) {
    SceneView warm;
    warm.light = {300, 280, 220};
    warm.redGainQ8 = 230;
    warm.blueGainQ8 = 290;
    SceneView settings = warm;
    settings.brightness = -40;
    settings.contrastQ8 = 900;
    settings.chromaQ8 = 20;
    settings.detailQ3 = 5;
    SceneView flash = warm;
    flash.flashFrame = true;
    flash.flashOnOddLines = true;
    flash.flashLight = {600, 156, 211};
    flash.light.levelQ8 = 80;
    SceneView wholeFlash = flash;
    wholeFlash.flashWholeFrame = true;
    // Factors whose products wrap around 32 bits, as the portable loop's unsigned ones do.
    SceneView wrapping;
    wrapping.light = {65535, 65535, 40000};
    wrapping.redGainQ8 = 65535;
    wrapping.contrastQ8 = 65535;
    wrapping.chromaQ8 = 65535;
    wrapping.brightness = -32768;
    SceneView dark;
    dark.light = {0, 0, 0};
    dark.detailQ3 = -8;
    const struct {
        const char* name;
        SceneView view;
    } cases[] = {{"warm lamp", warm},    {"picture settings", settings},
                 {"field flash", flash}, {"whole-frame flash", wholeFlash},
                 {"wrapping", wrapping}, {"no light", dark}};
    // 261 pairs a line: 32 groups of eight and five pairs over; lines of both flash fields.
    constexpr std::uint32_t kWidth = 522, kHeight = 31;
    const Bytes picture = Noise(2 * kWidth * kHeight, 1);
    for (const auto& c : cases) {
        const auto [portable, avx2] = InBothForms([&] {
            Bytes frame = picture;
            ApplyHeadProcessing(c.view, kWidth, kHeight, frame);
            return frame;
        });
        EXPECT_NE(portable, picture) << c.name;
        EXPECT_EQ(portable, avx2) << c.name;
    }
}

TEST_F(SimForms, RenderIsTheSameInEveryForm) {
    // A live frame renders straight from its planes at any size; a picture from its levels.
    const auto live = std::make_shared<LiveScene>();
    std::shared_ptr<LiveFrame> frame = live->Blank(333, 251);
    frame->y = Noise(frame->y.size(), 2);
    frame->cb = Noise(frame->cb.size(), 3);
    frame->cr = Noise(frame->cr.size(), 4);
    live->Publish(frame);
    const Bytes rgb = Noise(3 * 101 * 77, 5);
    const std::shared_ptr<const Scene> picture = Scene::FromPixels(101, 77, rgb);
    ASSERT_NE(picture, nullptr);
    const struct {
        std::uint32_t width, height;
        double zoom;
    } frames[] = {{720, 480, 1.0}, {640, 480, 2.3}, {150, 40, 1.0}, {18, 9, 4.0}, {2, 3, 1.0}};
    for (const auto& scene : {std::shared_ptr<const Scene>(live), picture})
        for (const auto& f : frames) {
            const auto [portable, avx2] = InBothForms([&] {
                Bytes out(std::size_t{2} * f.width * f.height);
                SceneView view;
                view.magnification = f.zoom;
                scene->Render(f.width, f.height, view, out);
                return out;
            });
            EXPECT_EQ(portable, avx2) << f.width << "x" << f.height << " at " << f.zoom;
        }
}

TEST_F(SimForms, EncodedFramesAreTheSameInEveryForm) {
    constexpr std::uint32_t kWidth = 90, kHeight = 21;  // 45 pairs: two groups of 16 and 13 over
    const Bytes packed = Noise(2 * kWidth * kHeight, 6);
    std::array<std::uint16_t, 128> quant{};
    quant.fill(2);
    std::array<std::uint8_t, 256> flat{}, lifted{};
    for (std::size_t i = 0; i < 256; ++i) {
        flat[i] = static_cast<std::uint8_t>(i);
        lifted[i] = static_cast<std::uint8_t>(std::min<std::size_t>(255, 20 + i));
    }
    for (const auto* tone : {&flat, &lifted}) {
        const auto [portable, avx2] =
            InBothForms([&] { return EncodeFrame(packed, kWidth, kHeight, quant, *tone); });
        ASSERT_FALSE(portable.empty());
        EXPECT_EQ(portable, avx2) << (tone == &flat ? "flat tone" : "lifted tone");
    }
}

}  // namespace
}  // namespace vistaro::sim
