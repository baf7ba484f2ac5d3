#include "platform/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSessionManager>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/application_title.h"
#include "platform/form.h"

namespace platform {

std::optional<std::string> DisplayProblem()
{
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    if (platformName && *platformName && std::string(platformName) != "xcb") return std::nullopt;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::string("cannot open display: DISPLAY is not set (an X11 display or XWayland is needed)");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return "cannot open display \"" + std::string(display) + "\"";
    return std::nullopt;
}

struct Application::Impl {
    explicit Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

Application::Application(int& argc, char** argv)
{
    // Positions and a native GL child window need X11 (XWayland on Wayland).
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    d = std::make_unique<Impl>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Log-out and shut-down ask the main form's close query; No cancels them.
    QObject::connect(&d->app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        Form* form = Form::MainForm();
        if (!form || !manager.allowsInteraction()) return;
        const bool canClose = form->QueryClose();
        manager.release();
        if (canClose) Terminate();
        else manager.cancel();
    });
}

Application::~Application() = default;

int Application::Run() { return QApplication::exec(); }

void Terminate()
{
    // exit(), not quit(): quit() would first ask every window to close,
    // which would run the close query a second time.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

std::string ApplicationTitle()
{
    const QStringList args = QCoreApplication::arguments();
    const QString path = QCoreApplication::applicationFilePath();
    return ::ApplicationTitle((path.isEmpty() && !args.isEmpty() ? args.first() : path).toStdString());
}

void RepaintAllWindows()
{
    // Other programs' windows get their exposes from the X server as the
    // whole-screen surface goes away; ours are asked here.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) widget->update();
    if (Form* form = Form::MainForm()) form->Invalidate();
}

} // namespace platform
