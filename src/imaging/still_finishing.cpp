#include "imaging/still_finishing.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "imaging/picture_geometry.h"

namespace vistaro {
namespace {

// Sharpening strengths by the "Sharpness" setting 0..3.
constexpr std::array<int, 4> kSharpenStrength{200, 250, 600, 900};

// A flash frame of camera type 1: the flash lights one field, the rows of one parity. The
// field is 239 rows of the 480; sample rows 100 and 101 tell which one is bright.
constexpr int kFieldRows = 239;
constexpr int kSampleRow = 100;
constexpr int kSampleColumn = 320;

int Brightness(ImgColor c) { return ImgRed(c) + ImgGreen(c) + ImgBlue(c); }

// Without the clamp a sum such as 250 + 20 = 270 would wrap to 14 in a byte and turn a bright
// channel dark.
std::uint8_t Clamped(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

int FinishStill(ImgBitmap& picture, const StillFinish& finish) {
    const auto cut = [&](int frameOffset) {
        return CutStill(picture, finish.cropWidth, finish.cropHeight, finish.rotation, frameOffset,
                        finish.cutOffset);
    };
    if (finish.cameraType == 0) {
        SharpenStill(picture, finish.sharpness);
        return cut(kFrameType0.offset);
    }
    if (!finish.flash) {
        SharpenStill(picture, finish.sharpness);
        return cut(kFrameType1.offset);
    }
    // The field must come out first: it is found by row numbers of the uncut, unturned frame, and
    // sharpening earlier would mix lit and unlit rows.
    ExtractFlashField(picture);
    const int rotation = cut(kFrameType1.offset);
    SharpenStill(picture, finish.sharpness);
    return rotation;
}

void SharpenStill(ImgBitmap& picture, int sharpness) {
    if (sharpness < 0 || sharpness >= static_cast<int>(kSharpenStrength.size())) return;
    (void)ImgSharpen(picture, kSharpenStrength[static_cast<std::size_t>(sharpness)]);
}

int CutStill(ImgBitmap& picture, int cropWidth, int cropHeight, int rotation, int frameOffset,
             Point offset) {
    const int w = cropWidth;
    const int h = cropHeight;
    switch (rotation) {
        case 1:
        case 2: {
            // The settings name the delivered picture's horizontal and vertical resolution, not
            // the frame's: the turn, which swaps a bitmap's, leaves the picture's as they were.
            const int xPpm = picture.xPixelsPerMeter;
            const int yPpm = picture.yPixelsPerMeter;
            (void)ImgRotate(picture, rotation == 1 ? 9000 : -9000, kImgRotateResize, 0);
            picture.xPixelsPerMeter = xPpm;
            picture.yPixelsPerMeter = yPpm;
            break;
        }
        default:
            rotation = 0;  // an unknown rotation counts as none
            break;
    }
    const Point centred = CropOrigin(FrameGeometry{0, 0, frameOffset}, w, h, rotation != 0);
    const Point origin{centred.x + offset.x, centred.y + offset.y};

    // The settings bound the crop to the picture area; what still reaches here outside the
    // frame is cut to the frame rather than left uncut.
    const int cutW = std::min(w, picture.width);
    const int cutH = std::min(h, picture.height);
    const int x = std::clamp(origin.x, 0, picture.width - cutW);
    const int y = std::clamp(origin.y, 0, picture.height - cutH);
    (void)ImgTrim(picture, x, y, cutW, cutH);
    return rotation;
}

void ExtractFlashField(ImgBitmap& picture) {
    // Pixels are addressed row first, then column. Equal brightness selects the even rows.
    const bool oddBrighter = Brightness(ImgGetPixel(picture, kSampleRow + 1, kSampleColumn)) >
                             Brightness(ImgGetPixel(picture, kSampleRow, kSampleColumn));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kPictureWidth) * 3);
    if (oddBrighter) {
        // Ascending order makes copying within the bitmap work: row k is written only after it was
        // last needed as a source. At k = 5 row 11 goes to row 5, and later reads start at row 13.
        for (int k = 0; k < kFieldRows; ++k) {
            (void)ImgGetRow(picture, row, 2 * k + 1, row.size());
            (void)ImgPutRow(picture, row, k, row.size());
        }
    } else {
        for (int k = 1; k < kFieldRows; ++k) {  // row 0 is already in place
            (void)ImgGetRow(picture, row, 2 * k, row.size());
            (void)ImgPutRow(picture, row, k, row.size());
        }
    }
    (void)ImgTrim(picture, 0, 0, kPictureWidth, kFieldRows);
    (void)ImgResize(picture, kPictureWidth, kPictureHeight, kImgResizeResample);
}

PixelCopy CopyPixels(const ImgBitmap& picture) {
    PixelCopy copy;
    copy.width = picture.width;
    copy.height = picture.height;
    copy.values.resize(static_cast<std::size_t>(copy.width) * copy.height);
    for (int y = 0; y < copy.height; ++y)
        for (int x = 0; x < copy.width; ++x)
            copy.values[static_cast<std::size_t>(y) * copy.width + x] = ImgGetPixel(picture, y, x);
    return copy;
}

// The loops follow the copy's size, so the picture must still have that size. Starting from the
// copy keeps clamping from adding up: 250 raised by 20 shows 255, and a later -20 gives 230, not
// 235.
void CorrectColors(ImgBitmap& picture, const PixelCopy& copy, int red, int blue) {
    const ImgColor* value = copy.values.data();
    for (int y = 0; y < copy.height; ++y)
        for (int x = 0; x < copy.width; ++x, ++value)
            (void)ImgPutPixel(picture, y, x,
                              ImgRgb(Clamped(ImgRed(*value) + red), ImgGreen(*value),
                                     Clamped(ImgBlue(*value) + blue)));
}

}  // namespace vistaro
