// The image buttons on Qt: the pictures the renderer shows are the portable data's, pixel for
// pixel, in the right byte order and with straight alpha.
#include "frontend/qt/button_images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "frontend/offscreen_application.h"
#include "resources/button_bitmaps.h"

namespace vistaro {
namespace {

TEST(ButtonImages, ShowTheBitmapsPixelForPixel) {
    test::EnsureApplication();
    for (const int id : {IDB_ZOOM_IN, IDB_ZOOM_OUT, IDB_BRIGHTER, IDB_DARKER}) {
        const ButtonBitmap bitmap = ButtonBitmapOf(id);
        const QImage shown = qt::ButtonImage(id).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.width(), bitmap.width) << id;
        ASSERT_EQ(shown.height(), bitmap.height) << id;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const QRgb want = bitmap.argb[static_cast<std::size_t>(y * bitmap.width + x)];
                const QRgb got = shown.pixel(x, y);
                ASSERT_EQ(qAlpha(got), qAlpha(want)) << id << " at " << x << "," << y;
                if (qAlpha(want) == 0) continue;
                // The pixmap may keep premultiplied pixels: a soft edge's colour comes back
                // within its rounding.
                const int slack = qAlpha(want) == 255 ? 0 : 255 / qAlpha(want) + 1;
                EXPECT_LE(std::abs(qRed(got) - qRed(want)), slack) << id << " at " << x << "," << y;
                EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), slack) << id;
                EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), slack) << id;
            }
        }
    }
    EXPECT_TRUE(qt::ButtonImage(128).isNull()) << "the icon is no button bitmap";
}

}  // namespace
}  // namespace vistaro
