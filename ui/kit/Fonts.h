// Fonts by the names the layout gives them.
#pragma once

#include <QFont>
#include <QString>

// Registers the nearest installed fonts for the Japanese Windows fonts
// the layout names.
void InstallFontSubstitutes();

// `height` is negative: the height of the characters in pixels.
QFont LayoutFont(const QString& family, int height);
