#include "Startup.h"

#include "Application.h"
#include "Layout.h"
#include "PictureImages.h"
#include "Product.h"
#include "Scale.h"

#include <QGuiApplication>

void SetUpApplication() {
    // The pictures need more than the 256 colours of an 8-bit display.
    RequireColours(15);
    // Before the window exists: the enlargement it can have on this screen.
    FitScale(QSize(layout::Window.clientWidth, layout::Window.clientHeight));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(product::Version));
    // Ties the window to its desktop entry (Wayland takes the icon from it).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(product::AppId));
    Application->SetTitle(QString::fromUtf8(product::Title));
    Application->SetIcon(pictures::images::Icon(layout::Window.icon));
}
