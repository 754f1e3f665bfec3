// The sizes the "Crop" page offers and accepts: the fixed table of crop choices by camera type
// and rotation, and the bounds "Resize" holds a typed size to.
#pragma once

#include <array>
#include <string_view>

namespace vistaro {

struct CropSize {
    int width;
    int height;
    friend constexpr bool operator==(CropSize, CropSize) = default;
};

// The radio group "Croping Select", by index.
enum CropChoice : int {
    kCropNone = 0,
    kCrop4x5 = 1,
    kCrop3x4 = 2,
    kCrop2x3 = 3,
    kCropCustom = 4,
};

namespace crop_detail {
// [choice][camera type][turned]; "3/4" frames the same picture as "No Cropping".
inline constexpr std::array<std::array<std::array<CropSize, 2>, 2>, 4> kTable{{
    {{{{{624, 468}, {476, 635}}}, {{{624, 468}, {468, 624}}}}},  // No Cropping
    {{{{{376, 468}, {472, 590}}}, {{{376, 468}, {468, 585}}}}},  // 4/5
    {{{{{624, 468}, {476, 635}}}, {{{624, 468}, {468, 624}}}}},  // 3/4
    {{{{{312, 468}, {416, 624}}}, {{{312, 468}, {416, 624}}}}},  // 2/3
}};
}  // namespace crop_detail

// The table's size for choice 0..3 on camera type 0 or 1. Any rotation other than 0 is turned.
constexpr CropSize CropTableSize(int choice, int cameraType, int rotationAngle) {
    return crop_detail::kTable.at(static_cast<std::size_t>(choice))
        .at(static_cast<std::size_t>(cameraType))
        .at(rotationAngle != 0 ? 1 : 0);
}

// What "Resize" accepts, by the page's rotation choice (0 upright; 1 and 2 turned). The lower
// bounds are the settings load's: the layout and the finishing never see an empty crop.
struct CropBounds {
    CropSize min;
    CropSize max;
};
constexpr CropBounds ResizeBounds(int pageRotation) {
    return pageRotation == 0 ? CropBounds{{100, 1}, {640, 480}} : CropBounds{{100, 1}, {480, 640}};
}

// A typed size held to [min, max]: a whole number (spaces around it allowed) outside the
// bounds becomes the bound it breaks; text that is not a whole number becomes `min`.
int TypedCropSize(std::string_view text, int min, int max);

// Every table size fits the bounds of its own rotation, so choosing one never cuts it.
static_assert([] {
    for (int choice = 0; choice < 4; ++choice)
        for (int type = 0; type < 2; ++type)
            for (int rotation = 0; rotation < 2; ++rotation) {
                const CropSize size = CropTableSize(choice, type, rotation);
                const CropBounds bounds = ResizeBounds(rotation);
                if (size.width < bounds.min.width || size.width > bounds.max.width ||
                    size.height < bounds.min.height || size.height > bounds.max.height)
                    return false;
            }
    return true;
}());
static_assert(CropTableSize(kCrop4x5, 0, 1) == CropSize{472, 590});
static_assert(CropTableSize(kCrop2x3, 1, 0) == CropSize{312, 468});

}  // namespace vistaro
