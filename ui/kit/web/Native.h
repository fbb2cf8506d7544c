// What the web kit keeps of each component on the C++ side: the element's
// id in kit.js and what the window has set, which the browser is told.
#pragma once

#include "Dom.h"
#include "Kit.h"

#include <memory>
#include <string>
#include <vector>

struct TControl::Native {
    Native(TForm& form, ControlKind kind);
    ~Native();
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // Tells the browser the bounds, the content's own size where the
    // control sizes itself to it; that size is measured when first asked
    // for (Size()), not while the window is being built.
    void Place();
    const kit::Rect& Bounds();
    bool measured = true;

    TForm& form;
    const ControlKind kind;
    const int id;
    TControl* control = nullptr;
    kit::Rect bounds;
    bool visible = true;
    bool autoSize = false;

    // Pictures: the bitmap shown (0: none), as the layout draws it.
    int bitmap = 0;
    kit::Size bitmapSize;     // its pixels
    kit::Size pictureSize;    // the picture's own, which auto-size takes
    bool bitmapAlpha = false; // see-through already where it has its key colour
    bool stretch = false;
    bool transparent = false;
    void ShowBitmap();

    // Labels, buttons, the edit.
    kit::Text caption;
    kit::HAlign halign = kit::HAlign::Left;
    kit::VAlign valign = kit::VAlign::Top;
    void Align();

    // Windowed controls.
    int tabOrder = 0;
    bool tabStop = true;
};

struct TForm::Native {
    int id = kit_form_create();
    std::vector<TControl*> controls; // in creation order
    int windowed = 0;                // windowed controls made so far
    kit::Size client;
};

struct TApplication::Native {
    kit::Text title;
    std::vector<std::unique_ptr<TForm>> forms;
    TForm* main = nullptr;
};

// The CSS font list and size for a layout font.
struct CssFont {
    std::string family;
    int size;
    const char* colour;
};
CssFont ToCss(const kit::Font& font);

// The control of an element id, nullptr once it is gone.
TControl* ControlOf(int id);
