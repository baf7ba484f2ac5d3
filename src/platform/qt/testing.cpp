// SPDX-License-Identifier: MIT
#include "platform/qt/testing.h"

#include "platform/qt/form_window.h"
#include "platform/qt/gl_surface_window.h"
#include "platform/qt/status_bar.h"

namespace platform::testing {

QWidget* WidgetOf(const Form& form) { return &form.Window(); }

QWindow* ClientSurfaceOf(const Form& form) { return form.Window().ClientSurface(); }

QWidget* WidgetOf(const StatusBar& bar)
{
    return const_cast<qt::StatusBarWidget*>(dynamic_cast<const qt::StatusBarWidget*>(&bar));
}

void SetFrameDeadline(int milliseconds) { qt::FormWindow::frameDeadlineMs = milliseconds; }

} // namespace platform::testing
