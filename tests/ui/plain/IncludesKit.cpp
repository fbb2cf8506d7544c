// Fixture: a window file that includes a kit's own header.
#include "QtKit.h"
