// SPDX-License-Identifier: MIT
#pragma once

namespace platform::qt {

class StatusBarWidget;

// Screen readers find the panels as children of a node with the status bar
// role, each named by its text.
void InstallStatusBarAccessible();
// Tells a listening reader that a panel's text changed.
void PanelTextChanged(StatusBarWidget& bar, int index);

} // namespace platform::qt
