// SPDX-License-Identifier: MIT
#include "anim/clock.h"

#include <cmath>

#include "anim/view_state.h"

void AdvanceAngle(ViewState& view)
{
    view.FAngle = static_cast<float>(static_cast<double>(view.FAngle) + static_cast<double>(view.FAngleStep));
    // The test ignores the sign, so a step reversed with R also wraps, at -360.
    if (std::fabs(view.FAngle) >= 360.0f) {
        view.FAngle = 0.0f;
    }
}
