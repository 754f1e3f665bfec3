#include "frontend/qt/button_images.h"

#include <QImage>

#include "resources/button_bitmaps.h"

namespace vistaro::qt {

QPixmap ButtonImage(int id) {
    const ButtonBitmap bitmap = ButtonBitmapOf(id);
    if (bitmap.Empty()) return {};
    // Format_ARGB32 is the data's own form: one 0xAARRGGBB word a pixel, straight alpha. The
    // image only looks at the pixels; the pixmap makes its own copy.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.argb.data()), bitmap.width,
                       bitmap.height, bitmap.width * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(image);
}

QIcon StationIcon() {
    // Drawn from the same picture as the desktop's menu entry (data/vistaro.svg).
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vistaro-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace vistaro::qt
