// The window every floor of the start-up benchmark shows: the game's title,
// client size and place, so that only what it paints differs from the game.
#pragma once

#include "Places.h"
#include "Product.h"

#include <QString>
#include <QWidget>

inline void LikeTheGameWindow(QWidget& window) {
    window.setWindowTitle(QString::fromUtf8(product::Title));
    window.setFixedSize(places::ClientWidth, places::ClientHeight);
    window.move(places::WindowOrigin.left, places::WindowOrigin.top);
}
