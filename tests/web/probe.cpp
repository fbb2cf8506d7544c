// A window made of the web kit's components and nothing of the game's,
// for the browser tests of the kit (test_kit.py): pictures from the
// prepared files, one painted at run time by a canvas copy, a label with a
// hint, three picture buttons, a push button, an edit and a memo. What
// the handlers see is written to window.probeLog, in order.
#include "Kit.h"

#include <emscripten.h>

#include <stdexcept>
#include <string>

namespace {

// UTF8ToString makes a JavaScript string while the call runs, so the C string has to live only
// until Log returns. The array is made on first use, so the log can be absent before the first
// line.
void Log(const std::string& line) {
    EM_ASM({ (window.probeLog = window.probeLog || []).push(UTF8ToString($0)); }, line.c_str());
}

// No pixels are handed over: the bitmap has a null pointer and just the name to go by. One width
// and height serve for both the picture and its bitmap, so nothing is scaled at this point.
kit::PreparedPicture Prepared(const char* name, int width, int height, bool transparent) {
    kit::Bitmap shown{width, height, kit::PixelFormat::Argb32Premultiplied, nullptr, {}, name};
    return {{width, height}, transparent, shown, {}};
}

const kit::Font Numbers = {"ＭＳ ゴシック", -48, kit::TextColour::Navy};
const kit::Font Small = {"ＭＳ Ｐゴシック", -11, kit::TextColour::WindowText};
const kit::Font Plain = {"ＭＳ Ｐゴシック", -12, kit::TextColour::WindowText};

// The constructor builds the controls and hangs lambdas on their events. Controls that a handler
// needs later are kept in members; the rest are reached through locals during construction.
class ProbeForm : public TForm {
public:
    ProbeForm() {
        SetCaption("キットの見本");
        SetClientSize({580, 409});
        SetFont(Plain);
        SetSpokenDescription("見本の窓");

        auto* back = new TImage(*this);
        back->SetName("Back");
        // The picture is 580 wide and the bounds are 634, so stretching widens it and the last 54
        // columns fall outside the 580 wide client area.
        back->SetBounds(0, 0, 634, 409);
        back->SetStretch(true);
        back->SetPicture(Prepared("Image3", 580, 409, false));

        auto* board = new TImage(*this);
        board->SetName("Board");
        board->SetBounds(4, 2, 350, 350);
        board->SetAutoSize(true);
        board->SetTransparent(true);
        board->SetPicture(Prepared("Image1", 350, 350, true));
        board->SetSpokenName("盤面");
        board->SetSpokenDescription("1段目 ・・・・・");

        auto* banner = new TImage(*this);
        banner->SetName("Banner");
        banner->SetBounds(4, 352, 112, 53);
        banner->SetAutoSize(true);
        banner->SetPicture(Prepared("Image4", 112, 53, false));
        banner->SetHint("https://www.patamoko.example/");

        source_ = new TImage(*this);
        source_->SetName("Source");
        source_->SetBounds(0, 320, 64, 64);
        source_->SetAutoSize(true);
        source_->SetTransparent(true);
        // Hidden because it serves as the source of the copies made in OnCreate.
        source_->SetVisible(false);
        source_->SetPicture(Prepared("Koma1", 64, 64, true));

        // A cell painted as the game paints its cells: its own bitmap, a
        // copy of the whole piece; and one painted from half of it,
        // stretched, which has to be a real copy.
        cell_ = new TImage(*this);
        cell_->SetName("Cell");
        cell_->SetBounds(284, 282, 64, 64);
        cell_->SetAutoSize(true);
        cell_->SetTransparent(true);
        half_ = new TImage(*this);
        half_->SetName("Half");
        half_->SetBounds(215, 282, 64, 64);
        half_->SetTransparent(true);

        auto* number = new TLabel(*this);
        number->SetName("Number");
        number->SetBounds(120, 362, 113, 45);
        number->SetFont(Numbers);
        number->SetAlignment(kit::HAlign::Right);
        number->SetLayout(kit::VAlign::Bottom);
        number->SetTransparent(true);
        number->SetCaption("12");
        number->SetHint("全５０面");

        left_ = Button("Left", "BotLeft", 357, 286, 0, "左へ");
        right_ = Button("Right", "BitBtn1", 507, 286, 1, "右へ");
        turn_ = Button("Turn", "BitBtn5", 507, 218, 2, "右回し");

        auto* edit = new TEdit(*this);
        edit->SetName("Edit");
        edit->SetBounds(464, 383, 113, 20);
        edit->SetText("https://www.patamoko.example/");
        edit->SetReadOnly(true);
        // The edit and the memo hold places 3 and 4 in the tab order but are no tab stops, so Tab
        // goes from the button at 2 to the toggle at 5.
        edit->SetTabStop(false);
        edit->SetTabOrder(3);
        edit->SetSpokenName("サポートのホームページ");

        memo_ = new TMemo(*this);
        memo_->SetName("Memo");
        memo_->SetBounds(2, 2, 577, 350);
        std::vector<kit::Text> lines;
        // Sixty lines at 12 pixels each would need 720, about twice the memo's height of 350, so
        // the text cannot all show at once.
        for (int i = 1; i <= 60; ++i)
            lines.push_back(std::to_string(i) +
                            "行目　説明の文です。長い行は折り返して表示されます。");
        memo_->SetLines(lines);
        memo_->SetReadOnly(true);
        memo_->SetTabStop(false);
        memo_->SetTabOrder(4);
        // Shown, the memo covers the board down to y = 352. The toggle starts at 357, so it stays
        // within reach to hide the memo again.
        memo_->SetVisible(false);

        auto* toggle = new TButton(*this);
        toggle->SetName("Toggle");
        toggle->SetBounds(464, 357, 110, 20);
        toggle->SetCaption("ﾄﾞｷｭﾒﾝﾄのON/OFF");
        toggle->SetFont(Small);
        toggle->SetTabOrder(5);
        toggle->SetSpokenName("ドキュメントの表示切り替え");
        toggle->OnClick = [this](TObject*) {
            memo_->SetVisible(!memo_->Visible());
            // Visible is read after the flip, so the line tells the new state: the first click
            // logs "toggle shown".
            Log("toggle " + std::string(memo_->Visible() ? "shown" : "hidden"));
        };

        left_->OnKeyUp = [](TObject*, uint16_t& key, kit::ShiftState shift) {
            Log("keyup Left " + std::to_string(key) + (shift.ctrl ? " ctrl" : ""));
            // Keypad 6 shows a notice; what follows it runs once it is closed.
            if (key == kit::VK_NUMPAD1 + 5) {
                const int result = Application->MessageBox("クリアー", "メッセージ");
                Log("after notice " + std::to_string(result));
            }
        };
        left_->OnClick = [](TObject*) { Log("click Left"); };
        right_->OnClick = [](TObject*) {
            // Logged before the throw, so the click is on record even though the exception leaves
            // the handler.
            Log("click Right");
            throw std::runtime_error("見本の失敗");
        };
        turn_->OnClick = [this](TObject*) {
            // Counted before the text is made, so the first click tells "1手目". All three buttons
            // get the same text, whichever was pressed.
            ++turns_;
            Log("click Turn");
            const std::string told = std::to_string(turns_) + "手目";
            for (TBitBtn* b : {left_, right_, turn_})
                b->TellSpokenDescription(told);
        };
        OnCreate = [this](TObject*) {
            TCanvas& canvas = cell_->Canvas();
            const kit::Rect r = canvas.ClipRect();
            // One rectangle serves as target and source, so this copy is not scaled. The next
            // takes the left 32 columns and doubles them to 64.
            canvas.CopyRect(r, source_->Canvas(), r);
            half_->Canvas().CopyRect({0, 0, 64, 64}, source_->Canvas(), {0, 0, 32, 64});
            Log("created");
        };
    }

private:
    TBitBtn* Button(const char* name, const char* glyph, int left, int top, int order,
                    const char* spoken) {
        auto* b = new TBitBtn(*this);
        b->SetName(name);
        // A glyph of 64 by 57 in a button of 70 by 63 leaves 3 pixels on each side when centred.
        b->SetBounds(left, top, 70, 63);
        b->SetGlyph({64, 57, kit::PixelFormat::Argb32Premultiplied, nullptr, {}, glyph});
        b->SetTabOrder(order);
        b->SetSpokenName(spoken);
        return b;
    }

    TImage* source_;
    TImage* cell_;
    TImage* half_;
    TBitBtn* left_;
    TBitBtn* right_;
    TBitBtn* turn_;
    TMemo* memo_;
    int turns_ = 0;
};

} // namespace

int main(int, char** argv) {
    TApplication application(argv[0]);
    Application->SetTitle("キットの見本　ぱたもこ");
    // The same size as the form's SetClientSize; change the two together.
    Application->FitScale({580, 409});
    ProbeForm* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    return 0;
}
