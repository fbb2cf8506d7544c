#include "WindowNames.h"

#include <QGuiApplication>

#ifdef PATAMOKO_X11
#include <QWindow>

#include <X11/Xatom.h> // after Qt: its macros clash with Qt's names
#include <X11/Xlib.h>
#endif

#ifdef PATAMOKO_X11
namespace {

// Names a window again after Qt has named it: right before it is mapped
// (a widget's window is named once when it is made and once more after)
// and after every change of its title.
class WindowNames final : public QObject {
public:
    explicit WindowNames(Display* display) : QObject(qApp), display_(display) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->handle()) {
                Name(window);
                connect(window, &QWindow::windowTitleChanged, this, &WindowNames::TitleChanged,
                        Qt::UniqueConnection);
            }
        }
        return false;
    }

private:
    void TitleChanged() {
        if (auto* window = qobject_cast<QWindow*>(sender()); window && window->handle())
            Name(window);
    }

    void Name(QWindow* window) {
        if (utf8_ == None)
            utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        const QByteArray name = window->title().toUtf8();
        XChangeProperty(display_, static_cast<Window>(window->winId()), XA_WM_NAME, utf8_, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(name.constData()),
                        static_cast<int>(name.size()));
        XFlush(display_);
    }

    Display* display_;
    Atom utf8_ = None;
};

} // namespace
#endif

void UseLegibleWindowNames() {
#ifdef PATAMOKO_X11
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* display = x11->display())
            qGuiApp->installEventFilter(new WindowNames(display));
#endif
}
