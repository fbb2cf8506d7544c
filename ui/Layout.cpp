/*
 * Holds the window's fixed layout as constant tables and builds the form from them. The form's
 * constructor calls Build, which applies the Window settings and then walks Components in order.
 * For each row it creates a control of the field's type, stores it in the form, and hands the
 * properties to the Apply overload for that type. Pictures, glyphs and bevels come ready-made from
 * the pictures tables and are only wrapped for the kit here. Build merely stores the event
 * handlers; they run later and expect that every field is filled.
 */
#include "Layout.h"

#include "Manifest.h"
#include "Pictures.h"
#include "Product.h"
#include "Spoken.h"

#include <stdexcept>
#include <string>

namespace layout {

using namespace places;

// One definition serves the banner's hint, the text of Edit1 and a line of MemoText, so the three
// cannot differ.
const char* const SupportUrl = product::HomePage;

namespace {
// For browsers that cannot show frames.
const std::string NoFrameUrl = std::string(product::HomePage) + "noframe/index.html";
} // namespace

namespace {

// The label rows keep the address of their font, not a copy, so these fonts have to stay at
// namespace scope, where they live as long as the program.
constexpr kit::Font NumberFont = {"ＭＳ ゴシック", -48, kit::TextColour::Navy};
constexpr kit::Font UnitFont = {"ＭＳ ゴシック", -43, kit::TextColour::Navy};
constexpr kit::Font ButtonFont = {"ＭＳ Ｐゴシック", -11, kit::TextColour::WindowText};
constexpr const char* GoalHint = "左の図形を，この図形と同じにして下さい。";
// Shared by the number and the character after it, so pointing at either label brings up the same
// hint; TurnHint does the same for the turns.
constexpr const char* StageHint = "全５０面";
constexpr const char* TurnHint = "１２手詰";

// The picture manifest's row of a picture, checked when compiled.
consteval manifest::Size Shown(const char* picture) {
    // Being consteval, the lookup is finished while compiling, so the rows below receive plain
    // numbers and a picture's size is never typed in twice.
    return manifest::Find(picture).Shown();
}
consteval bool SeeThrough(const char* picture) {
    return manifest::Find(picture).seeThrough;
}

// The cells show the pieces Koma1/Koma2 (board) and Koma1s/Koma2s (goal).
Component BoardCell(TImage* TForm1::*field, const char* name, int k) {
    // k counts row by row in a grid five cells wide: k = 13 gives column 13 % 5 = 3 and row 13 / 5
    // = 2. The row names no picture, because FormCreate paints Koma1 into each cell later; that is
    // why the cell takes its size and transparency from Koma1.
    return {field,
            name,
            BoardLeft[k % 5],
            BoardTop[k / 5],
            Shown("Koma1").width,
            Shown("Koma1").height,
            {.autoSize = true, .transparent = SeeThrough("Koma1")}};
}

// Works like BoardCell with the goal's places and the small piece Koma1s, but stretches instead of
// sizing itself: k = 7 lands in column 2, row 1.
Component GoalCell(TImage* TForm1::*field, const char* name, int k) {
    return {field,
            name,
            GoalLeft[k % 5],
            GoalTop[k / 5],
            Shown("Koma1s").width,
            Shown("Koma1s").height,
            {.stretch = true, .transparent = SeeThrough("Koma1s")}};
}

// The picture button of PictureButtons[i], whose place there is its
// keyboard order. Their descriptions are the state of the game in words
// (Unit1).
Component PictureButtonRow(int i) {
    // The row stores a pointer to this entry, so b must refer into PictureButtons itself, which
    // exists for the whole run, and not to a local copy. Since i becomes the tab order, the
    // buttons take 0 to 5 and the rows of Edit1, Memo1 and Button1 go on with 6, 7 and 8.
    const PictureButton& b = PictureButtons[i];
    return {b.field,
            b.name,
            ButtonLeft[b.column],
            ButtonTop[b.row],
            ButtonWidth,
            ButtonHeight,
            {.picture = b.glyph,
             .tabOrder = i,
             .onClick = b.onClick,
             .onKeyUp = b.onKeyUp,
             .button = &b}};
}
// Components calls PictureButtonRow(0) to PictureButtonRow(5) by hand. Without this check a
// seventh entry would compile but get no control, and code that goes through its field would find
// no valid pointer.
static_assert(PictureButtons.size() == 6, "the table below has a row for each");

} // namespace

// Readable without a form: SetUpApplication takes the client size and the icon from here before
// the window exists. The creation handler is a member pointer, which Build binds to the actual
// form.
const WindowSettings Window = {
    .caption = product::Title,
    .origin = WindowOrigin,
    .clientWidth = ClientWidth,
    .clientHeight = ClientHeight,
    .font = {"ＭＳ Ｐゴシック", -12, kit::TextColour::WindowText},
    .icon = manifest::Icon().file,
    .onCreate = &TForm1::FormCreate,
    .accessibleDescription =
        "5×5の盤の上の3×3の枠を動かし、枠の中の周りの八つのマスを右か左に回して、"
        "盤を目標の図形と同じにするパズルです。テンキーの4と6で回し、1、2、3、5で枠を動かします。",
};

// clang-format off
const std::array<Component, 72> Components = {{
    {&TForm1::Image3, "Image3", 0, 0, Shown("Image3").width, Shown("Image3").height, {.picture = "Image3", .stretch = true, .transparent = SeeThrough("Image3")}},
    {&TForm1::Image1, "Image1", BoardGrid.left, BoardGrid.top, Shown("Image1").width, Shown("Image1").height, {.picture = "Image1", .autoSize = true, .transparent = SeeThrough("Image1"), .accessibleName = "盤面"}},
    {&TForm1::Image4, "Image4", Banner.left, Banner.top, Shown("Image4").width, Shown("Image4").height, {.picture = "Image4", .autoSize = true, .transparent = SeeThrough("Image4"), .hint = SupportUrl, .showHint = true}},
    {&TForm1::Image5, "Image5", GoalGrid.left, GoalGrid.top, Shown("Image5").width, Shown("Image5").height, {.picture = "Image5", .autoSize = true, .transparent = SeeThrough("Image5"), .hint = GoalHint, .showHint = true, .accessibleName = "目標の図形"}},
    {&TForm1::Stage, "Stage", 120, 362, 113, 45, {.transparent = true, .caption = "18888", .hint = StageHint, .showHint = true, .alignment = kit::HAlign::Right, .layout = kit::VAlign::Bottom, .font = &NumberFont}},
    {&TForm1::Label2, "Label2", 232, 359, 43, 43, {.autoSize = true, .transparent = true, .caption = "面", .hint = StageHint, .showHint = true, .font = &UnitFont}},
    {&TForm1::Te, "Te", 288, 362, 121, 45, {.transparent = true, .caption = "99/12", .hint = TurnHint, .showHint = true, .alignment = kit::HAlign::Right, .layout = kit::VAlign::Bottom, .font = &NumberFont}},
    {&TForm1::Label4, "Label4", 408, 359, 43, 43, {.autoSize = true, .transparent = true, .caption = "手", .hint = TurnHint, .showHint = true, .font = &UnitFont}},
    {&TForm1::Koma1, "Koma1", 0, 320, Shown("Koma1").width, Shown("Koma1").height, {.picture = "Koma1", .autoSize = true, .transparent = SeeThrough("Koma1"), .visible = false}},
    {&TForm1::Koma2, "Koma2", 24, 320, Shown("Koma2").width, Shown("Koma2").height, {.picture = "Koma2", .autoSize = true, .transparent = SeeThrough("Koma2")}},
    BoardCell(&TForm1::Ban00, "Ban00", 0),   BoardCell(&TForm1::Ban01, "Ban01", 1),
    BoardCell(&TForm1::Ban02, "Ban02", 2),   BoardCell(&TForm1::Ban03, "Ban03", 3),
    BoardCell(&TForm1::Ban04, "Ban04", 4),   BoardCell(&TForm1::Ban05, "Ban05", 5),
    BoardCell(&TForm1::Ban06, "Ban06", 6),   BoardCell(&TForm1::Ban07, "Ban07", 7),
    BoardCell(&TForm1::Ban08, "Ban08", 8),   BoardCell(&TForm1::Ban09, "Ban09", 9),
    BoardCell(&TForm1::Ban10, "Ban10", 10),  BoardCell(&TForm1::Ban11, "Ban11", 11),
    BoardCell(&TForm1::Ban12, "Ban12", 12),  BoardCell(&TForm1::Ban13, "Ban13", 13),
    BoardCell(&TForm1::Ban14, "Ban14", 14),  BoardCell(&TForm1::Ban15, "Ban15", 15),
    BoardCell(&TForm1::Ban16, "Ban16", 16),  BoardCell(&TForm1::Ban17, "Ban17", 17),
    BoardCell(&TForm1::Ban18, "Ban18", 18),  BoardCell(&TForm1::Ban19, "Ban19", 19),
    BoardCell(&TForm1::Ban20, "Ban20", 20),  BoardCell(&TForm1::Ban21, "Ban21", 21),
    BoardCell(&TForm1::Ban22, "Ban22", 22),  BoardCell(&TForm1::Ban23, "Ban23", 23),
    BoardCell(&TForm1::Ban24, "Ban24", 24),
    {&TForm1::Waku, "Waku", WakuPlaces[7].left, WakuPlaces[7].top, Shown("Waku").width, Shown("Waku").height, {.picture = "Waku", .autoSize = true, .transparent = SeeThrough("Waku"), .accessibleName = "枠"}},
    GoalCell(&TForm1::Ban00s, "Ban00s", 0),
    {&TForm1::Koma1s, "Koma1s", 78, 334, Shown("Koma1s").width, Shown("Koma1s").height, {.picture = "Koma1s", .stretch = true, .transparent = SeeThrough("Koma1s"), .visible = false}},
    {&TForm1::Koma2s, "Koma2s", 62, 326, Shown("Koma2s").width, Shown("Koma2s").height, {.picture = "Koma2s", .stretch = true, .transparent = SeeThrough("Koma2s")}},
    GoalCell(&TForm1::Ban01s, "Ban01s", 1),  GoalCell(&TForm1::Ban02s, "Ban02s", 2),
    GoalCell(&TForm1::Ban03s, "Ban03s", 3),  GoalCell(&TForm1::Ban04s, "Ban04s", 4),
    GoalCell(&TForm1::Ban05s, "Ban05s", 5),  GoalCell(&TForm1::Ban06s, "Ban06s", 6),
    GoalCell(&TForm1::Ban07s, "Ban07s", 7),  GoalCell(&TForm1::Ban08s, "Ban08s", 8),
    GoalCell(&TForm1::Ban09s, "Ban09s", 9),  GoalCell(&TForm1::Ban10s, "Ban10s", 10),
    GoalCell(&TForm1::Ban11s, "Ban11s", 11), GoalCell(&TForm1::Ban12s, "Ban12s", 12),
    GoalCell(&TForm1::Ban13s, "Ban13s", 13), GoalCell(&TForm1::Ban14s, "Ban14s", 14),
    GoalCell(&TForm1::Ban15s, "Ban15s", 15), GoalCell(&TForm1::Ban16s, "Ban16s", 16),
    GoalCell(&TForm1::Ban17s, "Ban17s", 17), GoalCell(&TForm1::Ban18s, "Ban18s", 18),
    GoalCell(&TForm1::Ban19s, "Ban19s", 19), GoalCell(&TForm1::Ban20s, "Ban20s", 20),
    GoalCell(&TForm1::Ban21s, "Ban21s", 21), GoalCell(&TForm1::Ban22s, "Ban22s", 22),
    GoalCell(&TForm1::Ban23s, "Ban23s", 23), GoalCell(&TForm1::Ban24s, "Ban24s", 24),
    PictureButtonRow(0), PictureButtonRow(1), PictureButtonRow(2),
    PictureButtonRow(3), PictureButtonRow(4), PictureButtonRow(5),
    {&TForm1::Edit1, "Edit1", 464, 383, 113, 20, {.caption = SupportUrl, .tabOrder = 6, .tabStop = false, .readOnly = true, .accessibleName = "サポートのホームページ"}},
    {&TForm1::Memo1, "Memo1", 2, 88, 577, 17, {.visible = false, .tabOrder = 7, .tabStop = false, .readOnly = true, .accessibleName = "ドキュメント"}},
    {&TForm1::Button1, "Button1", 464, 357, 110, 20, {.caption = "ﾄﾞｷｭﾒﾝﾄのON/OFF", .font = &ButtonFont, .tabOrder = 8, .onClick = &TForm1::Button1Click,
                                                   .accessibleName = "ドキュメントの表示切り替え", .accessibleDescription = "説明文を盤面の上に表示します。もう一度押すと消えます。"}},
}};
// clang-format on

const std::array<const char*, 36> MemoText = {
    "☆『ぱたもこ　サンプルバージョン』　　© 2001 patamoko.example",
    "",
    "○動作確認環境",
    "OS : Windows95OSR2, 98, 2000",
    "CPU : P-150MHz, P-166MHz, P2-300MHz, AMD-366Mhz, P3-600Mhz",
    "メモリ : 32, 64, 128, 256",
    "グラフィック : 640×480(16bit)～1600×1200(32bit)",
    "【注意】画面が256色以下の場合は動作しません。",
    "",
    "○動作可能環境（予想を含む）",
    "OS : Windows95OSR2, 98, 98SE, Me, 2000",
    "CPU : ペンティアム以上",
    "メモリ : 問わない",
    "HDD : 空き2MB以上",
    "CD-ROMドライブ : 不要",
    "マウス : 無くてもプレイ可能",
    "グラフィック : 640×480  15bitカラー以上(256色不可)",
    "DirectX : 不要",
    "サウンド : 未使用",
    "",
    "",
    "○再配布",
    "",
    "雑誌等に掲載される場合は，事後でも構いませんので support@patamoko.example までご一報下さい。",
    "（単に私が見たいだけです）",
    "【注意】ウイルスが入り込む恐れがある為、アーカイブを再圧縮しての配布はやめて下さい。",
    "",
    "",
    "○サポート",
    "下記ホームページにて行ないます。",
    SupportUrl,
    "",
    "フレーム表示が出来ない場合は，下記URLです。",
    NoFrameUrl.c_str(),
    " ",
    " ",
};

namespace {

// A row's text, or none.
kit::Text Text(const char* utf8) {
    // Props leaves the caption at nullptr when a row gives none. Turning that into an empty text
    // here lets the Apply overloads pass p.caption on without a check of their own.
    return utf8 ? utf8 : "";
}

// Returns a reference to the prepared entry itself, not to a copy, which LoadPicture relies on
// when it keeps the reference for later.
const pictures::Prepared& FindPicture(const char* name) {
    const pictures::Prepared* picture = pictures::Find(name);
    // A name in the tables without a prepared picture ends the construction of the window: the
    // exception passes through Build and out of the TForm1 constructor, instead of leaving a
    // control blank.
    if (!picture)
        throw std::runtime_error(std::string("The picture ") + name + " is missing");
    return *picture;
}

// The pixels made at build time for the way the layout shows the picture.
kit::Bitmap ShownPixels(const pictures::Prepared& picture) {
    // Keyed pictures carry alpha already multiplied into their colours, so the format has to say
    // so; the others are plain RGB. The fifth member, where LoadPicture passes on what keeps
    // decoded pixels, stays empty because these pixels belong to the prepared tables.
    return {picture.shownWidth,
            picture.shownHeight,
            picture.keyed ? kit::PixelFormat::Argb32Premultiplied : kit::PixelFormat::Rgb32,
            picture.pixels,
            {},
            picture.name};
}

// Combines the picture's own size, its keyed flag and the pixels for display with a function that
// decodes the original. Decoding happens when that function is called, not while the window is
// being built.
kit::PreparedPicture LoadPicture(const char* name) {
    const pictures::Prepared& picture = FindPicture(name);
    // The function object outlives this call and holds picture by reference, which works because
    // FindPicture returned a table entry and not a local object.
    return {{picture.width, picture.height}, picture.keyed, ShownPixels(picture), [&picture] {
                const pictures::Decoded own = pictures::Original(picture);
                // own ends with this call, so the bitmap takes own.keep along with the pixel
                // pointer.
                return kit::Bitmap{own.width, own.height, kit::PixelFormat::Rgb32, own.pixels,
                                   own.keep};
            }};
}

// The picture buttons' bevels as drawn at build time.
const kit::PreparedBevels& PictureButtonBevels() {
    // Built once, on the first call, and kept for the rest of the run, because the bevels below
    // store the address of this vector's data. It must not be changed after that.
    static const std::vector<kit::PreparedBevels::Look> looks = [] {
        const pictures::Bevels& b = pictures::PushButtonBevels;
        std::vector<kit::PreparedBevels::Look> out;
        for (int i = 0; i < b.lookCount; ++i)
            out.push_back({b.looks[i].state, b.looks[i].pixels});
        return out;
    }();
    // Has to follow looks, since it takes both their address and their count. It is static as
    // well, as every picture button is given a pointer to this one object.
    static const kit::PreparedBevels bevels = [] {
        const pictures::Bevels& b = pictures::PushButtonBevels;
        return kit::PreparedBevels{b.style,        b.width,  b.height,     b.palette,
                                   b.paletteCount, b.states, looks.data(), int(looks.size())};
    }();
    return bevels;
}

// The properties each kind of component holds.
void Apply(TForm1&, TImage& w, const Props& p) {
    // The modes are set before the picture, so it arrives at an image that already knows how to
    // show it. The 50 board and goal cells name no picture and leave here without one; PaintCells
    // fills them.
    w.SetStretch(p.stretch);
    w.SetTransparent(p.transparent);
    w.SetAutoSize(p.autoSize);
    if (p.picture)
        w.SetPicture(LoadPicture(p.picture));
}

// A label without a font of its own keeps the window's. The caption is set last, when the font,
// alignment and sizing it is shown with are in place.
void Apply(TForm1&, TLabel& w, const Props& p) {
    if (p.font)
        w.SetFont(*p.font);
    w.SetAlignment(p.alignment);
    w.SetLayout(p.layout);
    w.SetTransparent(p.transparent);
    w.SetAutoSize(p.autoSize);
    w.SetCaption(Text(p.caption));
}

// The part common to plain and picture buttons: font, tab stop and click handler.
void ApplyButton(TForm1& form, TButton& w, const Props& p) {
    if (p.font)
        w.SetFont(*p.font);
    w.SetTabStop(p.tabStop);
    // The table holds a member pointer, which needs an object to be called on. The lambda copies
    // that pointer but refers to the form, so the form has to outlive the button's use of the
    // handler.
    if (p.onClick)
        w.OnClick = [&form, h = p.onClick](TObject* sender) { (form.*h)(sender); };
}

void Apply(TForm1& form, TButton& w, const Props& p) {
    ApplyButton(form, w, p);
    w.SetCaption(Text(p.caption));
}

// A TBitBtn also converts to TButton, as the call to ApplyButton shows, but Build passes the
// field's exact type, so this overload is the one chosen. It sets no caption: the button shows a
// glyph, and its words go to the spoken name.
void Apply(TForm1& form, TBitBtn& w, const Props& p) {
    ApplyButton(form, w, p);
    w.SetPreparedBevels(&PictureButtonBevels());
    // Unlike the overload for images, this one does not test p.picture, so every row for a picture
    // button must name a glyph; PictureButtonRow takes it from the button's entry.
    w.SetGlyph(ShownPixels(FindPicture(p.picture))); // made see-through at build time
    // The digit is looked up from the operation instead of being stored in the row. BitBtn5 stands
    // in column 2 of the upper row, so its digit is 4 + 2 = 6 and the name becomes "右回し（テンキー6）".
    if (p.button)
        w.SetSpokenName(ButtonName(p.button->spokenName, KeypadDigit(p.button->op)));
    // The key is handed on by reference, as the handler's signature asks, so a change made by the
    // handler would reach the caller.
    if (p.onKeyUp)
        w.OnKeyUp = [&form, h = p.onKeyUp](TObject* sender, uint16_t& key, kit::ShiftState shift) {
            (form.*h)(sender, key, shift);
        };
}

void Apply(TForm1&, TEdit& w, const Props& p) {
    // The edit has no caption, so the row's caption field supplies its text.
    w.SetText(Text(p.caption)); // shown from its start
    w.SetReadOnly(p.readOnly);
    w.SetTabStop(p.tabStop);
}

void Apply(TForm1&, TMemo& w, const Props& p) {
    // The text comes from MemoText, not from the row. Each entry is turned into a text, so none
    // may be null: the declared size of 36 must match the number of lines, or the slots left over
    // would hold null pointers.
    w.SetLines(std::vector<kit::Text>(MemoText.begin(), MemoText.end()));
    w.SetReadOnly(p.readOnly);
    w.SetTabStop(p.tabStop);
}

// Builds every component of `form` from the table, in order. The kit keeps
// the windowed controls above the pictures and labels and puts them in
// keyboard order by their tab orders.
void Build(TForm1& form) {
    // The window's own properties come first, so its font is already set when labels and buttons
    // that name none are created.
    form.SetCaption(Window.caption);
    form.SetSpokenDescription(Window.accessibleDescription);
    form.SetClientSize({Window.clientWidth, Window.clientHeight});
    form.SetOrigin({Window.origin.left, Window.origin.top});
    form.SetFont(Window.font);
    // Stored here, not called. FormCreate uses the cells, pieces and frame that the loop below
    // creates, so it must not run before Build has finished.
    form.OnCreate = [&form](TObject* sender) { (form.*Window.onCreate)(sender); };

    // The 72 rows are 10 from Image3 to Koma2, 25 board cells, the frame, 27 for the goal with its
    // two pieces, 6 picture buttons and 3 others. If a row is removed without lowering that
    // number, the array ends in an empty Component whose null member pointer cannot be followed.
    for (const Component& c : Components) {
        // The variant's alternative decides the type to create: for a TImage* TForm1::* field,
        // form.*field is a reference to a TImage*, and stripping the reference and then the
        // pointer leaves TImage.
        std::visit(
            [&](auto field) {
                using T = std::remove_pointer_t<std::remove_reference_t<decltype(form.*field)>>;
                auto* w = new T(form);
                // The constructor gives the fields no earlier value, so a field is usable only
                // from this point; code called in this loop must not touch the fields of later
                // rows.
                form.*field = w;
                w->SetName(c.name);
                // The bounds go in before Apply, so the sizing modes and the picture meet the
                // rectangle from the table.
                w->SetBounds(c.left, c.top, c.width, c.height);
                if (c.props.showHint && c.props.hint)
                    w->SetHint(c.props.hint);
                if (c.props.accessibleName)
                    w->SetSpokenName(c.props.accessibleName);
                if (c.props.accessibleDescription)
                    w->SetSpokenDescription(c.props.accessibleDescription);
                // Overload resolution picks the Apply for T. For a picture button it also sets the
                // spoken name, which does not clash with the one above because those rows have no
                // accessibleName.
                Apply(form, *w, c.props);
                // Hidden controls are still set up in full: Koma1 and Koma1s are never shown by
                // the layout, yet PaintCells copies the cells' pictures from them.
                w->SetVisible(c.props.visible);
                // Decided while compiling, so images and labels need no SetTabOrder at all. Among
                // the windowed controls, the default of -1 means that the row asks for no place in
                // the keyboard order.
                if constexpr (std::is_base_of_v<TWinControl, T>)
                    if (c.props.tabOrder >= 0)
                        w->SetTabOrder(c.props.tabOrder);
            },
            c.field);
    }
}

} // namespace

// Depends on the Window table and the prepared icon alone, so SetUpApplication can call it before
// any form is created. The images keep the order of the prepared ones.
std::vector<kit::IconImage> IconImages() {
    std::vector<kit::IconImage> images;
    for (const pictures::IconImage& image : pictures::Icon(Window.icon))
        images.push_back({image.size, image.pixels});
    return images;
}

} // namespace layout

// The window as stored: it builds itself from the table, as a form loads
// its stored layout.
TForm1::TForm1() {
    // If Build throws, the constructor has not completed and ~TForm1 does not run. Nothing is left
    // attached to the puzzle core then, since the view is registered only in FormCreate.
    layout::Build(*this);
}
