// SPDX-License-Identifier: MIT
#include "anim/status_text.h"

#include <charconv>
#include <cmath>

#include "anim/view_state.h"

std::string StatusNumberText(double value)
{
    // Longest output: sign, 15 digits, point, "e-308".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

namespace {

std::string ScalePercentText(float scale)
{
    // Rounded in the current mode, which is round to nearest, ties to even.
    const double percent = std::nearbyint(static_cast<double>(scale) * 100.0);
    return "Scale=" + StatusNumberText(percent) + "%";
}

} // namespace

std::string AngleText(float angle) { return "Angle=" + StatusNumberText(angle); }

std::array<PanelText, 6> StatusPanelTexts(const ViewState& view)
{
    return {{
        {0, "Rx=" + StatusNumberText(view.FAxisX)},
        {1, "Ry=" + StatusNumberText(view.FAxisY)},
        {2, "Rz=" + StatusNumberText(view.FAxisZ)},
        {4, "dAngle=" + StatusNumberText(view.FAngleStep)},
        {5, "Depth=" + StatusNumberText(view.FDepth)},
        {6, ScalePercentText(view.FScale)},
    }};
}
