// The few transcendental functions the synthetic subject is painted with, built only from the
// operations IEEE 754 rounds exactly (+, -, *, /, sqrt, floor, ldexp, frexp). The C libraries
// of Linux and Windows round pow, exp, sin, atan2 and hypot each their own way, and a pixel
// that lands on the other side of a rounding edge makes the simulated camera show another
// picture on each platform; with these the subject is the same bytes everywhere. Each works
// in double and is accurate to about 1e-12 relative over the arguments the painting uses, far
// below what eight-bit pixels can show.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vistaro::sim::scene_math {

// e^x; 0 below -700.
inline double Exp(double x) {
    if (x < -700.0) return 0.0;
    // x = k ln2 + r with |r| <= ln2 / 2, e^r by its series, 2^k exactly.
    const double k = std::floor(x / std::numbers::ln2 + 0.5);
    const double r = x - k * std::numbers::ln2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// ln x for x > 0.
inline double Log(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1)
    if (m < std::numbers::sqrt2 / 2) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double power = s, sum = 0.0;
    for (int n = 1; n <= 25; n += 2) {
        sum += power / n;
        power *= s2;
    }
    return 2 * sum + e * std::numbers::ln2;
}

// x^y for x >= 0 (0 for x = 0, as the painting's powers are all positive).
inline double Pow(double x, double y) { return x > 0.0 ? Exp(y * Log(x)) : 0.0; }

// sin x.
inline double Sin(double x) {
    // Into [-pi, pi], then into [-pi/2, pi/2] by sin(pi - r) = sin r.
    constexpr double kPi = std::numbers::pi;
    double r = x - 2 * kPi * std::floor(x / (2 * kPi) + 0.5);
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    const double r2 = r * r;
    double term = r, sum = r;
    for (int n = 1; n <= 11; ++n) {
        term *= -r2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// The angle of (x, y) in (-pi, pi]; 0 at the origin.
inline double Atan2(double y, double x) {
    constexpr double kPi = std::numbers::pi;
    const double ax = std::abs(x), ay = std::abs(y);
    if (ax == 0.0 && ay == 0.0) return 0.0;
    // atan of a ratio in [0, 1], past tan(pi/8) shifted by pi/4 so the series stays short.
    double t = std::min(ax, ay) / std::max(ax, ay);
    double base = 0.0;
    if (t > std::numbers::sqrt2 - 1) {
        t = (t - 1) / (t + 1);
        base = kPi / 4;
    }
    const double t2 = t * t;
    double power = t, sum = 0.0;
    for (int n = 0; n <= 24; ++n) {
        sum += (n % 2 == 0 ? power : -power) / (2 * n + 1);
        power *= t2;
    }
    double angle = base + sum;
    if (ay > ax) angle = kPi / 2 - angle;
    if (x < 0) angle = kPi - angle;
    return y < 0 ? -angle : angle;
}

// sqrt(x^2 + y^2), rounded once by sqrt: exact enough for these magnitudes, same everywhere.
inline float Hypot(float x, float y) {
    return static_cast<float>(std::sqrt(double{x} * x + double{y} * y));
}

}  // namespace vistaro::sim::scene_math
