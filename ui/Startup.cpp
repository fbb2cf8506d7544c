#include "Startup.h"

#include "Application.h"
#include "Layout.h"
#include "Pictures.h"
#include "Product.h"

#include <QGuiApplication>

void SetUpApplication() {
    QCoreApplication::setApplicationVersion(QString::fromUtf8(product::Version));
    // Ties the window to its desktop entry (Wayland takes the icon from it).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(product::AppId));
    Application->SetTitle(QString::fromUtf8(product::Title));
    Application->SetIcon(pictures::Icon(layout::Window.icon));
}
