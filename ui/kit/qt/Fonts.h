// Fonts by the names the layout gives them.
#pragma once

#include <QFont>
#include <QString>

// The installed family for a family the layout names: the family itself
// if it is installed, else the nearest of the usual Japanese fonts of
// other systems, each found by any of its names (English or in the
// session's language). Resolved once per name. The first call says in one
// line on stderr which of the layout's fonts are missing.
QString InstalledFamily(const QString& family);

// `height` is negative: the height of the characters in pixels.
QFont LayoutFont(const QString& family, int height);
