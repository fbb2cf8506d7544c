// What the boundary's components are in the Qt kit: each control is one
// widget of Controls.h, the form a top-level widget that owns them. The
// kit's own code and its tests and benchmarks reach the widgets from here;
// the window never includes it.
#pragma once

#include "Controls.h"
#include "Kit.h"

#include <QFont>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct TControl::Native {
    QWidget* widget;         // a child of the form's widget, which deletes it; null once gone
    qtkit::Backlink* link;   // the same widget, as it knows its control
    bool windowed;           // a button, the edit or the memo
    qtkit::Graphic* graphic; // the same widget, a picture or a label; else null
    TForm* owner = nullptr;
    int tabOrder = 0;
};

struct TForm::Native {
    std::unique_ptr<qtkit::Form> widget;
    std::vector<std::unique_ptr<TControl>> controls; // in creation order
    std::vector<TControl*> windowed;                 // the same, windowed ones only
    // Until DoCreate: the application's own font, while the form's stands in.
    std::optional<QFont> applicationFont;
    bool created = false;
    std::optional<kit::Point> origin; // as the layout stores it, once set

    // The window at `origin`, or the nearest place inside the screen.
    void Place();
    // The windowed controls' keyboard order, by tab order, then creation.
    void ApplyKeyboardOrder();
    // The end of the layout's building: the application's font back, the
    // keyboard order in place.
    void EndBuilding();
};

namespace qtkit {

// A widget of the kit's, made a child of `owner`'s widget, as the native
// part of a control of the boundary.
template <class W> std::unique_ptr<TControl::Native> MakeNative(TForm& owner, bool windowed) {
    auto* w = new W(owner.native().widget.get());
    qtkit::Graphic* graphic = nullptr;
    if constexpr (std::is_base_of_v<Graphic, W>)
        graphic = w;
    return std::make_unique<TControl::Native>(TControl::Native{w, w, windowed, graphic});
}

inline QWidget* Widget(const TControl* c) {
    return c->native().widget;
}
inline Image* Widget(const TImage* c) {
    return static_cast<Image*>(c->native().widget);
}
inline Label* Widget(const TLabel* c) {
    return static_cast<Label*>(c->native().widget);
}
inline Button* Widget(const TButton* c) {
    return static_cast<Button*>(c->native().widget);
}
inline BitBtn* Widget(const TBitBtn* c) {
    return static_cast<BitBtn*>(c->native().widget);
}
inline Edit* Widget(const TEdit* c) {
    return static_cast<Edit*>(c->native().widget);
}
inline Memo* Widget(const TMemo* c) {
    return static_cast<Memo*>(c->native().widget);
}
inline Form* Widget(const TForm* f) {
    return f->native().widget.get();
}

// The boundary's control that a widget of the kit's stands for; nullptr
// for any other widget.
inline TControl* ControlOf(const QWidget* w) {
    const auto* link = dynamic_cast<const Backlink*>(w);
    return link ? link->control : nullptr;
}

// The widget's font and text colour as the layout names them.
void ApplyFont(QWidget& w, const kit::Font& font);

// A bitmap's pixels as an image over them, not copied; the image keeps
// what keeps them.
QImage ImageOf(const kit::Bitmap& bitmap);

// Every pixel of a 32-bit picture an exact ratio x ratio block of itself,
// in the picture's format (Qt's unsmoothed scaling is off by a row here
// and there at large ratios).
QImage Enlarged(const QImage& picture, int ratio);

} // namespace qtkit
