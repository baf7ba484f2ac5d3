// SPDX-License-Identifier: MIT
#include "platform/application.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QSessionManager>
#include <QWidget>

#include <cstdlib>

#include "platform/form.h"
#include "platform/qt/form_window.h"

namespace platform {

struct Application::Impl {
    explicit Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

namespace {

// Sets an environment variable the user has not set.
void SetDefault(const char* name, const char* value)
{
    if (!std::getenv(name)) qputenv(name, value);
}

} // namespace

Application::Application(int& argc, char** argv)
{
    // Positions and a native GL child window need X11 (XWayland on Wayland).
    SetDefault("QT_QPA_PLATFORM", "xcb");
    // Mesa's software renderer draws this small scene in the calling thread;
    // waking its rasteriser threads every frame costs more than it saves.
    SetDefault("LP_NUM_THREADS", "0");
    // Through shared memory each status bar repaint first waits a round trip
    // for the X server to finish reading the previous one; a panel's few
    // pixels go faster in the request itself.
    SetDefault("QT_XCB_NO_MITSHM", "1");
    // Without a session bus libdbus would fork dbus-launch on every start
    // and leave a bus daemon behind; nothing could listen on it anyway.
    SetDefault("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    d = std::make_unique<Impl>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

void Application::SetIcon(const std::string& folder)
{
    QIcon icon;
    QDirIterator files(QString::fromStdString(folder), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) icon.addFile(files.next());
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

int Application::Run(Form& mainForm)
{
    const QMetaObject::Connection session =
        QObject::connect(&d->app, &QGuiApplication::commitDataRequest, [&mainForm](QSessionManager& manager) {
            if (!manager.allowsInteraction()) return;
            const bool canClose = mainForm.Close();
            manager.release();
            if (!canClose) manager.cancel();
        });
    const int result = QApplication::exec();
    QObject::disconnect(session);
    return result;
}

void Terminate()
{
    // exit(), not quit(): quit() would first ask every window to close,
    // which would run the close query a second time.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

std::string ApplicationTitle()
{
    const QStringList args = QCoreApplication::arguments();
    const QString path = QCoreApplication::applicationFilePath();
    return ApplicationTitle((path.isEmpty() && !args.isEmpty() ? args.first() : path).toStdString());
}

void RepaintAllWindows()
{
    // Other programs' windows get their exposes from the X server as the
    // whole-screen surface goes away; ours are asked here.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        widget->update();
        if (auto* form = dynamic_cast<qt::FormWindow*>(widget)) form->Invalidate();
    }
}

} // namespace platform
