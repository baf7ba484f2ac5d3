// SPDX-License-Identifier: MIT
#include "platform/gl_context.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>

#include <memory>
#include <utility>

#include "platform/form.h"
#include "platform/qt/form_native.h"
#include "platform/qt/gl_surface_window.h"
#include "platform/qt/screen_surfaces.h"

namespace platform {

class GlContext {
public:
    std::unique_ptr<QOpenGLContext> context;
};

namespace {

// The client area of a form, or a whole-screen surface it owns.
class SurfaceDeviceContext final : public DeviceContext {
public:
    SurfaceDeviceContext(Form* owner, QWindow* surface, bool ownsSurface)
        : DeviceContext(owner), surface_(surface), ownsSurface_(ownsSurface)
    {}
    ~SurfaceDeviceContext() override;

    QWindow* Surface() const { return surface_; }

private:
    QWindow* surface_;
    bool ownsSurface_;
};

QWindow* SurfaceOf(DeviceContext* dc) { return static_cast<SurfaceDeviceContext*>(dc)->Surface(); }

// Fixed for the run; asked on every frame.
bool Wayland()
{
    static const bool wayland = qt::OnWayland();
    return wayland;
}

QSurfaceFormat ToSurfaceFormat(const PixelFormatDescriptor& pfd)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(1, 1);
    const int perComponent = pfd.cColorBits >= 24 ? 8 : pfd.cColorBits >= 16 ? 5 : 3;
    format.setRedBufferSize(perComponent);
    format.setGreenBufferSize(perComponent);
    format.setBlueBufferSize(perComponent);
    format.setAlphaBufferSize(pfd.cAlphaBits);
    format.setDepthBufferSize(pfd.cDepthBits);
    format.setStencilBufferSize(pfd.cStencilBits);
    format.setSwapBehavior((pfd.dwFlags & PFD_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer
                                                            : QSurfaceFormat::SingleBuffer);
    // Qt's Wayland swap waits up to 100 ms for a frame callback the compositor
    // may never send for a subsurface (weston): the frame timer sets the pace.
    if (qt::OnWayland()) format.setSwapInterval(0);
    return format;
}

std::uint8_t Bits(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

void EnsureCreated(QWindow* surface)
{
    if (surface && !surface->handle()) surface->create();
}

} // namespace

SurfaceDeviceContext::~SurfaceDeviceContext()
{
    if (!ownsSurface_) return;
    qt::ForgetScreenSurface(surface_);
    delete surface_;
}

DeviceContext* GetDC(Form* window)
{
    if (!window) return nullptr;
    return new SurfaceDeviceContext(window, qt::WindowOf(*window).ClientSurface(), false);
}

DeviceContext* GetScreenDC(Form& form)
{
    // Input passes through to the form below, which keeps the focus.
    QScreen* screen = qt::WindowOf(form).screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    auto* surface = new qt::GlSurfaceWindow();
    // Unmanaged, it maps above every window there is; dialogs opened later
    // still come above it.
    surface->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                      Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    if (screen) {
        surface->setScreen(screen);
        surface->setGeometry(screen->geometry());
    }
    surface->onExposed = [&form] { form.Invalidate(); };
    if (qt::OnWayland()) {
        // Shown in the compositor's full-screen state; it takes the keyboard
        // there, and hands the keys to the form.
        surface->setFlags(Qt::Window | Qt::FramelessWindowHint);
        surface->onKeyPress = [&form](QKeyEvent* event) { QCoreApplication::sendEvent(&qt::WindowOf(form), event); };
    }
    qt::KeepScreenSurface(surface);
    return new SurfaceDeviceContext(nullptr, surface, true);
}

bool ReleaseDC(Form* window, DeviceContext* dc)
{
    if (!dc || dc->Owner() != window) return false;
    delete dc;
    return true;
}

namespace {

PixelFormatDescriptor Described(const QSurfaceFormat& got, std::uint16_t size)
{
    PixelFormatDescriptor described;
    described.nSize = size;
    described.nVersion = 1;
    described.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                        (got.swapBehavior() == QSurfaceFormat::SingleBuffer ? 0u : PFD_DOUBLEBUFFER);
    described.iPixelType = PFD_TYPE_RGBA;
    described.cRedBits = Bits(got.redBufferSize());
    described.cGreenBits = Bits(got.greenBufferSize());
    described.cBlueBits = Bits(got.blueBufferSize());
    described.cAlphaBits = Bits(got.alphaBufferSize());
    described.cColorBits = Bits(got.redBufferSize() + got.greenBufferSize() + got.blueBufferSize());
    // X visuals keep red highest: blue at bit 0, green above it, then red.
    described.cBlueShift = 0;
    described.cGreenShift = described.cBlueBits;
    described.cRedShift = Bits(described.cBlueBits + described.cGreenBits);
    described.cAlphaShift = described.cAlphaBits ? Bits(described.cColorBits) : 0;
    described.cDepthBits = Bits(got.depthBufferSize());
    described.cStencilBits = Bits(got.stencilBufferSize());
    described.iLayerType = PFD_MAIN_PLANE;
    return described;
}

} // namespace

MadeContext CreateContext(DeviceContext* dc, const PixelFormatDescriptor& pfd)
{
    MadeContext made{nullptr, pfd};
    if (!dc) return made;
    QWindow* surface = SurfaceOf(dc);
    const QSurfaceFormat format = surface->handle() ? surface->requestedFormat() : ToSurfaceFormat(pfd);
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (QScreen* screen = surface->screen()) context->setScreen(screen);
    // Making it tells whether GL works here at all; only when it fails is
    // that asked on its own.
    const bool created = context->create();
    if (created) qt::GlSurfaceWindow::NoteContextMade();
    if (!created && !qt::GlSurfaceWindow::OpenGLAvailable()) return made;
    if (!surface->handle()) surface->setFormat(format);
    if (!created) return made;
    made.format = Described(context->format(), pfd.nSize);
    made.context = new GlContext{std::move(context)};
    return made;
}

bool MakeCurrent(DeviceContext* dc, GlContext* rc)
{
    if (!dc || !rc) {
        if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
        return true;
    }
    QWindow* surface = SurfaceOf(dc);
    EnsureCreated(surface);
    if (!dc->Owner() && !surface->isVisible()) {
        if (qt::OnWayland())
            surface->showFullScreen();
        else
            surface->show();
    }
    return rc->context->makeCurrent(surface);
}

bool DeleteContext(GlContext* rc)
{
    if (!rc) return false;
    delete rc;
    return true;
}

bool IsCurrent(DeviceContext* dc, GlContext* rc)
{
    // Qt's Wayland windows get their EGL surface only once shown, and lose it
    // when hidden: made current again each frame, which picks up the new one.
    if (Wayland()) return false;
    return dc && rc && QOpenGLContext::currentContext() == rc->context.get() && rc->context->surface() == SurfaceOf(dc);
}

void SwapBuffers(DeviceContext* dc)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !dc) return;
    // A Wayland subsurface stops counting as exposed when the compositor
    // sends it no frame callbacks (weston), though what it shows still
    // appears; a top-level's first buffer must wait for its first configure.
    QWindow* surface = SurfaceOf(dc);
    if (Wayland()) {
        if (!surface->parent() && !static_cast<qt::GlSurfaceWindow*>(surface)->Exposed()) return;
    } else if (!surface->isExposed()) {
        return;
    }
    current->swapBuffers(surface);
}

QWindow* qt::SurfaceOf(const DeviceContext& dc) { return static_cast<const SurfaceDeviceContext&>(dc).Surface(); }

} // namespace platform
