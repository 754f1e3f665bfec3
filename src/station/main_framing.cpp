// The framing guides: the system menu's switch, and the face search fed from the live picture.
// The search runs off the user-interface thread (FaceSearch); the preview tick only hands it the
// newest picture when it is idle and takes what it found, so a tick never waits for it.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framing/framing_plan.h"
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
    SaveSwitchNow("FramingGuides", m_FramingGuides, "framing guides");
}

void CKeldaDlg::SetAutoFraming(bool on) {
    m_AutoFraming = on ? 1 : 0;
    PlaceCut();
    InvalidateControl(IDC_PREVIEW_WINDOW);
    SaveSwitchNow("AutoFraming", m_AutoFraming, "automatic framing");
}

void CKeldaDlg::SaveSwitchNow(std::string_view name, std::int32_t value, std::string_view what) {
    // Saved at once: a switch the operator turned is never lost to a station that ends badly.
    const RegStatus saved = SaveFramingSwitch(registry_, m_CameraType, name, value);
    LogIf(log_, saved == RegStatus::Ok ? LogLevel::Info : LogLevel::Warning, "framing", [&] {
        return std::string(what) + (value != 0 ? " on" : " off") +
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

// Close enough: the head's size within this fraction of the planned size. The bands leave the
// plan a margin on either side, so the rest of the way is not worth another move of the zoom.
constexpr double kSizeTolerance = 0.03;
constexpr double kSizeToleranceMin = 0.004;
// The first move of the zoom, before two measures tell how the head's size follows it: the
// magnification is taken to grow by one every kZoomPositionsPerUnit positions from 1 at the
// widest, and a move to be no larger than kZoomStepMax. Every later move is aimed by the
// measures.
constexpr double kZoomPositionsPerUnit = 4096;
constexpr double kZoomStepMax = 16384;
// A head cut by the picture's edge is made smaller by this ratio until it shows whole.
constexpr double kWidenRatio = 0.6;
constexpr const char* kNoFrameWhy = "no picture from the camera";
// The zoom read back every kZoomSettle until it stands where it was sent, or stops.
constexpr Millis kZoomSettle{100};
// A frame grabbed after a move may have left the camera before it: the second one is taken.
constexpr int kFramesAfterAMove = 2;
constexpr Millis kFrameTime{40};
// How long a framing's note stays in the live picture.
constexpr Millis kFramingNoteTime{4000};

std::string Percent(double fraction) {
    return std::to_string(static_cast<int>(fraction * 100 + 0.5)) + " %";
}

double EyeDistance(const FaceMarks& marks) {
    return std::hypot(marks.rightEye.x - marks.leftEye.x, marks.rightEye.y - marks.leftEye.y);
}

}  // namespace

std::string CKeldaDlg::FramingOutcome::Describe() const {
    std::string text = framed ? "framed" : "not framed: " + why;
    text += " in " + std::to_string(zoomSteps) + " zoom steps and " + std::to_string(took.count()) +
            " ms";
    if (measure)
        text += "; chin to crown " + Percent(measure->headHeight) + ", eye line " +
                Percent(measure->eyeLine) + ", centre " + Percent(measure->centre);
    return text;
}

CKeldaDlg::FramingOutcome CKeldaDlg::FrameSubject() {
    const Millis started = clock_.Now();
    FramingOutcome outcome;
    const auto elapsed = [&] { return clock_.Now() - started; };

    // The live picture of a frame grabbed now, as the display shows it; nothing when the camera
    // sends no frame or no face is in it.
    const auto look = [&]() -> std::optional<FaceMarks> {
        PaintedImage picture;
        bool grabbed = false;
        for (int frame = 0; frame < kFramesAfterAMove; ++frame) {
            if (frame > 0) clock_.Wait(kFrameTime);
            std::uint32_t returned = 0;
            grabbed = GrabLiveFrame(returned) && returned != 0;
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
        LogIf(log_, LogLevel::Debug, "framing", [&] {
            if (!marks) return std::string("no face in the picture");
            return "crown " + std::to_string(marks->crown) + ", eye line " +
                   std::to_string(marks->EyeLine()) + ", chin " + std::to_string(marks->chin) +
                   ", centre " + std::to_string(marks->CentreX()) + ", eye distance " +
                   std::to_string(static_cast<int>(EyeDistance(*marks))) + " of " +
                   std::to_string(picture.width) + " x " + std::to_string(picture.height);
        });
        return marks;
    };
    const auto finish = [&]() -> FramingOutcome {
        outcome.took = elapsed();
        outcome.framed = outcome.why.empty();
        m_LastFraming = outcome;
        m_Display.m_FramingNote = outcome.framed ? std::string() : "Not framed: " + outcome.why;
        m_FramingNoteUntil = clock_.Now() + kFramingNoteTime;
        InvalidateControl(IDC_PREVIEW_WINDOW);
        LogIf(log_, outcome.framed ? LogLevel::Info : LogLevel::Warning, "framing",
              [&] { return outcome.Describe(); });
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
    const bool turned = m_RotationAngle == 1 || m_RotationAngle == 2;
    const CutRange cutRange =
        CutOffsetRange(FrameOf(m_CameraType), m_CropWidth, m_CropHeight, turned);
    const auto outOfSteps = [&] {
        return outcome.zoomSteps >= kFramingZoomSteps || elapsed() >= kFramingTime;
    };
    const auto whole = [&](const FaceMarks& marks) {
        return marks.crown > 0 && marks.chin < crop.height - 1;
    };

    // The zoom: where it stands, and the last position with the head's size it showed, which
    // with the size now aims every move after the first.
    std::int32_t position = zoomFree ? QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle) : 0;
    std::optional<std::pair<std::int32_t, double>> before;
    std::optional<FaceMarks> marks = look();
    // Drives the zoom to where the head's size `eyes` (its eye distance, or chin to crown: the
    // same measure as `before`'s) becomes `wanted`, and looks again. False when the zoom stands
    // at an end of its travel.
    const auto zoomBy = [&](double eyes, double wanted) {
        std::int32_t next;
        if (before && before->second != eyes && before->first != position) {
            const double slope = (eyes - before->second) / (position - before->first);
            next = position + static_cast<std::int32_t>(std::lround((wanted - eyes) / slope));
        } else {
            // The magnification taken to grow by one for every kZoomPositionsPerUnit positions.
            const double magnification = 1 + position / kZoomPositionsPerUnit;
            const double step =
                (magnification * wanted / eyes - 1) * kZoomPositionsPerUnit - position;
            next = position + static_cast<std::int32_t>(
                                  std::lround(std::clamp(step, -kZoomStepMax, kZoomStepMax)));
        }
        next = std::clamp(next, 0, kZoomPositionMax);
        if (next == position) return false;
        LogIf(log_, LogLevel::Debug, "framing", [&] {
            return "zoom from " + std::to_string(position) + " to " + std::to_string(next) +
                   " for a size of " + std::to_string(static_cast<int>(wanted)) + " from " +
                   std::to_string(static_cast<int>(eyes));
        });
        SendHeadCommandWith(HeadCmd::SetZoomPosition, next, kZoomSettle);
        ++outcome.zoomSteps;
        // Read back until it stands where it was sent, or stands still short of it.
        std::int32_t reached = QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle);
        while (reached != next && elapsed() < kFramingTime) {
            const std::int32_t again = QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle);
            if (again == reached) break;
            reached = again;
        }
        before = std::pair{position, eyes};
        const bool moved = reached != position;
        position = reached;
        marks = look();
        return moved;
    };
    // Moves the cut by `shift` (the offsets are written and saved either way; they move the cut
    // only while framing is switched on) and looks again.
    const auto cutBy = [&](Point shift) {
        if (shift == Point{}) return;
        LogIf(log_, LogLevel::Debug, "framing", [&] {
            return "cut moved by " + std::to_string(shift.x) + ", " + std::to_string(shift.y);
        });
        const Point now = CutOffset();
        const Point cut = cutRange.Clamp({now.x + shift.x, now.y + shift.y});
        m_XCenterOffset = cut.x;
        m_YCenterOffset = cut.y;
        PlaceCut();
        marks = look();
    };
    const auto room = [&](bool zoom) {
        const auto [axisX, axisY] = m_Display.FrameMiddle();
        const Point now = CutOffset();
        const bool cutMoves = AutoFramingOn();
        FramingRoom r{crop, axisX, axisY, zoom, {}, {}};
        if (cutMoves) {
            r.shiftX = {cutRange.min.x - now.x, cutRange.max.x - now.x};
            r.shiftY = {cutRange.min.y - now.y, cutRange.max.y - now.y};
        }
        return r;
    };

    // A face too large to be found is looked for at the widest; one cut by the picture's edge
    // is made smaller until it shows whole (a crown above the top is brought in by the cut
    // first, where it can move).
    while (!outOfSteps() && outcome.why != kNoFrameWhy && (!marks || !whole(*marks))) {
        if (marks && marks->crown <= 0 && AutoFramingOn() && CutOffset().y > cutRange.min.y) {
            const int down =
                crop.height -
                static_cast<int>(std::lround((kEyeLineBand.low + kPlanEyeMargin) * crop.height));
            const int rise = std::max(cutRange.min.y - CutOffset().y, marks->EyeLine() - down);
            if (rise < 0) {
                cutBy({0, rise});
                continue;
            }
        }
        if (!zoomFree) break;
        if (!marks) {
            // No face: maybe one too large for the finder. At the widest it shows whole, if
            // there is one at all; halving the way there could meet a false one first.
            if (position == 0) break;
            SendHeadCommandWith(HeadCmd::SetZoomPosition, 0, kZoomSettle);
            ++outcome.zoomSteps;
            position = QueryHead(HeadCmd::ReadZoomPosition, kZoomSettle);
            before.reset();
            marks = look();
            continue;
        }
        const double eyes = EyeDistance(*marks);
        if (!zoomBy(eyes, eyes * kWidenRatio)) break;
    }
    if (!marks) return finish();
    if (!whole(*marks)) {
        outcome.why = marks->crown <= 0 ? "the top of the head is out of the picture"
                                        : "the chin is out of the picture";
        return finish();
    }

    // The plan from the whole head, then the zoom to its size, then the cut from what shows
    // there; a second round when the result is not in every band yet.
    for (int round = 0; round < 2; ++round) {
        const FramingPlan plan = PlanFraming(*marks, room(zoomFree));
        std::string stop;
        // The head's size in pixels: chin to crown while it shows whole, else its eye distance
        // in the proportion the whole head had.
        const double headNow = marks->chin + 1 - marks->crown;
        const double perEye = headNow / std::max(1.0, EyeDistance(*marks));
        const auto size = [&](const FaceMarks& m) {
            return whole(m) ? m.chin + 1 - m.crown : perEye * EyeDistance(m);
        };
        // Near the band's edge the zoom must land closer to the plan.
        const double planned = headNow / crop.height * plan.zoomRatio;
        const double tolerance =
            std::max(kSizeToleranceMin,
                     std::min({kSizeTolerance, (planned - kHeadHeightBand.low) / planned * 0.8,
                               (kHeadHeightBand.high - planned) / planned * 0.8}));
        // A head already within every band keeps its size: a move only risks it.
        const bool inBands = AssessFraming(marks, crop).Framed();
        if (zoomFree && !inBands && std::abs(plan.zoomRatio - 1) > tolerance) {
            const double target = headNow * plan.zoomRatio;
            before.reset();  // the size measured now is of another kind than the widening's
            for (;;) {
                const double now = size(*marks);
                if (std::abs(now / target - 1) <= tolerance) break;
                if (outOfSteps()) {
                    stop = "the zoom did not bring the head to its size in " +
                           std::to_string(outcome.zoomSteps) + " steps";
                    break;
                }
                if (!zoomBy(now, target)) {
                    stop = target > now ? "the subject is too far away at the longest zoom"
                                        : "the subject is too close at the widest zoom";
                    break;
                }
                if (!marks) return finish();
            }
        }
        // The cut: as planned when the zoom has taken the head out at an edge for now, then
        // from what shows once it is whole.
        if (!whole(*marks)) {
            cutBy(plan.shift);
            if (!marks) return finish();
        }
        if (whole(*marks)) {
            const FramingPlan cut = PlanFraming(*marks, room(false));
            cutBy(cut.shift);
            if (!marks) return finish();
        }
        const FramingAssessment result = AssessFraming(marks, crop);
        if (!stop.empty()) {
            outcome.why = stop;
        } else if (marks->crown <= 0) {
            outcome.why = "the top of the head is out of the picture";
        } else if (!result.Framed()) {
            outcome.why =
                (AutoFramingOn() ? std::string("the cut cannot move far enough")
                                 : std::string("the cut moves only with AutoFraming on")) +
                " (" + std::string(AdviceOf(result.fault)) + ")";
        }
        if (outcome.why.empty() || !stop.empty() || !whole(*marks) || outOfSteps()) break;
    }
    return finish();
}

}  // namespace vistaro
