#include "face/opencv_face_finder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <tuple>
#include <utility>
#include <vector>

#include "face/crown_finder.h"
#include "face/face_proportions.h"

namespace vistaro::face {
namespace {

// How the picture is searched. The face is found on a copy whose longer side is
// kDetectLongSide pixels: a framed subject's face is a large part of the live picture, and at
// this size the search costs a few milliseconds; the eyes on the face alone at a fixed width.
struct Search {
    int detectLongSide;
    double scaleStep;     // between the face detector's window sizes
    double eyeScaleStep;  // between the eye detector's: finer, as the eyes are small
    int neighbours;       // overlapping hits that make a face (fewer: more false faces)
    double faceMinShare;  // the smallest face, in the picture's shorter side
    int eyeSearchWidth;   // the face is scaled to this width for the eye search
    double eyeBandTop;    // the rows searched for eyes, in face box heights from its top
    double eyeBandBottom;
    double eyeMinShare;  // the eye detector's window, in face widths
    double eyeMaxShare;
    double eyeRowsApart;  // two eyes lie at most this far apart in rows (box heights)
    double eyesApartMin;  // and this far apart in columns (box widths)
    double eyesApartMax;
};
constexpr Search kSearch{240, 1.15, 1.1, 3, 0.18, 120, 0.15, 0.6, 0.12, 0.4, 0.1, 0.2, 0.55};
static_assert(kSearch.eyeBandTop < kSearch.eyeBandBottom &&
              kSearch.eyeMinShare < kSearch.eyeMaxShare);
static_assert(kSearch.eyesApartMin < kSearch.eyesApartMax);

// The LBP frontal face cascade boxes a face from mid-forehead to below the mouth: measured on
// the painted subject at every zoom of the live picture (eye line 0.42 to 0.45 of the box,
// eyes 3.0 to 3.4 of their spacing apart in box widths, the chin at 1.05 to 1.16 of the box),
// in line with the two photographs of opencv-doc and scikit-image.
constexpr FaceBoxProportions kLbpFace{0.43, 0.156, 1.10};

// Luma in 8 bits: (77 R + 150 G + 29 B) / 256, BT.601's weights 0.299, 0.587, 0.114.
void ToGray(const FacePicture& picture, cv::Mat& gray) {
    gray.create(picture.height, picture.width, CV_8UC1);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* in =
            picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        auto* out = gray.ptr<std::uint8_t>(y);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = in[x];
            out[x] = static_cast<std::uint8_t>(
                (77u * ((p >> 16) & 0xFFu) + 150u * ((p >> 8) & 0xFFu) + 29u * (p & 0xFFu)) >> 8);
        }
    }
}

cv::Rect Scaled(const cv::Rect& r, double factor) {
    return {static_cast<int>(std::lround(r.x * factor)),
            static_cast<int>(std::lround(r.y * factor)),
            static_cast<int>(std::lround(r.width * factor)),
            static_cast<int>(std::lround(r.height * factor))};
}

