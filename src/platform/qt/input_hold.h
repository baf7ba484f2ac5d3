// SPDX-License-Identifier: MIT
#pragma once

namespace platform::qt {

class KeptInput;

// While this lives, the user's input to the program's windows waits, as it
// would behind an event loop that is blocked: typed keys (and the menu
// shortcuts they make) are kept, pointer input is dropped. A box opened
// meanwhile (the close question) takes input as usual.
//
// When it goes, the kept keys are handed on, in their order, at the next
// turn of the event loop, and keys typed until then queue behind them. A box
// open at that turn (the "Cursor not loaded" box) blocks the windows they
// were typed at, and they go nowhere, as queued keys would.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

private:
    KeptInput* kept_;
};

} // namespace platform::qt
