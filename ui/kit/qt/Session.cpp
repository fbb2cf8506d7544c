#include "Session.h"

#include "Say.h"
#include "Scale.h"

#include <QByteArray>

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

// What Qt says while its platform starts, held back until it is known
// whether the start succeeded.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;
bool constructing = false; // while the application object is being made
bool watching = false;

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

void StartingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && constructing) {
        // Only a platform that cannot start is fatal this early.
        std::fprintf(stderr, "%s: %s\n", ProgramName(), qPrintable(DisplayProblem()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        previousHandler(type, context, text);
        return;
    }
    // Qt's look into the runtime directory is its own affair.
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    Record(text);
    held.push_back({type, QByteArray(context.category ? context.category : ""), text});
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
    const char* line = causeLine[cause];
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
    _exit(1);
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

} // namespace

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
    if (watching)
        return;
    watching = true;
    held.clear();
    cause = NoCause;
    previousHandler = qInstallMessageHandler(StartingHandler);
#ifdef PATAMOKO_XDG_SESSION
    PrepareCauseLines();
    struct sigaction action = {};
    action.sa_handler = StartTookTooLong;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(StartSeconds);
#endif
}

void EndStartWatch() {
    if (!watching)
        return;
    watching = false;
#ifdef PATAMOKO_XDG_SESSION
    alarm(0);
    signal(SIGALRM, SIG_DFL);
#endif
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    held.clear();
}

SessionStart::SessionStart(const char* programName) {
    SetProgramName(programName);
#ifdef PATAMOKO_XDG_SESSION
    CheckResources();
#endif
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
        if (!place.isEmpty() && mkdtemp(path.data())) {
            madeRuntimeDir_ = path;
            qputenv("XDG_RUNTIME_DIR", path);
            return;
        }
    }
}
#endif

SessionStart::~SessionStart() {
#ifdef PATAMOKO_XDG_SESSION
    if (!madeRuntimeDir_.isEmpty()) {
        rmdir(madeRuntimeDir_.constData());
        qunsetenv("XDG_RUNTIME_DIR");
    }
    if (tmpDirReplaced_)
        qputenv("TMPDIR", savedTmpDir_);
#endif
    constructing = false;
    EndStartWatch();
}
