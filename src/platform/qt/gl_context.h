#pragma once

class QWindow;

// The Qt side of the GL context: what the form's window needs of it.
namespace platform::qt {

// Whether this display can make a GL context at all (no GLX, no EGL: no).
bool OpenGLAvailable();

// Shows or hides every whole-screen surface (while the form is minimised).
void ShowScreenSurfaces(bool visible);
// Puts every whole-screen surface just below window's frame, so a dialog
// opened in full screen is seen above the picture.
void StackScreenSurfacesBelow(QWindow* window);

} // namespace platform::qt
