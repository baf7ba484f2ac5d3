// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

namespace platform {

// What the form's window is told to do, in order.
enum class FormEvent {
    Activate,   // raise OnActivate, then report ActivateHandled
    Resize,     // raise OnResize
    Paint,      // raise OnPaint
    CloseQuery, // raise OnCloseQuery, then report CloseQueryAnswered
    Quit,       // end the message loop
    PostPaint,  // ask for a paint through the event loop
    PostClose,  // report CloseRequested again through the event loop
};

using FormEvents = std::vector<FormEvent>;

// The form's event order, decided from what its window reports; no display
// needed. The window calls one of these for each thing that happens and
// carries out the events returned, in order.
//
// - The first activation raises Activate, once per run. Its handler may
//   open a modal box; paints run under it, size notifications wait for it.
// - The first size notification comes when the frame is known and the
//   first activation has been handled (or is overdue, for a window manager
//   that never activates); after that every resize raises Resize.
// - Paints start with the first activation; one asked for earlier waits.
// - A close request asks the close query, unless one is open already (that
//   question answers both) or the window state is changing (the question
//   waits for the change to end). Yes quits, once.
class FormEventOrder {
public:
    FormEvents Activated();
    FormEvents ActivateHandled();
    FormEvents ActivationOverdue();
    FormEvents FrameKnown();
    FormEvents Resized();

    FormEvents Invalidated();
    // The paint asked for comes up; onScreen is false while hidden or minimised.
    FormEvents PaintDue(bool onScreen);

    FormEvents StateChangeBegan();
    FormEvents StateChangeEnded();
    // True once a size notification has run since the state change began.
    bool StateChangeAnswered() const { return stateChange_ == StateChange::Answered; }
    bool ResizesFlow() const { return resizesFlow_; }

    FormEvents CloseRequested();
    FormEvents CloseQueryAnswered(bool canClose);
    bool CloseConsented() const { return closing_ == Closing::Quitting; }
    // A close request is waiting for the open question's answer, or for the
    // state change to end before it is asked.
    bool CloseAnswerPending() const { return closing_ == Closing::Held || closing_ == Closing::Asking; }

private:
    enum class Activation { Waiting, InHandler, Handled };
    enum class PaintRequest { None, Posted, Deferred };
    enum class StateChange { None, Waiting, Answered };
    enum class Closing { No, Held, Asking, Quitting };

    bool PaintsFlow() const { return activation_ != Activation::Waiting || resizesFlow_; }
    void StartResizesIfDue(FormEvents& events);
    void ResumeDeferredPaint(FormEvents& events);

    Activation activation_ = Activation::Waiting;
    bool activationOverdue_ = false;
    bool frameKnown_ = false;
    bool resizesFlow_ = false;
    PaintRequest paint_ = PaintRequest::None;
    StateChange stateChange_ = StateChange::None;
    Closing closing_ = Closing::No;
};

} // namespace platform
