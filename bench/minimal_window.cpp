// The yardstick of the start-up benchmark: about the least a Qt Widgets
// program with the game's window does, a plain window of the same client
// size and place with one label.
#include "Places.h"
#include "Product.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(product::Title));
    window.setFixedSize(places::ClientWidth, places::ClientHeight);
    window.move(places::WindowOrigin.left, places::WindowOrigin.top);
    QLabel label(QStringLiteral("ぱたもこ"), &window);
    label.move(120, 362);
    window.show();
    return app.exec();
}
