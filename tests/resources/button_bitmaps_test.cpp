// The image buttons' pictures as data: their size, which identifiers have one, and that each
// shows what its button does.
#include "resources/button_bitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace vistaro {
namespace {

constexpr std::array kNamed{IDB_ZOOM_IN, IDB_ZOOM_OUT, IDB_BRIGHTER, IDB_DARKER};

constexpr int Alpha(std::uint32_t argb) { return static_cast<int>(argb >> 24); }
constexpr std::uint32_t Rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }
// Light as the eye weighs it, 0-255, of an opaque pixel.
constexpr int Luma(std::uint32_t argb) {
    return static_cast<int>(
        (299 * ((argb >> 16) & 0xFF) + 587 * ((argb >> 8) & 0xFF) + 114 * (argb & 0xFF)) / 1000);
}

TEST(ButtonBitmaps, EveryNamedBitmapIsA24By24PictureOnTheButtonsFace) {
    for (const int id : kNamed) {
        const ButtonBitmap bitmap = ButtonBitmapOf(id);
        ASSERT_FALSE(bitmap.Empty()) << id;
        EXPECT_EQ(bitmap.width, 24) << id;
        EXPECT_EQ(bitmap.height, 24) << id;
        ASSERT_EQ(bitmap.argb.size(), 24u * 24u) << id;
        // The corners are the button's face, not a square of the picture's own.
        for (const std::size_t corner : {0, 23, 24 * 23, 24 * 24 - 1})
            EXPECT_EQ(Alpha(bitmap.argb[corner]), 0) << id << " corner " << corner;
        // Soft edges: partly covered pixels besides whole ones.
        const auto partly = std::count_if(bitmap.argb.begin(), bitmap.argb.end(),
                                          [](auto p) { return Alpha(p) > 0 && Alpha(p) < 255; });
        const auto whole = std::count_if(bitmap.argb.begin(), bitmap.argb.end(),
                                         [](auto p) { return Alpha(p) == 255; });
        EXPECT_GT(partly, 10) << id;
        EXPECT_GT(whole, 50) << id;
    }
}

TEST(ButtonBitmaps, AnIdentifierThatNamesNoBitmapHasNone) {
    // The icon, the neighbours of the zoom pair, a control's number, none.
    for (const int id : {128, 180, 182, 184, 1004, 0, -1}) {
        const ButtonBitmap bitmap = ButtonBitmapOf(id);
        EXPECT_TRUE(bitmap.Empty()) << id;
        EXPECT_EQ(bitmap.width, 0) << id;
        EXPECT_EQ(bitmap.height, 0) << id;
    }
}

// Straight alpha: a soft edge is the pen's own colour, less covered, not the pen darkened
// towards black as premultiplied pixels would be.
TEST(ButtonBitmaps, ASoftEdgeHasThePensOwnColour) {
    for (const int id : kNamed) {
        const ButtonBitmap bitmap = ButtonBitmapOf(id);
        std::set<std::uint32_t> opaque;
        for (const std::uint32_t p : bitmap.argb)
            if (Alpha(p) == 255) opaque.insert(Rgb(p));
        for (std::size_t i = 0; i < bitmap.argb.size(); ++i) {
            const std::uint32_t p = bitmap.argb[i];
            if (Alpha(p) == 0 || Alpha(p) == 255) continue;
            EXPECT_TRUE(opaque.count(Rgb(p))) << id << " pixel " << i << " " << std::hex << p;
        }
    }
}

// "Zoom in" is "zoom out" with the plus's upright stroke added: where they differ, zoom in is
// darker, and the difference is a narrow upright band.
TEST(ButtonBitmaps, ZoomInShowsAPlusWhereZoomOutShowsAMinus) {
    const ButtonBitmap in = ButtonBitmapOf(IDB_ZOOM_IN);
    const ButtonBitmap out = ButtonBitmapOf(IDB_ZOOM_OUT);
    int left = 24, right = -1, top = 24, bottom = -1;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const std::uint32_t a = in.argb[y * 24 + x], b = out.argb[y * 24 + x];
            if (a == b) continue;
            EXPECT_EQ(Alpha(a), 255) << x << "," << y << ": inside the lens";
            EXPECT_LT(Luma(a), Luma(b)) << x << "," << y;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left) << "the two are the same picture";
    EXPECT_LE(right - left + 1, 3) << "an upright stroke";
    EXPECT_GE(bottom - top + 1, 6) << "an upright stroke";
}

TEST(ButtonBitmaps, BrighterShowsTheBrighterSun) {
    const auto lightness = [](int id) {
        const ButtonBitmap bitmap = ButtonBitmapOf(id);
        long sum = 0, count = 0;
        for (const std::uint32_t p : bitmap.argb)
            if (Alpha(p) == 255) sum += Luma(p), ++count;
        return count == 0 ? 0 : sum / count;
    };
    EXPECT_GT(lightness(IDB_BRIGHTER), lightness(IDB_DARKER) + 60);
}

}  // namespace
}  // namespace vistaro
