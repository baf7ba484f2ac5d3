// SPDX-License-Identifier: MIT
#include "render/context/rendering_context.h"

#include <vector>

#include "platform/form.h"
#include "render/gl_state.h"
#include "render/palette_entries.h"
#include "render/scene.h"

namespace {

// Copies each computed colour, flags included, in the same order, so palette index i keeps colour
// i.
std::vector<platform::PaletteEntry> ToPlatformEntries(const std::vector<PaletteColor>& colors)
{
    std::vector<platform::PaletteEntry> entries;
    entries.reserve(colors.size());
    for (const PaletteColor& c : colors) entries.push_back({c.red, c.green, c.blue, c.flags});
    return entries;
}

} // namespace

void RenderingContext::CreateRenderingContext(platform::Form* window)
{
    // An explicit window wins, then the screen DC of the form given at construction. With neither,
    // FDC is null and is passed on as null.
    FDC = window ? platform::GetDC(window) : form_ ? platform::GetScreenDC(*form_) : nullptr;
    // Null when FDC came from the screen; ReleaseDC later receives that same null.
    dcWindow_ = window;
    SetupPixelFormat();
    // MakeCurrent runs first even without FRC. The FRC test keeps a reported success on a null
    // context from routing Gl() to RealGl.
    current_ = platform::MakeCurrent(FDC, FRC) && FRC != nullptr;
    // Goes through Gl(), so with no current context the fixed state is skipped, and EnsureCurrent
    // does not apply it later.
    InitGLState(Gl());
}

void RenderingContext::EnsureCurrent()
{
    // Without FRC, current_ keeps its value. Otherwise current_ takes the result, so a failed
    // MakeCurrent switches Gl() to NoGl for this frame.
    if (FRC && !platform::IsCurrent(FDC, FRC)) current_ = platform::MakeCurrent(FDC, FRC);
}

void RenderingContext::RenderFrame(ViewState& view)
{
    EnsureCurrent();
    // Drawn also without a context: the satellite's colour advances anyway.
    DrawFrame(Gl(), view);
    // Only a frame that GL actually drew is presented.
    if (current_) platform::SwapBuffers(FDC);
}

void RenderingContext::SetupPixelFormat()
{
    platform::PixelFormatDescriptor pfd;
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = platform::PFD_DRAW_TO_WINDOW | platform::PFD_SUPPORT_OPENGL | platform::PFD_DOUBLEBUFFER;
    pfd.iPixelType = platform::PFD_TYPE_RGBA;
    // 24 colour and 32 depth bits are a request; the format actually granted comes back in
    // made.format and may differ.
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.iLayerType = platform::PFD_MAIN_PLANE;

    // A format is known only from a context made with it: that context is FRC.
    const platform::MadeContext made = platform::CreateContext(FDC, pfd);
    FRC = made.context;
    pfd = made.format;
    described_ = pfd;

    // Only a granted format flagged as needing a palette gets one; any other returns here with
    // FPalette untouched.
    if (!(pfd.dwFlags & platform::PFD_NEED_PALETTE)) return;

    PaletteFormat paletteFormat;
    paletteFormat.cColorBits = pfd.cColorBits;
    paletteFormat.cRedBits = pfd.cRedBits;
    paletteFormat.cRedShift = pfd.cRedShift;
    paletteFormat.cGreenBits = pfd.cGreenBits;
    paletteFormat.cGreenShift = pfd.cGreenShift;
    paletteFormat.cBlueBits = pfd.cBlueBits;
    paletteFormat.cBlueShift = pfd.cBlueShift;
    const auto entries = ToPlatformEntries(ComputePaletteEntries(paletteFormat));
    // Narrowing to 16 bits is safe: ComputePaletteEntries builds at most 256 entries.
    FPalette = platform::CreatePalette(entries.data(), static_cast<std::uint16_t>(entries.size()));
    // If CreatePalette fails, FPalette stays null and both palette handlers return early.
    if (FPalette) {
        platform::SelectPalette(FDC, FPalette, false);
        platform::RealizePalette(FDC);
    }
}

void RenderingContext::DestroyRenderingContext()
{
    // The context is released from being current before it is deleted, and current_ is cleared, so
    // any later Gl() call goes to NoGl.
    platform::MakeCurrent(nullptr, nullptr);
    current_ = false;
    platform::DeleteContext(FRC);
    FRC = nullptr;
    // Back to the window it came from, whatever mode the form is in now.
    platform::ReleaseDC(dcWindow_, FDC);
    FDC = nullptr;
    // Every handle is nulled after release, so a repeated call passes null rather than a released
    // handle.
    if (FPalette) {
        platform::DeleteObject(FPalette);
        FPalette = nullptr;
    }
}

long RenderingContext::QueryNewPalette(platform::Form* form)
{
    // Returns 0 without a palette, otherwise the realize result. The form is repainted only when
    // realizing did not fail.
    if (!FPalette) return 0;
    const int result = platform::RealizePalette(FDC);
    if (result != platform::GDI_ERROR && form) form->Invalidate();
    return result;
}

void RenderingContext::PaletteChanged(platform::Form* form, const void* changedBy)
{
    // A palette change that this form itself caused is not answered.
    if (!FPalette || changedBy == form) return;
    // UpdateColors remaps the pixels already drawn to the realized palette instead of redrawing
    // them.
    if (platform::RealizePalette(FDC) != platform::GDI_ERROR) platform::UpdateColors(FDC);
}
