// A floor of the start-up benchmark: a window that shows the game's first
// frame (as bench-frames renders it at build time) as one embedded picture,
// with no text and no font.
#include "FloorWindow.h"
#include "Places.h"
#include "Product.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

// The frame's pixels, RGB32 rows of ClientWidth, embedded by the assembler.
extern "C" const unsigned char floor_frame[];
asm(".section .rodata\n"
    ".balign 64\n"
    ".global floor_frame\n"
    "floor_frame:\n"
    ".incbin \"" PATAMOKO_FIRST_FRAME "\"\n"
    ".previous\n");

namespace {

class Frame final : public QWidget {
public:
    Frame()
        : frame_(floor_frame, places::ClientWidth, places::ClientHeight, places::ClientWidth * 4,
                 QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, frame_); }

private:
    QImage frame_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Frame window;
    LikeTheGameWindow(window);
    window.show();
    return app.exec();
}
