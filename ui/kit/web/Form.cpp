// The form: an element of fixed client size on the page, which owns its
// controls. The page has no windows to place: the window stands in it
// under its caption, wherever the page puts it.
#include "Native.h"

TForm::TForm() : native_(std::make_unique<Native>()) {}

TForm::~TForm() {
    // The last made first, as each control leaves the form's list itself.
    while (!native_->controls.empty())
        delete native_->controls.back();
    kit_form_destroy(native_->id);
}

void TForm::SetCaption(const kit::Text& caption) {
    kit_form_set_caption(native_->id, caption.c_str());
}

void TForm::SetClientSize(kit::Size size) {
    native_->client = size;
    kit_form_set_client_size(native_->id, size.width, size.height);
}

void TForm::SetOrigin(kit::Point) {}

void TForm::SetFont(const kit::Font& font) {
    const CssFont css = ToCss(font);
    kit_form_set_font(native_->id, css.family.c_str(), css.size, css.colour);
}

void TForm::SetSpokenDescription(const kit::Text& description) {
    // The form's element takes the texts as its controls' do.
    kit_control_set_text(native_->id, int(ControlText::SpokenDescription), description.c_str());
}

void TForm::DoCreate() {
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (const std::exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(kit::Text());
    }
}
