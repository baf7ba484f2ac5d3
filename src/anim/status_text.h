// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>

struct ViewState;

// A number as the status bar shows it: general format, up to 15 significant
// digits, no trailing zeros (the same digits as printf's "%.15g", but
// independent of the C locale). Like "%.15g", -0.0 is written "-0"; no value
// that reaches the bar is a negative zero.
std::string StatusNumberText(double value);

struct PanelText {
    int index;
    std::string text;
};

// Text of status panel 3, the clock's, e.g. "Angle=355".
std::string AngleText(float angle);

// Texts of the six panels a key press rewrites (0, 1, 2, 4, 5, 6, in that
// order); panel 3 belongs to the clock.
std::array<PanelText, 6> StatusPanelTexts(const ViewState& view);
