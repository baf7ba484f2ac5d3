#pragma once

#include <memory>
#include <string>

class QWidget;
class QWindow;

namespace platform {

class MainMenu;
class StatusBar;

enum class WindowState { Normal, Minimized, Maximized };

// The top-level form. Raises, in the window system's order: first activation
// (once), then the first size notification, then paints; typed characters;
// the close query; size notifications with the outer size (frame included).
class Form {
public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Outer position and size, frame included.
    void SetBounds(int left, int top, int width, int height);
    void SetCaption(const std::string& caption);
    void SetBlackBackground();
    void SetFont(const std::string& family, int pixelHeight);
    // Shown as a tooltip over the client area and the status bar.
    void SetHint(const std::string& hint);
    StatusBar& CreateStatusBar();
    MainMenu& CreateMainMenu();

    void Show();
    void Hide();
    // Destroys the window (and the widgets it owns) ahead of the form.
    void DestroyWindow();
    // Asks the close query; on consent the application quits.
    void Close();
    // Runs the close query alone (session manager); true when consented.
    bool QueryClose();
    // Schedules one paint of the client area, without erasing.
    void Invalidate();

    // Changing the state waits for the window system's answer, so the size
    // notification has run when this returns.
    void SetWindowState(WindowState state);
    WindowState GetWindowState() const;
    int OuterWidth() const;  // device pixels
    int OuterHeight() const;
    std::string Caption() const;

    // The cursor registered under index (see cursors.h) over the client area.
    void SetClientCursor(int index);

    QWidget* Widget() const;
    QWindow* ClientSurface() const;

    // The first form created; dialogs centre on its screen.
    static Form* MainForm();

protected:
    virtual void Activate() {}
    virtual void Resize() {}
    virtual void KeyPress(char) {}
    virtual void CloseQuery(bool&) {}
    virtual void Paint() {}

private:
    friend class FormWindow;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
