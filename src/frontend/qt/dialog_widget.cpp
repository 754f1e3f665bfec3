#include "frontend/qt/dialog_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "frontend/qt/button_images.h"
#include "frontend/qt/qt_toolkit.h"
#include "platform/toolkit.h"
#include "ui/property_sheet.h"

namespace vistaro::qt {
namespace {

// Shows the picture a CDisplayWindow paints. Like the original child window it erases nothing:
// what it paints is all there is.
class LivePicture final : public QWidget {
public:
    LivePicture(const CDisplayWindow& display, QWidget* parent)
        : QWidget(parent), display_(display) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void()> afterPaint;

    // The widget is made at the frame's size before the first layout gives it the crop's, and
    // only the painted picture is its own: beyond it what lies below shows and takes the clicks
    // (the top rows of "&CAPTURE", the window's face), as the station's picture area ends at
    // the crop.
    // Every paint asks; the region is made only when the painted size changes.
    void FitMask(QSize painted) {
        if (painted.isEmpty() || painted == masked_) return;
        masked_ = painted;
        setMask(QRegion(QRect(QPoint(0, 0), painted)));
    }
    void FitMask() { FitMask(QSize(display_.m_PaintWidth, display_.m_PaintHeight)); }

protected:
    void paintEvent(QPaintEvent*) override {
        display_.Paint(image_);
        if (image_.pixels.empty()) return;
        FitMask(QSize(image_.width, image_.height));
        // The painted picture is filled in place every tick; the QImage over its memory is
        // made again only when the picture's size (and so its memory) changes.
        const auto* bits = reinterpret_cast<const uchar*>(image_.pixels.data());
        if (view_.constBits() != bits || view_.width() != image_.width ||
            view_.height() != image_.height)
            view_ =
                QImage(bits, image_.width, image_.height, image_.width * 4, QImage::Format_RGB32);
        QPainter painter(this);
        painter.drawImage(0, 0, view_);
        if (display_.m_NoPicture) PaintNoPicture(painter);
        if (!display_.GuideText().empty()) PaintGuideText(painter);
        if (afterPaint) afterPaint();
    }

private:
    // The indication over the dimmed picture: its text in the middle of the picture area, the
    // reason, when there is one, in a smaller font below.
    void PaintNoPicture(QPainter& painter) {
        const QRect area(0, 0, image_.width, image_.height);
        QFont big = font();
        if (big.pointSizeF() > 0)
            big.setPointSizeF(big.pointSizeF() * 1.6);
        else
            big.setPixelSize(big.pixelSize() * 8 / 5);
        big.setBold(true);
        painter.setPen(Qt::white);
        painter.setFont(big);
        const QFontMetrics bigMetrics(big);
        const int middle = area.height() / 2;
        painter.drawText(QRect(0, middle - bigMetrics.height(), area.width(), bigMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QString::fromUtf8(CDisplayWindow::kNoPictureText));
        if (display_.m_NoPictureReason.empty()) return;
        painter.setFont(font());
        painter.drawText(QRect(8, middle + 4, area.width() - 16, area.height() / 2 - 8),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         QString::fromStdString(display_.m_NoPictureReason));
    }

    // The guides' advice: one line in the guides' colour on a dark box near the picture's
    // bottom, below the chin band, where it hides least of the subject.
    void PaintGuideText(QPainter& painter) {
        const std::string_view advice = display_.GuideText();
        const QString text =
            QString::fromUtf8(advice.data(), static_cast<qsizetype>(advice.size()));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        const QFontMetrics metrics(bold);
        const int padding = 6;
        const int width = metrics.horizontalAdvance(text) + 2 * padding;
        const int height = metrics.height() + padding;
        const QRect box((image_.width - width) / 2, image_.height - height - 10, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(QColor::fromRgb(display_.GuideTextColour()));
        painter.drawText(box, Qt::AlignCenter, text);
    }

    const CDisplayWindow& display_;
    PaintedImage image_;
    QImage view_;   // over image_'s pixels, never owning them
    QSize masked_;  // the size the mask was last given
};

// Qt's key plus the keypad flag as the virtual-key code the station's keyboard handling reads;
// 0 for a key the station never sees. Letters and digits are their upper-case character, as
// the original platform numbers them. With Alt held a key is the desktop's (a system key
// there), never the station's.
int VirtualKeyOf(const QKeyEvent* event) {
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return event->modifiers() & Qt::AltModifier ? 0 : key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (event->modifiers() & Qt::AltModifier) return 0;
        return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Plus: return keypad ? VK_ADD : 0;
        case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
        default: return 0;
    }
}

// The track bar notification a slider action stands for. The slider's value grows downwards,
// as a vertical track bar's position does.
int TrackBarCodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: return TB_LINEDOWN;
        case QAbstractSlider::SliderSingleStepSub: return TB_LINEUP;
        case QAbstractSlider::SliderPageStepAdd: return TB_PAGEDOWN;
        case QAbstractSlider::SliderPageStepSub: return TB_PAGEUP;
        case QAbstractSlider::SliderToMinimum: return TB_TOP;
        case QAbstractSlider::SliderToMaximum: return TB_BOTTOM;
        default: return TB_THUMBTRACK;
    }
}

// The keys that open the window's menu from the keyboard, as on the desktop: the menu key, and
// Shift+F10 for keyboards without one.
bool OpensTheMenu(const QKeyEvent* event) {
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_Menu ||
           (event->key() == Qt::Key_F10 && held == Qt::ShiftModifier);
}

// The step an arrow key makes within a radio group: back for Left and Up, on for Right and Down.
int GroupStepOf(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up: return -1;
        case Qt::Key_Right:
        case Qt::Key_Down: return 1;
        default: return 0;
    }
}

QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Win32 marks a button's access key with '&'; Qt does too, with "&&" for a literal ampersand.
QString ButtonText(const std::string& text) { return ToQt(text); }

}  // namespace

DialogWidget::DialogWidget(Dialog& dialog, QtToolkit& toolkit, const CDisplayWindow* display,
                           QWidget* parent, Role role)
    : QDialog(parent),
      dialog_(&dialog),
      toolkit_(toolkit),
      display_(display),
      keys_(SetUpKeyRepeat(), [this](bool down, const QKeyEvent& event, bool repeat) {
          return dialog_ != nullptr &&
                 dialog_->Key(down, VirtualKeyOf(&event), repeat, ModelFocus());
      }) {
    if (role == Role::Page) {
        // A child of its sheet's tab control: no frame, no caption of its own.
        setWindowFlags(Qt::Widget);
    } else {
        setWindowTitle(ToQt(dialog.Caption()));
        setWindowIcon(StationIcon());
        // A fixed-size window with a system menu and a minimise box.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint);
    }
    setMouseTracking(true);
    const Size size = dialog.ClientSize();
    SetClientSize(QSize(size.width, size.height));
    for (int id : dialog.ControlIds()) Create(id);
    toolkit_.Attach(dialog, this);
    dialog.SetObserver(this);
    qApp->installEventFilter(this);
}

DialogWidget::~DialogWidget() { Detach(); }

void DialogWidget::Detach() {
    for (DialogWidget* page : pages_) page->Detach();
    if (dialog_ == nullptr) return;
    qApp->removeEventFilter(this);
    // Signals of the controls would reach the model; queued calls check Attached().
    for (const auto& [id, widget] : widgets_) QObject::disconnect(widget, nullptr, this, nullptr);
    dialog_->SetObserver(nullptr);
    toolkit_.Detach(*dialog_);
    dialog_ = nullptr;
}

void DialogWidget::SetClientSize(QSize size) { setFixedSize(size); }

