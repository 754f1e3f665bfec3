// The sizes the "Crop" page accepts from the operator's typing.
#include "station/pages/crop_sizes.h"

#include <gtest/gtest.h>

#include <string>

namespace vistaro {
namespace {

TEST(TypedCropSize, WholeNumbersAreHeldToTheBoundsAndAnythingElseIsTheLowerBound) {
    struct Case {
        std::string text;
        int expected;
    };
    // Width bounds of an upright picture: 100..640.
    for (const Case& c : std::initializer_list<Case>{
             {"300", 300},
             {" 472 ", 472},
             {"+200", 200},
             {"640", 640},
             {"700", 640},
             {"99", 100},
             {"0", 100},
             {"-5", 100},
             {"", 100},
             {"abc", 100},
             {"300abc", 100},  // not a whole number, though it begins with one
             {"3 00", 100},
             {"12.5", 100},
             {"99999999999999999999999", 640},  // too big for any integer: still too wide
             {"-99999999999999999999999", 100},
         }) {
        EXPECT_EQ(TypedCropSize(c.text, 100, 640), c.expected) << '"' << c.text << '"';
    }
}

TEST(ResizeBounds, TurnedPicturesSwapTheUpperBounds) {
    EXPECT_EQ(ResizeBounds(0).max, (CropSize{640, 480}));
    EXPECT_EQ(ResizeBounds(1).max, (CropSize{480, 640}));
    EXPECT_EQ(ResizeBounds(2).max, (CropSize{480, 640}));
    EXPECT_EQ(ResizeBounds(2).min, (CropSize{100, 1}));
}

}  // namespace
}  // namespace vistaro
