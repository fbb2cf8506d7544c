// Fixture: a window file that includes a Qt header.
#include <QString>
