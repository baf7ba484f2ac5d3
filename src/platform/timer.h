// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

namespace platform {

class Form;

// A periodic timer on the GUI thread, precise to the millisecond.
class Timer {
public:
    // owner: whose error box reports a timer that cannot start.
    explicit Timer(const Form& owner);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetInterval(int milliseconds);
    int Interval() const;
    bool Enabled() const;
    // Switching on can fail when the system has no timer left: the error box
    // "Not enough timers available." is shown and false returned.
    bool SetEnabled(bool enabled);

    std::function<void()> OnTimer;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
