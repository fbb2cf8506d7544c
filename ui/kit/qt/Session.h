// The desktop session the program starts in: what the process needs from
// its environment before the application object exists.
#pragma once

#include <QByteArray>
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
// - Where there is no private runtime directory (a HOME of mode 0755, no
//   /run/user/<uid>), one is made in the temporary directory for that look
//   and removed when the application object is made, or when the start
//   ends sooner (a fatal message, the watch, a signal that ends the
//   program); a TMPDIR that names no directory never lets Qt fall back to
//   the root directory.
// - A window system that cannot be reached ends the program with one line
//   on stderr and exit code 1, not Qt's abort, and so does any message Qt
//   finds fatal before the event loop's first turn; so does a process that
//   has too few file descriptors or too little address space to start, or
//   a start that does not bring its window up within a few seconds.
// - A QT_QPA_PLATFORM that names a platform which shows the player nothing
//   (offscreen, minimal) or lets anyone on the network in (vnc) ends the
//   program with one line naming it, before Qt starts it. Where Qt falls
//   back to the next platform of the list, the failed attempt's messages
//   are dropped.
// - The scale settings are checked before Qt reads them (Scale.h).
class SessionStart {
public:
    explicit SessionStart(const char* programName);
    ~SessionStart();
    SessionStart(const SessionStart&) = delete;
    SessionStart& operator=(const SessionStart&) = delete;

private:
    void MakeRuntimeDir();
    QByteArray savedTmpDir_;
    bool tmpDirReplaced_ = false;
};

// The line printed when no window system can be reached, after "name: ".
QString DisplayProblem();

// Between these two the program's start is watched: Qt's messages are held
// back (and shown at the end, their control characters escaped), and a
// start that has not ended within a few seconds ends the program with one
// line naming what failed, exit code 1. The application object's
// construction is watched, and so is the main window's first showing;
// SessionStart ends the watch at the event loop's first turn.
void BeginStartWatch();
void EndStartWatch();

// For the tests' and benchmarks' own programs, before SessionStart: they
// run on Qt's offscreen platform, which the game refuses. Linked in through
// ForTests.cpp, which only those programs link.
void AllowPlatformsWithoutScreen();
