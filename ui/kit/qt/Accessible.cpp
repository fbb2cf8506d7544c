#include "Accessible.h"

#include "Controls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>

#ifdef PATAMOKO_ATSPI
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLibraryInfo>
#include <QVersionNumber>
#endif

namespace {

// The top-level window: a frame, whose children are its controls and its
// named pictures.
class AccessibleForm final : public QAccessibleWidget {
public:
    explicit AccessibleForm(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    int childCount() const override { return int(Children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = Children();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        return int(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QWidgetList Children() const {
        QWidgetList list;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && IsAccessibleChild(w))
                list.append(w);
        }
        return list;
    }
};

class AccessibleImage final : public QAccessibleWidget {
public:
    explicit AccessibleImage(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}
};

// A label speaks what it shows; its tooltip is for the mouse and need not
// describe it.
class AccessibleLabel final : public QAccessibleWidget {
public:
    explicit AccessibleLabel(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? Label()->Caption()
                                                        : widget()->accessibleName();
        case QAccessible::Description:
            return widget()->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

private:
    const qtkit::Label* Label() const { return static_cast<const qtkit::Label*>(widget()); }
};

// A single-line edit with its text for reading, caret and selection; Qt's
// own interface calls even a read-only one editable.
class AccessibleEdit final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleEdit(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = Edit()->isReadOnly();
        s.editable = !Edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return int(Edit()->text().size()); }

    // Measured from the caret, which the edit places with its scrolling
    // already applied: the caret rectangle is centred on the caret.
    QRect characterRect(int offset) const override {
        const QString t = Edit()->text();
        if (offset < 0 || offset >= t.size())
            return {};
        const QFontMetrics fm(Edit()->font());
        const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.center().x() + fm.horizontalAdvance(t.left(offset)) -
                      fm.horizontalAdvance(t.left(Edit()->cursorPosition()));
        return {Edit()->mapToGlobal(QPoint(x, caret.top())),
                QSize(fm.horizontalAdvance(t.at(offset)), caret.height())};
    }
    // The character under the point, one of the two beside the nearest caret
    // position.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Edit()->mapFromGlobal(point);
        if (!Edit()->rect().contains(local))
            return -1;
        const int caret = Edit()->cursorPositionAt(local);
        for (int i : {caret - 1, caret})
            if (characterRect(i).contains(point))
                return i;
        return -1;
    }
    void scrollToSubstring(int start, int end) override {
        // The edit scrolls to keep its caret in view.
        Edit()->setCursorPosition(end);
        Edit()->setCursorPosition(start);
    }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

bool Is(const QString& className, const QMetaObject& mo) {
    return className == QLatin1String(mo.className());
}

// Asked for each class of an object from the most derived one up; the kit
// classes the game uses unchanged fall through to Qt's own interfaces.
QAccessibleInterface* KitFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (Is(className, qtkit::Form::staticMetaObject))
        return new AccessibleForm(w);
    if (Is(className, qtkit::Image::staticMetaObject))
        return new AccessibleImage(w);
    if (Is(className, qtkit::Label::staticMetaObject))
        return new AccessibleLabel(w);
    if (Is(className, qtkit::Edit::staticMetaObject))
        return new AccessibleEdit(w);
    return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
    static const bool installed = (QAccessible::installFactory(KitFactory), true);
    Q_UNUSED(installed);
}

bool IsAccessibleChild(const QWidget* child) {
    return !qobject_cast<const qtkit::Image*>(child) || !child->accessibleName().isEmpty();
}

#ifdef PATAMOKO_ATSPI
namespace {

// Qt up to 6.4 puts the object's own reference where the new text of a
// description change belongs, on the AT-SPI bus; Orca's handler fails on
// that and says nothing. The event is sent once more as AT-SPI defines it,
// from Qt's own connection and object path, so that it comes from the
// object a screen reader knows. Newer Qt sends the text itself.
void SendDescriptionText(QAccessibleInterface* iface) {
    static const bool needed = QLibraryInfo::version() < QVersionNumber(6, 5);
    if (!needed)
        return;
    QDBusConnection bus(QStringLiteral("a11y")); // the name Qt's bridge gives it
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/accessible/") +
            QString::number(QAccessible::uniqueId(iface)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << QStringLiteral("accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(iface->text(QAccessible::Description)))
           << QVariantMap();
    bus.send(signal);
}

} // namespace
#endif

void TellDescription(QWidget* w, const QString& text) {
    if (w->accessibleDescription() != text) {
        w->setAccessibleDescription(text); // Qt tells of the change itself
    } else {
        QAccessibleEvent event(w, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
#ifdef PATAMOKO_ATSPI
    // A screen reader speaks only what changes on the control with the focus.
    if (QAccessible::isActive() && w->hasFocus())
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w))
            SendDescriptionText(iface);
#endif
}
