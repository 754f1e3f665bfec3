#include "sim/scene_synthetic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "sim/scene_math.h"

namespace vistaro::sim {
namespace {

// The painting's transcendental functions in single precision, the same bytes on every platform.
float FloatPow(float x, float y) { return static_cast<float>(scene_math::Pow(x, y)); }
float FloatExp(float x) { return static_cast<float>(scene_math::Exp(x)); }
float FloatSin(float x) { return static_cast<float>(scene_math::Sin(x)); }
float FloatAtan2(float y, float x) { return static_cast<float>(scene_math::Atan2(y, x)); }

// --- Geometry ------------------------------------------------------------------------------------

struct Vec {
    float u, v;
};
constexpr Vec operator+(Vec a, Vec b) { return {a.u + b.u, a.v + b.v}; }
constexpr Vec operator-(Vec a, Vec b) { return {a.u - b.u, a.v - b.v}; }
constexpr Vec operator*(Vec a, float k) { return {a.u * k, a.v * k}; }
constexpr float Dot(Vec a, Vec b) { return a.u * b.u + a.v * b.v; }
inline float Length(Vec a) { return std::sqrt(Dot(a, a)); }
constexpr Vec Mirror(Vec a) { return {-a.u, a.v}; }

constexpr float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Signed distances in picture units, negative inside. Exact where cheap, close to exact near
// the edge otherwise, which is all that anti-aliasing needs.

float Circle(Vec p, Vec c, float r) { return Length(p - c) - r; }

float Ellipse(Vec p, Vec c, float a, float b) {
    const Vec q = p - c;
    const float k0 = scene_math::Hypot(q.u / a, q.v / b);
    const float k1 = scene_math::Hypot(q.u / (a * a), q.v / (b * b));
    return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min(a, b);
}

// An ellipse whose lower half narrows towards the bottom, like a chin.
float Egg(Vec p, Vec c, float a, float b, float taper) {
    const float y = std::max((p.v - c.v) / b, 0.0f);
    return Ellipse(p, c, a * (1.0f - taper * y * y), b);
}

// |x/a|^n + |y/b|^n = 1: an ellipse with squarer shoulders for n > 2.
float Superellipse(Vec p, Vec c, float a, float b, float n) {
    const float x = std::abs(p.u - c.u) / a, y = std::abs(p.v - c.v) / b;
    const float f = FloatPow(x, n) + FloatPow(y, n) - 1.0f;
    const float g = scene_math::Hypot(n * FloatPow(x, n - 1.0f) / a, n * FloatPow(y, n - 1.0f) / b);
    return g > 1e-6f ? f / g : -std::min(a, b);
}

float Capsule(Vec p, Vec a, Vec b, float r) {
    const Vec pa = p - a, ba = b - a;
    const float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    return Length(pa - ba * h) - r;
}

float Rect(Vec p, float u0, float v0, float u1, float v1) {
    const float du = std::abs(p.u - (u0 + u1) / 2) - (u1 - u0) / 2;
    const float dv = std::abs(p.v - (v0 + v1) / 2) - (v1 - v0) / 2;
    return scene_math::Hypot(std::max(du, 0.0f), std::max(dv, 0.0f)) +
           std::min(std::max(du, dv), 0.0f);
}

// Any simple polygon: distance to the nearest edge, sign by the crossing count.
float Polygon(Vec p, std::span<const Vec> vertices) {
    float nearest = Dot(p - vertices[0], p - vertices[0]);
    float sign = 1.0f;
    for (std::size_t i = 0, j = vertices.size() - 1; i < vertices.size(); j = i++) {
        const Vec e = vertices[j] - vertices[i], w = p - vertices[i];
        const Vec b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
        nearest = std::min(nearest, Dot(b, b));
        const bool below = p.v >= vertices[i].v, above = p.v < vertices[j].v;
        const bool left = e.u * w.v > e.v * w.u;
        if ((below && above && left) || (!below && !above && !left)) sign = -sign;
    }
    return sign * std::sqrt(nearest);
}

template <std::size_t N>
std::array<Vec, N> Mirrored(const std::array<Vec, N>& shape) {
    std::array<Vec, N> out{};
    std::transform(shape.begin(), shape.end(), out.begin(), Mirror);
    return out;
}

// --- Colour --------------------------------------------------------------------------------------

struct Rgb {
    float r, g, b;
};
constexpr Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
constexpr Rgb operator+(Rgb c, float k) { return {c.r + k, c.g + k, c.b + k}; }
constexpr Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Rgb kBackdropTop{206, 222, 238};
constexpr Rgb kBackdropBottom{156, 174, 198};
constexpr Rgb kStripCard{226, 231, 237};
constexpr Rgb kStripInk{58, 64, 76};
constexpr Rgb kSkin{226, 176, 146};
constexpr Rgb kSkinShadow{170, 112, 92};
constexpr Rgb kBlush{226, 138, 126};
constexpr Rgb kHair{56, 38, 28};
constexpr Rgb kBrow{64, 44, 34};
constexpr Rgb kEyeWhite{236, 232, 228};
constexpr Rgb kIris{96, 68, 46};
constexpr Rgb kPupil{18, 12, 12};
constexpr Rgb kLid{70, 44, 38};
constexpr Rgb kLips{182, 98, 94};
constexpr Rgb kLipLine{112, 52, 52};
constexpr Rgb kNostril{104, 58, 52};
constexpr Rgb kJacket{44, 50, 68};
constexpr Rgb kShirt{236, 239, 244};
constexpr Rgb kTie{120, 32, 48};

// A fixed hash of two integers onto [-1, 1]: the backdrop's weave, the same on every run.
float Hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}

// --- Canvas --------------------------------------------------------------------------------------

struct Bounds {
    float u0, v0, u1, v1;
};

class Canvas {
public:
    Canvas(std::uint32_t width, std::uint32_t height)
        : width_(width),
          height_(height),
          pixel_(1.0f / static_cast<float>(height)),
          pixels_(std::size_t{width} * height, Rgb{0, 0, 0}) {}

