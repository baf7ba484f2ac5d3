// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cursor_registry.h"

class QWidget;
class QWindow;

namespace platform::qt {

class AnimatedCursor;

AnimatedCursor* RegisteredCursor(int index);
// Shows cursor number index over the given window and widget; an index with
// no cursor gives the default arrow.
void ShowRegisteredCursor(int index, QWindow* window, QWidget* widget);

} // namespace platform::qt
