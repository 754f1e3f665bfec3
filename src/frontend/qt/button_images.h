// The station's artwork, drawn in code: the four image buttons and the application icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vistaro::qt {

// The 24 x 24 image of bitmap resource `id` (181 zoom in, 183 zoom out, 142 brighter,
// 172 darker); a null pixmap for other identifiers.
QPixmap ButtonImage(int id);
// The application icon: the camera of the menu entry, at every size it is drawn in.
QIcon StationIcon();

}  // namespace vistaro::qt
