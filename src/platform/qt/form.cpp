// SPDX-License-Identifier: MIT
#include "platform/form.h"

#include <QFont>

#include "platform/qt/form_native.h"

namespace platform {

// The native part, and the Qt window in it, lives from construction until DestroyWindow; most
// methods below dereference native_ unchecked, so they must run before that.
Form::Form() : native_(std::make_unique<Native>(*this)) {}

Form::~Form() { DestroyWindow(); }

void Form::DestroyWindow()
{
    // A second call finds native_ null and does nothing, so the destructor may follow an explicit
    // DestroyWindow.
    if (!native_) return;
    // The window's menu goes first, while the window it belongs to still exists.
    native_->window.DestroyContents();
    native_.reset();
}

Form::Native& Form::GetNative() const { return *native_; }

void Form::SetBounds(int left, int top, int width, int height)
{
    // The rectangle is the outer one, frame included; the window takes the frame off once the
    // window manager tells it.
    native_->window.SetOuterBounds(QRect(left, top, width, height));
}

void Form::SetCaption(const std::string& caption) { native_->window.setWindowTitle(QString::fromStdString(caption)); }

std::string Form::Caption() const { return native_->window.windowTitle().toStdString(); }

void Form::SetBlackBackground() { native_->window.SetBlackBackground(); }

void Form::SetFont(const std::string& family, int pixelHeight)
{
    QFont font(QString::fromStdString(family));
    // If the family is not installed, Qt falls back to a sans-serif font; the height is in pixels,
    // not points.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    native_->window.SetClientFont(font);
}

void Form::SetHint(const std::string& hint) { native_->window.SetHint(QString::fromStdString(hint)); }

void Form::SetClientDescription(const std::string& name, const std::string& description)
{
    native_->window.SetClientDescription(QString::fromStdString(name), QString::fromStdString(description));
}

StatusBar& Form::CreateStatusBar() { return native_->window.CreateStatusBar(); }

MainMenu& Form::CreateMainMenu() { return native_->window.CreateMainMenu(); }

void Form::Show() { native_->window.ShowForm(); }

void Form::Hide() { native_->window.hide(); }

bool Form::Close() { return native_->window.RequestClose(); }

void Form::Invalidate()
{
    // This one alone tolerates a destroyed window, and then does nothing.
    if (native_) native_->window.Invalidate();
}

void Form::SetWindowState(WindowState state)
{
    // Asking for the current state returns at once, so no wait for the window manager begins.
    if (state == GetWindowState()) return;
    switch (state) {
    case WindowState::Normal: native_->window.SetState(Qt::WindowNoState); break;
    case WindowState::Minimized: native_->window.SetState(Qt::WindowMinimized); break;
    case WindowState::Maximized: native_->window.SetState(Qt::WindowMaximized); break;
    }
}

WindowState Form::GetWindowState() const
{
    const Qt::WindowStates s = native_->window.windowState();
    // Minimized is tested first, so a window both minimized and maximized reports Minimized.
    if (s & Qt::WindowMinimized) return WindowState::Minimized;
    if (s & Qt::WindowMaximized) return WindowState::Maximized;
    return WindowState::Normal;
}

// In the screen's pixels, frame included.
int Form::OuterWidth() const { return native_->window.OuterDeviceSize().width(); }

int Form::OuterHeight() const { return native_->window.OuterDeviceSize().height(); }

void Form::SetClientCursor(int index) { native_->window.SetClientCursor(index); }

} // namespace platform
