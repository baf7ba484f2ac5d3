// SPDX-License-Identifier: MIT
#include "platform/timer.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "platform/dialogs.h"

namespace platform {
namespace {

timespec Millis(int milliseconds)
{
    return {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
}
} // namespace

// A periodic timerfd on CLOCK_MONOTONIC, read on the GUI thread: it wakes at
// the deadline to the microsecond, where a Qt timer rounds its wait up to a
// whole millisecond. The deadlines lie on one grid from the start, so ticks
// do not drift; a late tick comes once, and the next deadline is the next
// grid point after it (the kernel counts the missed ones, which are dropped).
struct Timer::Impl {
    explicit Impl(const Form& owner_) : owner(owner_) {}
    ~Impl()
    {
        notifier.reset();
        if (fd >= 0) close(fd);
    }
    bool Open(Timer& timer)
    {
        if (fd >= 0) return true;
        fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) return false;
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, &timer] {
            std::uint64_t expirations = 0;
            if (read(fd, &expirations, sizeof expirations) != sizeof expirations || expirations == 0) return;
            if (enabled && timer.OnTimer) timer.OnTimer();
        });
        return true;
    }
    // Starts the grid one interval from now; 0 disarms. False when the
    // timer cannot be had.
    bool Arm(Timer& timer, int milliseconds)
    {
        if (milliseconds <= 0 && fd < 0) return true;
        if (!Open(timer)) return false;
        itimerspec deadline{};
        if (milliseconds > 0) {
            clock_gettime(CLOCK_MONOTONIC, &deadline.it_value);
            const timespec step = Millis(milliseconds);
            deadline.it_value.tv_sec += step.tv_sec;
            deadline.it_value.tv_nsec += step.tv_nsec;
            if (deadline.it_value.tv_nsec >= 1'000'000'000L) {
                deadline.it_value.tv_nsec -= 1'000'000'000L;
                ++deadline.it_value.tv_sec;
            }
            deadline.it_interval = step;
        }
        return timerfd_settime(fd, TFD_TIMER_ABSTIME, &deadline, nullptr) == 0;
    }

    const Form& owner;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    int interval = 1000;
    bool enabled = false;
};

Timer::Timer(const Form& owner) : d(std::make_unique<Impl>(owner)) {}

Timer::~Timer() = default;

void Timer::SetInterval(int milliseconds)
{
    d->interval = milliseconds;
    // A running timer starts again with the new interval, as a QTimer does.
    if (d->enabled) d->Arm(*this, milliseconds);
}

int Timer::Interval() const { return d->interval; }

bool Timer::Enabled() const { return d->enabled; }

bool Timer::SetEnabled(bool enabled)
{
    if (!enabled) {
        if (d->enabled) d->Arm(*this, 0);
        d->enabled = false;
        return true;
    }
    if (d->enabled) return true;
    // An interval of 0 keeps the timer idle, without an error.
    if (d->interval > 0 && !d->Arm(*this, d->interval)) {
        ShowErrorBox(d->owner, "Not enough timers available.");
        return false;
    }
    d->enabled = true;
    return true;
}

} // namespace platform
