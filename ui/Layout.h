// The stored layout of the game window: its settings, its 72 components in
// creation order, the documentation text and the places the display uses.
#pragma once

#include "Kit.h"
#include "Places.h"
#include "Unit1.h"

#include <array>
#include <variant>
#include <vector>

namespace layout {

using Field = std::variant<TImage * TForm1::*, TLabel * TForm1::*, TBitBtn * TForm1::*,
                           TButton * TForm1::*, TEdit * TForm1::*, TMemo * TForm1::*>;
using ClickHandler = void (TForm1::*)(TObject*);
using KeyHandler = void (TForm1::*)(TObject*, uint16_t&, kit::ShiftState);

// The stored properties; what a row leaves out keeps the default here.
struct Props {
    const char* picture = nullptr; // a picture's or glyph's resource name
    bool autoSize = false;
    bool stretch = false;
    bool transparent = false;
    bool visible = true;
    const char* caption = nullptr; // Caption of labels and buttons, Text of the edit
    const char* hint = nullptr;    // shown only with showHint
    bool showHint = false;
    kit::HAlign alignment = kit::HAlign::Left;
    kit::VAlign layout = kit::VAlign::Top;
    const kit::Font* font = nullptr; // nullptr: the window's font
    int tabOrder = -1;
    bool tabStop = true;
    bool readOnly = false;
    ClickHandler onClick = nullptr;
    KeyHandler onKeyUp = nullptr;
    // A picture button's row in PictureButtons, which gives its spoken name.
    const PictureButton* button = nullptr;
    // For assistive technology only; nothing visible.
    const char* accessibleName = nullptr;
    const char* accessibleDescription = nullptr;
};

struct Component {
    Field field;
    const char* name;
    int left, top, width, height;
    Props props;
};

struct WindowSettings {
    const char* caption;
    places::Place origin; // the outer frame's top-left corner on the screen
    int clientWidth, clientHeight;
    kit::Font font;
    const char* icon; // the application's icon, which the window shows
    ClickHandler onCreate;
    // For assistive technology only: the rules, which the window shows
    // only in pictures.
    const char* accessibleDescription;
};

extern const WindowSettings Window;
extern const std::array<Component, 72> Components;
extern const std::array<const char*, 36> MemoText;

extern const char* const SupportUrl;

// The images of the icon the window names.
std::vector<kit::IconImage> IconImages();

} // namespace layout
