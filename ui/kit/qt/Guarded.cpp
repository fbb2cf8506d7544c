#include "Guarded.h"

namespace {

std::function<void(const QString&)>& ExceptionBox() {
    static std::function<void(const QString&)> box;
    return box;
}

} // namespace

void SetExceptionBox(std::function<void(const QString& message)> box) {
    ExceptionBox() = std::move(box);
}

void ShowEscapedException(std::exception_ptr escaped) {
    try {
        std::rethrow_exception(escaped);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (ExceptionBox())
            ExceptionBox()(QString::fromUtf8(e.what()));
    } catch (...) {
        if (ExceptionBox())
            ExceptionBox()(QString());
    }
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowEscapedException(std::current_exception());
    }
}
