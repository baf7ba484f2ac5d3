// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/form.h"
#include "platform/qt/form_native.h"

namespace platform {

ScreenSize ScreenSizeOf(const Form& form)
{
    QScreen* screen = qt::WindowOf(form).screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // Geometry is in logical pixels, so the ratio scales it to device pixels: 1280x720 at ratio 2
    // gives 2560x1440.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    return {size.width(), size.height()};
}

} // namespace platform
