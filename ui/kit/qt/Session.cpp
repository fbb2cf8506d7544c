#include "Session.h"

#include "Say.h"
#include "Scale.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QGuiApplication>
#include <QTimer>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define PATAMOKO_XDG_SESSION 1
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Seconds a start may take, from the application object to the main
// window's first turn of the event loop; a loaded machine takes one or two.
constexpr unsigned StartSeconds = 6;

// What the program needs to start and play, measured with `ulimit`: file
// descriptors free beyond those it was given, and address space. It plays
// from about 176 MB on a machine of 15 cores; Qt's painting threads, one
// per core with a stack of 8 MB each, take more where there are more.
constexpr int FilesNeeded = 10;
constexpr long long AddressSpaceNeeded = 256LL << 20;

// What Qt says while the program starts, held back until it is known
// whether the start succeeded. A message without a category is replayed
// without one.
struct HeldMessage {
    QtMsgType type;
    bool hasCategory;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;
bool constructing = false;    // while the application object is being made
bool watching = false;        // the start watched: messages held back
bool beforeFirstTurn = false; // a fatal message ends the start with one line
bool hiddenPlatformsAllowed = false;

// The runtime directory made for Qt's look, while it exists. It is
// removed on every way out, the signal handlers' included: rmdir is
// async-signal-safe, and the path is kept where a handler can read it.
char madeDir[PATH_MAX];
volatile std::sig_atomic_t dirMade = 0;

void RemoveMadeDir() {
    if (!dirMade)
        return;
    dirMade = 0;
#ifdef PATAMOKO_XDG_SESSION
    rmdir(madeDir);
#endif
}

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

// What a watched start was told went wrong, for its one line; the lines
// are made beforehand, as the alarm's handler may only write them out.
enum Cause { NoCause, ThreadCause, MemoryCause, FilesCause, CauseCount };
volatile std::sig_atomic_t cause = NoCause;
char causeLine[CauseCount][400];

void Record(const QString& text) {
    if (text.contains(QLatin1String("Thread creation error")))
        cause = ThreadCause;
    else if (text.contains(QLatin1String("Too many open files")))
        cause = FilesCause;
    else if (text.contains(QLatin1String("out of memory")) ||
             text.contains(QLatin1String("Cannot allocate memory")))
        cause = MemoryCause;
}

// The one line for a fatal message after the application object exists
// (a platform that started but has no screen, as linuxfb without a frame
// buffer): the window system and Qt's first line.
QString StartProblem(const QString& fatal) {
    const QString said = fatal.section(u'\n', 0, 0).trimmed();
    const QString setting = Env("QT_QPA_PLATFORM");
    if (!setting.isEmpty())
        return QStringLiteral("cannot start the window system \"%1\" (QT_QPA_PLATFORM): %2")
            .arg(setting, said);
    return QStringLiteral("cannot start the window system \"%1\": %2")
        .arg(QGuiApplication::platformName(), said);
}

// Installed once, for the whole run: it holds messages back while the
// start is watched and ends a start that Qt finds fatal; otherwise it
// passes every message on.
void StartingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && beforeFirstTurn) {
        // Only a platform that cannot start is fatal this early.
        RemoveMadeDir();
        PrintLine(constructing ? DisplayProblem() : StartProblem(text));
        std::_Exit(1);
    }
    if (type == QtFatalMsg || !watching) {
        previousHandler(type, context, text);
        return;
    }
    // Qt's look into the runtime directory is its own affair.
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    // Qt ends each platform it could not start with this line and tries the
    // next of QT_QPA_PLATFORM's list: what that attempt said is no matter
    // once another platform starts, and if none does, one line says so.
    if (context.category && std::strcmp(context.category, "qt.qpa.plugin") == 0 &&
        text.startsWith(QLatin1String("Could not load the Qt platform plugin"))) {
        held.clear();
        return;
    }
    Record(text);
    held.push_back({type, context.category != nullptr,
                    QByteArray(context.category ? context.category : ""), text});
}

#ifdef PATAMOKO_XDG_SESSION

QString Limit(int resource, const char* option, long long unit, const char* units) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return QString();
    return QStringLiteral(" (%1 %2 by ulimit %3)")
        .arg(static_cast<long long>(limit.rlim_cur) / unit)
        .arg(QLatin1String(units), QLatin1String(option));
}

void PrepareCauseLines() {
    const QString memory = Limit(RLIMIT_AS, "-v", 1 << 20, "MB of address space");
    const QString files = Limit(RLIMIT_NOFILE, "-n", 1, "files");
    const QString lines[CauseCount] = {
        QStringLiteral("the window did not come up within %1 seconds").arg(StartSeconds),
        QStringLiteral("cannot create a thread%1").arg(memory),
        QStringLiteral("out of memory%1").arg(memory),
        QStringLiteral("too many open files%1").arg(files),
    };
    for (int i = 0; i < CauseCount; ++i) {
        QByteArray line = QByteArray(ProgramName()) + ": " + lines[i].toLocal8Bit();
        if (i != NoCause)
            line += "; the window did not come up";
        line = line.left(int(sizeof causeLine[i]) - 2) + '\n';
        std::memcpy(causeLine[i], line.constData(), size_t(line.size()) + 1);
    }
}

