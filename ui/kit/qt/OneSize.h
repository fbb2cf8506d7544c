// Windows of one size: what a window that asks for no maximise button does
// where a window system maximises it all the same.
#pragma once

class QEvent;
class QWidget;

// From a window's changeEvent: where `event` tells that `window`, which has
// no maximise button, was made maximised or full screen (Qt's own title bar
// on Wayland offers maximise on every window; mutter then keeps the window
// in a corner with its size unchanged and the button showing restore), the
// window leaves that state again once the event is handled.
void LeaveEnlargedState(QWidget* window, const QEvent* event);
