/*
 * Carries a device-context, pixel-format and rendering-context API out through Qt's OpenGL
 * classes. A DeviceContext wraps a QWindow: either the form's client surface, which it does not
 * own, or, for a null form, a frameless unmanaged surface over a whole screen. That surface is
 * owned and kept in a shared list, which ShowScreenSurfaces and StackScreenSurfacesBelow act on.
 * Only pixel format 1 exists. SetPixelFormat stores a QSurfaceFormat on the surface,
 * DescribePixelFormat reports what a probe context really got, and CreateContext builds a
 * QOpenGLContext with that requested format. SetPixelFormat has to come before the first
 * MakeCurrent, because MakeCurrent creates the native window and fixes its format.
 */
#include "platform/gl_context.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/form.h"
#include "platform/gl_surface.h"

namespace platform {

class GlContext {
public:
    QOpenGLContext context;
};

bool OpenGLAvailable()
{
    // Probed once per process; a false result is cached as well.
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

namespace {

QSurfaceFormat ToSurfaceFormat(const PixelFormatDescriptor& pfd)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(1, 1);
    // Example: 32 or 24 colour bits give 8 per component, 16 gives 5, and anything below 16 gives
    // 3.
    const int perComponent = pfd.cColorBits >= 24 ? 8 : pfd.cColorBits >= 16 ? 5 : 3;
    format.setRedBufferSize(perComponent);
    format.setGreenBufferSize(perComponent);
    format.setBlueBufferSize(perComponent);
    format.setAlphaBufferSize(pfd.cAlphaBits);
    format.setDepthBufferSize(pfd.cDepthBits);
    format.setStencilBufferSize(pfd.cStencilBits);
    format.setSwapBehavior((pfd.dwFlags & PFD_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer
                                                             : QSurfaceFormat::SingleBuffer);
    return format;
}

// Clamps to the byte range, so 300 becomes 255 and -1 becomes 0.
std::uint8_t Bits(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// What a context made with the requested format actually gets. Probed once
// per format: every rebuild of the context asks again for the same one.
std::optional<QSurfaceFormat> ActualFormat(const QSurfaceFormat& requested)
{
    // Searched linearly. The list only grows, by one entry per distinct format that created
    // successfully.
    static std::vector<std::pair<QSurfaceFormat, QSurfaceFormat>> probed;
    for (const auto& [asked, got] : probed)
        if (asked == requested) return got;
    QOpenGLContext probe;
    probe.setFormat(requested);
    // A failed creation is not cached, so that format is probed again on every call.
    if (!probe.create()) return std::nullopt;
    probed.emplace_back(requested, probe.format());
    return probe.format();
}

std::vector<QWindow*>& ScreenSurfaces()
{
    static std::vector<QWindow*> surfaces;
    return surfaces;
}

void EnsureCreated(QWindow* surface)
{
    if (surface && !surface->handle()) surface->create();
}

} // namespace

DeviceContext::DeviceContext(Form* owner, QWindow* surface, bool ownsSurface)
    : owner_(owner), surface_(surface), ownsSurface_(ownsSurface)
{
}

DeviceContext::~DeviceContext()
{
    // Only the owned screen surface is unlisted and deleted; a form's client surface stays with
    // the form.
    if (!ownsSurface_) return;
    auto& surfaces = ScreenSurfaces();
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), surface_), surfaces.end());
    delete surface_;
}

void ShowScreenSurfaces(bool visible)
{
    for (QWindow* surface : ScreenSurfaces()) surface->setVisible(visible);
}

void StackScreenSurfacesBelow(QWindow* window)
{
    if (!window || ScreenSurfaces().empty()) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    // The window manager's frame around window: its ancestor below the root.
    auto frame = static_cast<xcb_window_t>(window->winId());
    // Walks up at most 8 levels and stops at the ancestor whose parent is the root. If no such
    // ancestor is reached, the eighth is used.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr);
        if (!tree) return;
        const bool atTop = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (atTop) break;
        frame = parent;
    }
    // The surfaces are unmanaged, so they restack at once.
    for (QWindow* surface : ScreenSurfaces()) {
        // A surface with no native window yet has nothing to restack.
        if (!surface->handle()) continue;
        const std::uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection, static_cast<xcb_window_t>(surface->winId()),
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(connection);
}

DeviceContext* GetDC(Form* window)
{
    if (window) return new DeviceContext(window, window->ClientSurface(), false);

    // The whole screen: a frameless surface over the screen the main form is
    // on. Input passes through to the form below, which keeps the focus.
    QScreen* screen = nullptr;
    if (Form* form = Form::MainForm(); form && form->Widget()) screen = form->Widget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    auto* surface = new GlSurfaceWindow();
    // Unmanaged, it maps above every window there is; dialogs opened later
    // still come above it.
    surface->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                      Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    if (screen) {
        surface->setScreen(screen);
        surface->setGeometry(screen->geometry());
    }
    // An expose of the screen surface becomes a repaint request on the main form.
    surface->onExposed = [] {
        if (Form* form = Form::MainForm()) form->Invalidate();
    };
    ScreenSurfaces().push_back(surface);
    return new DeviceContext(nullptr, surface, true);
}

