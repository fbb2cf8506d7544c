#include "Application.h"

#include "Accessible.h"
#include "AutoRepeat.h"
#include "Controls.h"
#include "Session.h"

#include <QPointer>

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
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            if (Application)
                Application->ShowException(e);
        } catch (...) {
            if (Application)
                Application->ShowException(QString());
        }
        return false;
    }
};

int argcStore = 1;
char* argvStore[2] = {nullptr, nullptr};

} // namespace

QString ExceptionBoxText(const QString& message) {
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

TApplication::TApplication(const char* programName) {
    argvStore[0] = const_cast<char*>(programName);
    {
        const SessionStart session(programName);
        app_ = std::make_unique<GuardedApplication>(argcStore, argvStore);
    }
    UseDetectableAutoRepeat();
    InstallAccessibleFactory();
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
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
    mainForm_->show();
    QApplication::exec();
}

void TApplication::DestroyForms() {
    mainForm_ = nullptr;
    while (!forms_.empty())
        forms_.pop_back();
}

void TApplication::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(QString());
    }
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(QString::fromUtf8(e.what()));
}

void TApplication::ShowException(const QString& message) {
    ShowModalBox(QMessageBox::Critical, ExceptionBoxText(message), title_);
}

int TApplication::MessageBox(const QString& text, const QString& caption) {
    return ShowModalBox(QMessageBox::NoIcon, text, caption);
}

int TApplication::ShowModalBox(QMessageBox::Icon icon, const QString& text,
                               const QString& caption) {
    // Over the window that was active, which gets the focus back afterwards
    // as it had it, whatever the window system does on its own.
    QPointer<QWidget> previous = QApplication::activeWindow();
    // Right after another box has closed no window is active yet: the main
    // form is then the one to return to.
    if (!previous && mainForm_ && mainForm_->isVisible())
        previous = mainForm_;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, previous);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    const int result = box.exec();
    if (previous && previous->isVisible())
        previous->activateWindow();
    return result;
}
