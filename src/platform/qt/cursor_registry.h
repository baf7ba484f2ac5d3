// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cursor_registry.h"
#include "platform/qt/cursor_player.h"

class QWidget;
class QWindow;

namespace platform {

// What a loaded cursor is on the Qt side: its player.
class LoadedCursor {
public:
    explicit LoadedCursor(const AnimatedCursorData& data) : player(data) {}
    qt::AnimatedCursor player;
};

} // namespace platform

namespace platform::qt {

AnimatedCursor* RegisteredCursor(int index);
// Shows cursor number index over the given window and widget; an index with
// no cursor gives the default arrow.
void ShowRegisteredCursor(int index, QWindow* window, QWidget* widget);

} // namespace platform::qt
