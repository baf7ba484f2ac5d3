#include "platform/qt/gl_surface_window.h"

#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace platform::qt {

GlSurfaceWindow::GlSurfaceWindow(QWindow* parent) : QWindow(parent)
{
    setSurfaceType(QSurface::OpenGLSurface);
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
