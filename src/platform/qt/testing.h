// SPDX-License-Identifier: MIT
#pragma once

// Test access to the Qt side of the platform: the widgets and windows behind
// the public types, and failures that cannot be had on demand. Defined in
// testing.cpp, which only tests link.

class QRect;
class QStyleOptionFrame;
class QWidget;
class QWindow;

namespace platform {

class DeviceContext;
class Form;
class StatusBar;

namespace qt {
class AnimatedCursor;
}

namespace testing {

QWidget* WidgetOf(const Form& form);
QWindow* ClientSurfaceOf(const Form& form);
QWidget* WidgetOf(const StatusBar& bar);
// A panel's place in its bar, and what its bevel is drawn from.
QRect PanelRect(const StatusBar& bar, int index);
QStyleOptionFrame PanelFrame(const StatusBar& bar, int index);
QWindow* SurfaceOf(const DeviceContext& dc);
qt::AnimatedCursor* RegisteredCursor(int index);
// The next switch-on of a timer fails as if no timer were left.
void FailNextTimerEnable();
// How long a form waits for the window manager to tell its frame.
void SetFrameDeadline(int milliseconds);

} // namespace testing
} // namespace platform
