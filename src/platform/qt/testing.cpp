// SPDX-License-Identifier: MIT
// Linked into tests only (the platform_testing library).
#include "platform/qt/testing.h"

#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/qt/cursor_reader.h"
#include "platform/qt/cursor_registry.h"
#include "platform/qt/form_native.h"
#include "platform/qt/gl_surface_window.h"
#include "platform/qt/status_bar.h"

namespace {
bool failNextArming = false;

// A test program does not sit where the program does: cursor files are read
// by the reader the build made.
[[maybe_unused]] const bool builtReader = (platform::qt::SetCursorReader(CUBEDEMO_BUILT_CURSOR_READER), true);
} // namespace

namespace platform::testing {

QWidget* WidgetOf(const Form& form) { return &qt::WindowOf(form); }

QWindow* ClientSurfaceOf(const Form& form) { return qt::WindowOf(form).ClientSurface(); }

QWidget* WidgetOf(const StatusBar& bar)
{
    return const_cast<qt::StatusBarWidget*>(dynamic_cast<const qt::StatusBarWidget*>(&bar));
}

QRect PanelRect(const StatusBar& bar, int index) { return dynamic_cast<const qt::StatusBarWidget&>(bar).PanelRect(index); }

QStyleOptionFrame PanelFrame(const StatusBar& bar, int index)
{
    return dynamic_cast<const qt::StatusBarWidget&>(bar).PanelFrame(index);
}

QWindow* SurfaceOf(const DeviceContext& dc) { return qt::SurfaceOf(dc); }

qt::AnimatedCursor* RegisteredCursor(int index) { return qt::RegisteredCursor(index); }

void FailNextTimerEnable() { failNextArming = true; }

void SetFrameDeadline(int milliseconds) { qt::FormWindow::frameDeadlineMs = milliseconds; }

} // namespace platform::testing

// The tests' timerfd_settime: the next arming asked to fail fails as when
// the system has no timer left; everything else goes to the kernel.
extern "C" int timerfd_settime(int fd, int flags, const itimerspec* value, itimerspec* old) noexcept
{
    const bool arming = value && (value->it_value.tv_sec != 0 || value->it_value.tv_nsec != 0);
    if (arming && failNextArming) {
        failNextArming = false;
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(syscall(SYS_timerfd_settime, fd, flags, value, old));
}
