// The stored layout of the game window: its settings, its 72 components in
// creation order, the documentation text and the places the display uses.
#pragma once

#include "Unit1.h"

#include <array>
#include <variant>

namespace layout {

enum class TextColour { WindowText, Navy };

struct FontDef {
    const char* name;
    int height; // negative: character height in pixels
    TextColour colour;
};

using Field = std::variant<TImage * TForm1::*, TLabel * TForm1::*, TBitBtn * TForm1::*,
                           TButton * TForm1::*, TEdit * TForm1::*, TMemo * TForm1::*>;
using ClickHandler = void (TForm1::*)(QObject*);
using KeyHandler = void (TForm1::*)(QObject*, uint16_t&, Qt::KeyboardModifiers);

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
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    const FontDef* font = nullptr; // nullptr: the window's font
    int tabOrder = -1;
    bool tabStop = true;
    bool readOnly = false;
    ClickHandler onClick = nullptr;
    KeyHandler onKeyUp = nullptr;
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
    int left, top; // the outer frame's top-left corner on the screen
    int clientWidth, clientHeight;
    FontDef font;
    const char* icon;
    ClickHandler onCreate;
};

extern const WindowSettings Window;
extern const std::array<Component, 72> Components;
extern const std::array<const char*, 36> MemoText;

extern const char* const SupportUrl;

// Places of the cells and of the frame; the display moves pictures among them.
inline constexpr int BoardLeft[5] = {8, 77, 146, 215, 284};
inline constexpr int BoardTop[5] = {6, 75, 144, 213, 282};
inline constexpr int GoalLeft[5] = {366, 407, 449, 490, 532}; // steps of 41 and 42
inline constexpr int GoalTop[5] = {6, 47, 89, 130, 172};
struct Place {
    int left, top;
};
// By frame position 1..9; index 0 is unused.
inline constexpr Place WakuPlaces[10] = {{0, 0},   {4, 140},  {73, 140}, {142, 140}, {4, 71},
                                         {73, 71}, {142, 71}, {4, 2},    {73, 2},    {142, 2}};

// The cells in index order, as fields of the window.
extern const std::array<TImage * TForm1::*, 25> BoardCells;
extern const std::array<TImage * TForm1::*, 25> GoalCells;

// Builds every component of `form` from the table, in order.
void Build(TForm1& form);

} // namespace layout
