// The program's few words to the player on stderr, one line each, in the
// form "name: text".
#pragma once

#include <QString>

// The name every line starts with: the program's file name; "patamoko"
// until it is set.
void SetProgramName(const char* argv0);
const char* ProgramName();

// Prints "name: text" as one line on stderr.
void PrintLine(const QString& text);
