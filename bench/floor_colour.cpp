// The lowest floor of the start-up benchmark: a Qt Widgets window of the
// game's title, client size and place that paints one colour and no text.
// It also stands in for the least a turn can cost on screen: a keypad 4 or
// 6 released repaints one square at the place of board cell 20 in the
// other colour.
#include "FloorWindow.h"
#include "Places.h"
#include "Product.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

class Colour final : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(0xFF, 0xFF, 0x00));
        if (flipped_)
            p.fillRect(Square(), QColor(0x80, 0x80, 0x80));
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (event->isAutoRepeat() || (event->key() != Qt::Key_4 && event->key() != Qt::Key_6))
            return;
        flipped_ = !flipped_;
        update(Square());
    }

private:
    static QRect Square() { return {places::BoardLeft[0], places::BoardTop[4], 64, 64}; }
    bool flipped_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Colour window;
    LikeTheGameWindow(window);
    window.show();
    return app.exec();
}