    // Shapes drawn from here on are given in a frame of their own: shape point q lands on the
    // picture at origin + q * scale. Lets a group (the head) be sized and placed as a whole.
    void Place(Vec origin, float scale) {
        origin_ = origin;
        scale_ = scale;
    }

    // The size of a picture pixel in the current shape frame.
    float Pixel() const { return pixel_ / scale_; }

    // Every pixel from paint(point, column, row), in picture units.
    template <class Paint>
    void Cover(Paint paint) {
        for (std::uint32_t j = 0; j < height_; ++j)
            for (std::uint32_t i = 0; i < width_; ++i)
                pixels_[std::size_t{j} * width_ + i] = paint(At(i, j), i, j);
    }

    // Blends colour(point) over the pixels where distance(point) < 0, looking only inside
    // `bounds`. Edges are anti-aliased over one pixel, or faded over `soft` more units for
    // shadows and make-up; `opacity` scales the whole layer.
    template <class Distance, class Paint>
    void Fill(Bounds bounds, Distance distance, Paint colour, float soft = 0.0f,
              float opacity = 1.0f) {
        const float edge = pixel_ + soft * scale_;  // in picture units
        const auto column = [&](float u) {
            return std::clamp((origin_.u + u * scale_) / pixel_ + static_cast<float>(width_) / 2,
                              0.0f, static_cast<float>(width_));
        };
        const auto row = [&](float v) {
            return std::clamp((origin_.v + v * scale_) / pixel_ + static_cast<float>(height_) / 2,
                              0.0f, static_cast<float>(height_));
        };
        const float margin = edge / scale_;
        const auto i0 = static_cast<std::uint32_t>(column(bounds.u0 - margin));
        const auto i1 = static_cast<std::uint32_t>(std::ceil(column(bounds.u1 + margin)));
        const auto j0 = static_cast<std::uint32_t>(row(bounds.v0 - margin));
        const auto j1 = static_cast<std::uint32_t>(std::ceil(row(bounds.v1 + margin)));
        for (std::uint32_t j = j0; j < j1; ++j) {
            for (std::uint32_t i = i0; i < i1; ++i) {
                const Vec q = (At(i, j) - origin_) * (1.0f / scale_);
                float cover = Clamp01(0.5f - distance(q) * scale_ / edge);
                if (cover <= 0.0f) continue;
                if (soft > 0.0f) cover = cover * cover * (3.0f - 2.0f * cover);
                Rgb& px = pixels_[std::size_t{j} * width_ + i];
                px = Mix(px, colour(q), cover * opacity);
            }
        }
    }

