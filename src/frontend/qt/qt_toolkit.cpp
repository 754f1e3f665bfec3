#include "frontend/qt/qt_toolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "app/box_caption.h"
#include "frontend/qt/dialog_widget.h"
#include "platform/tone/tone.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace vistaro::qt {
namespace {

constexpr int kFrameWidth = kWindowFrame.width;
constexpr int kFrameHeight = kWindowFrame.height;

// The ordinary pointer over a box or dialog that waits for the operator while the station is
// busy: Qt's override cursor holds for every window of the application.
class OrdinaryPointer {
public:
    explicit OrdinaryPointer(bool busy) : busy_(busy) {
        if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~OrdinaryPointer() {
        if (busy_) QApplication::restoreOverrideCursor();
    }
    OrdinaryPointer(const OrdinaryPointer&) = delete;
    OrdinaryPointer& operator=(const OrdinaryPointer&) = delete;

private:
    bool busy_;
};

QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A top-level window's frame corner: what the station saves and restores as its position. Once
// the window has a native window, Qt knows the corner from the window manager's frame (on X11
// its _NET_FRAME_EXTENTS, which come only after the window is mapped); before, it is the point
// the window was last placed at.
QPoint FramePosition(const QWidget& window) {
    if (const QWindow* native = window.windowHandle()) return native->framePosition();
    return window.pos();
}

// Puts a top-level window's frame corner at `corner`, shown or not. The native window is told
// that the point is its frame's (on X11 the north-west gravity of its size hints), so that a
// window manager puts its frame there rather than its client area, also when the window is
// mapped before its frame is known: the saved corner comes back as the same corner.
void PlaceFrame(QWidget& window, QPoint corner) {
    window.move(corner);
    if (QWindow* native = window.windowHandle()) native->setFramePosition(corner);
}

}  // namespace

QtToolkit::QtToolkit() {
    // The station ends by its close routine only. A station its host has hidden may have the
    // Adjust sheet or a message box as its last visible window; closing that must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtToolkit::~QtToolkit() {
    for (auto& [key, timer] : timers_) delete timer;
    for (const QPointer<DialogWidget>& window : modeless_) delete window.data();
}

void QtToolkit::Attach(Dialog& dialog, DialogWidget* widget) { widgets_[&dialog] = widget; }

void QtToolkit::Detach(Dialog& dialog) {
    widgets_.erase(&dialog);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == &dialog) {
            delete it->second;
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

DialogWidget* QtToolkit::WidgetOf(const Dialog& dialog) const {
    const auto it = widgets_.find(&dialog);
    return it == widgets_.end() ? nullptr : it->second.data();
}

void QtToolkit::SetTimer(Dialog& owner, int timerId, Millis period) {
    QTimer*& timer = timers_[{&owner, timerId}];
    if (timer == nullptr) {
        timer = new QTimer;
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [&owner, timerId] { owner.OnTimer(timerId); });
    }
    timer->start(static_cast<int>(period.count()));
}

void QtToolkit::KillTimer(Dialog& owner, int timerId) {
    const auto it = timers_.find({&owner, timerId});
    if (it != timers_.end()) it->second->stop();
}

int QtToolkit::MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                          MbButtons buttons, MbIcon icon) {
    QMessageBox box(owner != nullptr ? WidgetOf(*owner) : nullptr);
    box.setWindowTitle(ToQt(app::BoxCaption(caption)));
    box.setText(ToQt(text));
    switch (icon) {
        case MbIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MbIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MbIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Choice> choices;
    switch (buttons) {
        case MbButtons::Ok: choices = {{QMessageBox::Ok, IDOK}}; break;
        case MbButtons::OkCancel:
            choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MbButtons::YesNo:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MbButtons::YesNoCancel:
            choices = {{QMessageBox::Yes, IDYES},
                       {QMessageBox::No, IDNO},
                       {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MbButtons::RetryCancel:
            choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
    }
    QMessageBox::StandardButtons standard;
    for (const Choice& c : choices) standard |= c.button;
    box.setStandardButtons(standard);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec() runs its own event loop: the preview keeps ticking and host messages keep coming.
    const OrdinaryPointer pointer(busy_);
    const int pressed = box.exec();
    for (const Choice& c : choices)
        if (pressed == c.button) return c.result;
    return choices.size() == 1 ? choices.front().result : IDCANCEL;
}

int QtToolkit::RunModal(Dialog& dialog, Dialog* owner) {
    DialogWidget widget(dialog, *this, nullptr, owner != nullptr ? WidgetOf(*owner) : nullptr);
    const OrdinaryPointer pointer(busy_);
    return widget.exec();
}

void QtToolkit::EndModal(Dialog& dialog, int code) {
    DialogWidget* widget = WidgetOf(dialog);
    if (widget == nullptr) return;
    widget->done(code);
    // The main window ending ends the station.
    if (widget->parentWidget() == nullptr && !widget->testAttribute(Qt::WA_ShowModal))
        QApplication::exit(0);
}

void QtToolkit::CreateModeless(Dialog& window) {
    auto* widget = new DialogWidget(window, *this);
    if (dynamic_cast<const PropertySheet*>(&window) != nullptr) {
        // A tool window: no taskbar entry of its own (it has no owner to share one with),
        // a caption with a close box, and above the station's window.
        widget->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    }
    modeless_.emplace_back(widget);
    widget->show();
}

void QtToolkit::DestroyWindow(Dialog& window) {
    DialogWidget* widget = WidgetOf(window);
    if (widget == nullptr) return;
    // The dialogs may go as soon as this returns; the widgets go when the event loop next
    // runs (this may be the window's own close event).
    widget->Detach();
    widget->hide();
    widget->deleteLater();
    std::erase_if(modeless_, [widget](const QPointer<DialogWidget>& w) { return w == widget; });
}

void QtToolkit::RaiseWindow(Dialog& window) {
    if (DialogWidget* widget = WidgetOf(window); widget != nullptr && widget->isWindow()) {
        widget->raise();
        widget->activateWindow();
    }
}

void QtToolkit::Beep(int frequencyHz, Millis duration) { PlayTone(frequencyHz, duration); }

void QtToolkit::SetFocus(Dialog& dialog, int controlId) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->SetModelFocus(controlId);
}

Size QtToolkit::ScreenSize(const Dialog& dialog) {
    const DialogWidget* widget = WidgetOf(dialog);
    QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    return {geometry.width(), geometry.height()};
}

Rect QtToolkit::WindowRect(const Dialog& dialog) {
    const DialogWidget* widget = WidgetOf(dialog);
    if (widget == nullptr) return {};
    if (!widget->isWindow()) {
        // A page: where it shows on the screen, without a frame of its own.
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        return {at.x(), at.y(), widget->width(), widget->height()};
    }
    // The frame's corner, the same point MoveWindow sets: the window never drifts.
    const QPoint corner = FramePosition(*widget);
    return {corner.x(), corner.y(), widget->width() + kFrameWidth, widget->height() + kFrameHeight};
}

// The placement calls apply to windows; a sheet places its pages itself and does not honour a
// page's own requests.
void QtToolkit::MoveWindow(Dialog& dialog, Point topLeft) {
    if (DialogWidget* widget = WidgetOf(dialog); widget != nullptr && widget->isWindow())
        PlaceFrame(*widget, QPoint(topLeft.x, topLeft.y));
}

void QtToolkit::ResizeWindow(Dialog& dialog, Size outerSize) {
    DialogWidget* widget = WidgetOf(dialog);
    if (widget == nullptr || !widget->isWindow()) return;
    // Qt resizes a shown window by its client area's corner, which it has from the window
    // manager only a moment after the window is mapped (the layout resizes it right after it
    // shows it): the frame's corner is put back where it was.
    const QPoint corner = FramePosition(*widget);
    widget->SetClientSize(QSize(outerSize.width - kFrameWidth, outerSize.height - kFrameHeight));
    if (widget->isVisible()) PlaceFrame(*widget, corner);
}

void QtToolkit::SetTopmost(Dialog& dialog, bool topmost) {
    DialogWidget* widget = WidgetOf(dialog);
    if (widget == nullptr || !widget->isWindow() ||
        widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    const bool visible = widget->isVisible();
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) widget->show();  // changing the flags hides the window
}

void QtToolkit::ShowWindow(Dialog& dialog, bool visible) {
    DialogWidget* widget = WidgetOf(dialog);
    if (widget == nullptr || !widget->isWindow() || widget->isVisible() == visible) return;
    if (visible) {
        // Placed before it is mapped, so that the window manager puts the frame where the
        // station wants it from the first moment; the native window is made here for that,
        // as showing it would make it.
        const QPoint corner = FramePosition(*widget);
        widget->winId();
        PlaceFrame(*widget, corner);
    }
    widget->setVisible(visible);
}

bool QtToolkit::IsWindowVisible(const Dialog& dialog) {
    const DialogWidget* widget = WidgetOf(dialog);
    return widget != nullptr && widget->isVisible();
}

void QtToolkit::Invalidate(Dialog& dialog, bool) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->update();
}

void QtToolkit::UpdateWindow(Dialog& dialog) {
    if (DialogWidget* widget = WidgetOf(dialog)) widget->repaint();
}

bool QtToolkit::ClipboardAvailable() {
    // The desktop clipboard has no lock to take: it is there or it is not.
    return QGuiApplication::clipboard() != nullptr;
}

bool QtToolkit::SetClipboardImage(const ClipboardImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || image.width <= 0 || image.height <= 0) return false;
    QImage picture(image.width, image.height, QImage::Format_RGB888);
    const int stride = (3 * image.width + 3) & ~3;
    if (image.bgrBottomUp.size() < static_cast<std::size_t>(stride) * image.height) return false;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src =
            image.bgrBottomUp.data() + static_cast<std::size_t>(image.height - 1 - y) * stride;
        uchar* dst = picture.scanLine(y);
        for (int x = 0; x < image.width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    picture.setDotsPerMeterX(image.xPixelsPerMeter);
    picture.setDotsPerMeterY(image.yPixelsPerMeter);
    clipboard->setImage(picture);
    return !clipboard->image().isNull();
}

std::optional<std::string> QtToolkit::FileSaveDialog(Dialog* owner,
                                                     const FileSaveRequest& request) {
    // Parented to the owner's window (for a page, its sheet) so that it is modal to it and the
    // desktop keeps it in front; on top as well, because the sheet is a topmost window and a
    // dialog of the station must never open behind it or the main window.
    QWidget* parent = nullptr;
    if (owner != nullptr)
        if (DialogWidget* widget = WidgetOf(*owner)) parent = widget->window();
    QFileDialog dialog(parent, ToQt(request.title));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.folder.empty()) dialog.setDirectory(ToQt(request.folder));
    if (!request.suggestedName.empty()) dialog.selectFile(ToQt(request.suggestedName));
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
    // exec() runs its own event loop: the preview keeps ticking and host messages keep coming.
    const OrdinaryPointer pointer(busy_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void QtToolkit::SetBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    // Over every window of the station, those shown while it lasts included; the event loop
    // is blocked meanwhile, so the change goes to the display at once.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    QGuiApplication::sync();
}

void QtToolkit::ExitProcess(int code) {
    if (beforeExit_) beforeExit_();
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace vistaro::qt