Point Centre(const cv::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

struct OpenCvFaceFinder::Detectors {
    cv::CascadeClassifier face;
    cv::CascadeClassifier eyes;
    // Kept between calls, so that a search at the same size allocates nothing.
    cv::Mat gray, small, eyeBand;
    std::vector<cv::Rect> found;

    // The two eye centres in the picture, the picture's left first, when the eye detector
    // finds a pair that sits like eyes in this face.
    std::optional<std::pair<Point, Point>> FindEyes(const Rect& box);
};

std::optional<std::pair<Point, Point>> OpenCvFaceFinder::Detectors::FindEyes(const Rect& box) {
    const int top = std::max(box.y + static_cast<int>(kSearch.eyeBandTop * box.height), 0);
    const int bottom =
        std::min(box.y + static_cast<int>(kSearch.eyeBandBottom * box.height), gray.rows);
    const int left = std::max(box.x, 0), right = std::min(box.x + box.width, gray.cols);
    if (bottom - top < 8 || right - left < 8) return std::nullopt;
    const double zoom = static_cast<double>(kSearch.eyeSearchWidth) / box.width;
    cv::resize(gray(cv::Rect(left, top, right - left, bottom - top)), eyeBand, cv::Size(), zoom,
               zoom, zoom < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::equalizeHist(eyeBand, eyeBand);
    const auto side = [](double share) {
        const int n = static_cast<int>(share * kSearch.eyeSearchWidth);
        return cv::Size(n, n);
    };
    found.clear();
    eyes.detectMultiScale(eyeBand, found, kSearch.eyeScaleStep, kSearch.neighbours, 0,
                          side(kSearch.eyeMinShare), side(kSearch.eyeMaxShare));

    // The best pair: one on each side of the face's middle, level with each other, as far
    // apart as eyes are in this detector's boxes.
    const double centre = box.x + box.width / 2.0;
    const double spacing = 2 * kLbpFace.eyeHalfSpan * box.width;
    std::optional<std::pair<Point, Point>> best;
    double bestCost = 0;
    for (const cv::Rect& a : found) {
        for (const cv::Rect& b : found) {
            const Point pa = Centre(Scaled(a, 1.0 / zoom)), pb = Centre(Scaled(b, 1.0 / zoom));
            const Point l{left + pa.x, top + pa.y}, r{left + pb.x, top + pb.y};
            if (l.x >= centre || r.x <= centre) continue;
            const int rows = std::abs(l.y - r.y), apart = r.x - l.x;
            if (rows > kSearch.eyeRowsApart * box.height ||
                apart < kSearch.eyesApartMin * box.width ||
                apart > kSearch.eyesApartMax * box.width)
                continue;
            const double cost = rows + 0.5 * std::abs(apart - spacing);
            if (!best || cost < bestCost) {
                best = std::pair{l, r};
                bestCost = cost;
            }
        }
    }
    return best;
}

OpenCvFaceFinder::OpenCvFaceFinder(const std::string& dataFolder)
    : detectors_(std::make_unique<Detectors>()) {
    cv::setNumThreads(1);
    const std::string folder =
        dataFolder.empty() || dataFolder.back() == '/' ? dataFolder : dataFolder + "/";
    for (auto [cascade, file] : {std::pair{&detectors_->face, kFaceCascadeFile},
                                 std::pair{&detectors_->eyes, kEyeCascadeFile}}) {
        const std::string path = folder + file;
        // A missing file is told apart here: OpenCV's own loader would write its complaint to
        // standard error, outside the station's log.
        bool loaded = std::ifstream(path).good();
        try {
            loaded = loaded && cascade->load(path);
        } catch (const cv::Exception&) {
            loaded = false;  // a damaged file: said below as one that cannot be read
        }
        if (!loaded) {
            problem_ = "face data file missing or unreadable: " + path;
            return;
        }
    }
}

OpenCvFaceFinder::~OpenCvFaceFinder() = default;

std::optional<FaceMarks> OpenCvFaceFinder::Find(const FacePicture& picture) {
    if (!Available() || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() <
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return std::nullopt;
    Detectors& d = *detectors_;
    try {
        ToGray(picture, d.gray);
        const double shrink = std::min(1.0, static_cast<double>(kSearch.detectLongSide) /
                                                std::max(picture.width, picture.height));
        cv::resize(d.gray, d.small, cv::Size(), shrink, shrink, cv::INTER_AREA);
        cv::equalizeHist(d.small, d.small);
        const int smallest =
            static_cast<int>(kSearch.faceMinShare * std::min(d.small.cols, d.small.rows));
        d.found.clear();
        d.face.detectMultiScale(d.small, d.found, kSearch.scaleStep, kSearch.neighbours, 0,
                                cv::Size(smallest, smallest));
        if (d.found.empty()) return std::nullopt;
        const cv::Rect largest = *std::max_element(
            d.found.begin(), d.found.end(),
            [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
        const cv::Rect box = Scaled(largest, 1.0 / shrink);

        FaceMarks marks;
        marks.face = Rect{box.x, box.y, box.width, box.height};
        if (const auto eyes = d.FindEyes(marks.face)) {
            std::tie(marks.leftEye, marks.rightEye) = *eyes;
            marks.eyesFound = true;
        } else {
            std::tie(marks.leftEye, marks.rightEye) = PlaceEyes(marks.face, kLbpFace);
        }
        marks.crown = FindCrown(picture, marks.face);
        marks.chin =
            std::min(EstimateChin(marks.face, marks.EyeLine(), kLbpFace), picture.height - 1);
        return marks;
    } catch (const cv::Exception&) {
        return std::nullopt;  // OpenCV's own failure (out of memory): no face this time
    }
}

}  // namespace vistaro::face
