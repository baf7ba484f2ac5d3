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

} // namespace

void KeepScreenSurface(QWindow* surface) { ScreenSurfaces().push_back(surface); }

void ForgetScreenSurface(QWindow* surface) { std::erase(ScreenSurfaces(), surface); }

void ShowScreenSurfaces(bool visible)
{
    for (QWindow* surface : ScreenSurfaces()) surface->setVisible(visible);
}

void StackScreenSurfacesBelow(QWindow* window)
{
    if (!window) return;
    std::vector<x11::WindowId> surfaces;
    for (QWindow* surface : ScreenSurfaces())
        if (surface->handle()) surfaces.push_back(static_cast<x11::WindowId>(surface->winId()));
    x11::StackBelowFrameOf(static_cast<x11::WindowId>(window->winId()), surfaces);
}

} // namespace platform::qt
