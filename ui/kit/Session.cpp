#include "Session.h"

#include "Scale.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define PATAMOKO_XDG_SESSION 1
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* programNameStore = "patamoko";

// What Qt says while its platform starts, held back until it is known
// whether the start succeeded.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> held;

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

void StartingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Only a platform that cannot start is fatal this early.
        std::fprintf(stderr, "%s: %s\n", programNameStore, qPrintable(DisplayProblem()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Qt's look into the runtime directory is its own affair.
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    held.push_back({type, QByteArray(context.category ? context.category : ""), text});
}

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

void PrintLine(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", programNameStore, qPrintable(text));
    std::fflush(stderr);
}

SessionStart::SessionStart(const char* programName) {
    if (programName && *programName) {
        const QByteArray base =
            QFileInfo(QString::fromLocal8Bit(programName)).fileName().toLocal8Bit();
        static QByteArray stored;
        stored = base;
        programNameStore = stored.constData();
    }
    CheckScaleSettings(programNameStore);
    held.clear();
    previousHandler_ = qInstallMessageHandler(StartingHandler);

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
    }
#endif
}

SessionStart::~SessionStart() {
    qInstallMessageHandler(previousHandler_);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    held.clear();
}
