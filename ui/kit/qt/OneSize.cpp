#include "OneSize.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

void LeaveEnlargedState(QWidget* window, const QEvent* event) {
    const Qt::WindowStates enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() != QEvent::WindowStateChange || !(window->windowState() & enlarged) ||
        (window->windowFlags() & Qt::WindowMaximizeButtonHint))
        return;
    // Not from inside the state change: the window system finishes it first.
    QTimer::singleShot(0, window, [window, enlarged] {
        window->setWindowState(window->windowState() & ~enlarged);
    });
}
