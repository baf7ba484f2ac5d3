#pragma once

class GlApi;
struct ViewState;
namespace platform { class DeviceContext; }

// Draws one frame from the view state and swaps it onto dc: the ring and the
// hexagon cluster turning against each other, then, when shown, the
// satellite, whose colour advances once per frame that draws it.
void DrawScene(GlApi& gl, ViewState& view, platform::DeviceContext* dc);
