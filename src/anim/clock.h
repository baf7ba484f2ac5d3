// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct ViewState;

// One tick of the animation clock: FAngle advances by FAngleStep (summed in
// double, stored as float) and goes back to 0, not to FAngle - 360, once its
// magnitude reaches 360.
void AdvanceAngle(ViewState& view);

// Text of status panel 3, e.g. "Angle=355".
std::string AngleText(float angle);
