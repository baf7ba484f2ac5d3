// SPDX-License-Identifier: MIT
#pragma once

struct ViewState;

// One tick of the animation clock: FAngle advances by FAngleStep (summed in
// double, stored as float) and goes back to 0, not to FAngle - 360, once its
// magnitude reaches 360.
void AdvanceAngle(ViewState& view);
