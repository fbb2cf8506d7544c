#include "QtKit.h"

#include "Accessible.h"
#include "AutoRepeat.h"
#include "MessageBox.h"
#include "Scale.h"
#include "Session.h"
#include "WindowNames.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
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
    // (The scale's rounding is set with the scale settings' checks, in
    // SessionStart.)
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

// Qt's accessibility bridge turned on or off: on AT-SPI, when a screen
// reader or another assistive tool registers on the bus. What OnListening
// sets is there when the tool first looks, as if it had been all along:
// the tool is not told of it as of changes.
class ListeningObserver final : public QAccessible::ActivationObserver {
public:
    explicit ListeningObserver(TApplication& app) : app_(app) {}
    void accessibilityActiveChanged(bool active) override {
        if (!active || !app_.OnListening)
            return;
        const QAccessible::UpdateHandler previous =
            QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
        RunGuarded([this] { app_.OnListening(nullptr); });
        QAccessible::installUpdateHandler(previous);
    }

private:
    TApplication& app_;
};

} // namespace

struct TApplication::Native {
    std::unique_ptr<QApplication> app;
    QString title;
    std::vector<std::unique_ptr<TForm>> forms;
    TForm* mainForm = nullptr;
    // Made with Qt: nothing before the session's checks (a start with too
    // few file descriptors ends there).
    std::unique_ptr<ListeningObserver> listening;

    QWidget* MainWindow() const { return mainForm ? qtkit::Widget(mainForm) : nullptr; }
};

TApplication::TApplication(const char* programName) : native_(std::make_unique<Native>()) {
    SetUpDisplay();
    argvStore[0] = const_cast<char*>(programName);
    {
        const SessionStart session(programName);
        native_->app = std::make_unique<GuardedApplication>(argcStore, argvStore);
    }
    TranslateToolkit(native_->app.get());
    UseDetectableAutoRepeat();
    UseLegibleWindowNames();
    InstallAccessibleFactory();
    Application = this;
    SetExceptionBox([this](const kit::Text& message) { ShowException(message); });
    native_->listening = std::make_unique<ListeningObserver>(*this);
    QAccessible::installActivationObserver(native_->listening.get());
}

TApplication::~TApplication() {
    QAccessible::removeActivationObserver(native_->listening.get());
    DestroyForms();
    SetExceptionBox(nullptr);
    Application = nullptr;
}

// Not Qt's application display name: on X11 Qt would append that to every
// other window's title, the notices' included.
void TApplication::SetTitle(const kit::Text& title) {
    native_->title = QString::fromUtf8(title);
}

// Every window takes the application's icon that sets none of its own.
void TApplication::SetIcon(const std::vector<kit::IconImage>& images) {
    QIcon icon;
    for (const kit::IconImage& image : images)
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels),
                                                 image.size, image.size, qsizetype(image.size) * 4,
                                                 QImage::Format_ARGB32_Premultiplied)));
    QApplication::setWindowIcon(icon);
}

void TApplication::SetIdentity(const kit::Text& version, const kit::Text& desktopId) {
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version));
    // Ties the windows to their desktop entry (Wayland takes the icon from it).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopId));
}

void TApplication::RequireColours(int bits) {
    ::RequireColours(bits);
}

int TApplication::FitScale(kit::Size client) {
    return ::FitScale(QSize(client.width, client.height));
}

void TApplication::RegisterForm(std::unique_ptr<TForm> form) {
    TForm* f = form.get();
    native_->forms.push_back(std::move(form));
    if (!native_->mainForm)
        native_->mainForm = f;
    f->DoCreate();
}

void TApplication::Run() {
    if (!native_->mainForm)
        return;
    // Until the loop turns with the window shown, a start that hangs (a
    // thread Qt waits for that could not be made) ends with one line.
    BeginStartWatch();
    native_->MainWindow()->show();
    QTimer::singleShot(0, [] { EndStartWatch(); });
    QApplication::exec();
}

void TApplication::DestroyForms() {
    native_->mainForm = nullptr;
    while (!native_->forms.empty())
        native_->forms.pop_back();
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(kit::Text(e.what()));
}

void TApplication::ShowException(const kit::Text& message) {
    ShowExceptionBox(QString::fromUtf8(message), native_->title, native_->MainWindow());
}

int TApplication::MessageBox(const kit::Text& text, const kit::Text& caption) {
    return ShowNoticeBox(QString::fromUtf8(text), QString::fromUtf8(caption),
                         native_->MainWindow());
}

bool TApplication::Listening() const {
    return QAccessible::isActive();
}