    RgbImage ToImage() const {
        RgbImage image{width_, height_, std::vector<std::uint8_t>(pixels_.size() * 3)};
        const auto byte = [](float x) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0f, 255.0f)));
        };
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            image.pixels[3 * i] = byte(pixels_[i].r);
            image.pixels[3 * i + 1] = byte(pixels_[i].g);
            image.pixels[3 * i + 2] = byte(pixels_[i].b);
        }
        return image;
    }

private:
    Vec At(std::uint32_t i, std::uint32_t j) const {
        return {(static_cast<float>(i) + 0.5f - static_cast<float>(width_) / 2) * pixel_,
                (static_cast<float>(j) + 0.5f - static_cast<float>(height_) / 2) * pixel_};
    }

    std::uint32_t width_, height_;
    float pixel_;  // picture units per pixel
    Vec origin_{0.0f, 0.0f};
    float scale_ = 1.0f;
    std::vector<Rgb> pixels_;
};

// A layer of one flat colour.
auto Flat(Rgb c) {
    return [c](Vec) { return c; };
}

// --- The subject, back to front ------------------------------------------------------------------

void PaintBackdrop(Canvas& canvas) {
    // A studio backdrop: light blue-grey, brighter at the top and behind the head, with a faint
    // weave at about one frame pixel so that compression has something to chew on.
    canvas.Cover([](Vec p, std::uint32_t i, std::uint32_t j) {
        const Rgb base = Mix(kBackdropTop, kBackdropBottom, Clamp01(p.v + 0.5f));
        const float halo = 14.0f * FloatExp(-(p.u * p.u + (p.v + 0.08f) * (p.v + 0.08f)) / 0.09f);
        return base + (halo + 2.5f * Hash(i / 2, j / 2));
    });

    // A sharpness strip at the right edge, outside any portrait crop: bands of line gratings
    // from coarse to finer than a frame pixel, so focus, zoom and compression all show.
    using namespace subject;
    const float px = canvas.Pixel();
    canvas.Fill(
        {kStripLeftU - 0.01f, kStripTopV - 0.012f, kStripRightU + 0.01f, kStripBottomV + 0.012f},
        [&](Vec p) {
            return Rect(p, kStripLeftU - 0.01f, kStripTopV - 0.012f, kStripRightU + 0.01f,
                        kStripBottomV + 0.012f);
        },
        Flat(kStripCard), 0.0f, 0.55f);
    constexpr std::array<float, 5> kPeriods{16, 10, 6, 4, 3};  // picture pixels per line pair
    const float band = (kStripBottomV - kStripTopV) / kPeriods.size();
    for (std::size_t k = 0; k < kPeriods.size(); ++k) {
        const float period = kPeriods[k];
        const float v0 = kStripTopV + band * k + 0.01f, v1 = v0 + band - 0.02f;
        const float u0 = kStripLeftU, u1 = kStripRightU;
        canvas.Fill(
            {u0, v0, u1, v1},
            [=](Vec p) {
                const float x = (p.u - u0) / px;
                const float m = x - period * std::floor(x / period);
                const float line = (std::abs(m - period / 2) - period / 4) * px;
                return std::max(line, Rect(p, u0, v0, u1, v1));
            },
            Flat(kStripInk), 0.0f, 0.45f);
    }
}

