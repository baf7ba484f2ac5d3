// SPDX-License-Identifier: MIT
#pragma once

// What the program needs from the platform, a line each. Everything here is
// plain C++; the Qt side lives in qt/, and x11.h and window_system.h talk to
// the X server directly.
//
// application.h    the application object, its message loop, the quit request,
//                  the application title, the repaint of every window
// form.h           the top-level form: layout, show, close, window state, outer
//                  size, and its events (activate, resize, key press, close
//                  query, paint) in the window system's order
// form_events.h    that order, decided without a display
// status_bar.h     sunken text panels along the bottom of the form
// menu.h           the menu bar and its items
// timer.h          a periodic timer on the GUI thread
// dialogs.h        message boxes: kind, caption, buttons, default and cancel
// screen.h         the size of the screen the form is on
// gl_context.h     device contexts (the form's client area or the whole screen),
//                  pixel formats, GL contexts, the buffer swap
// palette.h        logical palettes
// cursor_registry.h  animated cursors loaded from file, registered by number
// cp950.h          code page 950 text to UTF-8
// fpu_control.h    the floating-point control word
// window_system.h  whether a window can be shown at all, before start-up

#include "platform/application.h"
#include "platform/cp950.h"
#include "platform/cursor_registry.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/fpu_control.h"
#include "platform/gl_context.h"
#include "platform/menu.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "platform/status_bar.h"
#include "platform/timer.h"
