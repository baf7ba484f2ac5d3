// SPDX-License-Identifier: MIT
#include "platform/qt/cursor_player.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/qt/gl_surface_window.h"

namespace platform::qt {

AnimatedCursor::AnimatedCursor(const AnimatedCursorData& data, QObject* parent) : QObject(parent)
{
    // The frames are sized in the screen's pixels. A Wayland compositor takes
    // a cursor's buffer in its own logical pixels unless told its scale.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = OnWayland() && screen ? screen->devicePixelRatio() : 1.0;
    cursors_.reserve(data.frames.size());
    for (const CursorFrame& frame : data.frames) {
        QPixmap pixmap = QPixmap::fromImage(frame.image);
        pixmap.setDevicePixelRatio(ratio);
        // Qt takes the hotspot of such a pixmap in its logical pixels.
        cursors_.emplace_back(pixmap, qRound(frame.hotspot.x() / ratio), qRound(frame.hotspot.y() / ratio));
    }

    const std::size_t steps = std::min(data.sequence.size(), data.stepMillis.size());
    for (std::size_t i = 0; i < steps; ++i) {
        const int frame = data.sequence[i];
        if (frame < 0 || static_cast<std::size_t>(frame) >= cursors_.size()) continue;
        sequence_.push_back(frame);
        stepMillis_.push_back(std::max(data.stepMillis[i], 1));
    }
    if (sequence_.empty() && !cursors_.empty()) {
        sequence_.push_back(0);
        stepMillis_.push_back(1);
    }
    animates_ = std::any_of(sequence_.begin(), sequence_.end(), [&](int frame) { return frame != sequence_.front(); });

    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AnimatedCursor::Advance);
}

QCursor AnimatedCursor::CurrentCursor() const
{
    return sequence_.empty() ? QCursor() : cursors_[static_cast<std::size_t>(sequence_[step_])];
}

void AnimatedCursor::Apply(QWidget* target)
{
    if (target == nullptr || sequence_.empty()) return;
    if (std::find(widgets_.begin(), widgets_.end(), target) == widgets_.end()) widgets_.emplace_back(target);
    target->setCursor(CurrentCursor());
    StartIfNeeded();
}

void AnimatedCursor::Apply(QWindow* target)
{
    if (target == nullptr || sequence_.empty()) return;
    if (std::find(windows_.begin(), windows_.end(), target) == windows_.end()) windows_.emplace_back(target);
    target->setCursor(CurrentCursor());
    StartIfNeeded();
}

void AnimatedCursor::StartIfNeeded()
{
    if (animates_ && !timer_.isActive()) WaitForNextChange();
}

// Steps that show the frame already shown pass without waking up: the timer
// covers them all and ends on the next step that shows another frame. Their
// sum may pass what a timer takes; it waits that long at most.
void AnimatedCursor::WaitForNextChange()
{
    std::int64_t millis = 0;
    std::size_t next = step_;
    do {
        millis += stepMillis_[next];
        next = (next + 1) % sequence_.size();
    } while (sequence_[next] == sequence_[step_]);
    nextStep_ = next;
    timer_.start(static_cast<int>(std::min<std::int64_t>(millis, INT_MAX)));
}

bool AnimatedCursor::HasTargets()
{
    std::erase_if(widgets_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    std::erase_if(windows_, [](const QPointer<QWindow>& w) { return w.isNull(); });
    return !widgets_.empty() || !windows_.empty();
}

void AnimatedCursor::Advance()
{
    // Nobody left to show it to: rest until the next Apply.
    if (!HasTargets()) return;
    step_ = nextStep_;
    WaitForNextChange();

    const QCursor cursor = CurrentCursor();
    for (const QPointer<QWidget>& widget : widgets_)
        if (widget) widget->setCursor(cursor);
    for (const QPointer<QWindow>& window : windows_)
        if (window) window->setCursor(cursor);
    emit FrameChanged(sequence_[step_]);
}

} // namespace platform::qt
