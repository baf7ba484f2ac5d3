// SPDX-License-Identifier: MIT
#pragma once

namespace platform::qt {

// Puts a filter in front of the toolkit's message output (before the
// toolkit starts): the Wayland plugin says its connection broke from each
// thread that finds it so, racing to end the process; the first of those
// lines is told, the others wait for it to be out and are dropped. Every
// other message passes unchanged.
void TellConnectionLossOnce();

} // namespace platform::qt