QWidget* DialogWidget::ControlWidget(int id) const {
    const auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

QWidget* DialogWidget::CreateUpDown(int id) {
    // Two arrow buttons, one above the other; holding one repeats its click.
    auto* upDown = new QWidget(this);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(upDown);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
        connect(arrow, &QToolButton::clicked, this, [this, id, up] {
            if (Attached()) dialog_->UpDownClick(id, up);
        });
    }
    return upDown;
}

QWidget* DialogWidget::CreateTabs() {
    auto* sheet = dynamic_cast<PropertySheet*>(dialog_);
    auto* tabs = new QTabWidget(this);
    // The row of tabs is a stop of its own, before the page's controls; the arrows there choose
    // the page, and Ctrl+Tab does anywhere on the sheet, as on the desktop's own sheets.
    tabs->setFocusPolicy(Qt::TabFocus);
    tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
    if (sheet != nullptr) {
        for (PropertyPage* page : sheet->Pages()) {
            auto* rendered =
                new DialogWidget(*page, toolkit_, nullptr, nullptr, DialogWidget::Role::Page);
            pages_.push_back(rendered);
            tabs->addTab(rendered, ToQt(page->Caption()));
        }
    }
    connect(tabs, &QTabWidget::currentChanged, this, [this, sheet](int index) {
        if (!syncing_ && Attached() && sheet != nullptr) sheet->SelectTab(index);
    });
    return tabs;
}

void DialogWidget::Create(int id) {
    const ControlState& state = dialog_->Control(id);
    const ControlTemplate& t = *state.source;
    QWidget* widget = nullptr;
    switch (t.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(this);
            button->setAutoDefault(false);
            button->setDefault(t.style & kDefaultButton);
            // A stop of the tab order, and a click leaves the keyboard on it, as in a dialog.
            button->setFocusPolicy(Qt::StrongFocus);
            connect(button, &QPushButton::clicked, this, [this, id] { dialog_->Click(id); });
            widget = button;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(this);
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            break;
        case ControlKind::StaticText: widget = new QLabel(this); break;
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            if (t.style & kPassword) edit->setEchoMode(QLineEdit::Password);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, id](const QString& text) { dialog_->UserEdit(id, text.toStdString()); });
            widget = edit;
            break;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(this);
            radio->setAutoExclusive(false);  // the model keeps the groups
            connect(radio, &QRadioButton::clicked, this, [this, id] {
                Sync(id);  // undo Qt's own toggle; the model decides
                dialog_->Click(id);
            });
            widget = radio;
            break;
        }
        case ControlKind::CheckBox: {
            auto* check = new QCheckBox(this);
            connect(check, &QCheckBox::clicked, this, [this, id] {
                Sync(id);
                dialog_->Click(id);
            });
            widget = check;
            break;
        }
        case ControlKind::TrackBar: {
            auto* slider = new QSlider((t.style & kVertical) ? Qt::Vertical : Qt::Horizontal, this);
            slider->setTickPosition((t.style & kNoTicks) ? QSlider::NoTicks
                                                         : QSlider::TicksBothSides);
            // A vertical track bar has its minimum at the top.
            slider->setInvertedAppearance(t.style & kVertical);
            connect(slider, &QSlider::actionTriggered, this, [this, id, slider](int action) {
                if (syncing_) return;
                dialog_->TrackBarScroll(id, TrackBarCodeOf(action), slider->sliderPosition());
            });
            widget = slider;
            break;
        }
        case ControlKind::UpDown: widget = CreateUpDown(id); break;
        case ControlKind::TabControl: widget = CreateTabs(); break;
        case ControlKind::ComboBox:
        case ControlKind::Picture: widget = new QLabel(this); break;
        case ControlKind::LivePicture: {
            if (display_ == nullptr) break;
            auto* live = new LivePicture(*display_, this);
            live->afterPaint = [this, live] {
                if (!onFirstLivePaint || display_->m_FramesShown == 0) return;
                auto callback = std::move(onFirstLivePaint);
                onFirstLivePaint = nullptr;
                live->afterPaint = nullptr;
                QMetaObject::invokeMethod(this, callback, Qt::QueuedConnection);
            };
            widget = live;
            break;
        }
    }
    if (widget == nullptr) return;
    widget->setMouseTracking(true);
    widgets_[id] = widget;
    if (t.kind == ControlKind::GroupBox) widget->lower();  // group boxes stay behind their controls
    if (t.kind == ControlKind::LivePicture) widget->raise();
    Sync(id);
}

