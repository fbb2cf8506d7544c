#include "Application.h"

#include "Accessible.h"
#include "AutoRepeat.h"
#include "Controls.h"
#include "MessageBox.h"
#include "Session.h"
#include "WindowNames.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

TApplication* Application = nullptr;

namespace {

// Exceptions escaping Qt's own event delivery into our overrides end here
// rather than unwinding through the event loop.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowEscapedException(std::current_exception());
        }
        return false;
    }
};

// How the program meets the screen, before Qt starts.
void SetUpDisplay() {
    // The layout is in fixed pixels (made at 96 dpi, not scaled with the
    // desktop's text size): a denser screen may enlarge it by a whole
    // number only, which keeps every picture crisp and every bar of the
    // grids as wide as the others.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    // Under Wayland, through XWayland where there is one: there the window
    // opens at its stored place and its frame has the buttons it asks for,
    // where Qt's own Wayland title bar draws a maximise button on every
    // window. A platform chosen by hand stays chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

// Qt's own words, the context menus of the edit and the memo among them,
// in the session's language (Debian's qt6-translations-l10n). Its texts
// are English already: an English or C session loads nothing.
void TranslateToolkit(QApplication* app) {
    const QLocale locale;
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty() || languages.front() == QLatin1String("C") ||
        QLocale(languages.front()).language() == QLocale::English)
        return;
    auto* translator = new QTranslator(app);
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

int argcStore = 1;
char* argvStore[2] = {nullptr, nullptr};

} // namespace

TApplication::TApplication(const char* programName) {
    SetUpDisplay();
    argvStore[0] = const_cast<char*>(programName);
    {
        const SessionStart session(programName);
        app_ = std::make_unique<GuardedApplication>(argcStore, argvStore);
    }
    TranslateToolkit(app_.get());
    UseDetectableAutoRepeat();
    UseLegibleWindowNames();
    InstallAccessibleFactory();
    Application = this;
    SetExceptionBox([this](const QString& message) { ShowException(message); });
}

TApplication::~TApplication() {
    DestroyForms();
    SetExceptionBox(nullptr);
    Application = nullptr;
}

// Not Qt's application display name: on X11 Qt would append that to every
// other window's title, the notices' included.
void TApplication::SetTitle(const QString& title) {
    title_ = title;
}

void TApplication::SetIcon(const QIcon& icon) {
    QApplication::setWindowIcon(icon);
}

void TApplication::RegisterForm(std::unique_ptr<TForm> form) {
    TForm* f = form.get();
    forms_.push_back(std::move(form));
    if (!mainForm_)
        mainForm_ = f;
    f->DoCreate();
}

void TApplication::Run() {
    if (!mainForm_)
        return;
    // Until the loop turns with the window shown, a start that hangs (a
    // thread Qt waits for that could not be made) ends with one line.
    BeginStartWatch();
    mainForm_->show();
    QTimer::singleShot(0, [] { EndStartWatch(); });
    QApplication::exec();
}

void TApplication::DestroyForms() {
    mainForm_ = nullptr;
    while (!forms_.empty())
        forms_.pop_back();
}

void TApplication::Guard(const std::function<void()>& handler) {
    RunGuarded(handler);
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(QString::fromUtf8(e.what()));
}

void TApplication::ShowException(const QString& message) {
    ShowExceptionBox(message, title_, mainForm_);
}

int TApplication::MessageBox(const QString& text, const QString& caption) {
    return ShowNoticeBox(text, caption, mainForm_);
}
