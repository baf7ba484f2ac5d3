// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The few things the platform asks of the X server directly, over the
// toolkit's connection. The start-up check (window_system.h) makes its own.
namespace platform::x11 {

using WindowId = std::uint32_t;

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager has put, or will put, around window
// (_NET_FRAME_EXTENTS); nothing while it has not said.
std::optional<FrameExtents> FrameExtentsOf(WindowId window);

// Calls changed each time window's frame extents are set. An EWMH window
// manager that supports it is asked to set them now, before the window is
// mapped (true); others set them when they frame the window (false).
bool WatchFrameExtents(WindowId window, std::function<void()> changed);
void StopWatchingFrameExtents(WindowId window);

// The value of a desktop resource (xrdb, e.g. "Xcursor.size"), or nothing.
std::optional<std::string> Resource(const std::string& name);

// Puts the unmanaged windows just below window's frame (its ancestor under
// the root), so window is seen above them.
void StackBelowFrameOf(WindowId window, const std::vector<WindowId>& unmanaged);

} // namespace platform::x11
