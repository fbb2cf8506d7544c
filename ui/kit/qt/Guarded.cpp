/*
 * Catches what a handler throws and passes its text to one box shared program-wide; while no box
 * is set, the exception is dropped silently.
 */
#include "Guarded.h"

namespace {

std::function<void(const kit::Text&)>& ExceptionBox() {
    static std::function<void(const kit::Text&)> box;
    return box;
}

} // namespace

void SetExceptionBox(std::function<void(const kit::Text& message)> box) {
    ExceptionBox() = std::move(box);
}

void ShowEscapedException(std::exception_ptr escaped) {
    try {
        // Thrown again to sort it by type, so `escaped` must not be null; an EAbort ends here
        // without the box.
        std::rethrow_exception(escaped);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (ExceptionBox())
            ExceptionBox()(e.what());
    } catch (...) {
        if (ExceptionBox())
            ExceptionBox()({});
    }
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowEscapedException(std::current_exception());
    }
}
