// A floor of the start-up benchmark: the game's window with its six texts
// (the four labels, the documentation button and the edit) in the game's
// fonts, sizes and places, as plain Qt widgets, and no picture.
#include "FloorWindow.h"
#include "Fonts.h"
#include "Layout.h"
#include "Product.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    LikeTheGameWindow(window);
    const layout::FontDef& base = layout::Window.font;
    window.setFont(LayoutFont(QString::fromUtf8(base.name), base.height));
    for (const layout::Component& c : layout::Components) {
        const layout::Props& p = c.props;
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(p.caption ? p.caption : "");
        if (std::holds_alternative<TLabel * TForm1::*>(c.field)) {
            auto* label = new QLabel(text, &window);
            label->setAlignment(p.alignment);
            w = label;
        } else if (std::holds_alternative<TButton * TForm1::*>(c.field)) {
            w = new QPushButton(text, &window);
        } else if (std::holds_alternative<TEdit * TForm1::*>(c.field)) {
            auto* edit = new QLineEdit(text, &window);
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
    return app.exec();
}
