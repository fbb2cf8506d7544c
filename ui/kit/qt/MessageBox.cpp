#include "MessageBox.h"

#include "OneSize.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// The room a caption needs in a window manager's title bar: the caption in
// the title bar's font (bold, as window managers mostly draw it), the
// frame's sides, and squares of the bar's height for the icon, three
// buttons (some window managers add minimise and maximise to every window,
// whatever it asks for) and the padding. The frame is the one the window
// manager put around `owner`; before there is any, a line of the font.
int CaptionRoom(const QString& caption, const QWidget* owner) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics fm(font);
    QMargins frame;
    if (owner && owner->windowHandle())
        frame = owner->windowHandle()->frameMargins();
    const int bar = std::max(frame.top(), fm.height() + 6);
    return frame.left() + frame.right() + fm.horizontalAdvance(caption) + 5 * bar;
}

// The label that shows the box's text, found by what it shows: Qt's box
// has no public handle on it, only a private object name. It is the one in
// the layout with the box's text and no picture; the icon's label has a
// picture and no text, and is in the layout only with an icon.
QLabel* TextLabel(const QMessageBox& box, const QGridLayout& grid) {
    for (QLabel* label : box.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (grid.indexOf(label) >= 0 && label->pixmap().isNull() && label->text() == box.text())
            return label;
    return nullptr;
}

// The system's message box as the old platform showed it: a close box
// only, the text and the one OK button centred, OK the default and without
// an icon, and at least as wide as its caption needs (the system's box
// widened itself for it), over the middle of the window that owns it. The
// title bar keeps the application's icon: X11 has no way to ask for none,
// and a see-through one shows as a black square on some window managers.
class SystemMessageBox final : public QMessageBox {
public:
    SystemMessageBox(Icon icon, const QString& caption, const QString& text, QWidget* owner)
        : QMessageBox(icon, caption, text, Ok, owner) {
        setTextFormat(Qt::PlainText);
        setWindowModality(Qt::ApplicationModal);
        // After the modality, which puts a dialog's default flags back.
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                       Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setDefaultButton(Ok);
        setEscapeButton(Ok);
        button(Ok)->setIcon(QIcon());
        // The text, its lines flush left as the system's box sets them,
        // centred on all the room the box has beyond the icon; Qt's box
        // indents it where an icon would stand, also without one. A row of
        // nothing as wide as the caption needs widens the box: Qt sizes it
        // to its layout.
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (QLabel* label = grid ? TextLabel(*this, *grid) : nullptr) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            grid->setAlignment(label, Qt::AlignHCenter);
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
            grid->setColumnStretch(column, 1);
            QLayoutItem* indent = grid->itemAtPosition(0, 0);
            if (icon == NoIcon && indent && indent->spacerItem()) {
                indent->spacerItem()->changeSize(0, 0);
                grid->setHorizontalSpacing(0);
            }
            const QMargins margins = grid->contentsMargins();
            const int room = CaptionRoom(caption, owner) - margins.left() - margins.right();
            grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
            grid->invalidate();
        }
        if (auto* buttons = findChild<QDialogButtonBox*>())
            buttons->setCenterButtons(true);
        // Some compositors give the keyboard to the game window when it is
        // clicked while the box is open (GNOME and KWin on Wayland: nothing
        // there knows the box is modal), and Qt drops the keys a blocked
        // window gets. While the box is not the active window its keys
        // reach it from there, as shortcuts of the whole application.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::ApplicationShortcut);
            connect(shortcut, &QShortcut::activated, button(Ok), &QAbstractButton::click);
            strayKeys_.push_back(shortcut);
        }
    }

protected:
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        // Active, the box takes its keys itself: Space on release, as ever.
        if (event->type() == QEvent::ActivationChange)
            for (QShortcut* shortcut : strayKeys_)
                shortcut->setEnabled(!isActiveWindow());
        // One size and no maximise button, as the game window.
        LeaveEnlargedState(this, event);
    }

private:
    std::vector<QShortcut*> strayKeys_;
};

// How long the window manager has to activate the window again after a box.
constexpr int FocusHandBackWait = 250; // ms

int ShowModalBox(QMessageBox::Icon icon, const QString& text, const QString& caption,
                 QWidget* mainWindow) {
    // Over the window that was active, which gets the focus back afterwards
    // as it had it, whatever the window system does on its own.
    QPointer<QWidget> previous = QApplication::activeWindow();
    // Right after another box has closed no window is active yet: the main
    // window is then the one to return to.
    if (!previous && mainWindow && mainWindow->isVisible())
        previous = mainWindow;
    SystemMessageBox box(icon, caption, text, previous);
    const int result = box.exec();
    if (previous && previous->isVisible()) {
        previous->activateWindow();
        // Some window managers never say that the window is active again
        // (KWin still counts it active from a click during the box, so no
        // focus event comes), and the keys reach it all the same: with none
        // of the game's windows active a moment later, the window takes the
        // focus back itself, and the control that has it shows it.
        QTimer::singleShot(FocusHandBackWait, previous, [previous] {
            if (previous && previous->isVisible() && !QApplication::activeWindow() &&
                !QApplication::activeModalWidget()) {
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(previous);
                QT_WARNING_POP
            }
        });
    }
    return result;
}

} // namespace

QString ExceptionBoxText(const QString& message) {
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

int ShowNoticeBox(const QString& text, const QString& caption, QWidget* mainWindow) {
    return ShowModalBox(QMessageBox::NoIcon, text, caption, mainWindow);
}

void ShowExceptionBox(const QString& message, const QString& title, QWidget* mainWindow) {
    ShowModalBox(QMessageBox::Critical, ExceptionBoxText(message), title, mainWindow);
}