void DialogWidget::Sync(int id) {
    QWidget* widget = ControlWidget(id);
    if (widget == nullptr || dialog_ == nullptr) return;
    const ControlState& s = dialog_->Control(id);
    syncing_ = true;
    widget->setGeometry(s.rect.x, s.rect.y, s.rect.width, s.rect.height);
    widget->setEnabled(s.enabled);
    widget->setVisible(s.visible);
    if (auto* live = dynamic_cast<LivePicture*>(widget)) live->FitMask();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        const QPixmap image = ButtonImage(s.image);
        if ((s.source->style & kBitmapButton) && !image.isNull()) {
            button->setIcon(image);
            button->setIconSize(image.size());
            // The template's text of a picture button is a name for the program ("ZOOMIN"),
            // not words for the operator: no tip at all rather than that.
            button->setText({});
        } else {
            button->setText(ButtonText(s.text));
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(ToQt(s.text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (s.source->kind == ControlKind::Picture)
            label->setPixmap(StationIcon().pixmap(s.rect.width, s.rect.height));
        else
            label->setText(ToQt(s.text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text().toStdString() != s.text) edit->setText(ToQt(s.text));
        edit->setReadOnly(s.readOnly);
        // Drawn as the desktop draws text one cannot type into: on the window's face, not on
        // the white of a field.
        QPalette colours = QApplication::palette(edit);
        if (s.readOnly) colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        edit->setPalette(colours);
        // A text to read, not to type into: the keyboard starts in the first edit that takes
        // typing (the name of a picture file, say), and a click still selects.
        edit->setFocusPolicy(s.readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        radio->setText(ToQt(s.text));
        radio->setChecked(s.checked != 0);
        UpdateRadioStop(id);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setText(ToQt(s.text));
        check->setChecked(s.checked != 0);
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setRange(s.rangeMin, s.rangeMax);
        slider->setValue(s.position);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        tabs->setCurrentIndex(s.position);
    } else if (s.source->kind == ControlKind::UpDown) {
        // The arrows share the control's height, the up arrow on top.
        const int half = s.rect.height / 2;
        if (auto* up = widget->findChild<QToolButton*>(QStringLiteral("up")))
            up->setGeometry(0, 0, s.rect.width, half);
        if (auto* down = widget->findChild<QToolButton*>(QStringLiteral("down")))
            down->setGeometry(0, half, s.rect.width, s.rect.height - half);
    }
    syncing_ = false;
}

void DialogWidget::ControlChanged(int id) { Sync(id); }

void DialogWidget::CaptionChanged() {
    if (dialog_ != nullptr) setWindowTitle(ToQt(dialog_->Caption()));
}

void DialogWidget::ControlAdded(int id) { Create(id); }

void DialogWidget::ControlInvalidated(int id) {
    if (QWidget* widget = ControlWidget(id)) widget->update();
}

bool DialogWidget::HandleKey(QKeyEvent* event, bool down) {
    if (VirtualKeyOf(event) == 0) return false;
    // A held key is one key-down, its repeats and one key-up, whatever the desktop sends.
    return keys_.Key(*event, down);
}

// A dialog's keyboard works in two steps, as on the original platform, where the window's
// pre-translation sees every key before the dialog's navigation does: the model's keyboard
// handling first (the zoom keys, the arrows as head keys, Enter for the default button, the
// stray key), then, with what it passes, the navigation of the control that holds the focus.
// So an arrow moves within a radio group only where the head keys let it through (on a full
// head its first key-downs; on a basic head Down, Left and Right are the head's, unless Shift or
// Ctrl is held), and with the window itself holding the focus an arrow is a head key only. On
// a push button or check box an arrow passed on moves to the next or previous stop, as the
// toolkit's buttons do (the templates mark groups for radio buttons only).
bool DialogWidget::Navigate(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int step = GroupStepOf(event->key());
    if (step == 0) return false;
    return MoveInRadioGroup(ModelFocus(), step);
}

bool DialogWidget::MoveInRadioGroup(int focus, int step) {
    if (focus < 0 || !dialog_->Has(focus) ||
        dialog_->Control(focus).source->kind != ControlKind::RadioButton)
        return false;
    std::vector<int> group = dialog_->RadioGroup(focus);
    const auto at = std::find(group.begin(), group.end(), focus);
    if (at == group.end()) return true;
    // To the next button that can take the focus, round the end of the group.
    const auto size = static_cast<std::ptrdiff_t>(group.size());
    std::ptrdiff_t index = at - group.begin();
    for (std::ptrdiff_t tried = 1; tried < size; ++tried) {
        index = (index + step + size) % size;
        const int next = group[static_cast<std::size_t>(index)];
        const ControlState& c = dialog_->Control(next);
        QWidget* widget = ControlWidget(next);
        if (!c.enabled || !c.visible || widget == nullptr) continue;
        widget->setFocus(Qt::TabFocusReason);
        // An automatic button is pressed as the focus reaches it; its handler may then move
        // the focus on (the station's take it away from every control).
        if ((c.source->style & kAutoRadio) && c.checked == 0) dialog_->Click(next);
        break;
    }
    return true;
}

void DialogWidget::UpdateRadioStop(int id) {
    // A radio group is one stop of the tab order: its checked button, or its first when none
    // is checked (the desktop moves a dialog's tab stop with the check the same way). The others
    // still take the focus from a click.
    std::vector<int> group = dialog_->RadioGroup(id);
    if (group.empty()) group.push_back(id);
    const auto usable = [this](int member) {
        const ControlState& c = dialog_->Control(member);
        return c.enabled && c.visible;
    };
    int stop = kNoControl;
    for (const int member : group)
        if (usable(member) && dialog_->Checked(member) != 0) {
            stop = member;
            break;
        }
    if (stop == kNoControl)
        for (const int member : group)
            if (usable(member)) {
                stop = member;
                break;
            }
    for (const int member : group)
        if (QWidget* widget = ControlWidget(member))
            widget->setFocusPolicy(member == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void DialogWidget::OpenSystemMenu(QPoint where) {
    QMenu menu(this);
    for (const SystemMenuItem& item : systemMenu_) {
        QAction* action = menu.addAction(item.text, this, item.command);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(item.checked());
        }
    }
    openMenu_ = &menu;
    menu.exec(where);
    openMenu_ = nullptr;
}

int DialogWidget::ModelFocus() const {
    if (noWindowFocus_) return kNoControl;
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this) return kDialogWindow;
    for (const auto& [id, widget] : widgets_)
        if (widget == focus || widget->isAncestorOf(focus)) return id;
    return kDialogWindow;
}

void DialogWidget::SetModelFocus(int controlId) {
    noWindowFocus_ = controlId == kNoControl;
    if (QWidget* widget = ControlWidget(controlId)) {
        noWindowFocus_ = false;
        widget->setFocus();
    } else {
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
            focus->clearFocus();
        if (!noWindowFocus_) setFocus();
    }
}

int DialogWidget::ControlIdOf(const QObject* object) const {
    for (const auto& [id, widget] : widgets_)
        if (widget == object) return id;
    return kDialogWindow;
}

void DialogWidget::CursorUpdateUnderMouse() {
    if (dialog_ == nullptr) return;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under == nullptr || (under != this && !isAncestorOf(under))) return;
    dialog_->OnSetCursor(ControlIdOf(under), WM_MOUSEMOVE);
}

bool DialogWidget::Owns(const QObject* object) const {
    if (object == this) return true;
    if (!object->isWidgetType()) return false;
    // The nearest dialog widget, the object itself or up its parents: a page and its controls
    // are the page's, not the sheet's. A window of its own on the way (a menu, a message box)
    // is another window's, even with this one as its parent.
    for (auto* w = static_cast<const QWidget*>(object); w != nullptr; w = w->parentWidget()) {
        if (const auto* owner = qobject_cast<const DialogWidget*>(w)) return owner == this;
        if (w->isWindow()) return false;
    }
    return false;
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    // Keys let go while another window has the keyboard are never heard here.
    if (event->type() == QEvent::WindowDeactivate && watched == window()) keys_.Reset();
    // The menu opened by Shift+F10 has the keyboard while Shift is still held: the station hears
    // it let go, or it would zoom slowly from then on.
    if (event->type() == QEvent::KeyRelease && watched == openMenu_ && dialog_ != nullptr &&
        keys_.Holds(*static_cast<QKeyEvent*>(event))) {
        HandleKey(static_cast<QKeyEvent*>(event), false);
        return false;
    }
    if (dialog_ == nullptr || !Owns(watched)) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // A key the model leaves to the focused control travels up its parents when the
            // control does not want it either; the model has seen it once already.
            const QWidget* focus = QApplication::focusWidget();
            const bool firstDelivery = focus == nullptr ? watched == window() : watched == focus;
            if (!isActiveWindow() || !firstDelivery) break;
            auto* key = static_cast<QKeyEvent*>(event);
            // The desktop's key for the window's menu, never a key of the station's.
            if (OpensTheMenu(key) && !systemMenu_.empty()) {
                if (event->type() == QEvent::KeyPress) OpenSystemMenu(mapToGlobal(QPoint(0, 0)));
                return true;
            }
            return HandleKey(key, event->type() == QEvent::KeyPress) || Navigate(key);
        }
        case QEvent::FocusIn:
            // A control or the window took the keyboard back from "no window".
            noWindowFocus_ = false;
            break;
        case QEvent::MouseButtonPress:
            // The cursor update of a press comes before the button sees it, as on the original
            // platform; the zoom buttons act on it.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                dialog_->OnSetCursor(ControlIdOf(watched), WM_LBUTTONDOWN);
            break;
        case QEvent::MouseMove:
            // While a button is held the pressed control has the mouse and no cursor updates
            // go out; once released, every move over the window reports where the cursor is.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                dialog_->OnSetCursor(ControlIdOf(watched), WM_MOUSEMOVE);
            break;
        case QEvent::MouseButtonRelease:
            // The original platform follows a release on a push button with a cursor update
            // for the window under the cursor; the station relies on it to stop a zoom.
            if (qobject_cast<QPushButton*>(watched) != nullptr)
                QMetaObject::invokeMethod(
                    this, [this] { CursorUpdateUnderMouse(); }, Qt::QueuedConnection);
            break;
        default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog decides: the main window runs its close routine, a modal dialog cancels, a
    // sheet goes. Whatever ends the window does so through the toolkit.
    event->ignore();
    if (dialog_ != nullptr) dialog_->OnClose();
}

void DialogWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (dialog_ != nullptr && !event->spontaneous()) dialog_->OnShowWindow(true);
}

void DialogWidget::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (dialog_ != nullptr && !event->spontaneous()) dialog_->OnShowWindow(false);
}

void DialogWidget::reject() {}

void DialogWidget::AddSystemMenuItem(QString text, std::function<void()> command,
                                     std::function<bool()> checked) {
    systemMenu_.push_back({std::move(text), std::move(command), std::move(checked)});
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The keyboard's menu key is heard as a key (some platforms announce it as a menu request
    // as well, which would open the menu twice).
    if (systemMenu_.empty() || event->reason() == QContextMenuEvent::Keyboard) return;
    OpenSystemMenu(event->globalPos());
}

}  // namespace vistaro::qt
