// Resizing and sharpening: sizes, what a smooth filter must keep (flat stays flat, a ramp stays
// a ramp) and how strongly the unsharp mask works.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap_fixtures.h"
#include "imaging/imaging.h"

namespace vistaro {
namespace {

using test::Flat;
using test::FromLetters;
using test::MakeBitmap;
using test::ToLetters;
using Letters = std::vector<std::string>;

std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// --- resizing ---

TEST(ImgResize, GivesExactlyTheRequestedSizeInBothModes) {
    struct Case {
        int fromWidth, fromHeight, width, height;
    };
    for (const unsigned flags : {0u, kImgResizeResample}) {
        for (const Case c : {Case{640, 239, 640, 480}, Case{7, 5, 3, 11}, Case{1, 1, 4, 3},
                             Case{5, 5, 1, 1}, Case{720, 480, 476, 635}, Case{3, 2, 300, 1}}) {
            ImgBitmap bitmap = MakeBitmap(c.fromWidth, c.fromHeight, [](int x, int y) {
                return ImgRgb(Byte(x * 7), Byte(y * 3), Byte(x + y));
            });
            ASSERT_EQ(ImgResize(bitmap, c.width, c.height, flags), kImgSuccess);
            EXPECT_EQ(bitmap.width, c.width) << flags;
            EXPECT_EQ(bitmap.height, c.height) << flags;
            EXPECT_EQ(bitmap.pixels.size(), 3u * c.width * c.height);
            EXPECT_EQ(bitmap.xPixelsPerMeter, 3782);
        }
    }
}

TEST(ImgResize, ResamplingKeepsAFlatPictureExactlyFlat) {
    for (const auto& [width, height] : {std::pair{640, 480}, {13, 3}, {2, 40}, {1, 1}}) {
        ImgBitmap bitmap = Flat(17, 9, ImgRgb(201, 3, 128));
        ASSERT_EQ(ImgResize(bitmap, width, height, kImgResizeResample), kImgSuccess);
        EXPECT_EQ(bitmap.pixels, Flat(width, height, ImgRgb(201, 3, 128)).pixels)
            << width << "x" << height;
    }
}

// The station's use: a 239-row field stretched to 480 rows. A straight ramp must come out as a
// straight ramp: monotonic, and on the line through the source pixel centres (a filter that
// misplaces the centres or rounds down drifts off it).
TEST(ImgResize, ResamplingAVerticalRampKeepsItStraightAndMonotonic) {
    ImgBitmap bitmap = MakeBitmap(
        640, 239, [](int, int y) { return ImgRgb(Byte(y), Byte(y / 2 + 10), Byte(238 - y)); });
    ASSERT_EQ(ImgResize(bitmap, 640, 480, kImgResizeResample), kImgSuccess);
    const double scale = 239.0 / 480.0;
    for (int x : {0, 319, 639}) {
        for (int y = 1; y < 480; ++y) {
            ASSERT_GE(ImgRed(ImgGetPixel(bitmap, y, x)), ImgRed(ImgGetPixel(bitmap, y - 1, x)))
                << y;
            ASSERT_GE(ImgGreen(ImgGetPixel(bitmap, y, x)), ImgGreen(ImgGetPixel(bitmap, y - 1, x)))
                << y;
            ASSERT_LE(ImgBlue(ImgGetPixel(bitmap, y, x)), ImgBlue(ImgGetPixel(bitmap, y - 1, x)))
                << y;
        }
        for (int y = 4; y < 476; ++y) {
            const double expected = (y + 0.5) * scale - 0.5;  // the source position
            EXPECT_NEAR(ImgRed(ImgGetPixel(bitmap, y, x)), expected, 0.51) << y;
            EXPECT_NEAR(ImgBlue(ImgGetPixel(bitmap, y, x)), 238 - expected, 0.51) << y;
        }
    }
}

TEST(ImgResize, ResamplingAHorizontalRampShrinksAndGrowsAlongTheLine) {
    for (const int width : {20, 100, 333}) {
        ImgBitmap bitmap =
            MakeBitmap(200, 3, [](int x, int) { return ImgRgb(Byte(x), Byte(x), Byte(x)); });
        ASSERT_EQ(ImgResize(bitmap, width, 3, kImgResizeResample), kImgSuccess);
        const double scale = 200.0 / width;
        for (int x = 0; x < width; ++x) {
            const double expected = (x + 0.5) * scale - 0.5;
            if (expected < 4 || expected > 195) continue;  // the clamped edges bend the ramp
            EXPECT_NEAR(ImgGreen(ImgGetPixel(bitmap, 1, x)), expected, 0.51) << width << " " << x;
        }
    }
}

// Catmull-Rom in double precision, one axis at a time, edge pixels repeated: what the fixed-point
// resampler must agree with to within its rounding.
std::vector<double> ReferenceAxis(const std::vector<double>& in, int out) {
    const int n = static_cast<int>(in.size());
    const double scale = static_cast<double>(n) / out;
    const double spread = std::max(scale, 1.0);
    const auto kernel = [](double x) {
        x = std::abs(x);
        return x < 1   ? 1.5 * x * x * x - 2.5 * x * x + 1
               : x < 2 ? -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2
                       : 0.0;
    };
    std::vector<double> result(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale - 0.5;
        double sum = 0, weights = 0;
        for (int j = static_cast<int>(center - 2 * spread) - 1; j <= center + 2 * spread + 1; ++j) {
            const double w = kernel((j - center) / spread);
            sum += w * in[std::clamp(j, 0, n - 1)];
            weights += w;
        }
        result[i] = sum / weights;
    }
    return result;
}

// Red of a resampled picture, computed across then down like the resampler.
std::vector<std::vector<double>> ReferenceResample(const ImgBitmap& bitmap, int width, int height) {
    std::vector<std::vector<double>> across;
    for (int y = 0; y < bitmap.height; ++y) {
        std::vector<double> row;
        for (int x = 0; x < bitmap.width; ++x) row.push_back(ImgRed(ImgGetPixel(bitmap, y, x)));
        across.push_back(width == bitmap.width ? row : ReferenceAxis(row, width));
        if (width != bitmap.width)  // the resampler keeps whole levels between its passes
            for (double& v : across.back()) v = std::clamp(std::round(v), 0.0, 255.0);
    }
    std::vector<std::vector<double>> out(static_cast<std::size_t>(height),
                                         std::vector<double>(static_cast<std::size_t>(width)));
    for (int x = 0; x < width; ++x) {
        std::vector<double> column;
        for (int y = 0; y < bitmap.height; ++y) column.push_back(across[y][x]);
        const auto down = height == bitmap.height ? column : ReferenceAxis(column, height);
        for (int y = 0; y < height; ++y) out[y][x] = std::clamp(down[y], 0.0, 255.0);
    }
    return out;
}

// Noise exercises every weight, the clamped edges, and (37 pixels: 111 bytes a row) the bytes
// after the last whole block of a row.
TEST(ImgResize, ResamplingAgreesWithCatmullRomComputedExactly) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{37, 50}, Case{37, 9}, Case{80, 23}, Case{15, 23}, Case{60, 61}}) {
        unsigned state = 99;
        ImgBitmap bitmap = MakeBitmap(37, 23, [&](int, int) {
            state = state * 1103515245u + 12345u;
            return ImgRgb(Byte(static_cast<int>(state >> 16)), 0, 0);
        });
        const auto expected = ReferenceResample(bitmap, c.width, c.height);
        ASSERT_EQ(ImgResize(bitmap, c.width, c.height, kImgResizeResample), kImgSuccess);
        int exact = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const double want = expected[y][x];
                const int got = ImgRed(ImgGetPixel(bitmap, y, x));
                // One rounding; or with both passes a level off in between (times at most 1.25,
                // the largest sum of weight magnitudes) plus the last rounding.
                const double tolerance = c.width != 37 && c.height != 23 ? 1.75 : 1.0;
                ASSERT_NEAR(got, want, tolerance)
                    << c.width << "x" << c.height << " at " << x << "," << y;
                exact += got == static_cast<int>(std::lround(want));
            }
        EXPECT_GT(exact, c.width * c.height * 95 / 100) << c.width << "x" << c.height;
    }
}

