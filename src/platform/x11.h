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

// Whether a window manager runs that tells the frame it puts around a
// window (_NET_FRAME_EXTENTS). Without one nothing will ever tell it.
bool FrameExtentsExpected();

// Calls changed each time window's frame extents are set. An EWMH window
// manager that supports it is asked to set them now, before the window is
// mapped (true); others set them when they frame the window (false).
bool WatchFrameExtents(WindowId window, std::function<void()> changed);
void StopWatchingFrameExtents(WindowId window);

// A rectangle in the screen's own pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// window's rectangle grown by its frame, in the screen's pixels, or nothing.
std::optional<Rect> OuterRectOf(WindowId window);

// Places window's client rectangle in the screen's pixels, letting the window
// manager size it to the pixel (Qt asks for steps of the pixel ratio).
void SetClientGeometry(WindowId window, const Rect& client);

// Calls changed with window's size in the screen's pixels each time the X
// server reports it.
void WatchWindowSize(WindowId window, std::function<void(int width, int height)> changed);
void StopWatchingWindowSize(WindowId window);

// The value of a desktop resource (xrdb, e.g. "Xcursor.size"), or nothing.
std::optional<std::string> Resource(const std::string& name);

// Puts the unmanaged windows just below window's frame (its ancestor under
// the root), so window is seen above them.
void StackBelowFrameOf(WindowId window, const std::vector<WindowId>& unmanaged);

// Puts those of the unmanaged windows that are below window's frame on top
// of every other window.
void RaiseAboveFrameOf(WindowId window, const std::vector<WindowId>& unmanaged);

// Calls restacked each time window's frame changes place in the stacking
// order, until stopped. One watch at a time.
void WatchFrameRestacks(WindowId window, std::function<void()> restacked);
void StopWatchingFrameRestacks();

} // namespace platform::x11
