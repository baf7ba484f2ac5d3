// SPDX-License-Identifier: MIT
#include "platform/form.h"

#include <QFont>

#include "platform/qt/form_window.h"

namespace platform {

Form::Form() : window_(std::make_unique<qt::FormWindow>(*this)) {}

Form::~Form() { DestroyWindow(); }

void Form::DestroyWindow()
{
    if (!window_) return;
    window_->DestroyContents();
    window_.reset();
}

qt::FormWindow& Form::Window() const { return *window_; }

void Form::SetBounds(int left, int top, int width, int height)
{
    window_->SetOuterBounds(QRect(left, top, width, height));
}

void Form::SetCaption(const std::string& caption) { window_->setWindowTitle(QString::fromStdString(caption)); }

std::string Form::Caption() const { return window_->windowTitle().toStdString(); }

void Form::SetBlackBackground() { window_->SetBlackBackground(); }

void Form::SetFont(const std::string& family, int pixelHeight)
{
    QFont font(QString::fromStdString(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    window_->SetClientFont(font);
}

void Form::SetHint(const std::string& hint) { window_->SetHint(QString::fromStdString(hint)); }

void Form::SetClientDescription(const std::string& name, const std::string& description)
{
    window_->SetClientDescription(QString::fromStdString(name), QString::fromStdString(description));
}

StatusBar& Form::CreateStatusBar() { return window_->CreateStatusBar(); }

MainMenu& Form::CreateMainMenu() { return window_->CreateMainMenu(); }

void Form::Show() { window_->ShowForm(); }

void Form::Hide() { window_->hide(); }

bool Form::Close() { return window_->RequestClose(); }

void Form::Invalidate()
{
    if (window_) window_->Invalidate();
}

void Form::SetWindowState(WindowState state)
{
    if (state == GetWindowState()) return;
    switch (state) {
    case WindowState::Normal: window_->SetState(Qt::WindowNoState); break;
    case WindowState::Minimized: window_->SetState(Qt::WindowMinimized); break;
    case WindowState::Maximized: window_->SetState(Qt::WindowMaximized); break;
    }
}

WindowState Form::GetWindowState() const
{
    const Qt::WindowStates s = window_->windowState();
    if (s & Qt::WindowMinimized) return WindowState::Minimized;
    if (s & Qt::WindowMaximized) return WindowState::Maximized;
    return WindowState::Normal;
}

int Form::OuterWidth() const { return window_->OuterDeviceSize().width(); }

int Form::OuterHeight() const { return window_->OuterDeviceSize().height(); }

void Form::SetClientCursor(int index) { window_->SetClientCursor(index); }

} // namespace platform
