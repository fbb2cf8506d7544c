// The desktop session the program starts in: what the process needs from
// its environment before the application object exists.
#pragma once

#include <QString>
#include <QtGlobal>

// Lives while Qt's application object is being made.
//
// - A session without a D-Bus session bus gets none autolaunched: libdbus
//   would otherwise start dbus-launch and a bus daemon that outlive the game
//   and write into HOME and /tmp, or stall the start where that fails.
// - Qt's start-up looks into the runtime directory and creates
//   $TMPDIR/runtime-$USER, with a warning, where there is none; an existing
//   private directory is offered instead.
// - A window system that cannot be reached ends the program with one line
//   on stderr and exit code 1, not Qt's abort.
// - The scale settings are checked before Qt reads them (Scale.h).
class SessionStart {
public:
    explicit SessionStart(const char* programName);
    ~SessionStart();
    SessionStart(const SessionStart&) = delete;
    SessionStart& operator=(const SessionStart&) = delete;

private:
    QtMessageHandler previousHandler_;
};

// The line printed when no window system can be reached, after "name: ".
QString DisplayProblem();

// Prints "name: text" as one line on stderr.
void PrintLine(const QString& text);
