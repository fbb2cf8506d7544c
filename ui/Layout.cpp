#include "Layout.h"

#include "Fonts.h"
#include "Manifest.h"
#include "Pictures.h"
#include "Product.h"
#include "Scale.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace layout {

using namespace places;
using patamoko::DirDown, patamoko::DirLeft, patamoko::DirRight, patamoko::DirUp;
using patamoko::Op;
using patamoko::TurnCCW, patamoko::TurnCW;

const char* const SupportUrl = product::HomePage;

namespace {
// For browsers that cannot show frames.
const std::string NoFrameUrl = std::string(product::HomePage) + "noframe/index.html";
} // namespace

namespace {

constexpr FontDef NumberFont = {"ＭＳ ゴシック", -48, TextColour::Navy};
constexpr FontDef UnitFont = {"ＭＳ ゴシック", -43, TextColour::Navy};
constexpr FontDef ButtonFont = {"ＭＳ Ｐゴシック", -11, TextColour::WindowText};

constexpr Qt::Alignment RightBottom = Qt::AlignRight | Qt::AlignBottom;
constexpr const char* GoalHint = "左の図形を，この図形と同じにして下さい。";
constexpr const char* StageHint = "全５０面";
constexpr const char* TurnHint = "１２手詰";

// The picture manifest's row of a picture, checked when compiled.
consteval manifest::Size Shown(const char* picture) {
    return manifest::Find(picture).Shown();
}
consteval bool SeeThrough(const char* picture) {
    return manifest::Find(picture).seeThrough;
}

// The cells show the pieces Koma1/Koma2 (board) and Koma1s/Koma2s (goal).
Component BoardCell(TImage* TForm1::*field, const char* name, int k) {
    return {field,
            name,
            BoardLeft[k % 5],
            BoardTop[k / 5],
            Shown("Koma1").width,
            Shown("Koma1").height,
            {.autoSize = true, .transparent = SeeThrough("Koma1")}};
}

Component GoalCell(TImage* TForm1::*field, const char* name, int k) {
    return {field,
            name,
            GoalLeft[k % 5],
            GoalTop[k / 5],
            Shown("Koma1s").width,
            Shown("Koma1s").height,
            {.stretch = true, .transparent = SeeThrough("Koma1s")}};
}

// The buttons' descriptions are the state of the game in words (Unit1).
Component PictureButton(TBitBtn* TForm1::*field, const char* name, int left, int top, int tabOrder,
                        ClickHandler onClick, KeyHandler onKeyUp, const char* spokenName) {
    return {field,
            name,
            left,
            top,
            ButtonWidth,
            ButtonHeight,
            {.picture = name,
             .tabOrder = tabOrder,
             .onClick = onClick,
             .onKeyUp = onKeyUp,
             .accessibleName = spokenName}};
}

} // namespace