// Shoulders slope down from the neck, then round off into the arms.
float Torso(Vec p) {
    const Vec q{p.u, p.v - 0.12f * std::max(std::abs(p.u) - 0.07f, 0.0f)};
    return Superellipse(q, {0.0f, 0.86f}, 0.41f, 0.6f, 4.0f);
}

void PaintClothes(Canvas& canvas) {
    const float px = canvas.Pixel();
    // Dark jacket, lit from the upper left, with faint pinstripes.
    canvas.Fill({-0.45f, 0.24f, 0.45f, 0.5f}, Torso, [px](Vec p) {
        const float light = 1.0f - 0.22f * p.u / 0.41f - 0.3f * Clamp01((p.v - 0.32f) / 0.2f);
        const Rgb c = kJacket * light;
        const float m = p.u + 1.0f - 0.026f * std::floor((p.u + 1.0f) / 0.026f);
        const float stripe = Clamp01(0.5f - (std::abs(m - 0.013f) - 0.0008f) / px);
        return Mix(c, c * 1.55f, 0.35f * stripe);
    });

    // The shirt in the jacket's V opening, shaded under the collar.
    static constexpr std::array<Vec, 3> kShirtV{{{-0.1f, 0.24f}, {0.1f, 0.24f}, {0.0f, 0.58f}}};
    canvas.Fill(
        {-0.1f, 0.23f, 0.1f, 0.58f}, [](Vec p) { return Polygon(p, kShirtV); },
        [](Vec p) { return kShirt * (0.9f + 0.1f * Clamp01((p.v - 0.32f) / 0.05f)); });

    // Tie blade (the knot comes after the collar), with thin diagonal stripes.
    static constexpr std::array<Vec, 5> kBlade{
        {{-0.013f, 0.345f}, {0.013f, 0.345f}, {0.03f, 0.52f}, {0.0f, 0.56f}, {-0.03f, 0.52f}}};
    const auto tieColour = [px](Vec p) {
        const float d = (p.u + p.v) / 0.022f;
        const float stripe =
            Clamp01(0.5f - (std::abs(d - std::floor(d) - 0.5f) - 0.12f) * 0.022f / px);
        return Mix(kTie * (1.0f - 0.25f * Clamp01(p.u / 0.03f)), Rgb{170, 120, 80}, 0.45f * stripe);
    };
    canvas.Fill(
        {-0.035f, 0.33f, 0.035f, 0.56f}, [](Vec p) { return Polygon(p, kBlade); }, tieColour);

    // Lapels along the V, a shade lighter, with a dark seam on the outer edge.
    static constexpr std::array<Vec, 5> kLapel{
        {{-0.094f, 0.26f}, {-0.006f, 0.56f}, {-0.08f, 0.56f}, {-0.17f, 0.385f}, {-0.145f, 0.28f}}};
    const std::array<Vec, 5> lapelRight = Mirrored(kLapel);
    for (const auto* lapel : {&kLapel, &lapelRight}) {
        canvas.Fill(
            {-0.18f, 0.24f, 0.18f, 0.56f}, [lapel](Vec p) { return Polygon(p, *lapel); },
            [](Vec p) {
                return kJacket *
                       (1.22f - 0.25f * p.u / 0.17f - 0.3f * Clamp01((p.v - 0.32f) / 0.2f));
            });
        const Vec notch = (*lapel)[3], bottom = (*lapel)[2], top = (*lapel)[4];
        canvas.Fill(
            {-0.18f, 0.24f, 0.18f, 0.56f},
            [=](Vec p) {
                return std::min(Capsule(p, notch, bottom, 0.0012f),
                                Capsule(p, top, notch, 0.0012f));
            },
            Flat(kJacket * 0.45f), 0.002f);
    }
}