bool ReleaseDC(Form* window, DeviceContext* dc)
{
    // A context is released only with the same form it was got for, which is null for a screen
    // surface.
    if (!dc || dc->Owner() != window) return false;
    delete dc;
    return true;
}

int ChoosePixelFormat(DeviceContext* dc, const PixelFormatDescriptor&)
{
    // The descriptor is ignored. Format 1 is offered whenever there is a device context and OpenGL
    // is available.
    return dc && OpenGLAvailable() ? 1 : 0;
}

bool SetPixelFormat(DeviceContext* dc, int format, const PixelFormatDescriptor& pfd)
{
    if (!dc || format != 1) return false;
    QWindow* surface = dc->Surface();
    const QSurfaceFormat wanted = ToSurfaceFormat(pfd);
    // A window's format is fixed once it exists natively, as with a visual.
    if (surface->handle()) return surface->requestedFormat() == wanted;
    surface->setFormat(wanted);
    return true;
}

int DescribePixelFormat(DeviceContext* dc, int format, unsigned size, PixelFormatDescriptor& pfd)
{
    // size is checked only against the width of nSize and then stored there; the whole descriptor
    // is still written.
    if (!dc || format != 1 || size < sizeof(std::uint16_t)) return 0;
    const auto got = ActualFormat(dc->Surface()->requestedFormat());
    if (!got) return 0;
    PixelFormatDescriptor described;
    described.nSize = static_cast<std::uint16_t>(size);
    described.nVersion = 1;
    described.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                        (got->swapBehavior() == QSurfaceFormat::SingleBuffer ? 0u : PFD_DOUBLEBUFFER);
    described.iPixelType = PFD_TYPE_RGBA;
    described.cRedBits = Bits(got->redBufferSize());
    described.cGreenBits = Bits(got->greenBufferSize());
    described.cBlueBits = Bits(got->blueBufferSize());
    described.cAlphaBits = Bits(got->alphaBufferSize());
    // Example: 8, 8 and 8 bits give cColorBits 24, a green shift of 8, a red shift of 16, and an
    // alpha shift of 24 when there are alpha bits.
    described.cColorBits = Bits(got->redBufferSize() + got->greenBufferSize() + got->blueBufferSize());
    // X visuals keep red highest: blue at bit 0, green above it, then red.
    described.cBlueShift = 0;
    described.cGreenShift = described.cBlueBits;
    described.cRedShift = Bits(described.cBlueBits + described.cGreenBits);
    described.cAlphaShift = described.cAlphaBits ? Bits(described.cColorBits) : 0;
    described.cDepthBits = Bits(got->depthBufferSize());
    described.cStencilBits = Bits(got->stencilBufferSize());
    described.iLayerType = PFD_MAIN_PLANE;
    pfd = described;
    return 1;
}

GlContext* CreateContext(DeviceContext* dc)
{
    if (!dc || !OpenGLAvailable()) return nullptr;
    auto* rc = new GlContext();
    rc->context.setFormat(dc->Surface()->requestedFormat());
    if (QScreen* screen = dc->Surface()->screen()) rc->context.setScreen(screen);
    if (!rc->context.create()) {
        delete rc;
        return nullptr;
    }
    return rc;
}

bool MakeCurrent(DeviceContext* dc, GlContext* rc)
{
    if (!dc || !rc) {
        // With a null device or rendering context, whatever context is current is released and the
        // call reports success.
        if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
        return true;
    }
    QWindow* surface = dc->Surface();
    EnsureCreated(surface);
    // A screen surface is shown on its first make-current; form surfaces are left to the form.
    if (!dc->Owner() && !surface->isVisible()) surface->show();
    return rc->context.makeCurrent(surface);
}

bool DeleteContext(GlContext* rc)
{
    if (!rc) return false;
    delete rc;
    return true;
}

bool IsCurrent(DeviceContext* dc, GlContext* rc)
{
    // True only when rc is current and bound to this device context's surface.
    return dc && rc && QOpenGLContext::currentContext() == &rc->context &&
           rc->context.surface() == dc->Surface();
}

void SwapBuffers(DeviceContext* dc)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // Swaps the current context, whichever it is, and skips the swap while the surface is not
    // exposed.
    if (!current || !dc || !dc->Surface()->isExposed()) return;
    current->swapBuffers(dc->Surface());
}

} // namespace platform
