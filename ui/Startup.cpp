#include "Startup.h"

#include "Application.h"
#include "Layout.h"
#include "Pictures.h"
#include "Product.h"
#include "Scale.h"

#include <QGuiApplication>

void SetUpDisplay() {
    // Under Wayland, through XWayland where there is one: there the window
    // opens at its stored place and its frame has the buttons it asks for,
    // where Qt's own Wayland title bar draws a maximise button on every
    // window. A platform chosen by hand stays chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

void SetUpApplication() {
    // The pictures need more than the 256 colours of an 8-bit display.
    RequireColours(15);
    // Before the window exists: the enlargement it can have on this screen.
    FitScale(QSize(layout::Window.clientWidth, layout::Window.clientHeight));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(product::Version));
    // Ties the window to its desktop entry (Wayland takes the icon from it).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(product::AppId));
    Application->SetTitle(QString::fromUtf8(product::Title));
    Application->SetIcon(pictures::Icon(layout::Window.icon));
}
