// SPDX-License-Identifier: MIT
#include "platform/qt/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

namespace platform::qt {

// An application event filter, not ExcludeUserInputEvents: that would hold
// the window manager's close request too.
class KeptInput final : public QObject {
public:
    KeptInput() : QObject(QCoreApplication::instance()) { QCoreApplication::instance()->installEventFilter(this); }

    void EndWait()
    {
        waiting_ = false;
        QMetaObject::invokeMethod(
            this, [this] { HandOn(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (QGuiApplication::modalWindow()) return false;
        switch (event->type()) {
        // What the window system's key events become: the key at the window
        // (handed on from there to the focus, as it arrives), or a shortcut
        // the key made.
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut: kept_.emplace_back(receiver, event->clone()); return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove: return waiting_;
        default: return false;
        }
    }

private:
    void HandOn()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        while (!kept_.empty()) {
            if (QGuiApplication::modalWindow()) break;
            auto [receiver, event] = std::move(kept_.front());
            kept_.pop_front();
            if (receiver) QCoreApplication::sendEvent(receiver, event.get());
        }
        deleteLater();
    }

    std::deque<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept_;
    bool waiting_ = true;
};

InputHold::InputHold() : kept_(new KeptInput) {}

InputHold::~InputHold() { kept_->EndWait(); }

} // namespace platform::qt
