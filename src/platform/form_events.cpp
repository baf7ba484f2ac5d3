// SPDX-License-Identifier: MIT
#include "platform/form_events.h"

namespace platform {

// Only the first activation counts: any later call returns nothing. A paint deferred earlier is
// posted ahead of Activate, so it can run under the handler while a modal box is open. The result
// is then PostPaint followed by Activate.
FormEvents FormEventOrder::Activated()
{
    if (activation_ != Activation::Waiting) return {};
    activation_ = Activation::InHandler;
    FormEvents events;
    ResumeDeferredPaint(events);
    events.push_back(FormEvent::Activate);
    return events;
}

// Marks the activation handled. If the frame is already known, the same call starts the size
// notifications.
FormEvents FormEventOrder::ActivateHandled()
{
    activation_ = Activation::Handled;
    FormEvents events;
    StartResizesIfDue(events);
    return events;
}

FormEvents FormEventOrder::ActivationOverdue()
{
    // Only a window manager that never activated the window is overdue.
    if (activation_ != Activation::Waiting) return {};
    activationOverdue_ = true;
    FormEvents events;
    StartResizesIfDue(events);
    return events;
}

FormEvents FormEventOrder::FrameKnown()
{
    frameKnown_ = true;
    FormEvents events;
    StartResizesIfDue(events);
    return events;
}

// Before size notifications flow this returns nothing; the first Resize comes from
// StartResizesIfDue instead. A waiting state change becomes answered here, which turns
// StateChangeAnswered true.
FormEvents FormEventOrder::Resized()
{
    if (!resizesFlow_) return {};
    if (stateChange_ == StateChange::Waiting) stateChange_ = StateChange::Answered;
    return {FormEvent::Resize};
}

FormEvents FormEventOrder::Invalidated()
{
    if (paint_ != PaintRequest::None) return {};
    paint_ = PaintRequest::Posted;
    return {FormEvent::PostPaint};
}

// A paint that comes up before it may flow is kept as Deferred rather than dropped. A paint off
// screen only clears the request, so a later Invalidated posts again.
FormEvents FormEventOrder::PaintDue(bool onScreen)
{
    if (!PaintsFlow()) {
        paint_ = PaintRequest::Deferred;
        return {};
    }
    paint_ = PaintRequest::None;
    if (!onScreen) return {};
    return {FormEvent::Paint};
}

FormEvents FormEventOrder::StateChangeBegan()
{
    stateChange_ = StateChange::Waiting;
    return {};
}

// A held close request is sent back through the event loop. closing_ is reset to No so that the
// redelivered CloseRequested actually asks.
FormEvents FormEventOrder::StateChangeEnded()
{
    stateChange_ = StateChange::None;
    if (closing_ != Closing::Held) return {};
    closing_ = Closing::No;
    return {FormEvent::PostClose};
}

FormEvents FormEventOrder::CloseRequested()
{
    // Held, Asking and Quitting all drop the request: the open question answers both, and Quitting
    // quits once.
    if (closing_ != Closing::No) return {};
    if (stateChange_ != StateChange::None) {
        closing_ = Closing::Held;
        return {};
    }
    closing_ = Closing::Asking;
    return {FormEvent::CloseQuery};
}

FormEvents FormEventOrder::CloseQueryAnswered(bool canClose)
{
    if (closing_ != Closing::Asking) return {};
    closing_ = canClose ? Closing::Quitting : Closing::No;
    if (!canClose) return {};
    return {FormEvent::Quit};
}

void FormEventOrder::StartResizesIfDue(FormEvents& events)
{
    // Example: the frame is known and activation is overdue while still Waiting, so this returns
    // Resize and then PostPaint if a paint was deferred. Once resizesFlow_ is set, it never fires
    // again.
    const bool due = frameKnown_ && (activation_ == Activation::Handled || activationOverdue_);
    if (resizesFlow_ || !due) return;
    resizesFlow_ = true;
    events.push_back(FormEvent::Resize);
    ResumeDeferredPaint(events);
}

void FormEventOrder::ResumeDeferredPaint(FormEvents& events)
{
    if (paint_ != PaintRequest::Deferred) return;
    paint_ = PaintRequest::Posted;
    events.push_back(FormEvent::PostPaint);
}

} // namespace platform