void PaintNeck(Canvas& canvas) {
    static constexpr std::array<Vec, 4> kNeck{
        {{-0.078f, 0.0f}, {0.078f, 0.0f}, {0.096f, 0.32f}, {-0.096f, 0.32f}}};
    const auto neck = [](Vec p) { return Polygon(p, kNeck); };
    canvas.Fill({-0.1f, 0.0f, 0.1f, 0.33f}, neck,
                [](Vec p) { return kSkin * (0.86f - 0.1f * p.u / 0.09f); });
    // The chin's shadow, on the neck only.
    const auto chinV = static_cast<float>(
        subject::HeadToPictureV(subject::kFaceCentreV + subject::kFaceHalfHeight));
    canvas.Fill(
        {-0.1f, chinV - 0.06f, 0.1f, chinV + 0.08f},
        [=](Vec p) {
            return std::max(Ellipse(p, {0.0f, chinV}, 0.1f, 0.028f), neck(p));
        },
        Flat(kSkinShadow), 0.02f, 0.5f);

    // Shirt collar wings around the neck, and the tie knot between them.
    static constexpr std::array<Vec, 6> kCollar{{{-0.094f, 0.222f},
                                                 {-0.074f, 0.262f},
                                                 {-0.002f, 0.322f},
                                                 {-0.02f, 0.37f},
                                                 {-0.114f, 0.326f},
                                                 {-0.128f, 0.27f}}};
    const std::array<Vec, 6> collarRight = Mirrored(kCollar);
    for (const auto* collar : {&kCollar, &collarRight}) {
        // A soft shadow under the wing first, then the wing itself.
        canvas.Fill(
            {-0.13f, 0.2f, 0.13f, 0.38f},
            [collar](Vec p) {
                return Polygon(p - Vec{0.0f, 0.006f}, *collar);
            },
            Flat(kJacket), 0.008f, 0.45f);
        canvas.Fill(
            {-0.13f, 0.2f, 0.13f, 0.38f}, [collar](Vec p) { return Polygon(p, *collar); },
            [](Vec p) { return kShirt * (0.97f - 0.06f * Clamp01((p.v - 0.26f) / 0.1f)); });
    }
    static constexpr std::array<Vec, 4> kKnot{
        {{-0.02f, 0.305f}, {0.02f, 0.305f}, {0.014f, 0.348f}, {-0.014f, 0.348f}}};
    canvas.Fill(
        {-0.025f, 0.3f, 0.025f, 0.35f}, [](Vec p) { return Polygon(p, kKnot); },
        [](Vec p) { return kTie * (1.05f - 0.25f * Clamp01((p.v - 0.305f) / 0.043f)); });
}

// Hair, in the head's frame: a full, slightly square crown down to just above the ears, and a
// fringe swept to one side over the forehead above Hairline.
constexpr Vec kHairCentre{0.0f, -0.14f};
float HairShape(Vec p) { return Superellipse(p, kHairCentre, 0.162f, 0.222f, 2.4f); }
inline float Hairline(float u) { return -0.24f + 2.6f * u * u - 0.1f * u; }

Rgb HairColour(Vec p) {
    // Strands fan out from below the crown; a sheen on the upper left.
    const float angle = FloatAtan2(p.v + 0.02f, p.u);
    const float strands = FloatSin(angle * 260.0f + 4.0f * FloatSin(angle * 17.0f));
    const float du = p.u + 0.06f, dv = p.v + 0.29f;
    const float sheen = 0.55f * FloatExp(-(du * du + dv * dv) / 0.003f);
    return kHair * (0.92f + 0.12f * strands + sheen);
}

