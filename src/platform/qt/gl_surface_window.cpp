// SPDX-License-Identifier: MIT
#include "platform/qt/gl_surface_window.h"

#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>

#include <cstdio>

namespace platform::qt {

GlSurfaceWindow::GlSurfaceWindow(QWindow* parent) : QWindow(parent) { setSurfaceType(QSurface::OpenGLSurface); }

bool GlSurfaceWindow::OpenGLAvailable()
{
    static const bool available = [] {
        QOpenGLContext probe;
        const bool created = probe.create();
        // Said once; the program carries on with a black scene.
        if (!created)
            std::fputs("cubedemo4: no OpenGL context can be made on this display; the scene stays black\n", stderr);
        return created;
    }();
    return available;
}

void GlSurfaceWindow::exposeEvent(QExposeEvent*)
{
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
    if (event->type() == QEvent::Leave && onLeave) onLeave();
    return QWindow::event(event);
}

} // namespace platform::qt
