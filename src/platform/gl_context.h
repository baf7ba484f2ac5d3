#pragma once

#include <cstdint>
#include <memory>

class QOpenGLContext;
class QWindow;

namespace platform {

class Form;

// A drawable: the form's client surface, or a surface covering the whole
// screen the form is on. Obtained with GetDC and given back with ReleaseDC.
class DeviceContext {
public:
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    QWindow* Surface() const { return surface_; }
    // The window this context was obtained from; null for the whole screen.
    Form* Owner() const { return owner_; }

private:
    friend DeviceContext* GetDC(Form* window);
    friend bool ReleaseDC(Form* window, DeviceContext* dc);
    DeviceContext(Form* owner, QWindow* surface, bool ownsSurface);

    Form* owner_;
    QWindow* surface_;
    bool ownsSurface_;
};

// Whether this display can make a GL context at all (no GLX, no EGL: no).
bool OpenGLAvailable();

// The client area of window, or with null a frameless surface covering the
// screen the main form is on (above other windows, never taking the focus).
DeviceContext* GetDC(Form* window);
// Shows or hides every whole-screen surface (while the form is minimised).
void ShowScreenSurfaces(bool visible);
// Puts every whole-screen surface just below window's frame, so a dialog
// opened in full screen is seen above the picture.
void StackScreenSurfacesBelow(QWindow* window);
// Gives dc back to the window it came from; false (and dc kept) on a mismatch.
bool ReleaseDC(Form* window, DeviceContext* dc);

// The fields of a pixel format descriptor this program reads or writes.
struct PixelFormatDescriptor {
    std::uint16_t nSize = 0;
    std::uint16_t nVersion = 0;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = 0;
    std::uint8_t cColorBits = 0;
    std::uint8_t cRedBits = 0, cRedShift = 0;
    std::uint8_t cGreenBits = 0, cGreenShift = 0;
    std::uint8_t cBlueBits = 0, cBlueShift = 0;
    std::uint8_t cAlphaBits = 0, cAlphaShift = 0;
    std::uint8_t cDepthBits = 0;
    std::uint8_t cStencilBits = 0;
    std::uint8_t iLayerType = 0;
};

inline constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x01;
inline constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x04;
inline constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x20;
inline constexpr std::uint32_t PFD_NEED_PALETTE = 0x80;
inline constexpr std::uint8_t PFD_TYPE_RGBA = 0;
inline constexpr std::uint8_t PFD_MAIN_PLANE = 0;

// 0 when nothing like the request can be had (no GL on this display).
int ChoosePixelFormat(DeviceContext* dc, const PixelFormatDescriptor& pfd);
bool SetPixelFormat(DeviceContext* dc, int format, const PixelFormatDescriptor& pfd);
// Overwrites pfd with what a context made on dc actually has; 0 on failure.
int DescribePixelFormat(DeviceContext* dc, int format, unsigned size, PixelFormatDescriptor& pfd);

// A GL rendering context (compatibility profile: GL 1.1 immediate mode).
class GlContext;
GlContext* CreateContext(DeviceContext* dc);   // null on failure
bool MakeCurrent(DeviceContext* dc, GlContext* rc); // (null, null) releases
bool DeleteContext(GlContext* rc);
bool IsCurrent(DeviceContext* dc, GlContext* rc);

// Presents the back buffer of the current context on dc; does nothing
// without a current context or while dc's surface is not on screen.
void SwapBuffers(DeviceContext* dc);

} // namespace platform
