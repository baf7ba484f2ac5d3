/*
 * Gives the device-pixel size of the screen a form's widget is on, else of the primary screen,
 * else zero.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/form.h"

namespace platform {

ScreenSize ScreenSizeOf(const Form* form)
{
    QScreen* screen = form && form->Widget() ? form->Widget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // A 1920x1080 screen at ratio 2 gives 3840x2160.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    return {size.width(), size.height()};
}

} // namespace platform
