// SPDX-License-Identifier: MIT
#pragma once

#include <QWindow>

#include <functional>

class QKeyEvent;

namespace platform {
class DeviceContext;
}

namespace platform::qt {

// A native window the GL context draws into: the form's client area, or the
// whole-screen surface. It forwards what it receives to its owner, because a
// native child window takes the keyboard focus when clicked.
class GlSurfaceWindow final : public QWindow {
public:
    explicit GlSurfaceWindow(QWindow* parent = nullptr);

    // Whether this display can make a GL context at all (no GLX, no EGL: no).
    // Asked once: a context made before the first question answers it, so
    // no context is made just to ask.
    static bool OpenGLAvailable();
    static void NoteContextMade();

    // Whether it has been exposed since it was last shown.
    bool Exposed() const { return exposed_; }

    std::function<void()> onExposed;
    std::function<void(QKeyEvent*)> onKeyPress;
    std::function<void(const QPoint& globalPos)> onHover;
    std::function<void()> onLeave;
    std::function<void()> onFocusIn;

protected:
    void exposeEvent(QExposeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool exposed_ = false;
};

// Whether Qt runs on a Wayland compositor natively (not through XWayland).
bool OnWayland();

// The surface dc draws on.
QWindow* SurfaceOf(const DeviceContext& dc);

} // namespace platform::qt
