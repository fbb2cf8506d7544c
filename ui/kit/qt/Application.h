// The application object: title, forms, the message loop, and the calls
// that show escaped exceptions and notices (their boxes: MessageBox.h).
#pragma once

#include "Guarded.h"

#include <QApplication>
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TForm;

class TApplication {
public:
    // The game reads no command line: Qt sees only the program's name.
    explicit TApplication(const char* programName);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void SetTitle(const QString& title);
    void SetIcon(const QIcon& icon);

    // Builds a form, stores it in `reference`, then runs its creation
    // handler. The first form made is the main form.
    template <class T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        RegisterForm(std::move(form));
    }

    // Shows the main form and runs the message loop until it is closed.
    void Run();
    // Deletes the forms; their references must be cleared by the caller.
    void DestroyForms();

    // Runs a handler of the game; an escaping exception is shown in the
    // exception box and the loop goes on.
    void Guard(const std::function<void()>& handler);
    void ShowException(const std::exception& e);
    void ShowException(const QString& message);

    // A notice: a modal box for the whole application with one OK button
    // and no icon; returns when the player has closed it.
    int MessageBox(const QString& text, const QString& caption);

private:
    void RegisterForm(std::unique_ptr<TForm> form);

    std::unique_ptr<QApplication> app_;
    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;
