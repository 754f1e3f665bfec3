#include "frontend/qt/button_images.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vistaro::qt {
namespace {

constexpr int kSize = 24;
const QColor kInk(40, 40, 40);

QPixmap Canvas(int size = kSize) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A magnifying glass with a plus or a minus in its lens.
QPixmap Magnifier(bool plus) {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2.2));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(2.5, 2.5, 14, 14));
    p.setPen(QPen(kInk, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 15), QPointF(21.5, 21.5));
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 9.5), QPointF(13, 9.5));
    if (plus) p.drawLine(QPointF(9.5, 6), QPointF(9.5, 13));
    return pixmap;
}

// A sun: bright with long rays, or dimmed with short ones.
QPixmap Sun(bool bright) {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(12, 12);
    const QColor fill = bright ? QColor(255, 200, 40) : QColor(120, 110, 90);
    p.setPen(QPen(bright ? QColor(200, 130, 0) : kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
    const double inner = bright ? 7.0 : 6.5, outer = bright ? 11.0 : 8.5;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(c + QPointF(inner * std::cos(a), inner * std::sin(a)),
                   c + QPointF(outer * std::cos(a), outer * std::sin(a)));
    }
    p.setBrush(fill);
    p.drawEllipse(c, bright ? 5.0 : 4.5, bright ? 5.0 : 4.5);
    return pixmap;
}

}  // namespace

QPixmap ButtonImage(int id) {
    switch (id) {
        case 181: return Magnifier(true);
        case 183: return Magnifier(false);
        case 142: return Sun(true);
        case 172: return Sun(false);
        default: return {};
    }
}

QIcon StationIcon() {
    // Drawn from the same picture as the desktop's menu entry (data/vistaro.svg).
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vistaro-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace vistaro::qt
