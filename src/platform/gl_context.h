// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

class Form;

// A drawable: the form's client surface, or a surface covering the whole
// screen the form is on. Obtained with GetDC or GetScreenDC and given back
// with ReleaseDC.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // The window this context was obtained from; null for the whole screen.
    Form* Owner() const { return owner_; }

protected:
    explicit DeviceContext(Form* owner) : owner_(owner) {}

private:
    Form* owner_;
};

// The client area of window.
DeviceContext* GetDC(Form* window);
// A frameless surface covering the screen form is on, above other windows;
// it never takes the focus, so keys keep going to the form.
DeviceContext* GetScreenDC(Form& form);
// Gives dc back to the window it came from (null for the whole screen);
// false (and dc kept) on a mismatch.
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

// A GL rendering context (compatibility profile: GL 1.1 immediate mode).
class GlContext;

// What CreateContext made: the context (null when none could be made) and
// the pixel format it actually has (the one asked for when none was made).
struct MadeContext {
    GlContext* context = nullptr;
    PixelFormatDescriptor format;
};
// Makes a context in the pixel format closest to pfd and gives dc's surface
// that format (fixed once the surface exists natively, as with a visual).
// Without GL on this display at all the surface keeps its own.
MadeContext CreateContext(DeviceContext* dc, const PixelFormatDescriptor& pfd);
bool MakeCurrent(DeviceContext* dc, GlContext* rc); // (null, null) releases
bool DeleteContext(GlContext* rc);
bool IsCurrent(DeviceContext* dc, GlContext* rc);

// Presents the back buffer of the current context on dc; does nothing
// without a current context or while dc's surface is not on screen.
void SwapBuffers(DeviceContext* dc);

} // namespace platform
