#include "face/crown_finder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace vistaro::face {
namespace {

// The scan's shape, in fractions of the face box's width or height, or in 8-bit levels.
struct CrownScan {
    double startBelowTop;  // the scan starts this far below the box's top: inside the forehead
    double bandInset;      // the columns looked at: the box less this much on each side
    double stripNear;      // the backdrop is sampled from this far beside the box...
    double stripFar;       // ...out to this far
    double stripEdge;      // or, where those lie off the picture, from this far to its edges
    double headShare;      // a row is the head when this share of its band differs (or more)
    int headPixelsMin;     // ...and at least this many pixels
    double gapRows;        // rows of backdrop (in box heights) that may lie inside the head
    int levelFloor;        // a pixel differs from the backdrop by at least this (any channel)
    int noiseTimes;        // ...and by this many times the backdrop's own noise
};

// The band is the middle of the box, which the top of any head covers; the backdrop beside the
// box, clear of all but the fullest hair (the median tolerates some); a colour step above the
// noise of compression and of the backdrop's weave; one pixel in 25 of the band to count a
// row, so that the first hairs on a round crown are found but stray pixels are not.
constexpr CrownScan kScan{0.25, 0.2, 1.0 / 3.0, 1.0, 1.0 / 8.0, 0.04, 2, 1.0 / 30.0, 24, 4};
static_assert(kScan.bandInset < 0.5 && kScan.stripNear < kScan.stripFar &&
              kScan.stripEdge < kScan.stripNear);
static_assert(kScan.levelFloor > 0 && kScan.headPixelsMin >= 1);

using Rgb = std::array<int, 3>;

Rgb Channels(std::uint32_t pixel) {
    return {static_cast<int>((pixel >> 16) & 0xFFu), static_cast<int>((pixel >> 8) & 0xFFu),
            static_cast<int>(pixel & 0xFFu)};
}

// Columns [first, last) of a row, empty when last <= first.
struct Columns {
    int first = 0;
    int last = 0;
    bool Empty() const { return last <= first; }
    int Middle() const { return (first + last) / 2; }
};

// The backdrop of one row beside the head: the median of each channel over the strip, and the
// median distance from it (the backdrop's noise).
struct Backdrop {
    Rgb colour{};
    int spread = 0;
};

Backdrop MedianOf(const FacePicture& picture, int row, Columns strip, std::vector<int>& scratch) {
    Backdrop b;
    const std::uint32_t* line =
        picture.pixels.data() + static_cast<std::size_t>(row) * picture.width;
    const auto middle = [&scratch] {
        const auto mid = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
        std::nth_element(scratch.begin(), mid, scratch.end());
        return *mid;
    };
    for (int c = 0; c < 3; ++c) {
        scratch.clear();
        for (int x = strip.first; x < strip.last; ++x) scratch.push_back(Channels(line[x])[c]);
        b.colour[c] = middle();
    }
    scratch.clear();
    for (int x = strip.first; x < strip.last; ++x) {
        const Rgb p = Channels(line[x]);
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(p[c] - b.colour[c]));
        scratch.push_back(d);
    }
    b.spread = middle();
    return b;
}

}  // namespace

int FindCrown(const FacePicture& picture, const Rect& face) {
    const int w = picture.width, h = picture.height;
    const int top = std::clamp(face.y, 0, std::max(h - 1, 0));
    if (w <= 0 || h <= 0 || face.width <= 0 || face.height <= 0 ||
        picture.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return top;

    const auto cols = [&](double from, double to) {
        return Columns{std::clamp(face.x + static_cast<int>(from * face.width), 0, w),
                       std::clamp(face.x + static_cast<int>(to * face.width), 0, w)};
    };
    const Columns band = cols(kScan.bandInset, 1.0 - kScan.bandInset);
    Columns left = cols(-kScan.stripFar, -kScan.stripNear);
    Columns right = cols(1.0 + kScan.stripNear, 1.0 + kScan.stripFar);
    // Too narrow a strip says nothing about the backdrop.
    constexpr int kStripMin = 3;
    // A face box wide in the picture leaves no room for the strips at their distance: the
    // columns between the picture's edges and a little beside the box stand in for them.
    if (left.last - left.first < kStripMin && right.last - right.first < kStripMin) {
        left = cols(-1.0 * face.x / std::max(face.width, 1), -kScan.stripEdge);
        right = cols(1.0 + kScan.stripEdge, 1.0 * (w - face.x) / std::max(face.width, 1));
    }
    const bool haveLeft = left.last - left.first >= kStripMin;
    const bool haveRight = right.last - right.first >= kStripMin;
    const int start =
        std::clamp(face.y + static_cast<int>(kScan.startBelowTop * face.height), 0, h - 1);
    if (band.Empty() || face.x >= w || face.y >= h) return top;
    // No backdrop beside the head: the head fills the picture's width, and at any zoom that
    // does so its crown lies at the top of the picture or above it.
    if (!haveLeft && !haveRight) return 0;

    const int needed =
        std::max(kScan.headPixelsMin, static_cast<int>(kScan.headShare * (band.last - band.first)));
    const int gapMax = std::max(2, static_cast<int>(kScan.gapRows * face.height));
    std::vector<int> scratch;
    scratch.reserve(
        static_cast<std::size_t>(std::max(left.last - left.first, right.last - right.first)));
    int crown = start;
    int gap = 0;
    for (int row = start; row >= 0 && gap <= gapMax; --row) {
        std::optional<Backdrop> l, r;
        if (haveLeft) l = MedianOf(picture, row, left, scratch);
        if (haveRight) r = MedianOf(picture, row, right, scratch);
        const int spread = std::max(l ? l->spread : 0, r ? r->spread : 0);
        const int threshold = std::max(kScan.levelFloor, kScan.noiseTimes * spread);
        const std::uint32_t* line = picture.pixels.data() + static_cast<std::size_t>(row) * w;
        int differing = 0;
        for (int x = band.first; x < band.last; ++x) {
            // The backdrop at this column: across from one strip's middle to the other's.
            Rgb back = l ? l->colour : r->colour;
            if (l && r) {
                const double t = std::clamp(
                    static_cast<double>(x - left.Middle()) / (right.Middle() - left.Middle()), 0.0,
                    1.0);
                for (int c = 0; c < 3; ++c)
                    back[c] = l->colour[c] + static_cast<int>(t * (r->colour[c] - l->colour[c]));
            }
            // Three pixels across, so that single noisy pixels and block edges count less.
            Rgb sum{};
            int n = 0;
            for (int k = std::max(x - 1, 0); k <= std::min(x + 1, w - 1); ++k, ++n) {
                const Rgb p = Channels(line[k]);
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
            }
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(sum[c] / n - back[c]));
            if (d >= threshold) ++differing;
        }
        if (differing >= needed) {
            crown = row;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return crown;
}

}  // namespace vistaro::face