void PaintHead(Canvas& canvas) {
    using namespace subject;
    canvas.Place({0.0f, static_cast<float>(kHeadOriginV)}, static_cast<float>(kHeadScale));
    // Behind the face: the crown and sides, ending above the ears and in short sideburns.
    canvas.Fill(
        {-0.17f, -0.37f, 0.17f, -0.05f},
        [](Vec p) {
            const float side = std::max(std::abs(p.u) - 0.105f, 0.0f);
            const float ends = -0.068f - 14.0f * side * side;
            return std::max(HairShape(p), p.v - ends);
        },
        HairColour, 0.0015f);

    // Ears, then the face over them.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec ear{side * 0.121f, -0.076f};
        canvas.Fill(
            {ear.u - 0.03f, -0.13f, ear.u + 0.03f, -0.03f},
            [ear](Vec p) { return Ellipse(p, ear, 0.019f, 0.036f); }, Flat(kSkin * 0.9f));
        const Vec inner = ear + Vec{side * 0.003f, 0.0f};
        canvas.Fill(
            {ear.u - 0.03f, -0.13f, ear.u + 0.03f, -0.03f},
            [inner](Vec p) { return Ellipse(p, inner, 0.009f, 0.022f); }, Flat(kSkinShadow), 0.004f,
            0.45f);
    }

    const Vec faceCentre{0.0f, static_cast<float>(kFaceCentreV)};
    const auto a = static_cast<float>(kFaceHalfWidth);
    const auto b = static_cast<float>(kFaceHalfHeight);
    const auto face = [=](Vec p) { return Egg(p, faceCentre, a, b, 0.22f); };
    canvas.Fill({-a, faceCentre.v - b, a, faceCentre.v + b}, face, [=](Vec p) {
        const float x = p.u / a, y = (p.v - faceCentre.v) / b;
        const float r2 = x * x + y * y;
        return kSkin * (1.04f - 0.16f * r2 * r2 - 0.06f * x);
    });

    // Shading and make-up: eye sockets, cheeks, nose, the dip under the lower lip.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec socket{side * static_cast<float>(kEyeU), static_cast<float>(kEyeV) - 0.004f};
        canvas.Fill(
            {socket.u - 0.05f, socket.v - 0.04f, socket.u + 0.05f, socket.v + 0.04f},
            [socket](Vec p) { return Ellipse(p, socket, 0.034f, 0.019f); }, Flat(kSkinShadow),
            0.012f, 0.22f);
        const Vec cheek{side * 0.066f, -0.03f};
        canvas.Fill(
            {cheek.u - 0.06f, cheek.v - 0.05f, cheek.u + 0.06f, cheek.v + 0.05f},
            [cheek](Vec p) { return Ellipse(p, cheek, 0.03f, 0.022f); }, Flat(kBlush), 0.02f,
            0.14f);
    }
    const Bounds nose{-0.04f, -0.1f, 0.04f, 0.01f};
    canvas.Fill(
        nose,
        [](Vec p) {
            return Capsule(p, {0.011f, -0.08f}, {0.016f, -0.027f}, 0.003f);
        },
        Flat(kSkinShadow), 0.008f, 0.3f);
    canvas.Fill(
        nose,
        [](Vec p) {
            return Ellipse(p, {0.0f, -0.009f}, 0.02f, 0.0055f);
        },
        Flat(kSkinShadow), 0.005f, 0.35f);
    canvas.Fill(
        nose,
        [](Vec p) {
            return Ellipse(p, {-0.003f, -0.025f}, 0.007f, 0.01f);
        },
        Flat(Rgb{246, 206, 182}), 0.006f, 0.35f);
    for (const float side : {-1.0f, 1.0f})
        canvas.Fill(
            nose,
            [side](Vec p) {
                return Ellipse(p, {side * 0.0105f, -0.01f}, 0.0058f, 0.003f);
            },
            Flat(kNostril), 0.0015f, 0.75f);
    canvas.Fill(
        {-0.04f, 0.05f, 0.04f, 0.08f},
        [](Vec p) {
            return Ellipse(p, {0.0f, 0.056f}, 0.022f, 0.006f);
        },
        Flat(kSkinShadow), 0.006f, 0.25f);

    // Mouth: lips a little darker above the line, a highlight on the lower lip.
    canvas.Fill(
        {-0.05f, 0.015f, 0.05f, 0.05f},
        [](Vec p) {
            return Ellipse(p, {0.0f, 0.032f}, 0.035f, 0.0105f);
        },
        [](Vec p) {
            if (p.v < 0.032f) return kLips * 0.88f;
            const float gloss = FloatExp(-((p.u + 0.006f) * (p.u + 0.006f) / 0.0002f +
                                           (p.v - 0.037f) * (p.v - 0.037f) / 0.00001f));
            return Mix(kLips, Rgb{225, 160, 155}, 0.5f * gloss);
        },
        0.0015f);
    canvas.Fill(
        {-0.05f, 0.015f, 0.05f, 0.05f},
        [](Vec p) {
            return std::min(Capsule(p, {-0.034f, 0.032f}, {0.0f, 0.0335f}, 0.0011f),
                            Capsule(p, {0.0f, 0.0335f}, {0.034f, 0.032f}, 0.0011f));
        },
        Flat(kLipLine), 0.0008f);

    // Eyes: white, iris, pupil, a catchlight, the upper lid and its crease; then the brows.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec c{side * static_cast<float>(kEyeU), static_cast<float>(kEyeV)};
        const Bounds box{c.u - 0.03f, c.v - 0.02f, c.u + 0.03f, c.v + 0.015f};
        const auto white = [c](Vec p) { return Ellipse(p, c, 0.02f, 0.0085f); };
        canvas.Fill(box, white, [c](Vec p) {
            const float x = (p.u - c.u) / 0.02f;
            return kEyeWhite * (1.0f - 0.22f * x * x);
        });
        canvas.Fill(
            box, [=](Vec p) { return std::max(Circle(p, c, 0.0082f), white(p)); },
            [c](Vec p) { return kIris * (1.1f - 0.5f * Length(p - c) / 0.0082f); });
        canvas.Fill(
            box, [=](Vec p) { return std::max(Circle(p, c, 0.0035f), white(p)); }, Flat(kPupil));
        canvas.Fill(
            box,
            [c](Vec p) {
                return Circle(p, c - Vec{0.0028f, 0.0028f}, 0.0015f);
            },
            Flat(Rgb{250, 250, 250}), 0.0f, 0.9f);
        canvas.Fill(
            box, [=](Vec p) { return std::max(std::abs(white(p)) - 0.0013f, p.v - c.v); },
            Flat(kLid));
        const Vec crease = c - Vec{0.0f, 0.004f};
        canvas.Fill(
            box,
            [=](Vec p) {
                return std::max(std::abs(Ellipse(p, crease, 0.024f, 0.013f)) - 0.0008f,
                                p.v - (c.v - 0.006f));
            },
            Flat(kSkinShadow), 0.001f, 0.5f);

        const Vec inner{side * 0.017f, -0.118f}, peak{side * 0.048f, -0.128f},
            outer{side * 0.072f, -0.12f};
        canvas.Fill(
            {-0.09f, -0.145f, 0.09f, -0.11f},
            [=](Vec p) {
                return std::min(Capsule(p, inner, peak, 0.0052f), Capsule(p, peak, outer, 0.0038f));
            },
            Flat(kBrow), 0.001f, 0.92f);
    }

    // The fringe over the forehead, with the soft shadow it casts.
    const auto fringe = [](Vec p) { return std::max(HairShape(p), p.v - Hairline(p.u)); };
    canvas.Fill(
        {-0.17f, -0.37f, 0.17f, -0.1f},
        [=](Vec p) {
            return std::max(fringe(p - Vec{0.0f, 0.008f}), face(p));
        },
        Flat(kSkinShadow), 0.01f, 0.3f);
    canvas.Fill({-0.17f, -0.37f, 0.17f, -0.1f}, fringe, HairColour, 0.0015f);
    canvas.Place({0.0f, 0.0f}, 1.0f);
}

}  // namespace

RgbImage PaintSyntheticSubject(std::uint32_t width, std::uint32_t height) {
    Canvas canvas(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1));
    PaintBackdrop(canvas);
    PaintClothes(canvas);
    PaintNeck(canvas);
    PaintHead(canvas);
    return canvas.ToImage();
}

}  // namespace vistaro::sim