extern "C" void StartTookTooLong(int) {
    RemoveMadeDir();
    const char* line = causeLine[cause];
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
    _exit(1);
}

// The signals that end a process unless it handles them; while the made
// runtime directory exists, each removes it first and then ends the
// program as it would have (a signal ignored stays ignored).
constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT};
constexpr int EndingSignalCount = int(sizeof EndingSignals / sizeof EndingSignals[0]);
struct sigaction endingActions[EndingSignalCount];
bool endingReplaced[EndingSignalCount];

extern "C" void EndedBySignal(int signal) {
    RemoveMadeDir();
    // SA_RESETHAND has put the default action back: raised again, the
    // signal ends the program once this handler returns.
    raise(signal);
}

void RemoveMadeDirOnSignals() {
    struct sigaction action = {};
    action.sa_handler = EndedBySignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < EndingSignalCount; ++i) {
        endingReplaced[i] = sigaction(EndingSignals[i], nullptr, &endingActions[i]) == 0 &&
                            endingActions[i].sa_handler == SIG_DFL &&
                            !(endingActions[i].sa_flags & SA_SIGINFO) &&
                            sigaction(EndingSignals[i], &action, nullptr) == 0;
    }
}

void RestoreEndingSignals() {
    for (int i = 0; i < EndingSignalCount; ++i)
        if (endingReplaced[i])
            sigaction(EndingSignals[i], &endingActions[i], nullptr);
}

// Descriptors that can still be opened, up to `enough`.
int FreeDescriptors(int enough) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(1024))
        return enough;
    int free = 0;
    for (int fd = 0; fd < int(limit.rlim_cur) && free < enough; ++fd)
        free += fcntl(fd, F_GETFD) == -1;
    return free;
}

// Ends the program with one line where it could not start or play.
void CheckResources() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<long long>(limit.rlim_cur) < AddressSpaceNeeded) {
        PrintLine(QStringLiteral("cannot start in %1 MB of address space (ulimit -v %2); it "
                                 "needs %3 MB")
                      .arg(static_cast<long long>(limit.rlim_cur) >> 20)
                      .arg(static_cast<long long>(limit.rlim_cur) >> 10)
                      .arg(AddressSpaceNeeded >> 20));
        std::exit(1);
    }
    const int free = FreeDescriptors(FilesNeeded);
    if (free < FilesNeeded) {
        getrlimit(RLIMIT_NOFILE, &limit);
        PrintLine(QStringLiteral("cannot start with %1 more open files (ulimit -n %2); it needs "
                                 "%3 more")
                      .arg(free)
                      .arg(static_cast<long long>(limit.rlim_cur))
                      .arg(FilesNeeded));
        std::exit(1);
    }
#if defined(__GLIBC__)
    // Each thread's first allocation would reserve 64 MB of address space
    // for a heap of its own; a few shared heaps serve this program's idle
    // threads as well, and keep it within a limited address space.
    mallopt(M_ARENA_MAX, 2);
#endif
}

#endif

#ifdef PATAMOKO_XDG_SESSION

// A runtime directory as the XDG base directory rules want it: a directory
// of our own, no link, mode 0700. Qt would change the mode of any other.
bool IsPrivateDirectory(const QByteArray& path) {
    struct stat st;
    return !path.isEmpty() && lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
}

// Where libdbus finds the user's bus when no address is given.
bool HasUserBus(const QByteArray& runtimeDir) {
    struct stat st;
    const QByteArray socket = runtimeDir + "/bus";
    return !runtimeDir.isEmpty() && stat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == geteuid();
}

#endif

// What a platform name in QT_QPA_PLATFORM ("name:options") names.
QByteArray PlatformName(const QByteArray& entry) {
    const qsizetype colon = entry.indexOf(':');
    return (colon < 0 ? entry : entry.left(colon)).trimmed().toLower();
}

// A platform that shows the player nothing (offscreen, minimal) or lets
// anyone on the network watch and play (vnc listens, unauthenticated, on
// every address): a QT_QPA_PLATFORM that names one, also as a fall-back,
// ends the start with one line naming it.
void RefuseHiddenPlatforms() {
    if (hiddenPlatformsAllowed)
        return;
    const QByteArray setting = qgetenv("QT_QPA_PLATFORM");
    for (const QByteArray& entry : setting.split(';')) {
        const QByteArray name = PlatformName(entry);
        const char* why = nullptr;
        if (name == "offscreen" || name == "minimal")
            why = "shows the player no window";
        else if (name == "vnc")
            why = "lets anyone on the network watch and play";
        if (!why)
            continue;
        PrintLine(QStringLiteral("QT_QPA_PLATFORM=\"%1\" refused: the window system \"%2\" %3; "
                                 "unset it, or set it to xcb or wayland")
                      .arg(QString::fromLocal8Bit(setting), QString::fromLocal8Bit(name),
                           QLatin1String(why)));
        std::exit(1);
    }
}

} // namespace

