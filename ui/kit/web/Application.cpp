// The application object on a page: the title, the forms, the events the
// browser sends (kit_click, kit_key_up), and the boxes. The browser runs
// the message loop; a notice waits for the player with Asyncify, which
// sets the wasm stack of the event that led to it aside and takes it up
// again when the box is closed (kit.js, kit_notice).
#include "Native.h"
#include "ScaleRule.h"

#include <emscripten.h>

TApplication* Application = nullptr;

namespace {

// Whether an event of the browser's is being handled: only there can a
// notice wait (Asyncify instruments that path alone, Web.cmake).
bool inEvent = false;

struct EventScope {
    EventScope() { inEvent = true; }
    ~EventScope() { inEvent = false; }
};

// The exception box's text: the message, with "." added where its last
// character sorts after "." (a UTF-8 sequence's last byte always does, as
// a Shift-JIS one's did).
kit::Text ExceptionText(const kit::Text& message) {
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + '.';
}

// What escapes a handler is shown in the exception box, and the page
// goes on.
void ShowEscaped(std::exception_ptr escaped) {
    if (!Application)
        return;
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(kit::Text());
    }
}

} // namespace

extern "C" {

// A click on a button, by the mouse, Space or Enter.
EMSCRIPTEN_KEEPALIVE void kit_click(int id) {
    auto* button = dynamic_cast<TButton*>(ControlOf(id));
    if (!button || !button->OnClick)
        return;
    const EventScope scope;
    try {
        button->OnClick(button);
    } catch (...) {
        ShowEscaped(std::current_exception());
    }
}

// A key let go on a picture button: its virtual-key code, and the
// modifiers held (1 Shift, 2 Ctrl, 4 Alt).
EMSCRIPTEN_KEEPALIVE void kit_key_up(int id, int vk, int shift) {
    auto* button = dynamic_cast<TBitBtn*>(ControlOf(id));
    if (!button || !button->OnKeyUp)
        return;
    const EventScope scope;
    uint16_t key = static_cast<uint16_t>(vk);
    try {
        button->OnKeyUp(button, key, {(shift & 1) != 0, (shift & 2) != 0, (shift & 4) != 0});
    } catch (...) {
        ShowEscaped(std::current_exception());
    }
}

// FitScale's rule, for the browser to apply again when the page's zoom or
// the window's size changes.
EMSCRIPTEN_KEEPALIVE int kit_whole_scale(double desktop, int width, int height, int roomWidth,
                                         int roomHeight, int frameHeight) {
    return kit::WholeScale(desktop, {width, height}, {0, frameHeight}, {roomWidth, roomHeight});
}
}

TApplication::TApplication(const char*) : native_(std::make_unique<Native>()) {
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    Application = nullptr;
}

void TApplication::SetTitle(const kit::Text& title) {
    native_->title = title;
    kit_set_title(title.c_str());
}

// The page's icon is the site's (the icon's images as files, page.html.in).
void TApplication::SetIcon(const std::vector<kit::IconImage>&) {}

void TApplication::SetIdentity(const kit::Text&, const kit::Text&) {}

// A browser composes every page in true colour.
void TApplication::RequireColours(int) {}

int TApplication::FitScale(kit::Size client) {
    const int room = kit_room();
    return kit::WholeScale(kit_device_pixel_ratio(), client, {0, kit_caption_height()},
                           {room / 65536, room % 65536});
}

void TApplication::RegisterForm(std::unique_ptr<TForm> form) {
    TForm* f = form.get();
    native_->forms.push_back(std::move(form));
    if (!native_->main)
        native_->main = f;
    f->DoCreate();
}

// The browser's own loop runs the page: the form is shown and the program
// leaves main with everything kept alive (main's own objects too, as its
// frame stays on the stack), to go on in the events.
void TApplication::Run() {
    if (!native_->main)
        return;
    kit_form_show(native_->main->native().id);
    emscripten_exit_with_live_runtime();
}

void TApplication::DestroyForms() {
    native_->main = nullptr;
    while (!native_->forms.empty())
        native_->forms.pop_back();
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(kit::Text(e.what()));
}

void TApplication::ShowException(const kit::Text& message) {
    kit_box(ExceptionText(message).c_str(), native_->title.c_str(), 1);
}

int TApplication::MessageBox(const kit::Text& text, const kit::Text& caption) {
    constexpr int IdOk = 1;
    if (inEvent)
        return kit_notice(text.c_str(), caption.c_str());
    // Outside an event (while the program starts) nothing can wait: the
    // box is shown all the same, and the program goes on.
    kit_box(text.c_str(), caption.c_str(), 0);
    return IdOk;
}

// The browser does not tell a page whether a screen reader listens: the
// spoken texts are always made.
bool TApplication::Listening() const {
    return true;
}
