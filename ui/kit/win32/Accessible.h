// What the window tells screen readers through Microsoft Active
// Accessibility: the system's own proxies of the form and its child
// windows, with the names, descriptions and roles the layout gives them,
// and the pictures and labels, which have no window, as the form's simple
// children.
#pragma once

#include "Native.h"

namespace win32 {

// Answers WM_GETOBJECT for the client area of a windowed control or of a
// form; 0 for any other object asked for.
LRESULT AnswerObjectRequest(TControl::Native& control, WPARAM wParam, LPARAM lParam);
LRESULT AnswerObjectRequest(TForm::Native& form, WPARAM wParam, LPARAM lParam);

// Ends COM where a request of assistive technology started it.
void EndAccessibility();

// Tells listening tools that what a control says changed
// (EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE).
void TellChange(const TControl::Native& control, DWORD event);

} // namespace win32