void AllowPlatformsWithoutScreen() {
    hiddenPlatformsAllowed = true;
}

QString DisplayProblem() {
    const QString platform = Env("QT_QPA_PLATFORM");
    const QString hint = QStringLiteral("start it from a desktop session");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return QStringLiteral("cannot start the window system \"%1\" (QT_QPA_PLATFORM); %2")
            .arg(platform, hint);
    const QString display = Env("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("cannot open a display (DISPLAY is not set); %1").arg(hint);
    return QStringLiteral("cannot open the display \"%1\" (DISPLAY); %2").arg(display, hint);
}

void BeginStartWatch() {
    // Where another handler came in meanwhile (a test's), it gets the
    // messages passed on.
    const QtMessageHandler current = qInstallMessageHandler(StartingHandler);
    if (current != StartingHandler)
        previousHandler = current;
    beforeFirstTurn = true;
    if (!watching) {
        watching = true;
        held.clear();
        cause = NoCause;
    }
#ifdef PATAMOKO_XDG_SESSION
    PrepareCauseLines();
    struct sigaction action = {};
    action.sa_handler = StartTookTooLong;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(StartSeconds);
#endif
}

namespace {
void StopAlarm() {
#ifdef PATAMOKO_XDG_SESSION
    alarm(0);
    signal(SIGALRM, SIG_DFL);
#endif
}
} // namespace

void EndStartWatch() {
    beforeFirstTurn = false;
    if (!watching)
        return;
    watching = false;
    StopAlarm();
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         m.hasCategory ? m.category.constData() : nullptr);
        // Whatever the messages quote from the environment, as the lines do.
        QStringList lines = m.text.split(u'\n');
        for (QString& line : lines)
            line = Printable(line);
        qt_message_output(m.type, context, lines.join(u'\n'));
    }
    held.clear();
}

SessionStart::SessionStart(const char* programName) {
    SetProgramName(programName);
#ifdef PATAMOKO_XDG_SESSION
    CheckResources();
#endif
    RefuseHiddenPlatforms();
    CheckScaleSettings();
    constructing = true;
    BeginStartWatch();

#ifdef PATAMOKO_XDG_SESSION
    QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (!IsPrivateDirectory(runtimeDir)) {
        // The login's own runtime directory, where the variable was lost
        // (su, sudo, some ssh set-ups).
        const QByteArray own = "/run/user/" + QByteArray::number(uint(geteuid()));
        runtimeDir = IsPrivateDirectory(own) ? own : QByteArray();
        if (runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !HasUserBus(runtimeDir))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (runtimeDir.isEmpty()) {
        // Qt only looks whether it runs in a Flatpak sandbox there; a
        // private HOME serves for that and nothing gets created.
        const QByteArray home = qgetenv("HOME");
        if (IsPrivateDirectory(home))
            qputenv("XDG_RUNTIME_DIR", home);
        else
            MakeRuntimeDir();
    }
#endif
}

#ifdef PATAMOKO_XDG_SESSION
void SessionStart::MakeRuntimeDir() {
    // Qt's fallback is $TMPDIR/runtime-$USER, made in the root directory
    // when TMPDIR names none; the system's own stands in for such a one.
    struct stat st;
    savedTmpDir_ = qgetenv("TMPDIR");
    QByteArray tmp = savedTmpDir_;
    if (!tmp.isEmpty() && !(stat(tmp.constData(), &st) == 0 && S_ISDIR(st.st_mode))) {
        tmpDirReplaced_ = true;
        qputenv("TMPDIR", "/tmp");
        tmp.clear();
    }
    // A TMPDIR that cannot be written to leaves the system's own.
    for (const QByteArray& place : {tmp, QByteArray("/tmp")}) {
        QByteArray path = place + "/patamoko-XXXXXX";
        if (place.isEmpty() || size_t(path.size()) >= sizeof madeDir)
            continue;
        // Handlers first: no moment where the directory exists unguarded.
        std::memcpy(madeDir, path.constData(), size_t(path.size()) + 1);
        RemoveMadeDirOnSignals();
        if (mkdtemp(madeDir)) {
            dirMade = 1;
            qputenv("XDG_RUNTIME_DIR", madeDir);
            return;
        }
        RestoreEndingSignals();
    }
}
#endif

SessionStart::~SessionStart() {
#ifdef PATAMOKO_XDG_SESSION
    if (dirMade) {
        RemoveMadeDir();
        RestoreEndingSignals();
        qunsetenv("XDG_RUNTIME_DIR");
    }
    if (tmpDirReplaced_)
        qputenv("TMPDIR", savedTmpDir_);
#endif
    constructing = false;
    StopAlarm();
    // Messages stay held, and a fatal one ends the start with one line,
    // until the event loop's first turn.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, [] { EndStartWatch(); });
    else
        EndStartWatch();
}
