// The painting's own transcendental functions: close to the C library's everywhere the
// subject uses them (they exist to give the same bytes on every platform, not other values).
#include "sim/scene_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vistaro::sim::scene_math {
namespace {

// Relative error, or absolute near zero.
double Error(double ours, double reference) {
    return std::abs(ours - reference) / std::max(1.0, std::abs(reference));
}

TEST(SceneMath, AgreesWithTheCLibraryOverThePaintingsArguments) {
    constexpr double kTolerance = 1e-12;
    // Exponentials of the halo, sheen and gloss: exponents from about -300 to 0 (and a few
    // positive ones for good measure).
    for (double x = -320.0; x <= 20.0; x += 0.37)
        EXPECT_LT(Error(Exp(x) / std::exp(x), 1.0), kTolerance) << "Exp " << x;
    EXPECT_EQ(Exp(-800.0), 0.0);
    EXPECT_EQ(Exp(0.0), 1.0);
    // Powers of the superellipses: bases 0 to a few, exponents around 2 to 6.
    for (double x = 0.001; x < 4.0; x += 0.0137)
        for (double n : {1.5, 2.0, 2.6, 3.0, 4.2, 5.5})
            EXPECT_LT(Error(Pow(x, n), std::pow(x, n)), kTolerance) << x << "^" << n;
    EXPECT_EQ(Pow(0.0, 2.5), 0.0);
    for (double x : {1e-30, 1e-5, 0.5, 0.70710678, 1.0, 1.5, 2.0, 1e5, 1e30})
        EXPECT_LT(std::abs(Log(x) - std::log(x)), kTolerance) << "Log " << x;
    // The hair's strands: angles times 260 and 17, so arguments up to about 820.
    for (double x = -830.0; x <= 830.0; x += 0.173)
        EXPECT_LT(std::abs(Sin(x) - std::sin(x)), 1e-11) << "Sin " << x;
    // Every quadrant, the axes and the diagonals.
    for (double y = -2.0; y <= 2.0; y += 0.25)
        for (double x = -2.0; x <= 2.0; x += 0.25)
            EXPECT_LT(std::abs(Atan2(y, x) - (x == 0 && y == 0 ? 0.0 : std::atan2(y, x))),
                      kTolerance)
                << "Atan2 " << y << ", " << x;
    EXPECT_DOUBLE_EQ(Atan2(0.0, -1.0), std::numbers::pi);
    EXPECT_FLOAT_EQ(Hypot(3.0f, 4.0f), 5.0f);
}

}  // namespace
}  // namespace vistaro::sim::scene_math
