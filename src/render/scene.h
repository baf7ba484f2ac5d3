// SPDX-License-Identifier: MIT
#pragma once

class GlApi;
struct ViewState;

// Draws one frame from the view state and swaps it: the ring and the hexagon
// cluster turning against each other, then, when shown, the satellite, whose
// colour advances once per frame that draws it.
void DrawFrame(GlApi& gl, ViewState& view);
