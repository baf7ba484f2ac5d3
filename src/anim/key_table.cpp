// SPDX-License-Identifier: MIT
#include "anim/key_table.h"

#include "anim/view_state.h"

namespace {

constexpr char kEscape = 27;

// ASCII only: the key table has no other letters, and the C locale's
// tolower would depend on the user's settings for bytes above 127.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Sums are formed in double and rounded once, when stored.
float Add(float value, double delta) { return static_cast<float>(static_cast<double>(value) + delta); }

float Toggle(float component) { return static_cast<float>(1.0 - static_cast<double>(component)); }

} // namespace

KeyAction ApplyKey(ViewState& view, char key, bool fullScreenMode)
{
    if (key == kEscape) {
        return fullScreenMode ? KeyAction::LeaveFullScreen : KeyAction::Close;
    }
    switch (AsciiLower(key)) {
    case ' ': return KeyAction::ToggleTimer;
    case 'r': view.FAngleStep = -view.FAngleStep; break;
    case 'm':
        if (!(view.FAngleStep > 50.0f)) {
            view.FAngleStep = Add(view.FAngleStep, 10.0);
        }
        break;
    case 'n':
        if (view.FAngleStep >= 10.0f) {
            view.FAngleStep = Add(view.FAngleStep, -10.0);
        }
        break;
    case 'x': view.FAxisX = Toggle(view.FAxisX); break;
    case 'y': view.FAxisY = Toggle(view.FAxisY); break;
    case 'z': view.FAxisZ = Toggle(view.FAxisZ); break;
    case 'h': view.FShowSatellite = !view.FShowSatellite; break;
    case 's':
        if (!(view.FScale > 4.0f)) {
            view.FScale = Add(view.FScale, 0.2);
        }
        break;
    case 'a':
        // Compared in double: 0.3 has no exact float.
        if (!(static_cast<double>(view.FScale) < 0.3)) {
            view.FScale = Add(view.FScale, -0.2);
        }
        break;
    case 'o':
        if (!(view.FDepth > 30.0f)) {
            view.FDepth = Add(view.FDepth, 1.0);
        }
        break;
    case 'i':
        if (view.FDepth >= 3.0f) {
            view.FDepth = Add(view.FDepth, -1.0);
        }
        break;
    default: break;
    }
    return KeyAction::None;
}
