// The framing guides: the system menu's switch, and the face search fed from the live picture.
// The search runs off the user-interface thread (FaceSearch); the preview tick only hands it the
// newest picture when it is idle and takes what it found, so a tick never waits for it.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "head/head_commands.h"
#include "imaging/picture_geometry.h"
#include "resources/main_dialog.h"
#include "settings/framing_switches.h"
#include "station/kelda_dlg.h"

namespace vistaro {

void CKeldaDlg::OnFramingGuides() {
    if (!OffersFramingGuides()) return;
    m_FramingGuides = m_FramingGuides != 0 ? 0 : 1;
    if (m_FramingGuides == 0) {
        m_Display.m_Guides.reset();
        // A result of the search still running belongs to the guides just turned off.
        static_cast<void>(faces_->Take());  // dropped: nobody shows it
    }
    m_LastFaceOffer.reset();
    InvalidateControl(IDC_PREVIEW_WINDOW);
    // Saved at once: a switch the operator turned is never lost to a station that ends badly.
    const RegStatus saved =
        SaveFramingSwitch(registry_, m_CameraType, "FramingGuides", m_FramingGuides);
    LogIf(log_, saved == RegStatus::Ok ? LogLevel::Info : LogLevel::Warning, "framing guides", [&] {
        return std::string(m_FramingGuides != 0 ? "on" : "off") +
               (saved == RegStatus::Ok ? "" : std::string(", not saved: ") + ToString(saved));
    });
}

void CKeldaDlg::SetAutoFraming(bool on) {
    m_AutoFraming = on ? 1 : 0;
    PlaceCut();
    InvalidateControl(IDC_PREVIEW_WINDOW);
    const RegStatus saved =
        SaveFramingSwitch(registry_, m_CameraType, "AutoFraming", m_AutoFraming);
    LogIf(log_, saved == RegStatus::Ok ? LogLevel::Info : LogLevel::Warning, "framing", [&] {
        return std::string("automatic framing ") + (on ? "on" : "off") +
               (saved == RegStatus::Ok ? "" : std::string(", not saved: ") + ToString(saved));
    });
}

void CKeldaDlg::TrackFace() {
    if (m_FramingGuides == 0 || !OffersFramingGuides()) return;
    if (std::optional<FaceSearchResult> found = faces_->Take())
        m_Display.m_Guides = FramingGuides::Of(found->picture, found->marks);
    // Only a live picture that shows the subject now is worth a search.
    if (m_UnderReview || m_Capturing || m_Display.m_NoPicture || m_Display.m_FramesShown == 0)
        return;
    const Millis now = clock_.Now();
    if (m_LastFaceOffer && now - *m_LastFaceOffer < kFaceSearchPeriod) return;
    if (faces_->Busy()) return;
    PaintedImage picture;
    if (!m_Display.PaintFrame(picture)) return;
    if (faces_->Offer(std::move(picture))) m_LastFaceOffer = now;
}

}  // namespace vistaro

