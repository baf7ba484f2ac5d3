#pragma once

#include <functional>
#include <memory>

namespace platform {

// A periodic timer on the GUI thread, precise to the millisecond.
class Timer {
public:
    Timer();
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

    // Test hook: the next switch-on fails as if no timer were left.
    static void FailNextEnable(bool fail);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