const WindowSettings Window = {
    .caption = product::Title,
    .origin = WindowOrigin,
    .clientWidth = ClientWidth,
    .clientHeight = ClientHeight,
    .font = {"ＭＳ Ｐゴシック", -12, TextColour::WindowText},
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
    {&TForm1::Stage, "Stage", 120, 362, 113, 45, {.transparent = true, .caption = "18888", .hint = StageHint, .showHint = true, .alignment = RightBottom, .font = &NumberFont}},
    {&TForm1::Label2, "Label2", 232, 359, 43, 43, {.autoSize = true, .transparent = true, .caption = "面", .hint = StageHint, .showHint = true, .font = &UnitFont}},
    {&TForm1::Te, "Te", 288, 362, 121, 45, {.transparent = true, .caption = "99/12", .hint = TurnHint, .showHint = true, .alignment = RightBottom, .font = &NumberFont}},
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
    PictureButton(&TForm1::BotLeft, "BotLeft", ButtonLeft[0], ButtonTop[1], 0, &TForm1::BotLeftClick, &TForm1::BotLeftKeyUp,
                  "枠を左へ"),
    PictureButton(&TForm1::BitBtn1, "BitBtn1", ButtonLeft[2], ButtonTop[1], 1, &TForm1::BitBtn1Click, &TForm1::BitBtn1KeyUp,
                  "枠を右へ"),
    PictureButton(&TForm1::BitBtn2, "BitBtn2", ButtonLeft[1], ButtonTop[1], 2, &TForm1::BitBtn2Click, &TForm1::BitBtn2KeyUp,
                  "枠を下へ"),
    PictureButton(&TForm1::BitBtn3, "BitBtn3", ButtonLeft[1], ButtonTop[0], 3, &TForm1::BitBtn3Click, &TForm1::BitBtn3KeyUp,
                  "枠を上へ"),
    PictureButton(&TForm1::BitBtn5, "BitBtn5", ButtonLeft[2], ButtonTop[0], 4, &TForm1::BitBtn5Click, &TForm1::BitBtn5KeyUp,
                  "右回し"),
    PictureButton(&TForm1::BitBtn4, "BitBtn4", ButtonLeft[0], ButtonTop[0], 5, &TForm1::BitBtn4Click, &TForm1::BitBtn4KeyUp,
                  "左回し"),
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

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const pictures::Prepared& FindPicture(const char* name) {
    const pictures::Prepared* picture = pictures::Find(name);
    if (!picture)
        throw std::runtime_error(std::string("The picture ") + name + " is missing");
    return *picture;
}

// As made at build time for the way the layout shows it.
TPreparedPicture LoadPicture(const char* name) {
    const pictures::Prepared& picture = FindPicture(name);
    return {QSize(picture.width, picture.height), picture.keyed, pictures::Shown(picture),
            [&picture] { return pictures::Original(picture); }};
}

// The picture buttons' bevels as drawn at build time.
const TPreparedBevels& PictureButtonBevels() {
    static const TPreparedBevels bevels = [] {
        const pictures::Bevels& b = pictures::PushButtonBevels;
        TPreparedBevels out{QString::fromLatin1(b.style),
                            QSize(b.width, b.height),
                            {},
                            QStyle::State(int(b.states)),
                            {}};
        for (int i = 0; i < b.paletteCount; ++i)
            out.palette.emplace_back(Qt::BrushStyle(b.palette[2 * i]), b.palette[2 * i + 1]);
        for (int i = 0; i < b.lookCount; ++i)
            out.looks.emplace_back(QStyle::State(int(b.looks[i].state)),
                                   QImage(reinterpret_cast<const uchar*>(b.looks[i].pixels),
                                          b.width, b.height, qsizetype(b.width) * 4,
                                          QImage::Format_ARGB32_Premultiplied));
        return out;
    }();
    return bevels;
}

QFont MakeFont(const FontDef& def) {
    return LayoutFont(Text(def.name), def.height);
}

void ApplyFont(QWidget& w, const FontDef& def) {
    w.setFont(MakeFont(def));
    if (def.colour == TextColour::Navy) {
        QPalette pal = w.palette();
        pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
        w.setPalette(pal);
    }
}

// The properties each kind of component holds.
void Apply(TForm1&, TImage& w, const Props& p) {
    w.SetStretch(p.stretch);
    w.SetTransparent(p.transparent);
    w.SetAutoSize(p.autoSize);
    if (p.picture)
        w.SetPicture(LoadPicture(p.picture));
}

void Apply(TForm1&, TLabel& w, const Props& p) {
    if (p.font)
        ApplyFont(w, *p.font);
    w.setAlignment(p.alignment);
    w.setAutoFillBackground(!p.transparent);
    w.SetAutoSize(p.autoSize);
    w.SetCaption(Text(p.caption));
}

void ApplyButton(TForm1& form, TButton& w, const Props& p) {
    if (p.font)
        ApplyFont(w, *p.font);
    w.SetTabStop(p.tabStop);
    if (p.onClick)
        w.OnClick = [&form, h = p.onClick](QObject* sender) { (form.*h)(sender); };
}

void Apply(TForm1& form, TButton& w, const Props& p) {
    ApplyButton(form, w, p);
    w.setText(Text(p.caption));
}

void Apply(TForm1& form, TBitBtn& w, const Props& p) {
    ApplyButton(form, w, p);
    w.SetPreparedBevels(&PictureButtonBevels());
    w.SetGlyph(pictures::Shown(FindPicture(p.picture))); // made see-through at build time
    if (const auto op = ButtonOp(form, &w)) {
        const auto& ops = patamoko::KeypadOps;
        const auto at = std::find(ops.begin(), ops.end(), *op);
        if (at != ops.end())
            w.setAccessibleName(QStringLiteral("%1（テンキー%2）")
                                    .arg(Text(p.accessibleName))
                                    .arg(at - ops.begin() + 1));
    }
    if (p.onKeyUp)
        w.OnKeyUp = [&form, h = p.onKeyUp](QObject* sender, uint16_t& key,
                                           Qt::KeyboardModifiers shift) {
            (form.*h)(sender, key, shift);
        };
}

void Apply(TForm1&, TEdit& w, const Props& p) {
    w.setText(Text(p.caption));
    w.setReadOnly(p.readOnly);
    w.SetTabStop(p.tabStop);
    w.setCursorPosition(0);
}

void Apply(TForm1&, TMemo& w, const Props& p) {
    QStringList lines;
    for (const char* line : MemoText)
        lines << Text(line);
    w.SetLines(lines);
    w.setReadOnly(p.readOnly);
    w.SetTabStop(p.tabStop);
}

// Builds every component of `form` from the table, in order.
void Build(TForm1& form) {
    form.setWindowTitle(Text(Window.caption));
    form.setAccessibleDescription(Text(Window.accessibleDescription));
    // A fixed frame: system menu, minimise and close, no maximise.
    form.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
    form.setFixedSize(Window.clientWidth, Window.clientHeight);
    // At its stored place, or the nearest where the screen shows it whole.
    form.move(PlaceOnScreen(QPoint(Window.origin.left, Window.origin.top),
                            QSize(Window.clientWidth, Window.clientHeight)));
    form.setFont(MakeFont(Window.font));
    form.setWindowIcon(pictures::Icon(Window.icon));
    form.OnCreate = [&form](QObject* sender) { (form.*Window.onCreate)(sender); };

    // While the controls are made the form's font is the application's: a
    // line edit lays its text out in the application's font as it is made,
    // before it has the form's, and would load Qt's default font for it,
    // which no control of the window shows.
    const QFont applicationFont = QApplication::font();
    QApplication::setFont(form.font());
    std::vector<std::pair<int, QWidget*>> windowed; // {tab order, control}
    for (const Component& c : Components) {
        std::visit(
            [&](auto field) {
                using T = std::remove_pointer_t<std::remove_reference_t<decltype(form.*field)>>;
                auto* w = new T(&form);
                form.*field = w;
                w->setObjectName(QLatin1String(c.name));
                w->setGeometry(c.left, c.top, c.width, c.height);
                if (c.props.showHint && c.props.hint)
                    w->setToolTip(Text(c.props.hint));
                if (c.props.accessibleName)
                    w->setAccessibleName(Text(c.props.accessibleName));
                if (c.props.accessibleDescription)
                    w->setAccessibleDescription(Text(c.props.accessibleDescription));
                Apply(form, *w, c.props);
                w->setVisible(c.props.visible);
                if (c.props.tabOrder >= 0)
                    windowed.emplace_back(c.props.tabOrder, w);
            },
            c.field);
    }
    QApplication::setFont(applicationFont);
    // Controls with a window of their own lie above every picture and label,
    // in creation order among themselves.
    for (const auto& [order, w] : windowed)
        w->raise();
    std::stable_sort(windowed.begin(), windowed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> order;
    for (const auto& [_, w] : windowed)
        order.push_back(w);
    form.SetKeyboardOrder(std::move(order));
}

} // namespace

} // namespace layout

// The window as stored: it builds itself from the table, as a form loads
// its stored layout.
TForm1::TForm1() {
    layout::Build(*this);
}