namespace vistaro {
namespace {

// Close enough: chin to crown within this of its band's middle (75 % of the height). Half the
// band's width on either side would stop on its very edge, where a head that moves a little
// leaves it.
constexpr double kHeadHeightTolerance = 0.025;
// The first move of the zoom, before two measures tell how the head's size follows it: a
// head that must double in size moves the zoom this many positions, within these bounds.
// Every later move is aimed by the measures.
constexpr double kZoomPositionsPerDoubling = 4096;
constexpr double kZoomStepMin = 256;
constexpr double kZoomStepMax = 16384;
constexpr const char* kNoFrameWhy = "no picture from the camera";
// The crown kept this far below the picture's top edge, of its height, where the cut can; the
// eye line kept this far inside its band's lower edge while the cut makes room for the crown.
constexpr double kCrownMargin = 0.02;
constexpr double kEdgeTolerance = 0.02;
// The zoom read back every kZoomPoll until it stands where it was sent, or stops.
constexpr Millis kZoomSettle{100};
// A frame grabbed after a move may have left the camera before it: the second one is taken.
constexpr int kFramesAfterAMove = 2;
constexpr Millis kFrameTime{40};
// How long a framing's note stays in the live picture.
constexpr Millis kFramingNoteTime{4000};

constexpr double HeadHeightTarget() { return kHeadHeightBand.Middle(); }
static_assert(HeadHeightTarget() - kHeadHeightTolerance > kHeadHeightBand.low &&
              HeadHeightTarget() + kHeadHeightTolerance < kHeadHeightBand.high);

std::string Percent(double fraction) {
    return std::to_string(static_cast<int>(fraction * 100 + 0.5)) + " %";
}

}  // namespace

CKeldaDlg::FramingOutcome CKeldaDlg::FrameSubject() {
    const Millis started = clock_.Now();
    FramingOutcome outcome;
    const auto elapsed = [&] { return clock_.Now() - started; };

    // The live picture of a frame grabbed now, as the display shows it; nothing when the camera
    // sends no frame.
    const auto look = [&]() -> std::optional<FaceMarks> {
        PaintedImage picture;
        bool grabbed = false;
        for (int frame = 0; frame < kFramesAfterAMove; ++frame) {
            if (frame > 0) clock_.Wait(kFrameTime);
            std::uint32_t returned = 0;
            const FrameGeometry shown{m_Display.m_FrameWidth, kPictureHeight,
                                      m_Display.m_FrameOffset};
            grabbed = link_.CamGrabFrame(m_Display.Bits(), shown.Bytes(), &returned) == CAM_OK &&
                      returned != 0;
        }
        if (!grabbed || !m_Display.PaintFrame(picture)) {
            outcome.why = kNoFrameWhy;
            return std::nullopt;
        }
        std::optional<FaceMarks> marks = faces_->FindNow(picture);
        const FramingGuides seen = FramingGuides::Of({picture.width, picture.height}, marks);
        outcome.measure = seen.assessment.measure;
        if (m_FramingGuides != 0) m_Display.m_Guides = seen;
        outcome.why = marks ? std::string() : std::string("no face found");
        return marks;
    };
    const auto finish = [&]() -> FramingOutcome {
        outcome.took = elapsed();
        outcome.framed = outcome.why.empty();
        m_LastFraming = outcome;
        m_Display.m_FramingNote = outcome.framed ? std::string() : "Not framed: " + outcome.why;
        m_FramingNoteUntil = clock_.Now() + kFramingNoteTime;
        InvalidateControl(IDC_PREVIEW_WINDOW);
        LogIf(log_, outcome.framed ? LogLevel::Info : LogLevel::Warning, "framing", [&] {
            std::string text = outcome.framed ? "framed" : "not framed: " + outcome.why;
            text += " (" + std::to_string(outcome.zoomSteps) + " zoom steps, " +
                    std::to_string(outcome.took.count()) + " ms";
            if (outcome.measure)
                text += "; chin to crown " + Percent(outcome.measure->headHeight) + ", eye line " +
                        Percent(outcome.measure->eyeLine) + ", centre " +
                        Percent(outcome.measure->centre);
            return text + ")";
        });
        return outcome;
    };

    if (!OffersFramingGuides()) {
        outcome.why = "this station has no face finder";
        return finish();
    }
    if (!m_Display.HasBitmap() || m_Display.m_PaintWidth <= 0) {
        outcome.why = "the live picture is not set up yet";
        return finish();
    }
    const Size crop{m_Display.m_PaintWidth, m_Display.m_PaintHeight};
    const bool zoomFree = m_LockZoom == 0;
    std::int32_t position = zoomFree ? QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle) : 0;
    // Drives the zoom to `target` and waits until it stands there, or stands still short of it
    // (an end of its travel); where it stands.
    const auto zoomTo = [&](std::int32_t target) {
        SendHeadCommandWith(HeadCmd::SetZoomPosition, target, kZoomSettle);
        ++outcome.zoomSteps;
        std::int32_t reached = QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle);
        while (reached != target && elapsed() < kFramingTime) {
            const std::int32_t again = QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle);
            if (again == reached) break;
            reached = again;
        }
        return reached;
    };
    const auto outOfTime = [&] {
        return outcome.zoomSteps == kFramingZoomSteps || elapsed() >= kFramingTime;
    };

    const bool turned = m_RotationAngle == 1 || m_RotationAngle == 2;
    const CutRange cutRange =
        CutOffsetRange(FrameOf(m_CameraType), m_CropWidth, m_CropHeight, turned);
    const int eyeLowest =
        crop.height -
        static_cast<int>(std::lround((kEyeLineBand.low + kEdgeTolerance) * crop.height));
    std::optional<FaceMarks> marks;
    // Moves the cut to `offset` (written and saved either way; it moves the cut only while
    // framing is switched on) and looks again.
    const auto cutTo = [&](Point offset) {
        const Point cut = cutRange.Clamp(offset);
        m_XCenterOffset = cut.x;
        m_YCenterOffset = cut.y;
        PlaceCut();
        marks = look();
    };
    // A crown cut off at the top, where the cut can move up, is brought into the picture before
    // the head is sized: the eye line stays within its band.
    const auto reveal = [&] {
        if (!marks || marks->crown > 0 || !AutoFramingOn()) return;
        const Point now = CutOffset();
        const int dy = std::max(cutRange.min.y - now.y, marks->EyeLine() - eyeLowest);
        if (dy < 0) cutTo({now.x, now.y + dy});
    };

    marks = look();
    // A face too large to be found whole: wider, half-way each time, while steps are left.
    while (!marks && zoomFree && position > 0 && !outOfTime() && outcome.why != kNoFrameWhy) {
        position = zoomTo(position / 2);
        marks = look();
    }
    if (!marks) return finish();

    for (int round = 0;; ++round) {
        std::string zoomWhy;
        // The zoom: chin to crown to its band's middle. A head cut by the picture's edge is sized
        // by the distance between the eyes, which the zoom scales alike and which stays in the
        // picture, in the proportion the last whole head showed. The size follows the zoom
        // steadily: after a first move aimed by a rough rule, each one is aimed along the last two.
        if (zoomFree) {
            double& headPerEyeDistance = m_HeadPerEyeDistance;
            std::optional<std::pair<std::int32_t, double>> before;  // position, eye distance
            for (;;) {
                reveal();
                if (!marks) return finish();
                const FramingMeasure m = MeasureFace(*marks, crop);
                const double eyes = std::hypot(marks->rightEye.x - marks->leftEye.x,
                                               marks->rightEye.y - marks->leftEye.y) /
                                    crop.height;
                const bool whole = marks->crown > 0 && marks->chin < crop.height - 1;
                if (whole && eyes > 0) headPerEyeDistance = m.headHeight / eyes;
                const double height = whole ? m.headHeight : headPerEyeDistance * eyes;
                const double error = HeadHeightTarget() - height;
                if (std::abs(error) <= kHeadHeightTolerance) break;
                if (outOfTime()) {
                    zoomWhy = "the zoom did not bring the head to its size in " +
                              std::to_string(outcome.zoomSteps) + " steps";
                    break;
                }
                const double wanted = eyes * HeadHeightTarget() / height;
                std::int32_t next;
                if (before && before->second != eyes && before->first != position) {
                    const double slope = (eyes - before->second) / (position - before->first);
                    next =
                        position + static_cast<std::int32_t>(std::lround((wanted - eyes) / slope));
                } else {
                    const double step =
                        (HeadHeightTarget() / height - 1) * kZoomPositionsPerDoubling;
                    const double sized =
                        std::copysign(std::clamp(std::abs(step), kZoomStepMin, kZoomStepMax), step);
                    next = position + static_cast<std::int32_t>(std::lround(sized));
                }
                next = std::clamp(next, 0, kZoomPositionMax);
                if (next == position) {
                    zoomWhy = error > 0 ? "the subject is too far away at the longest zoom"
                                        : "the subject is too close at the widest zoom";
                    break;
                }
                before = std::pair{position, eyes};
                position = zoomTo(next);
                marks = look();
                if (!marks) return finish();
                if (position == before->first) {
                    zoomWhy = error > 0 ? "the subject is too far away at the longest zoom"
                                        : "the subject is too close at the widest zoom";
                    break;
                }
            }
        }

        // The cut: the face to the middle, the eye line to its band's middle unless that would put
        // the crown above the top, within the frame's margins. The marks are in the cut as it is; a
        // crown cut off at the top is placed by the head's size as the zoom measured it.
        const int eyeTarget =
            crop.height - static_cast<int>(std::lround(kEyeLineBand.Middle() * crop.height));
        const double eyes =
            std::hypot(marks->rightEye.x - marks->leftEye.x, marks->rightEye.y - marks->leftEye.y) /
            crop.height;
        const int crown =
            marks->crown > 0
                ? marks->crown
                : marks->chin + 1 -
                      static_cast<int>(std::lround(m_HeadPerEyeDistance * eyes * crop.height));
        const int crownMargin = static_cast<int>(std::lround(kCrownMargin * crop.height));
        int dy = marks->EyeLine() - eyeTarget;
        if (crown - dy < crownMargin) dy = crown - crownMargin;
        dy = std::max(dy, marks->EyeLine() - eyeLowest);
        const int dx = marks->CentreX() - crop.width / 2;
        const Point now = CutOffset();
        cutTo({now.x + dx, now.y + dy});

        // The result, as the picture will be cut. A head the zoom could size only by its eyes may
        // show whole now, and another size: one more round, then, from what it shows.
        if (!marks) return finish();
        const FramingAssessment result = AssessFraming(marks, crop);
        const bool whole = marks->crown > 0 && marks->chin < crop.height - 1;
        const bool sizeOff = std::abs(MeasureFace(*marks, crop).headHeight - HeadHeightTarget()) >
                             kHeadHeightTolerance;
        if (zoomFree && round == 0 && zoomWhy.empty() && whole && sizeOff && !outOfTime()) continue;
        if (!zoomWhy.empty()) {
            outcome.why = zoomWhy;
        } else if (!result.Framed()) {
            outcome.why =
                (AutoFramingOn() ? std::string("the cut cannot move far enough")
                                 : std::string("the cut moves only with AutoFraming on")) +
                " (" + std::string(AdviceOf(result.fault)) + ")";
        }
        return finish();
    }
}

}  // namespace vistaro
