#include "platform/timer.h"

#include <QTimer>

#include <utility>

#include "platform/dialogs.h"
#include "platform/qt/testing.h"

namespace platform {
namespace {
bool failNextEnable = false;
}

struct Timer::Impl {
    explicit Impl(const Form& owner_) : owner(owner_) {}
    const Form& owner;
    QTimer timer;
    int interval = 1000;
    bool enabled = false;
};

Timer::Timer(const Form& owner) : d(std::make_unique<Impl>(owner))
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
    if (fail || (d->interval > 0 && !d->timer.isActive())) {
        ShowErrorBox(d->owner, "Not enough timers available.");
        return false;
    }
    d->enabled = true;
    return true;
}

void testing::FailNextTimerEnable() { failNextEnable = true; }

} // namespace platform
