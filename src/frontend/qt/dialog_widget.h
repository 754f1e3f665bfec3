// Renders one dialog of the dialog model as a Qt window: one widget per control, placed in
// pixels where the model puts it, its state mirrored both ways, user input turned into the
// model's events.
#pragma once

#include <QDialog>
#include <QImage>
#include <map>

#include "ui/dialog.h"
#include "ui/display_window.h"

class QWidget;

namespace vistaro::qt {

class QtToolkit;

class DialogWidget final : public QDialog, public DialogObserver {
    Q_OBJECT
public:
    // `display` paints the dialog's live picture control, when it has one.
    DialogWidget(Dialog& dialog, QtToolkit& toolkit, const CDisplayWindow* display = nullptr,
                 QWidget* parent = nullptr);
    ~DialogWidget() override;

    Dialog& dialog() { return dialog_; }
    QWidget* ControlWidget(int id) const;
    // Sets the client area; the frame the window manager adds comes on top.
    void SetClientSize(QSize size);

    void ControlChanged(int id) override;
    void CaptionChanged() override;
    void ControlAdded(int id) override;
    void ControlInvalidated(int id) override;

    // Called once after the live picture has been painted with a frame for the first time.
    std::function<void()> onFirstLivePaint;
    // The window's own menu (right button on the window): its items and the command each sends,
    // as the original's system menu carried "About".
    void AddSystemMenuItem(QString text, std::function<void()> command);

    // Keyboard focus as the dialog model names it: a control, the dialog window itself, or
    // no window at all (kNoControl).
    void SetModelFocus(int controlId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;  // Escape does not end the station; only the close request does

private:
    void Create(int id);
    void Sync(int id);
    // True when the dialog took the key; otherwise the focused widget gets it.
    bool HandleKey(QKeyEvent* event, bool down);
    // Where the keyboard focus is, as the dialog model names it.
    int ModelFocus() const;
    // The control number of a widget of this dialog; kDialogWindow for anything else.
    int ControlIdOf(const QObject* object) const;
    void CursorUpdateUnderMouse();

    Dialog& dialog_;
    QtToolkit& toolkit_;
    const CDisplayWindow* display_;
    std::map<int, QWidget*> widgets_;
    bool syncing_ = false;
    bool noWindowFocus_ = false;
    std::vector<std::pair<QString, std::function<void()>>> systemMenu_;
};

}  // namespace vistaro::qt
