// Planning a framing from one whole head: the ratio and the cut's move put every mark in its
// band, as the marks would stand after them; the plan keeps to the room it is given.
#include "framing/framing_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vistaro {
namespace {

constexpr Size kCrop{476, 635};

// A head of `height` (of the picture's height) whose crown is at row `crown`, its eyes 58 % of
// the way down to the chin (the painted subject's, with its full hair), centred at column `x`.
FaceMarks Head(double height, int crown, int x = kCrop.width / 2) {
    const int tall = static_cast<int>(height * kCrop.height);
    const int eyes = crown + static_cast<int>(0.58 * tall);
    FaceMarks m;
    m.crown = crown;
    m.chin = crown + tall - 1;
    m.leftEye = {x - tall / 10, eyes};
    m.rightEye = {x + tall / 10, eyes};
    m.face = {x - tall / 4, eyes - tall / 6, tall / 2, tall / 2};
    m.eyesFound = true;
    return m;
}

// The marks after the plan: scaled about the axis, then moved up by the cut's move down.
FaceMarks After(const FaceMarks& m, const FramingRoom& room, const FramingPlan& plan) {
    const auto y = [&](int row) {
        return static_cast<int>(
            std::lround(room.axisY + (row - room.axisY) * plan.zoomRatio - plan.shift.y));
    };
    const auto x = [&](int column) {
        return static_cast<int>(
            std::lround(room.axisX + (column - room.axisX) * plan.zoomRatio - plan.shift.x));
    };
    FaceMarks out = m;
    out.crown = y(m.crown);
    out.chin = y(m.chin);
    out.leftEye = {x(m.leftEye.x), y(m.leftEye.y)};
    out.rightEye = {x(m.rightEye.x), y(m.rightEye.y)};
    const int left = x(m.face.x), right = x(m.face.x + m.face.width);
    out.face = {left, y(m.face.y), right - left, y(m.face.y + m.face.height) - y(m.face.y)};
    return out;
}

FramingRoom Room(ShiftRange shiftY, ShiftRange shiftX = {-2, 2}, bool zoom = true) {
    return {kCrop, kCrop.width / 2.0, kCrop.height / 2.0, zoom, shiftX, shiftY};
}

TEST(FramingPlan, PutsEveryMarkInItsBand) {
    struct Case {
        const char* what;
        FaceMarks head;
        FramingRoom room;
        double height;  // chin to crown planned, within a step
    };
    const Case cases[] = {
        {"small and a little low, room to move", Head(0.50, 150), Room({-42, 43}), 0.75},
        {"large and high", Head(0.90, 10), Room({-42, 43}), 0.75},
        {"off to the side", Head(0.60, 120, 180), Room({-42, 43}, {-60, 60}), 0.75},
        // No room for the cut: the crown's margin decides, and the head stays smaller.
        {"the cut fixed, hair tall", Head(0.565, 65), Room({0, 0}, {0, 0}), 0.70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FramingPlan plan = PlanFraming(c.head, c.room);
        ASSERT_TRUE(plan.feasible);
        const FaceMarks after = After(c.head, c.room, plan);
        const FramingAssessment result = AssessFraming(after, kCrop);
        EXPECT_EQ(result.fault, FramingFault::None);
        EXPECT_NEAR(result.measure->headHeight, c.height, 0.01);
        EXPECT_GE(after.crown, 1);
        EXPECT_GE(plan.shift.y, c.room.shiftY.lo);
        EXPECT_LE(plan.shift.y, c.room.shiftY.hi);
        EXPECT_GE(plan.shift.x, c.room.shiftX.lo);
        EXPECT_LE(plan.shift.x, c.room.shiftX.hi);
    }
}

TEST(FramingPlan, WithoutTheZoomOnlyTheCutMoves) {
    const FaceMarks framed = Head(0.75, 30);
    const FramingPlan plan = PlanFraming(framed, Room({-42, 43}, {-2, 2}, false));
    EXPECT_EQ(plan.zoomRatio, 1.0);
    EXPECT_TRUE(plan.feasible);
    // Too small for the band: the cut alone cannot frame it.
    EXPECT_FALSE(PlanFraming(Head(0.50, 200), Room({-42, 43}, {-2, 2}, false)).feasible);
}

TEST(FramingPlan, WhatCannotBeDoneIsSaid) {
    // A head so low in a cut that cannot move that no size puts its eyes in their band.
    const FaceMarks low = Head(0.40, 360);
    const FramingPlan plan = PlanFraming(low, Room({0, 0}, {0, 0}));
    EXPECT_FALSE(plan.feasible);
    EXPECT_NEAR(plan.zoomRatio, 0.75 / 0.40, 0.01);  // the size aimed at all the same
    EXPECT_FALSE(PlanFraming(FaceMarks{}, Room({0, 0})).feasible);
}

}  // namespace
}  // namespace vistaro
