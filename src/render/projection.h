// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

class GlApi;

// Viewport variables, alive for the whole run.
inline std::int32_t ViewWidth = 0;
inline std::int32_t ViewHeight = 0;
inline double AspectRatio = 1.0;

// AspectRatio, perspective projection and viewport from ViewWidth/ViewHeight.
// Leaves the projection matrix selected.
void ApplyProjection(GlApi& gl);

// A zero height gives an infinite or undefined ratio, never a trap
// (floating-point exceptions are masked).
double ComputeAspectRatio(std::int32_t width, std::int32_t height);