TEST(ImgResize, NearestNeighbourTakesThePixelUnderEachCentre) {
    ImgBitmap grown = FromLetters({"AB", "CD"});
    ASSERT_EQ(ImgResize(grown, 4, 3, 0), kImgSuccess);
    EXPECT_EQ(ToLetters(grown), (Letters{"AABB", "CCDD", "CCDD"}));

    ImgBitmap shrunk = FromLetters({"ABCD", "EFGH", "IJKL", "MNOP"});
    ASSERT_EQ(ImgResize(shrunk, 2, 2, 0), kImgSuccess);
    EXPECT_EQ(ToLetters(shrunk), (Letters{"FH", "NP"}));
}

TEST(ImgResize, RefusesEmptyOrNegativeSizesWithoutChange) {
    for (const auto& [width, height] : {std::pair{0, 2}, {2, 0}, {-1, 2}, {2, INT_MIN}}) {
        ImgBitmap bitmap = FromLetters({"AB"});
        EXPECT_EQ(ImgResize(bitmap, width, height, kImgResizeResample), kImgBadArgument);
        EXPECT_EQ(ToLetters(bitmap), (Letters{"AB"}));
    }
}

// --- sharpening ---

// A soft vertical edge between two mid greys with some texture either side: after sharpening,
// the contrast across the edge and the spread of all values must grow with the strength.
ImgBitmap SoftEdge() {
    return MakeBitmap(32, 16, [](int x, int y) {
        const int base = x < 14 ? 80 : x < 18 ? 80 + (x - 13) * 18 : 170;
        const int texture = ((x * 7 + y * 13) % 5) - 2;
        return ImgRgb(Byte(base + texture), Byte(base), Byte(base - texture));
    });
}

