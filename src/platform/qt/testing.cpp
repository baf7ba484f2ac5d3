// SPDX-License-Identifier: MIT
#include "platform/qt/testing.h"

#include "platform/qt/form_native.h"
#include "platform/qt/gl_surface_window.h"
#include "platform/qt/status_bar.h"

namespace platform::testing {

QWidget* WidgetOf(const Form& form) { return &qt::WindowOf(form); }

QWindow* ClientSurfaceOf(const Form& form) { return qt::WindowOf(form).ClientSurface(); }

QWidget* WidgetOf(const StatusBar& bar)
{
    return const_cast<qt::StatusBarWidget*>(dynamic_cast<const qt::StatusBarWidget*>(&bar));
}

} // namespace platform::testing
