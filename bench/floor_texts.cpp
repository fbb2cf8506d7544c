// A floor of the start-up benchmark: the game's window with its six texts
// (the four labels, the documentation button and the edit) in the game's
// fonts, sizes and places, as plain Qt widgets, and no picture. It starts
// as the game does (the same session start), shows what the game's first
// frame shows (stage 1, no turn made yet), and its edit is, as the game's,
// read-only and no tab stop. It also stands in for a turn's texts on
// screen: keypad 6 released counts a turn in the counter, keypad 4 one less.
#include "FloorWindow.h"
#include "Fonts.h"
#include "Layout.h"
#include "Product.h"
#include "Puzzle.h"
#include "Session.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

using patamoko::PuzzleState;

// The layout's alignment as Qt's.
Qt::Alignment AlignmentOf(const layout::Props& p) {
    const Qt::Alignment h = p.alignment == kit::HAlign::Right    ? Qt::AlignRight
                            : p.alignment == kit::HAlign::Center ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    const Qt::Alignment v = p.layout == kit::VAlign::Bottom   ? Qt::AlignBottom
                            : p.layout == kit::VAlign::Center ? Qt::AlignVCenter
                                                              : Qt::AlignTop;
    return h | v;
}

QString Counter(int turns) {
    return QStringLiteral("%1/%2").arg(turns).arg(PuzzleState.ParMoves);
}

class Texts final : public QWidget {
public:
    QLabel* counter = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent* event) override {
        if (event->isAutoRepeat() || (event->key() != Qt::Key_4 && event->key() != Qt::Key_6))
            return;
        // A turn and the one back, as the game's turns there and back.
        turns_ += event->key() == Qt::Key_6 ? 1 : -1;
        counter->setText(Counter(turns_));
    }

private:
    int turns_ = 0;
};

// What the game's first frame shows in a label, by its name.
QString FirstCaption(const layout::Component& c) {
    if (!std::strcmp(c.name, "Stage"))
        return QString::number(PuzzleState.StageNo + 1);
    if (!std::strcmp(c.name, "Te"))
        return Counter(0);
    return QString::fromUtf8(c.props.caption ? c.props.caption : "");
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QApplication> app;
    {
        const SessionStart session(argv[0]);
        app = std::make_unique<QApplication>(argc, argv);
    }
    patamoko::LoadStage(0);
    Texts window;
    LikeTheGameWindow(window);
    const kit::Font& base = layout::Window.font;
    window.setFont(LayoutFont(QString::fromUtf8(base.name), base.height));
    for (const layout::Component& c : layout::Components) {
        const layout::Props& p = c.props;
        QWidget* w = nullptr;
        if (std::holds_alternative<TLabel * TForm1::*>(c.field)) {
            auto* label = new QLabel(FirstCaption(c), &window);
            label->setAlignment(AlignmentOf(p));
            if (!std::strcmp(c.name, "Te"))
                window.counter = label;
            w = label;
        } else if (std::holds_alternative<TButton * TForm1::*>(c.field)) {
            w = new QPushButton(QString::fromUtf8(p.caption), &window);
        } else if (std::holds_alternative<TEdit * TForm1::*>(c.field)) {
            auto* edit = new QLineEdit(QString::fromUtf8(p.caption), &window);
            edit->setReadOnly(p.readOnly);
            edit->setFocusPolicy(p.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            edit->setCursorPosition(0);
            w = edit;
        } else {
            continue;
        }
        w->setGeometry(c.left, c.top, c.width, c.height);
        if (p.font)
            w->setFont(LayoutFont(QString::fromUtf8(p.font->name), p.font->height));
    }
    window.show();
    return app->exec();
}
