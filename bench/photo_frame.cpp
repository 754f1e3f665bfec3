#include "photo_frame.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace vistaro::bench {
namespace {

// Only +, -, *, / and sqrt on doubles below (exactly rounded everywhere); the one periodic
// function is this table, built at compile time, so that no libm difference changes a pixel.
constexpr int kSineSteps = 1024;
constexpr std::array<double, kSineSteps> MakeSine() {
    std::array<double, kSineSteps> t{};
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < kSineSteps; ++i) {
        double x = 2 * kPi * i / kSineSteps - kPi;  // -pi .. pi, Taylor series to x^21
        double term = x;
        double sum = x;
        for (int n = 1; n <= 10; ++n) {
            term *= -x * x / ((2 * n) * (2 * n + 1));
            sum += term;
        }
        t[static_cast<std::size_t>((i + kSineSteps / 2) % kSineSteps)] = sum;
    }
    return t;
}
constexpr std::array<double, kSineSteps> kSine = MakeSine();

// sin(2 pi * turns).
double Wave(double turns) {
    const double f = turns - std::floor(turns);
    return kSine[static_cast<std::size_t>(f * kSineSteps) % kSineSteps];
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
// -1 .. 1, one value per pixel: sensor grain, pores, fibres.
double Grain(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return static_cast<double>(Hash(x, y, seed) >> 8) / 8388607.5 - 1.0;
}
// Smooth value noise, -1 .. 1, cells of `cell` pixels.
double Smooth(double x, double y, double cell, std::uint32_t seed) {
    const double gx = x / cell, gy = y / cell;
    const double fx = std::floor(gx), fy = std::floor(gy);
    const auto ix = static_cast<std::uint32_t>(static_cast<std::int64_t>(fx) + 4096);
    const auto iy = static_cast<std::uint32_t>(static_cast<std::int64_t>(fy) + 4096);
    double tx = gx - fx, ty = gy - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = Grain(ix, iy, seed), b = Grain(ix + 1, iy, seed);
    const double c = Grain(ix, iy + 1, seed), d = Grain(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

struct Ycc {
    double y, cb, cr;
};

Ycc Backdrop(std::uint32_t x, std::uint32_t y, double w, double h) {
    // Twill: diagonal ribs every 5 pixels, warp and weft threads alternating in 2 x 2 floats,
    // every thread a little lighter or darker than its neighbours, fibres on top.
    const double rib = Wave((x + y) / 5.0);
    const double floatSign = (((x / 2) + (y / 2)) & 1u) ? 1.0 : -0.6;
    const double thread = 6 * Grain(x / 2, 7, 11) + 6 * Grain(3, y / 2, 12);
    const double fibre = 7 * Grain(x, y, 13);
    const double fold = 22 * Smooth(x, y, 90, 14);
    const double vignette = -30 * ((x / w - 0.5) * (x / w - 0.5) + (y / h - 0.4) * (y / h - 0.4));
    return {118 + 20 * rib * floatSign + thread + fibre + fold + vignette,
            150 + 6 * Smooth(x, y, 40, 15) + 3 * Grain(x, y, 16), 118 + 4 * rib};
}

Ycc Sweater(std::uint32_t x, std::uint32_t y) {
    // Knit: columns of V-shaped stitches 8 pixels wide and 6 high, yarn fuzz on top.
    const double across = std::abs(static_cast<double>(x % 8) - 3.5);
    const double stitch = Wave((y + 1.3 * across) / 6.0);
    const double yarn = 9 * Grain(x, y, 21) + 5 * Smooth(x, y, 3, 22);
    const double gap = (x % 8 == 0) ? -25 : 0;
    return {92 + 28 * stitch + yarn + gap, 112 + 4 * Grain(x / 2, y, 23),
            176 + 8 * stitch + 5 * Smooth(x, y, 5, 24)};
}

Ycc Skin(std::uint32_t x, std::uint32_t y, double shade) {
    // Pores and fine lines over soft shading.
    const double pores = 7 * Grain(x, y, 31) + 5 * Smooth(x, y, 2.5, 32) + 4 * Smooth(x, y, 9, 33);
    return {60 + 120 * shade + pores, 112 + 3 * Smooth(x, y, 6, 34),
            152 + 5 * Smooth(x, y, 12, 35)};
}

Ycc Hair(std::uint32_t x, std::uint32_t y, double cx, double top) {
    // Strands fall from a point above the crown; each keeps its own brightness and width, and
    // the strands wave along their length.
    const double dy = y - top + 120;
    const double t = (x - cx) / dy * 160 + 2.5 * Wave(y / 37.0) + 1.5 * Smooth(x, y, 23, 41);
    const auto strand = static_cast<std::uint32_t>(std::floor(t) + 100000);
    const double within = t - std::floor(t);
    const double profile = Wave(within * (1 + static_cast<double>(Hash(strand, 0, 42) & 1u)));
    const double tone = 18 * Grain(strand, 1, 43);
    const double gloss = 30 * Smooth(x, y, 35, 44) * Smooth(x, y, 35, 44);
    return {48 + 26 * profile + tone + gloss + 6 * Grain(x, y, 45), 120 + 3 * Grain(strand, 2, 46),
            140 + 4 * Smooth(x, y, 20, 47)};
}

Ycc Pixel(std::uint32_t x, std::uint32_t y, double w, double h) {
    const double cx = 0.5 * w;
    const double fx = (x - cx) / (0.14 * w), fy = (y - 0.47 * h) / (0.27 * h);
    const double face = fx * fx + fy * fy;
    const double hx = (x - cx) / (0.21 * w), hy = (y - 0.40 * h) / (0.36 * h);
    const double hair = hx * hx + hy * hy;
    const double shoulders =
        (y - 0.80 * h) - 0.9 * std::abs(static_cast<double>(x) - cx) + 0.25 * w;
    if (face < 1 && fy > -0.55) {
        // Eyes, brows and mouth give the face hard edges of its own.
        for (const double ex : {-0.42, 0.42}) {
            const double ax = (fx - ex) / 0.2, ay = (fy + 0.12) / 0.08;
            if (ax * ax + ay * ay < 1) return {35 + 30 * Grain(x, y, 51), 130, 128};
            const double bx = (fx - ex) / 0.25, by = (fy + 0.32) / 0.05;
            if (bx * bx + by * by < 1) return {40 + 20 * Grain(x, y, 52), 122, 136};
        }
        const double mx = fx / 0.32, my = (fy - 0.55) / 0.07;
        if (mx * mx + my * my < 1) return {95 + 10 * Grain(x, y, 53), 115, 175};
        return Skin(x, y, 1 - 0.6 * face + 0.15 * fx);
    }
    if (hair < 1 && y < 0.62 * h) return Hair(x, y, cx, 0.04 * h);
    if (shoulders > 0) return Sweater(x, y);
    const double nx = (x - cx) / (0.07 * w);
    if (std::abs(nx) < 1 && y > 0.6 * h) return Skin(x, y, 0.55 - 0.3 * nx * nx);
    return Backdrop(x, y, w, h);
}

std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v + 0.5)));
}

}  // namespace

std::vector<std::uint8_t> RenderPhotoLike(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> packed(std::size_t{width} * height * 2);
    const double w = width, h = height;
    std::uint8_t* out = packed.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x + 1 < width; x += 2, out += 4) {
            const Ycc a = Pixel(x, y, w, h);
            const Ycc b = Pixel(x + 1, y, w, h);
            out[0] = Byte(a.y);
            out[1] = Byte((a.cb + b.cb) / 2);
            out[2] = Byte(b.y);
            out[3] = Byte((a.cr + b.cr) / 2);
        }
    }
    return packed;
}

}  // namespace vistaro::bench
