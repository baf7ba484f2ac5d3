// SPDX-License-Identifier: MIT
#pragma once

#include "platform/gl_context.h"
#include "platform/palette.h"
#include "render/context/real_gl.h"

namespace platform {
class Form;
}
struct ViewState;

// The three rendering handles and what builds and releases them. The form
// derives from this, so they are its fields.
class RenderingContext {
public:
    // form: whose screen the whole-screen context covers.
    explicit RenderingContext(platform::Form* form) : form_(form) {}

    platform::DeviceContext* FDC = nullptr;
    platform::GlContext* FRC = nullptr;
    platform::Palette* FPalette = nullptr;

    // Builds device context, pixel format, palette, GL context and fixed
    // state for window; null means the whole screen.
    void CreateRenderingContext(platform::Form* window);
    void DestroyRenderingContext();
    // Makes FRC current on FDC again if something else was made current.
    void EnsureCurrent();
    // One frame: FRC current on FDC, the scene drawn from view, the buffers
    // swapped.
    void RenderFrame(ViewState& view);

    // The two palette messages; the first returns the message result.
    long QueryNewPalette(platform::Form* form);
    void PaletteChanged(platform::Form* form, const void* changedBy);

    // The format FRC actually has (the one asked for when there is no FRC).
    const platform::PixelFormatDescriptor& DescribedFormat() const { return described_; }
    // Real GL while FRC is current on FDC; until then the calls go nowhere.
    GlApi& Gl() { return current_ ? static_cast<GlApi&>(real_) : none_; }

protected:
    // The requested descriptor, FRC made with it, the palette its format needs.
    void SetupPixelFormat();

private:
    platform::Form* form_;
    platform::Form* dcWindow_ = nullptr; // the window FDC was obtained from
    platform::PixelFormatDescriptor described_;
    bool current_ = false; // FRC was last made current on FDC, and that worked
    RealGl real_;
    NoGl none_;
};
