// SPDX-License-Identifier: MIT
#pragma once

// The values every frame is drawn from; the keys and the clock change them.
struct ViewState {
    float FDepth = 0.0f;
    float FSatColor[3] = {0.0f, 0.0f, 0.0f};
    float FScale = 0.0f;
    float FAxisX = 0.0f;
    float FAxisY = 0.0f;
    float FAxisZ = 0.0f;
    float FAngle = 0.0f;
    float FAngleStep = 0.0f;
    bool FShowSatellite = false;
};

// Assigns the start-up values, in the order the form's create handler does.
// FSatColor is left as it is (zero for a new form).
inline void AssignViewStateDefaults(ViewState& v)
{
    v.FAngle = 0.0f;
    v.FAngleStep = 5.0f;
    v.FAxisX = 0.0f;
    v.FAxisY = 1.0f;
    v.FAxisZ = 0.0f;
    v.FScale = 1.0f;
    v.FDepth = 8.0f;
    v.FShowSatellite = true;
}
