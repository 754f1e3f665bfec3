// The station's artwork on Qt: the image buttons' pictures, drawn from their portable data
// (resources/button_bitmaps.h), and the application icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vistaro::qt {

// The picture of bitmap resource `id` (resources/button_bitmaps.h); a null pixmap for an
// identifier that names none.
QPixmap ButtonImage(int id);
// The application icon: the camera of the menu entry, at every size it is drawn in.
QIcon StationIcon();

}  // namespace vistaro::qt
