// SPDX-License-Identifier: MIT
#pragma once

struct ViewState;

// Moves the satellite's colour one frame on. Each component climbs by its own
// step and, once it has reached 1, starts again from its reset value; values
// a little above 1 are kept as they are.
void AdvanceSatelliteColor(ViewState& view);
