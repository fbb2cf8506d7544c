// The program's modal boxes, drawn and sized like the system's message box
// of the old platform, in two styles: the notices (no icon) and the
// exception box (the error icon, under the application's title).
#pragma once

#include <QString>

class QWidget;

// The exception box's text: the message, with "." appended unless it is
// empty or ends in a character up to "." (as the byte order of the old
// Japanese code page has it, every non-ASCII last character gets one).
QString ExceptionBoxText(const QString& message);

// Each shows a box modal for the whole application with one OK button,
// over the window that is active, or over `mainWindow` when none is (right
// after another box has closed), and returns when the player has closed it,
// the focus handed back to that window.
int ShowNoticeBox(const QString& text, const QString& caption, QWidget* mainWindow);
void ShowExceptionBox(const QString& message, const QString& title, QWidget* mainWindow);
