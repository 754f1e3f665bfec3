// The Toolkit port on Qt Widgets: real timers, message boxes and dialogs with their own event
// loops, the desktop clipboard, the screen, and the window placement of the dialog widgets.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "platform/toolkit.h"

class QWidget;

namespace vistaro::qt {

class DialogWidget;

class QtToolkit final : public QObject, public Toolkit {
    Q_OBJECT
public:
    QtToolkit();
    ~QtToolkit() override;

    // Runs just before ExitProcess ends the process, which unwinds nothing (the log's last
    // lines).
    void SetBeforeExit(std::function<void()> last) { beforeExit_ = std::move(last); }

    // The widget that renders `dialog`; registered by the widget itself.
    void Attach(Dialog& dialog, DialogWidget* widget);
    void Detach(Dialog& dialog);
    DialogWidget* WidgetOf(const Dialog& dialog) const;

    void SetTimer(Dialog& owner, int timerId, Millis period) override;
    void KillTimer(Dialog& owner, int timerId) override;
    int MessageBox(Dialog* owner, std::string_view text, std::string_view caption,
                   MbButtons buttons, MbIcon icon) override;
    int RunModal(Dialog& dialog, Dialog* owner) override;
    void EndModal(Dialog& dialog, int code) override;
    void CreateModeless(Dialog& window) override;
    void DestroyWindow(Dialog& window) override;
    void RaiseWindow(Dialog& window) override;
    void Beep(int frequencyHz, Millis duration) override;
    void SetFocus(Dialog& dialog, int controlId) override;
    Size ScreenSize(const Dialog& dialog) override;
    Rect WindowRect(const Dialog& dialog) override;
    void MoveWindow(Dialog& dialog, Point topLeft) override;
    void ResizeWindow(Dialog& dialog, Size outerSize) override;
    void SetTopmost(Dialog& dialog, bool topmost) override;
    void ShowWindow(Dialog& dialog, bool visible) override;
    bool IsWindowVisible(const Dialog& dialog) override;
    void Invalidate(Dialog& dialog, bool erase) override;
    void UpdateWindow(Dialog& dialog) override;
    bool ClipboardAvailable() override;
    bool SetClipboardImage(const ClipboardImage& image) override;
    std::optional<std::string> FileSaveDialog(Dialog* owner,
                                              const FileSaveRequest& request) override;
    void SetBusy(bool busy) override;
    [[noreturn]] void ExitProcess(int code) override;

private:
    std::function<void()> beforeExit_;
    bool busy_ = false;
    std::map<std::pair<const Dialog*, int>, QTimer*> timers_;
    std::map<const Dialog*, QPointer<DialogWidget>> widgets_;
    // The modeless windows this toolkit created; it deletes them.
    std::vector<QPointer<DialogWidget>> modeless_;
};

}  // namespace vistaro::qt
