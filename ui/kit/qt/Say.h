// The program's few words to the player on stderr, one line each, in the
// form "name: text".
#pragma once

#include <QString>

// The name every line starts with: the program's file name; "patamoko"
// until it is set.
void SetProgramName(const char* argv0);
const char* ProgramName();

// `text` safe to write to a terminal: each control character (C0, DEL and
// C1, line breaks included) as \xHH, and each character that reorders or
// separates lines (U+2028, U+2029, the bidirectional embeddings, overrides
// and isolates) as \uHHHH. A value from the environment may hold any of
// them: an escape sequence would reach the terminal as a command.
QString Printable(const QString& text);

// Prints "name: text" as one line on stderr, Printable.
void PrintLine(const QString& text);
