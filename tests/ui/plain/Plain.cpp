// Fixture: a plain window file; its comments may name QImage, its texts Qt.
#include "Kit.h"

#include <string>

const std::string quarter = "a Qt kit, a quarter turn";
