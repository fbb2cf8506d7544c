// The program: the application object, its one window and the message loop.
#include "Kit.h"
#include "Startup.h"
#include "Unit1.h"

int main(int, char** argv) {
    TApplication application(argv[0]);
    try {
        SetUpApplication();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    Application->DestroyForms();
    Form1 = nullptr;
    return 0;
}
