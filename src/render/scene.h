// SPDX-License-Identifier: MIT
#pragma once

class GlApi;
struct ViewState;

// Draws one frame from the view state; presenting it is the caller's. The
// ring and the hexagon cluster turn against each other, then, when shown,
// the satellite, whose colour advances once per frame that draws it.
void DrawFrame(GlApi& gl, ViewState& view);
