// SPDX-License-Identifier: MIT
#include "platform/qt/gl_surface_window.h"

#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>

#include <cstdio>
#include <optional>

namespace platform::qt {

// A prefix test, so any Qt platform plugin whose name begins with "wayland" counts as native
// Wayland.
bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The surface type must be set before the native window is created, so that the handle made later
// can take a GL context.
GlSurfaceWindow::GlSurfaceWindow(QWindow* parent) : QWindow(parent) { setSurfaceType(QSurface::OpenGLSurface); }

namespace {
// Shared by OpenGLAvailable and NoteContextMade; it stays empty until one of them settles the
// answer, which then holds for the whole run.
std::optional<bool>& KnownAvailable()
{
    static std::optional<bool> known;
    return known;
}
} // namespace

bool GlSurfaceWindow::OpenGLAvailable()
{
    std::optional<bool>& known = KnownAvailable();
    if (!known) {
        QOpenGLContext probe;
        known = probe.create();
        // Said once; the program carries on with a black scene.
        if (!*known)
            std::fputs("cubedemo4: no OpenGL context can be made on this display; the scene stays black\n", stderr);
    }
    return *known;
}

void GlSurfaceWindow::NoteContextMade()
{
    // Fills in only an unknown answer, so a false already found by the probe is never overwritten.
    if (!KnownAvailable()) KnownAvailable() = true;
}

void GlSurfaceWindow::exposeEvent(QExposeEvent*)
{
    // Set only here and cleared only on Hide, so Exposed stays true through later unexposures
    // until the window is hidden.
    if (isExposed()) exposed_ = true;
    if (isExposed() && onExposed) onExposed();
}

void GlSurfaceWindow::keyPressEvent(QKeyEvent* event)
{
    if (onKeyPress) onKeyPress(event);
}

void GlSurfaceWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (onHover) onHover(event->globalPosition().toPoint());
}

void GlSurfaceWindow::focusInEvent(QFocusEvent*)
{
    if (onFocusIn) onFocusIn();
}

bool GlSurfaceWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Hide) exposed_ = false;
    if (event->type() == QEvent::Leave && onLeave) onLeave();
    return QWindow::event(event);
}

} // namespace platform::qt
