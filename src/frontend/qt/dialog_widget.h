// Renders one dialog of the dialog model as a Qt window: one widget per control, placed in
// pixels where the model puts it, its state mirrored both ways, user input turned into the
// model's events. A property sheet's tab control holds its pages, each rendered by a
// DialogWidget of its own embedded in the tab.
#pragma once

#include <QDialog>
#include <QImage>
#include <map>

#include "frontend/qt/key_repeat.h"
#include "ui/dialog.h"
#include "ui/display_window.h"

class QMenu;
class QWidget;

namespace vistaro::qt {

class QtToolkit;

class DialogWidget final : public QDialog, public DialogObserver {
    Q_OBJECT
public:
    enum class Role { Window, Page };
    // `display` paints the dialog's live picture control, when it has one. A page is a child
    // widget of its sheet's tab control, not a window.
    DialogWidget(Dialog& dialog, QtToolkit& toolkit, const CDisplayWindow* display = nullptr,
                 QWidget* parent = nullptr, Role role = Role::Window);
    ~DialogWidget() override;

    // Lets go of the dialog (and of the pages' dialogs shown in it) for good: no state is
    // mirrored and no event reaches the model any more, so the dialogs may be deleted before
    // the widget goes.
    void Detach();
    bool Attached() const { return dialog_ != nullptr; }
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
    // as the original's system menu carried "About". A switch's item (`checked` given) shows a
    // check mark while it is on.
    void AddSystemMenuItem(QString text, std::function<void()> command,
                           std::function<bool()> checked = {});

    // Keyboard focus as the dialog model names it: a control, the dialog window itself, or
    // no window at all (kNoControl).
    void SetModelFocus(int controlId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;  // Escape goes to the model, which decides

private:
    void Create(int id);
    void Sync(int id);
    // True when the dialog took the key; otherwise the focused widget gets it.
    bool HandleKey(QKeyEvent* event, bool down);
    // The dialog's navigation of a key the model left alone: the arrows within a radio group.
    // True when it took the key.
    bool Navigate(QKeyEvent* event);
    // From the radio button `focus` `step` buttons on (-1 back) within its group; false when
    // `focus` is no radio button.
    bool MoveInRadioGroup(int focus, int step);
    // Which button of the radio group of `id` Tab stops at.
    void UpdateRadioStop(int id);
    void OpenSystemMenu(QPoint where);
    // Where the keyboard focus is, as the dialog model names it.
    int ModelFocus() const;
    // The control number of a widget of this dialog; kDialogWindow for anything else.
    int ControlIdOf(const QObject* object) const;
    void CursorUpdateUnderMouse();
    // Whether `object` belongs to this dialog rather than to a page embedded in it.
    bool Owns(const QObject* object) const;
    QWidget* CreateUpDown(int id);
    QWidget* CreateTabs();

    Dialog* dialog_;
    QtToolkit& toolkit_;
    const CDisplayWindow* display_;
    std::map<int, QWidget*> widgets_;
    std::vector<DialogWidget*> pages_;
    bool syncing_ = false;
    bool noWindowFocus_ = false;
    struct SystemMenuItem {
        QString text;
        std::function<void()> command;
        std::function<bool()> checked;
    };
    std::vector<SystemMenuItem> systemMenu_;
    QMenu* openMenu_ = nullptr;  // the window's menu while it is open
    KeyRepeat keys_;
};

}  // namespace vistaro::qt
