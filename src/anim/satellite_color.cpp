// SPDX-License-Identifier: MIT
#include "anim/satellite_color.h"

#include "anim/view_state.h"

namespace {

// The sum is made in double and rounded once to a float. Those rounded sums
// stop just below 1 (0.1 + 30 x 0.03 gives 0.9999995), so each period is one
// step longer than exact decimals would make it.
float AdvanceComponent(float value, double step, float resetValue)
{
    if (value >= 1.0) return resetValue;
    return static_cast<float>(value + step);
}

} // namespace

void AdvanceSatelliteColor(ViewState& view)
{
    float* rgb = view.FSatColor;
    rgb[0] = AdvanceComponent(rgb[0], 0.03, 0.1f);
    rgb[1] = AdvanceComponent(rgb[1], 0.02, 0.2f);
    rgb[2] = AdvanceComponent(rgb[2], 0.01, 0.3f);
}
