// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class MainMenu;
class StatusBar;

enum class WindowState { Normal, Minimized, Maximized };

// The top-level form. Its events, in the window system's order (see
// form_events.h): the first activation (once), then the first size
// notification, then paints; typed characters; the close query; size
// notifications with the outer size (frame included).
class Form {
public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    std::function<void()> OnActivate;
    std::function<void()> OnResize;
    std::function<void(char key)> OnKeyPress;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnPaint;

    // Outer position and size, frame included.
    void SetBounds(int left, int top, int width, int height);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetBlackBackground();
    void SetFont(const std::string& family, int pixelHeight);
    // Shown as a tooltip over the client area.
    void SetHint(const std::string& hint);
    // What screen readers say of the client area.
    void SetClientDescription(const std::string& name, const std::string& description);
    StatusBar& CreateStatusBar();
    MainMenu& CreateMainMenu();

    // The window appears once the window manager has told its frame.
    void Show();
    void Hide();
    // Destroys the window (and what it shows) ahead of the form.
    void DestroyWindow();
    // Asks the close query; on consent the application quits. True when
    // consented.
    bool Close();
    // The same, with the answer told to answered once there is one: at once,
    // or, while the question is open already or waits for a window-state
    // change, when the user has answered it.
    void Close(std::function<void(bool canClose)> answered);
    // Schedules one paint of the client area, without erasing.
    void Invalidate();

    // Returns once the window manager has answered, so the size notification
    // has run.
    void SetWindowState(WindowState state);
    WindowState GetWindowState() const;
    int OuterWidth() const; // device pixels
    int OuterHeight() const;

    // The cursor registered under index (cursor_registry.h) over the client area.
    void SetClientCursor(int index);

    // The window system's side of this form, for the platform's own use
    // (qt/form_native.h).
    class Native;
    Native& GetNative() const;

private:
    std::unique_ptr<Native> native_;
};

} // namespace platform
