// SPDX-License-Identifier: MIT
#pragma once

#include "platform/qt/cursor_file.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <vector>

class QWidget;
class QWindow;

namespace platform::qt {

// Plays an animated cursor over a set of widgets and windows. Every frame
// becomes a QCursor up front; a single-shot timer walks the sequence at the
// per-step rates and wakes, and sets the targets' cursor, only when the
// frame changes.
// With nothing to animate (one step, or every step on the same frame) no
// timer runs. Needs a QGuiApplication.
//
// Targets that are destroyed drop out. When the player goes, its timer goes
// with it and the targets keep the frame they show.
class AnimatedCursor : public QObject {
    Q_OBJECT

public:
    // Expects what ParseAnimatedCursor gives: steps that name no frame are left out.
    explicit AnimatedCursor(const AnimatedCursorData& data, QObject* parent = nullptr);

    // Shows the current frame on the target and keeps it in step from now on.
    void Apply(QWidget* target);
    void Apply(QWindow* target);

    int CurrentStep() const { return static_cast<int>(step_); }
    int CurrentFrame() const { return sequence_.empty() ? -1 : sequence_[step_]; }
    QCursor CurrentCursor() const;
    // True while the timer runs: there is something to animate and a live target.
    bool IsAnimating() const { return timer_.isActive(); }

signals:
    // After the targets were given the new frame's cursor.
    void FrameChanged(int frame);

private:
    void Advance();
    void StartIfNeeded();
    void WaitForNextChange();
    bool HasTargets();

    std::vector<QCursor> cursors_;
    std::vector<int> sequence_;
    std::vector<int> stepMillis_;
    bool animates_ = false;
    std::size_t step_ = 0;
    std::size_t nextStep_ = 0;
    std::vector<QPointer<QWidget>> widgets_;
    std::vector<QPointer<QWindow>> windows_;
    QTimer timer_;
};

} // namespace platform::qt
