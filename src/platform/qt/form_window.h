// SPDX-License-Identifier: MIT
#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/form.h"
#include "platform/form_events.h"
#include "platform/x11.h"

class QEventLoop;

namespace platform::qt {

class GlSurfaceWindow;
class MenuBar;
class StatusBarWidget;

// The form's Qt window: reports what happens to the form's event order and
// raises the form events it is told to. The client area holds the native GL
// surface, with the status bar on top of its bottom strip.
class FormWindow final : public QMainWindow {
public:
    explicit FormWindow(Form& form);
    ~FormWindow() override;

    void SetOuterBounds(const QRect& outer);
    void SetHint(const QString& hint) { hint_ = hint; }
    void SetClientDescription(const QString& name, const QString& description);
    void SetBlackBackground();
    void SetClientFont(const QFont& font);
    StatusBar& CreateStatusBar();
    MainMenu& CreateMainMenu();
    void SetClientCursor(int index);

    void ShowForm();
    void DestroyContents();
    // answered, if given, is told the close query's answer once there is one.
    bool RequestClose(std::function<void(bool canClose)> answered = {});
    void Invalidate();
    void SetState(Qt::WindowState state);

    GlSurfaceWindow* ClientSurface() const { return surface_; }
    // With the frame, in the screen's pixels.
    QSize OuterDeviceSize() const;

    // How long the window manager may take to tell the frame before the
    // form goes on without it.
    static int frameDeadlineMs;

    // Sent to a top-level window to have everything in it repainted; the
    // form's window paints its scene too. Other windows ignore it.
    static const QEvent::Type RepaintRequest;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Raise(const FormEvents& events);
    void TellCloseAnswer(bool canClose);
    void HandleKey(QKeyEvent* event);
    void ShowFramed();
    void ApplyFrame();
    std::optional<QRect> PlaceInFrame(const std::optional<x11::FrameExtents>& extents);
    void SetDeviceClient(const QRect& client);
    void WatchDeviceSize();
    void WaitForWindowManager();
    void LayOutClient();

    Form& form_;
    FormEventOrder order_;
    QWidget* client_ = nullptr;
    QWidget* container_ = nullptr; // hosts the native GL surface
    GlSurfaceWindow* surface_ = nullptr;
    StatusBarWidget* statusBar_ = nullptr;
    std::unique_ptr<MenuBar> menu_;
    QRect wantedOuter_; // from SetOuterBounds, applied once the frame is known
    bool frameApplied_ = false;
    QTimer frameDeadline_;
    QSize deviceSize_;         // as the X server last told it, when scaled
    QSize reportedDeviceSize_; // at the last size notification
    QTimer activationDeadline_;
    QEventLoop* stateWait_ = nullptr;
    std::vector<std::function<void(bool)>> closeAnswerWaits_;
    QString hint_;
    QTimer hintTimer_;
    QPoint hintPos_;
};

} // namespace platform::qt
