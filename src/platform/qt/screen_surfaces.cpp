// SPDX-License-Identifier: MIT
#include "platform/qt/screen_surfaces.h"

#include <QWindow>

#include <algorithm>
#include <vector>

#include "platform/x11.h"

namespace platform::qt {
namespace {

std::vector<QWindow*>& ScreenSurfaces()
{
    static std::vector<QWindow*> surfaces;
    return surfaces;
}

std::vector<x11::WindowId> NativeSurfaces()
{
    std::vector<x11::WindowId> surfaces;
    for (QWindow* surface : ScreenSurfaces())
        if (surface->handle()) surfaces.push_back(static_cast<x11::WindowId>(surface->winId()));
    return surfaces;
}

} // namespace

void KeepScreenSurface(QWindow* surface) { ScreenSurfaces().push_back(surface); }

void ForgetScreenSurface(QWindow* surface)
{
    std::erase(ScreenSurfaces(), surface);
    if (ScreenSurfaces().empty()) StopReturningScreenSurfaces();
}

void ShowScreenSurfaces(bool visible)
{
    for (QWindow* surface : ScreenSurfaces()) surface->setVisible(visible);
}

void StackScreenSurfacesBelow(QWindow* window)
{
    if (!window) return;
    StopReturningScreenSurfaces();
    x11::StackBelowFrameOf(static_cast<x11::WindowId>(window->winId()), NativeSurfaces());
}

void ReturnScreenSurfacesAbove(QWindow* window)
{
    const std::vector<x11::WindowId> surfaces = NativeSurfaces();
    if (!window || surfaces.empty()) return;
    const auto id = static_cast<x11::WindowId>(window->winId());
    // A window manager raises the frame of the window it activates, often
    // after telling the window it is active. Watched first, so a restack is
    // either seen in the stacking order read next or reported after it.
    x11::WatchFrameRestacks(id, [id] { x11::RaiseAboveFrameOf(id, NativeSurfaces()); });
    x11::RaiseAboveFrameOf(id, surfaces);
}

void StopReturningScreenSurfaces() { x11::StopWatchingFrameRestacks(); }

} // namespace platform::qt
