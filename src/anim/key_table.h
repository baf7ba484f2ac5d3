// SPDX-License-Identifier: MIT
#pragma once

struct ViewState;

// What the form has to do for a key beyond the view state change.
enum class KeyAction { None, LeaveFullScreen, Close, ToggleTimer };

// Applies one typed character to the view state. Letters count in either
// case; Esc (27) leaves full screen when fullScreenMode is set and closes the
// form otherwise; space toggles the timer. Limits are tested on the value
// before the change. Characters that match no key change nothing and give
// KeyAction::None. The form rewrites the status panels afterwards, whatever
// the key.
KeyAction ApplyKey(ViewState& view, char key, bool fullScreenMode);
