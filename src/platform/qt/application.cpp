// SPDX-License-Identifier: MIT
#include "platform/application.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QWidget>

#include <cstdlib>
#include <string_view>

#include "platform/form.h"
#include "platform/qt/caption_font.h"
#include "platform/qt/form_native.h"
#include "platform/qt/form_window.h"
#include "platform/qt/session_client.h"
#include "platform/qt/toolkit_messages.h"

namespace platform {

struct Application::Impl {
    explicit Impl(int& argc, char** argv) : toolkitArgc(argc > 0 ? 1 : 0), app(toolkitArgc, argv) {}
    std::string program;
    std::string sessionManager;
    std::string sessionId;
    int toolkitArgc; // the toolkit is shown argv[0] only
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
    // X11 unless a platform was chosen before (the program's start-up picks
    // native Wayland where it works).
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
    // The session manager is answered by our own client (SessionClient);
    // the toolkit's must not register as well.
    const char* sessionManager = std::getenv("SESSION_MANAGER");
    const std::string manager = sessionManager ? sessionManager : "";
    unsetenv("SESSION_MANAGER");
    qt::TellConnectionLossOnce();
    d = std::make_unique<Impl>(argc, argv);
    d->sessionManager = manager;
    if (argc > 0 && argv[0]) d->program = argv[0];
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-session" || argument == "--session") d->sessionId = argv[i + 1];
    }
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
    qt::SayWhenNoFontShows(*qt::WindowOf(mainForm).menuBar());
    // The end of the session asks through the form's close path, as a close
    // request of the window manager does.
    const qt::SessionClient session(d->sessionManager, d->sessionId, d->program,
                                    [&mainForm](auto answered) { mainForm.Close(std::move(answered)); });
    return QApplication::exec();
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
    QEvent repaint(qt::FormWindow::RepaintRequest);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        widget->update();
        QCoreApplication::sendEvent(widget, &repaint);
    }
}

} // namespace platform
