// The program: the application object, its one window and the message loop.
#include "Application.h"
#include "Unit1.h"

#include <QGuiApplication>

int main(int, char** argv) {
    TApplication application(argv[0]);
    try {
        QCoreApplication::setApplicationVersion(QStringLiteral(PATAMOKO_VERSION));
        // Ties the window to its desktop entry (Wayland takes the icon from it).
        QGuiApplication::setDesktopFileName(QStringLiteral(PATAMOKO_APP_ID));
        Application->Initialize();
        Application->SetTitle(QStringLiteral("ぱたもこ　サンプルバージョン"));
        Application->SetIcon(QIcon(QStringLiteral(":/pictures/patamoko.ico")));
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    Application->DestroyForms();
    Form1 = nullptr;
    return 0;
}
