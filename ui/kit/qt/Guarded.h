// What escapes the game's handlers: shown in the exception box, and the
// program goes on. The controls run their handlers through RunGuarded; the
// application object provides the box.
#pragma once

#include "Kit.h"

#include <exception>
#include <functional>

// The silent exception: abandons a handler without any box.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Shows an exception that escaped the game's code in the exception box
// (nothing for EAbort); the program goes on.
void ShowEscapedException(std::exception_ptr escaped);

// Runs a handler of the game; what escapes it is shown as above.
void RunGuarded(const std::function<void()>& handler);

// The exception box: shows an escaped exception's message (empty for one
// that is no std::exception). Until one is set, escaped exceptions are
// dropped.
void SetExceptionBox(std::function<void(const kit::Text& message)> box);
