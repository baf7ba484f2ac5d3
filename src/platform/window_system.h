// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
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

// The scale factors the program accepts in QT_SCALE_FACTOR: the toolkit
// takes any number, and crashes or shows nothing at zero, below it or at
// huge ones.
inline constexpr double kMinScaleFactor = 0.25;
inline constexpr double kMaxScaleFactor = 8;

// Why the QT_SCALE_FACTOR value cannot be used (not a number, or outside
// the range above), or nothing; unset or empty means no scaling asked for.
std::optional<std::string> ScaleFactorProblem(const char* value);

// The platform to start the toolkit on, and why the native Wayland one was
// passed over when it was.
struct PlatformChoice {
    std::string platform; // for QT_QPA_PLATFORM; empty: the user's setting stands
    std::optional<std::string> passedOver;
};

// The user's QT_QPA_PLATFORM (empty: none) stands. Otherwise a Wayland
// session (WAYLAND_DISPLAY not empty) runs natively when the Wayland
// plugin is there and nativeProblem() finds nothing wrong, else through
// XWayland; any other session through X11. Each check runs only when the
// choice depends on it.
PlatformChoice ChoosePlatform(std::string_view setting, std::string_view waylandDisplay,
                              const std::function<bool()>& hasWaylandPlugin,
                              const std::function<std::optional<std::string>()>& nativeProblem);

// Why no window with OpenGL can be made on the Wayland compositor, as the
// toolkit would make one (EGL on the compositor's connection, a desktop
// OpenGL context for window surfaces), or nothing. A compositor that does
// not answer a round trip within 2 s is not asked further. Leaves nothing
// open.
std::optional<std::string> NativeWaylandProblem();

// The choice for this process's environment, set in QT_QPA_PLATFORM.
PlatformChoice ChoosePlatform();

} // namespace platform::window_system
