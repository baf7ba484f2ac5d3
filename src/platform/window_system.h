// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a window can be shown at all, checked before the toolkit starts:
// the toolkit aborts when it finds no usable window system.
namespace platform::window_system {

// The platform names a QT_QPA_PLATFORM value lists, in the order the toolkit
// tries them: entries separated by ';', each name cut at ':' (its options)
// and in lower case; empty names are left out. An empty value names the
// default, "xcb".
std::vector<std::string> PlatformNames(std::string_view setting);

// Why no window can be shown with the QT_QPA_PLATFORM setting (unset: xcb),
// or nothing: no platform named is usable (an X display that cannot be
// opened, has no such screen or offers no visual to draw on; no Wayland
// compositor listening; no such platform plugin).
std::optional<std::string> DisplayProblem();

} // namespace platform::window_system
