// SPDX-License-Identifier: MIT
#pragma once

class QWindow;

// The surfaces that cover a whole screen while the form is in full screen.
namespace platform::qt {

void KeepScreenSurface(QWindow* surface);
void ForgetScreenSurface(QWindow* surface);
// Shows or hides every whole-screen surface (while the form is minimised).
void ShowScreenSurfaces(bool visible);
// Puts every whole-screen surface just below window's frame, so a dialog
// opened in full screen is seen above the picture.
void StackScreenSurfacesBelow(QWindow* window);
// Brings every whole-screen surface back above window's frame, now and each
// time the window manager restacks that frame, until StopReturningScreenSurfaces
// (window has lost the activation) or a dialog is stacked above them.
void ReturnScreenSurfacesAbove(QWindow* window);
void StopReturningScreenSurfaces();

} // namespace platform::qt
