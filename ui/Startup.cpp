#include "Startup.h"

#include "Kit.h"
#include "Layout.h"
#include "Product.h"

void SetUpApplication() {
    // The pictures need more than the 256 colours of an 8-bit display.
    Application->RequireColours(15);
    // Before the window exists: the enlargement it can have on this screen.
    Application->FitScale({layout::Window.clientWidth, layout::Window.clientHeight});
    Application->SetIdentity(product::Version, product::AppId);
    Application->SetTitle(product::Title);
    Application->SetIcon(layout::IconImages());
}
