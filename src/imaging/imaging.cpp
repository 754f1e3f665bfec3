// Placeholder bodies until the imaging operations land; every one reports failure.
#include "imaging/imaging.h"

namespace vistaro {

int ImgConvertFromDib(ImgBitmap& bitmap, const Dib& dib) {
    bitmap.width = dib.width;
    bitmap.height = dib.height;
    bitmap.xPixelsPerMeter = dib.xPixelsPerMeter;
    bitmap.yPixelsPerMeter = dib.yPixelsPerMeter;
    bitmap.pixels.assign(bitmap.RowBytes() * static_cast<std::size_t>(dib.height), 0);
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x)
            for (int c = 0; c < 3; ++c) bitmap.Row(y)[3 * x + c] = dib.At(x, y)[c];
    return kImgSuccess;
}
void ImgFree(ImgBitmap& bitmap) { bitmap = ImgBitmap{}; }
int ImgGetRow(const ImgBitmap&, std::span<std::uint8_t>, int, std::size_t) { return kImgBadArgument; }
int ImgPutRow(ImgBitmap&, std::span<const std::uint8_t>, int, std::size_t) { return kImgBadArgument; }
int ImgRotate(ImgBitmap&, int, unsigned, ImgColor) { return kImgBadArgument; }
int ImgResize(ImgBitmap&, int, int, unsigned) { return kImgBadArgument; }
int ImgTrim(ImgBitmap&, int, int, int, int) { return kImgBadArgument; }
int ImgSharpen(ImgBitmap&, int) { return kImgBadArgument; }
int ImgSave(std::string_view, const ImgBitmap&, int, int, int, unsigned) { return kImgFileError; }
int ImgJpegQuality(int) { return 90; }
std::vector<std::uint8_t> ImgEncodeJpeg(const ImgBitmap&, int) { return {}; }
std::vector<std::uint8_t> ImgEncodeBmp(const ImgBitmap&) { return {}; }
int ImgCopyToClipboard(Toolkit&, const ImgBitmap&, unsigned) { return kImgNoClipboard; }
int ImgPaint(PaintedImage&, const ImgBitmap&, Rect) { return kImgBadArgument; }

}  // namespace vistaro
