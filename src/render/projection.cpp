// SPDX-License-Identifier: MIT
#include "render/projection.h"

#include "render/gl_api.h"

double ComputeAspectRatio(std::int32_t width, std::int32_t height)
{
    return static_cast<double>(width) / static_cast<double>(height);
}

void ApplyProjection(GlApi& gl)
{
    // Recomputed on every call, so AspectRatio matches the size last applied.
    AspectRatio = ComputeAspectRatio(ViewWidth, ViewHeight);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // Vertical field of view of 20 degrees, clipping from 3 to 30 units in front of the eye.
    gl.Perspective(20.0, AspectRatio, 3.0, 30.0);
    gl.Viewport(0, 0, ViewWidth, ViewHeight);
}