double Variance(const ImgBitmap& bitmap) {
    double sum = 0, squares = 0;
    for (const std::uint8_t v : bitmap.pixels) {
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(bitmap.pixels.size());
    return squares / n - (sum / n) * (sum / n);
}

int EdgeContrast(const ImgBitmap& bitmap) {
    int low = 255, high = 0;
    for (int x = 10; x < 22; ++x) {
        low = std::min<int>(low, ImgGreen(ImgGetPixel(bitmap, 8, x)));
        high = std::max<int>(high, ImgGreen(ImgGetPixel(bitmap, 8, x)));
    }
    return high - low;
}

TEST(ImgSharpen, StrongerSettingsSharpenMeasurablyMore) {
    int previousContrast = EdgeContrast(SoftEdge());
    double previousVariance = Variance(SoftEdge());
    for (const int strength : {200, 250, 600, 900}) {
        ImgBitmap bitmap = SoftEdge();
        ASSERT_EQ(ImgSharpen(bitmap, strength), kImgSuccess);
        EXPECT_GT(EdgeContrast(bitmap), previousContrast) << strength;
        EXPECT_GT(Variance(bitmap), previousVariance) << strength;
        previousContrast = EdgeContrast(bitmap);
        previousVariance = Variance(bitmap);
    }
}

// The documented amount, worked by hand: out = in + (in - blur) * strength / 1000, with the
// 5 x 5 binomial blur. Just right of a hard edge from 80 to 170 the blur is 36320 / 256.
TEST(ImgSharpen, MovesAValueAwayFromItsBlurByStrengthPerMille) {
    for (const auto& [strength, expected] : {std::pair{200, 176}, {600, 187}, {900, 195}}) {
        ImgBitmap bitmap = MakeBitmap(
            16, 8, [](int x, int) { return x < 8 ? ImgRgb(80, 80, 80) : ImgRgb(170, 170, 170); });
        ASSERT_EQ(ImgSharpen(bitmap, strength), kImgSuccess);
        EXPECT_EQ(ImgRed(ImgGetPixel(bitmap, 4, 8)), expected) << strength;
        EXPECT_EQ(ImgRed(ImgGetPixel(bitmap, 4, 7)), 250 - expected) << strength;  // mirrored
        EXPECT_EQ(ImgRed(ImgGetPixel(bitmap, 4, 0)), 80) << strength;  // far from the edge
    }
}

// The documented amount on noise, for every value of rows whose width (37 pixels, 111 bytes)
// leaves bytes after the last whole block, up to strengths that clamp most values.
TEST(ImgSharpen, AgreesWithTheDocumentedFormulaEverywhere) {
    unsigned state = 7;
    const ImgBitmap noise = MakeBitmap(37, 9, [&](int, int) {
        state = state * 1103515245u + 12345u;
        return static_cast<ImgColor>(state >> 8) & 0xFFFFFFu;
    });
    for (const int strength : {1, 200, 600, 900, 10000, 50000}) {
        ImgBitmap bitmap = noise;
        ASSERT_EQ(ImgSharpen(bitmap, strength), kImgSuccess);
        const double amount = std::min(strength, 10000) / 1000.0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 37; ++x)
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](int xx, int yy) {
                        return noise.Row(std::clamp(yy, 0, 8))[3 * std::clamp(xx, 0, 36) + c];
                    };
                    const int binomial[5] = {1, 4, 6, 4, 1};
                    int sum = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx)
                            sum += binomial[dy + 2] * binomial[dx + 2] * at(x + dx, y + dy);
                    const double blur = std::floor(sum / 16.0 + 0.5) / 16.0;  // to 1/16 level
                    const double change = (at(x, y) - blur) * amount;
                    const double rounded =
                        change < 0 ? -std::floor(-change + 0.5) : std::floor(change + 0.5);
                    const int expected = std::clamp(static_cast<int>(at(x, y) + rounded), 0, 255);
                    ASSERT_EQ(bitmap.Row(y)[3 * x + c], expected)
                        << strength << " at " << x << "," << y << " channel " << c;
                }
    }
}

TEST(ImgSharpen, LeavesFlatPicturesExactlyFlatUpToTheBorders) {
    for (const int strength : {200, 900, 100000}) {
        for (const auto& [width, height] : {std::pair{31, 17}, {1, 1}, {2, 7}, {6, 3}}) {
            ImgBitmap bitmap = Flat(width, height, ImgRgb(255, 0, 77));
            ASSERT_EQ(ImgSharpen(bitmap, strength), kImgSuccess);
            EXPECT_EQ(bitmap.pixels, Flat(width, height, ImgRgb(255, 0, 77)).pixels)
                << strength << " " << width << "x" << height;
        }
    }
}

TEST(ImgSharpen, ZeroChangesNothingAndNegativeIsRefused) {
    ImgBitmap bitmap = SoftEdge();
    EXPECT_EQ(ImgSharpen(bitmap, 0), kImgSuccess);
    EXPECT_EQ(bitmap.pixels, SoftEdge().pixels);
    EXPECT_EQ(ImgSharpen(bitmap, -200), kImgBadArgument);
    EXPECT_EQ(bitmap.pixels, SoftEdge().pixels);
}

}  // namespace
}  // namespace vistaro
