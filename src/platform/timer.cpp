/*
 * Wraps a QTimer set to precise timing and calls OnTimer, when one is set, on each timeout. The
 * interval is kept beside the QTimer so Interval() returns the last value set. SetEnabled starts
 * the QTimer only for a positive interval, and FailNextEnable arms a file-wide flag that makes the
 * next switch-on fail once.
 */
#include "platform/timer.h"

#include <QTimer>

#include <utility>

#include "platform/dialogs.h"

namespace platform {
namespace {
bool failNextEnable = false;
}

struct Timer::Impl {
    QTimer timer;
    int interval = 1000;
    bool enabled = false;
};

Timer::Timer() : d(std::make_unique<Impl>())
{
    d->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        if (OnTimer) OnTimer();
    });
}

Timer::~Timer() = default;

void Timer::SetInterval(int milliseconds)
{
    d->interval = milliseconds;
    d->timer.setInterval(milliseconds);
}

int Timer::Interval() const { return d->interval; }

bool Timer::Enabled() const { return d->enabled; }

bool Timer::SetEnabled(bool enabled)
{
    if (!enabled) {
        d->timer.stop();
        d->enabled = false;
        return true;
    }
    if (d->enabled) return true;
    // An interval of 0 keeps the timer idle, without an error.
    const bool fail = std::exchange(failNextEnable, false);
    if (!fail && d->interval > 0) d->timer.start();
    // Reporting leaves enabled false, so a later call tries again.
    if (fail || (d->interval > 0 && !d->timer.isActive())) {
        ShowErrorBox("Not enough timers available.");
        return false;
    }
    d->enabled = true;
    return true;
}

void Timer::FailNextEnable(bool fail) { failNextEnable = fail; }

} // namespace platform
