#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "platform/form.h"

class QWidget;

namespace platform {

class GlSurfaceWindow;

// The form's Qt window: turns Qt's events into the form's, in the window
// system order the form promises.
class FormWindow final : public QMainWindow {
public:
    explicit FormWindow(Form* form);

    void HandleKey(QKeyEvent* event);
    void ScheduleResizeNotification();
    // Size notifications start once the window is activated (or that is
    // overdue) and has its outer size.
    void MaybeStartResizes();
    void DeliverResize();

    Form* form;
    QWidget* client = nullptr;        // the client area: surface below, status bar on top
    QWidget* container = nullptr;     // hosts the native GL surface
    GlSurfaceWindow* surface = nullptr;
    QWidget* statusBar = nullptr;

    bool activatedOnce = false;
    bool resizeReady = false;        // size notifications flow after the first activation
    bool activationOverdue = false;
    bool paintPending = false;
    bool paintDeferred = false;      // a paint asked for before the first activation
    bool inCloseQuery = false;
    bool closeAfterStateChange = false;
    int resizeCount = 0;
    QRect wantedOuter;               // from SetBounds, applied once the frame is known
    bool outerApplied = false;
    QString hint;
    QTimer hintTimer;
    QPoint hintPos;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace platform
