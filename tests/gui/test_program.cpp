// SPDX-License-Identifier: MIT
// The program as a user starts it: without a display, on a display without
// GLX or without a visual to draw on, closed through its close box and the
// window manager, and run under a session manager.

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gui_support.h"
#include "session_manager.h"
#include "stalling_fs.h"
#include "support/ani_fixtures.h"
#include "support/silent_peer.h"

using gui_support::RunTool;

namespace {

// Generous: the tests run beside each other, and under the sanitizers.
constexpr int kWaitMs = 30000;
const QString kCursorFile = QStringLiteral("/mnt/f/ImageLib/AniIcon/Varnok64.ani");

// Spaces out the X tools a wait runs again and again, so that polling costs
// little beside the other tests.
void Pace()
{
    static QElapsedTimer last;
    if (last.isValid() && last.elapsed() < 50) QTest::qWait(int(50 - last.elapsed()));
    last.start();
}

QString WindowId(const QString& display, const QString& name)
{
    Pace();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"});
    p.waitForFinished(3000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
}

bool WaitForWindow(const QString& display, const QString& name, QString* id = nullptr)
{
    return QTest::qWaitFor(
        [&] {
            const QString found = WindowId(display, name);
            if (id) *id = found;
            return !found.isEmpty();
        },
        kWaitMs);
}

QString Tool(const QString& display, const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Brings the named window (a message box) to the front and presses key there.
void PressIn(const QString& display, const QString& window, const QString& key)
{
    Tool(display, "xdotool", {"windowactivate", "--sync", window});
    Tool(display, "xdotool", {"key", key});
}

// The program on the given display, its cursor failure box answered.
struct RunningProgram {
    QProcess process;
    QString display;
    QString window;
    QProcessEnvironment environment; // set for the program, over the test's own

    // sessionManager: the SESSION_MANAGER to connect to (none by default).
    bool Start(const QString& onDisplay, const QString& glIntegration = {}, const QString& sessionManager = {},
               const QStringList& arguments = {})
    {
        display = onDisplay;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!glIntegration.isEmpty()) env.insert("QT_XCB_GL_INTEGRATION", glIntegration);
        env.insert("DISPLAY", display);
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.remove("SESSION_MANAGER");
        if (!sessionManager.isEmpty()) env.insert("SESSION_MANAGER", sessionManager);
        env.insert(environment);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(CUBEDEMO_EXE, arguments);
        if (!process.waitForStarted()) return false;
        // "Cursor not loaded" comes first unless a cursor file is there (the
        // test's /mnt is the program's).
        QString box;
        if (!QFile::exists(kCursorFile)) {
            if (!WaitForWindow(display, "cubedemo4", &box)) {
                qWarning("no cursor box");
                return false;
            }
            PressIn(display, box, "Return");
            if (!QTest::qWaitFor([&] { return WindowId(display, "cubedemo4").isEmpty(); }, kWaitMs)) {
                qWarning("cursor box still open");
                return false;
            }
        }
        if (WaitForWindow(display, "OpenGL Cube Demo 4", &window)) return true;
        qWarning("no window: the program is %s; its stderr: %s",
                 process.state() == QProcess::Running ? "running" : "gone", qPrintable(ErrorLines().join(" | ")));
        return false;
    }

    // Every line the program wrote to standard error so far.
    QStringList ErrorLines()
    {
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        return errors.split('\n', Qt::SkipEmptyParts);
    }

    QString errors;

    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// A picture of the window's client area, for "is it still turning?".
QImage Grab(const QString& display, const QString& window)
{
    Pace();
    QTemporaryDir dir;
    const QString file = dir.filePath("w.png");
    Tool(display, "import", {"-window", window, file});
    return QImage(file);
}

// Starts Xvfb with arguments and waits for it to name its display.
bool StartXvfb(QProcess& xvfb, const QStringList& arguments, QString& display)
{
    QTemporaryFile fdFile;
    if (!fdFile.open()) return false;
    xvfb.setStandardOutputFile(fdFile.fileName());
    xvfb.start("Xvfb", QStringList{"-displayfd", "1", "-nolisten", "tcp"} + arguments);
    if (!xvfb.waitForStarted()) return false;
    return QTest::qWaitFor(
        [&] {
            QFile f(fdFile.fileName());
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray number = f.readAll().trimmed();
            if (number.isEmpty()) return false;
            display = ":" + QString::fromLatin1(number);
            return true;
        },
        kWaitMs);
}

// An X server of the test's own, without a window manager.
struct OwnServer {
    QProcess xvfb;
    QString display;

    bool Start(const QStringList& screenArguments) { return StartXvfb(xvfb, screenArguments, display); }

    ~OwnServer()
    {
        if (xvfb.state() == QProcess::NotRunning) return;
        xvfb.terminate();
        if (!xvfb.waitForFinished(kWaitMs)) {
            xvfb.kill();
            xvfb.waitForFinished();
        }
    }
};

// Waits until client of manager has registered.
bool WaitForClient(const SessionManager& manager, int client)
{
    return QTest::qWaitFor(
        [&] {
            return manager.ClientCount() > client &&
                   !manager.Events(client).filter(QRegularExpression("^register previous=")).isEmpty();
        },
        kWaitMs);
}

bool WaitForEvent(const SessionManager& manager, int client, const QString& event)
{
    return QTest::qWaitFor([&] { return manager.Events(client).contains(event); }, kWaitMs);
}

bool WaitForEnd(QProcess& process)
{
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs);
}

// Closes window through the window manager and answers Yes: the program
// ends normally, with 0.
bool ClosedWithYes(const QString& display, const QString& window, QProcess& process)
{
    Tool(display, "wmctrl", {"-i", "-c", window});
    QString confirm;
    if (!WaitForWindow(display, "Confirm", &confirm)) return false;
    PressIn(display, confirm, "Return");
    return WaitForEnd(process) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

    QProcess xvfb_;
    QProcess wm_;
    QString noGlxDisplay_;
    qint64 xvfbPid_ = 0;

    static bool StaleSocket(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (!QFileInfo::exists(path) || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool refused =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
        ::close(fd);
        return refused;
    }

    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (process.waitForFinished(kWaitMs)) return;
        qWarning("%s did not end on SIGTERM", qPrintable(process.program()));
        process.kill();
        process.waitForFinished();
    }

public:
    ~TestProgram() override
    {
        // Also when a test stopped early.
        Stop(wm_);
        Stop(xvfb_);
    }

private slots:
    void initTestCase()
    {
        // A display of its own, without the GLX extension.
        QString display;
        const bool started = StartXvfb(xvfb_, {"-screen", "0", "1024x768x24", "-extension", "GLX"}, display);
        xvfbPid_ = xvfb_.processId();
        QVERIFY(started);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        wm_.setProcessEnvironment(env);
        wm_.start("openbox", {});
        // openbox now and then quits at once on a fresh server; start it again.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (wm_.state() == QProcess::NotRunning) wm_.start("openbox", {});
                return Tool(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            },
            kWaitMs));

        noGlxDisplay_ = display;
    }

    void cleanupTestCase()
    {
        // SIGTERM lets the server remove its socket and lock file; a killed
        // one leaves them for the next server to trip over.
        Stop(wm_);
        Stop(xvfb_);
        QCOMPARE(xvfb_.exitStatus(), QProcess::NormalExit);
        const QString number = noGlxDisplay_.mid(1);
        QVERIFY(!number.isEmpty());
        // Another server may take the number at once; only a socket nobody
        // listens on, or a lock file naming our server, is left over.
        QVERIFY2(!StaleSocket("/tmp/.X11-unix/X" + number), qPrintable("stale socket of " + noGlxDisplay_));
        QFile lock("/tmp/.X" + number + "-lock");
        QVERIFY2(!lock.open(QIODevice::ReadOnly) || lock.readAll().trimmed().toLongLong() != xvfbPid_,
                 qPrintable("stale lock file of " + noGlxDisplay_));
    }

    void withoutDisplayExitsWithMessage_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");   // QT_QPA_PLATFORM; empty: unset
        QTest::addColumn<bool>("waylandPlugin"); // a stand-in for the Wayland plugin is found
        const QString ours = qEnvironmentVariable("DISPLAY");
        const QString noScreen = ours.section('.', 0, 0) + ".5";
        QTest::newRow("DISPLAY unset") << QString() << QString() << false;
        QTest::newRow("no server there") << QStringLiteral(":987") << QString() << false;
        QTest::newRow("a screen the server does not have") << noScreen << QString() << false;
        QTest::newRow("wayland;xcb, a screen the server does not have") << noScreen << "wayland;xcb" << false;
        QTest::newRow("XCB, no server there") << QStringLiteral(":987") << "XCB" << false;
        QTest::newRow("wayland, no compositor") << ours << "wayland" << false;
        QTest::newRow("wayland plugin there, no compositor") << ours << "wayland" << true;
        QTest::newRow("xcb with options, no server there") << QStringLiteral(":987") << "xcb:nograb" << false;
        QTest::newRow("no name in the list") << ours << ";" << false;
        QTest::newRow("no such platform") << ours << "bogus" << false;
    }

    void withoutDisplayExitsWithMessage()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(bool, waylandPlugin);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        // No compositor listens in an empty runtime folder.
        QTemporaryDir runtime;
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // Only looked for: never loaded, as no compositor answers.
        QTemporaryDir plugins;
        if (waylandPlugin) {
            QVERIFY(QDir(plugins.path()).mkpath("platforms"));
            QFile plugin(plugins.filePath("platforms/libqwayland-generic.so"));
            QVERIFY(plugin.open(QIODevice::WriteOnly));
            env.insert("QT_PLUGIN_PATH", plugins.path());
        }
        if (display.isEmpty())
            env.remove("DISPLAY");
        else
            env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start(CUBEDEMO_EXE, {});
        QVERIFY(p.waitForFinished(kWaitMs));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit); // no abort, no core
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        QVERIFY2(err.startsWith("cubedemo4: cannot open display"), qPrintable(err));
        QVERIFY(!err.contains('\n'));
        if (waylandPlugin)
            QVERIFY2(err.contains("no Wayland compositor at \"" + runtime.path() + "/wayland-0\""), qPrintable(err));
    }

    // A compositor that accepts and never answers: the program comes up on
    // the X display after the limit, saying so once.
    void silentCompositorFallsBackToX11()
    {
        QTemporaryDir runtime;
        const QString socket = runtime.filePath("wayland-silent");
        SilentPeer compositor(socket.toStdString());
        QVERIFY(compositor.Listening());
        // The Wayland plugin only has to be found: the probe decides first.
        QTemporaryDir plugins;
        QVERIFY(QDir(plugins.path()).mkpath("platforms"));
        QFile plugin(plugins.filePath("platforms/libqwayland-generic.so"));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray pluginPath = qgetenv("QT_PLUGIN_PATH");
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("QT_QPA_PLATFORM");
        qputenv("WAYLAND_DISPLAY", socket.toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("QT_PLUGIN_PATH", plugins.path().toLocal8Bit());
        RunningProgram program;
        const bool started = program.Start(qEnvironmentVariable("DISPLAY"));
        qunsetenv("WAYLAND_DISPLAY");
        runtimeDir.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtimeDir);
        pluginPath.isNull() ? qunsetenv("QT_PLUGIN_PATH") : qputenv("QT_PLUGIN_PATH", pluginPath);
        if (!platform.isNull()) qputenv("QT_QPA_PLATFORM", platform);
        QVERIFY(started);
        QCOMPARE(compositor.Accepted(), 1);
        const QString display = program.display;
        if (const QString box = WindowId(display, "cubedemo4"); !box.isEmpty()) PressIn(display, box, "Return");
        QCOMPARE(program.ErrorLines().filter("Wayland"),
                 QStringList{"cubedemo4: the Wayland compositor at \"" + socket +
                             "\" did not answer within 2 s, using XWayland"});
        QVERIFY(ClosedWithYes(display, program.window, program.process));
    }

    void unusableScaleFactorExitsWithMessage_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("kind");
        for (const char* factor : {"-1", "0", "1000", "1e308"}) QTest::newRow(factor) << factor << "out of range";
        QTest::newRow("garbage") << "garbage" << "not a number";
    }

    // Told before the toolkit starts, on a display that works.
    void unusableScaleFactorExitsWithMessage()
    {
        QFETCH(QString, factor);
        QFETCH(QString, kind);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", factor);
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        p.setProcessEnvironment(env);
        p.start(CUBEDEMO_EXE, {});
        const bool ended = p.waitForFinished(kWaitMs);
        if (!ended) p.kill();
        p.waitForFinished();
        QVERIFY2(ended, "still running");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
                 "cubedemo4: QT_SCALE_FACTOR \"" + factor + "\" is " + kind + "; the scale must be from 0.25 to 8\n");
    }

    void withoutVisualExitsWithMessage_data()
    {
        QTest::addColumn<QStringList>("screen");
        QTest::addColumn<QString>("visual");
        QTest::newRow("8-bit PseudoColor") << QStringList{"-screen", "0", "640x480x8"} << "8-bit PseudoColor";
        QTest::newRow("8-bit TrueColor") << QStringList{"-screen", "0", "640x480x8", "-cc", "4"} << "8-bit TrueColor";
    }

    // One line and out, before any window shows.
    void withoutVisualExitsWithMessage()
    {
        QFETCH(QStringList, screen);
        QFETCH(QString, visual);
        OwnServer server;
        QVERIFY(server.Start(screen));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server.display);
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        p.setProcessEnvironment(env);
        p.start(CUBEDEMO_EXE, {});
        const bool ended = p.waitForFinished(kWaitMs);
        if (!ended) p.kill();
        p.waitForFinished();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(ended, qPrintable(QString("still running; %1 bytes on stderr").arg(err.size())));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(err, "cubedemo4: display \"" + server.display + "\" offers no visual to draw on (" + visual + ")\n");
    }

    void drawableDepthsStart_data()
    {
        QTest::addColumn<QString>("depth");
        for (const char* depth : {"15", "16", "30"}) QTest::newRow(depth) << QString::fromLatin1(depth);
    }

    void drawableDepthsStart()
    {
        QFETCH(QString, depth);
        OwnServer server;
        QVERIFY(server.Start({"-screen", "0", "1024x768x" + depth}));
        // No window manager here to hand a typed key to the cursor box, if
        // one opens: the form showing and staying up is what counts.
        RunningProgram program;
        program.display = server.display;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server.display);
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        program.process.setProcessEnvironment(env);
        program.process.start(CUBEDEMO_EXE, QStringList{});
        QVERIFY(program.process.waitForStarted());
        QVERIFY(WaitForWindow(server.display, "OpenGL Cube Demo 4"));
        QTest::qWait(500);
        QCOMPARE(program.process.state(), QProcess::Running);
        QVERIFY(program.ErrorLines().filter("offers no visual").isEmpty());
    }

    void helpAndVersionOpenNoWindow_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("output");
        QTest::newRow("--help") << "--help"
                                << "Usage: cubedemo4";
        QTest::newRow("--version") << "--version"
                                   << "cubedemo4 4.0";
    }

    // Printed and done: the display is never asked for (there is none).
    void helpAndVersionOpenNoWindow()
    {
        QFETCH(QString, option);
        QFETCH(QString, output);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        p.start(CUBEDEMO_EXE, {"--ignored", option});
        QVERIFY(p.waitForFinished(kWaitMs));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).startsWith(output));
        QVERIFY(p.readAllStandardError().isEmpty());
    }

    void missingMenuFontIsSaid_data()
    {
        QTest::addColumn<bool>("onlyDejaVu");
        QTest::newRow("fonts without Chinese") << true;
        QTest::newRow("the installed fonts") << false;
    }

    // Without a font for the menu captions, one line says what to install.
    void missingMenuFontIsSaid()
    {
        QFETCH(bool, onlyDejaVu);
        const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
        QTemporaryDir fonts;
        RunningProgram program;
        if (onlyDejaVu) {
            if (!QFileInfo(dejaVu).isDir()) QSKIP("no DejaVu fonts (fonts-dejavu-core)");
            QFile config(fonts.filePath("fonts.conf"));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                         "<fontconfig><dir>" +
                         dejaVu.toUtf8() + "</dir><cachedir>" + fonts.filePath("cache").toUtf8() +
                         "</cachedir></fontconfig>\n");
            config.close();
            program.environment.insert("FONTCONFIG_FILE", config.fileName());
        }
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY")));
        const QStringList said = program.ErrorLines().filter("font");
        if (onlyDejaVu)
            QCOMPARE(said, QStringList{"cubedemo4: no installed font has the characters of the menus (Traditional "
                                       "Chinese); install fonts-arphic-uming or fonts-noto-cjk"});
        else
            QCOMPARE(said, QStringList{});
    }

    void closeBoxAndWindowManagerAsk()
    {
        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY")));
        const QString display = program.display;

        // The close box (top right of the frame): No keeps it running.
        const QString geometry = Tool(display, "xdotool", {"getwindowgeometry", "--shell", program.window});
        QRect frame;
        for (const QString& line : geometry.split('\n')) {
            if (line.startsWith("X=")) frame.setX(line.mid(2).toInt());
            if (line.startsWith("Y=")) frame.setY(line.mid(2).toInt());
        }
        // openbox's default theme: the close button sits 11 px from the
        // frame's right edge, 10 px below its top.
        const QPoint closeButton(238 + 546 - 11, 179 + 10);
        Tool(display, "xdotool",
             {"mousemove", QString::number(closeButton.x()), QString::number(closeButton.y()), "click", "1"});
        QString confirm;
        QVERIFY(WaitForWindow(display, "Confirm", &confirm));
        PressIn(display, confirm, "Escape");
        QVERIFY(QTest::qWaitFor([&] { return WindowId(display, "Confirm").isEmpty(); }, kWaitMs));
        QCOMPARE(program.process.state(), QProcess::Running);
        const QImage before = Grab(display, program.window);
        QVERIFY(QTest::qWaitFor([&] { return Grab(display, program.window) != before; }, kWaitMs)); // still turning

        // The window manager's close request: Enter answers Yes and ends it.
        QVERIFY(ClosedWithYes(display, program.window, program.process));
    }

    void closeAskedWhileTheCursorFileStalls_data()
    {
        QTest::addColumn<QString>("end"); // "No", then Yes after the limit; "Yes"; "SIGTERM"
        QTest::addColumn<bool>("interruptsIgnored");
        QTest::newRow("No keeps it running") << "No" << false;
        QTest::newRow("Yes ends it") << "Yes" << false;
        QTest::newRow("Yes ends it, a read that ignores interrupts") << "Yes" << true;
        QTest::newRow("SIGTERM ends it, a read that ignores interrupts") << "SIGTERM" << true;
    }

    // The program's own cursor path leads, in a mount namespace of its own,
    // to a file whose read stalls for good: the close question is asked
    // while it waits, and Yes ends the program though the read never does,
    // even one that no signal can end (a hard-mounted dead share), as
    // SIGTERM does, window and all.
    void closeAskedWhileTheCursorFileStalls()
    {
        QFETCH(QString, end);
        QFETCH(bool, interruptsIgnored);
        // As a user, the mount namespace comes with a user namespace of its own.
        QStringList unshare{"--mount"};
        if (::geteuid() != 0) unshare << "--map-root-user";
        if (QProcess::execute("unshare", unshare + QStringList{"true"}) != 0) QSKIP("no mount namespace to be had");
        QTemporaryDir dir;
        using namespace ani_fixtures;
        StallingFs fs(StallingFs::Hold::Read, AniFile({.frames = {CursorFile(DibImage(Filled(32, 0xFFFF0000), 32))}}),
                      std::chrono::minutes(5),
                      interruptsIgnored ? StallingFs::Interrupts::Ignored : StallingFs::Interrupts::Answered);
        QString why;
        if (!fs.Mount(dir.path(), &why)) QSKIP(qPrintable(why));

        const QString display = qEnvironmentVariable("DISPLAY");
        RunningProgram program;
        // Whatever still waits in the file system is let go before the
        // program is waited for.
        const auto release = qScopeGuard([&] { fs.Release(); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        program.process.setProcessEnvironment(env);
        const QString setUp = QStringLiteral("mount -t tmpfs tmpfs /mnt && mkdir -p /mnt/f/ImageLib/AniIcon && "
                                             "mount --bind \"$1\" /mnt/f/ImageLib/AniIcon || exit 77; exec \"$2\"");
        program.process.start("unshare", unshare + QStringList{"--", "sh", "-c", setUp, "sh", dir.path(), CUBEDEMO_EXE});
        QVERIFY(program.process.waitForStarted());
        QVERIFY2(
            QTest::qWaitFor([&] { return fs.Holding() || program.process.state() == QProcess::NotRunning; }, kWaitMs),
            "the program never read its cursor file");
        if (program.process.state() == QProcess::NotRunning && program.process.exitCode() == 77)
            QSKIP(qPrintable("cannot mount in a namespace of its own: " + program.ErrorLines().join(' ')));
        QVERIFY2(fs.Holding(), qPrintable(program.ErrorLines().join('\n')));

        QString window;
        QVERIFY(WaitForWindow(display, "OpenGL Cube Demo 4", &window));
        if (end == "SIGTERM") {
            program.process.terminate();
            QVERIFY2(program.process.waitForFinished(kWaitMs), "the program does not end");
            QCOMPARE(program.process.exitStatus(), QProcess::CrashExit);
            QVERIFY(QTest::qWaitFor([&] { return WindowId(display, "OpenGL Cube Demo 4").isEmpty(); }, kWaitMs));
            QVERIFY(fs.Holding()); // the read goes on without it
            return;
        }
        Tool(display, "wmctrl", {"-i", "-c", window});
        QString confirm;
        QVERIFY(WaitForWindow(display, "Confirm", &confirm));
        QVERIFY(fs.Holding()); // asked while the read waits
        if (end == "Yes") {
            PressIn(display, confirm, "Return");
            QVERIFY2(program.process.waitForFinished(kWaitMs), "the program does not end");
            QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.process.exitCode(), 0);
            if (interruptsIgnored) QVERIFY(fs.Holding()); // the read goes on without it
            return;
        }
        PressIn(display, confirm, "Escape");
        QVERIFY(QTest::qWaitFor([&] { return WindowId(display, "Confirm").isEmpty(); }, kWaitMs));
        QCOMPARE(program.process.state(), QProcess::Running);

        // After the limit: the box and the line of a cursor not loaded.
        QString box;
        QVERIFY(WaitForWindow(display, "cubedemo4", &box));
        QVERIFY(fs.Holding());
        const QString cursorFile = kCursorFile;
        QVERIFY(
            QTest::qWaitFor([&] { return !program.ErrorLines().filter("cubedemo4: cursor file").isEmpty(); }, kWaitMs));
        QCOMPARE(
            program.ErrorLines().filter("cubedemo4: cursor file"),
            QStringList{"cubedemo4: cursor file " + cursorFile + " not loaded: cannot be read: timed out after 2 s"});
        // The reader left behind is no child of the program's: no zombie
        // waits for it to reap, whenever the read ends.
        const QString tasks = QStringLiteral("/proc/%1/task").arg(program.process.processId());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks + "/" + task + "/children");
            if (children.open(QIODevice::ReadOnly)) QCOMPARE(children.readAll().trimmed(), QByteArray());
        }
        PressIn(display, box, "Return");
        QVERIFY(QTest::qWaitFor([&] { return WindowId(display, "cubedemo4").isEmpty(); }, kWaitMs));
        const QImage before = Grab(display, window);
        QVERIFY(QTest::qWaitFor([&] { return Grab(display, window) != before; }, kWaitMs)); // turning

        QVERIFY(ClosedWithYes(display, window, program.process));
    }

    void sessionRequests_data()
    {
        QTest::addColumn<bool>("shutdown");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("answer"); // key pressed in the question; empty: none is asked
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("keepsRunning");
        const QString saved = "save-yourself-done success=1";
        QTest::newRow("checkpoint") << false << int(SessionManager::InteractNone) << QString() << QStringList{saved}
                                    << true;
        QTest::newRow("checkpoint, interaction allowed")
            << false << int(SessionManager::InteractAny) << QString() << QStringList{saved} << true;
        QTest::newRow("shutdown, No") << true << int(SessionManager::InteractAny) << "Escape"
                                      << QStringList{"interact-request", "interact-done cancel=1", saved} << true;
        QTest::newRow("shutdown, Yes") << true << int(SessionManager::InteractAny) << "Return"
                                       << QStringList{"interact-request", "interact-done cancel=0", saved} << false;
        QTest::newRow("shutdown, no interaction")
            << true << int(SessionManager::InteractNone) << QString() << QStringList{saved} << false;
        QTest::newRow("shutdown, interaction for errors only")
            << true << int(SessionManager::InteractErrors) << QString() << QStringList{saved} << false;
    }

    // The close question is asked only when the session ends and the user
    // may be asked; No cancels the shutdown. A shutdown that goes on ends
    // the program (the manager's Die).
    void sessionRequests()
    {
        QFETCH(bool, shutdown);
        QFETCH(int, style);
        QFETCH(QString, answer);
        QFETCH(QStringList, events);
        QFETCH(bool, keepsRunning);
        SessionManager manager;
        QVERIFY2(!manager.Address().isEmpty(), qPrintable(manager.Error()));
        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY"), {}, manager.Address()));
        const QString display = program.display;
        QVERIFY(WaitForClient(manager, 0));
        const qsizetype before = manager.Events(0).size();

        manager.SaveYourself(0, shutdown, SessionManager::InteractStyle(style));
        if (!answer.isEmpty()) {
            QString confirm;
            QVERIFY(WaitForWindow(display, "Confirm", &confirm));
            PressIn(display, confirm, answer);
        }
        QVERIFY2(WaitForEvent(manager, 0, "save-yourself-done success=1"), qPrintable(manager.Events(0).join(", ")));
        QCOMPARE(manager.Events(0).mid(before, events.size()), events);
        QVERIFY(WindowId(display, "Confirm").isEmpty());
        if (keepsRunning) {
            QCOMPARE(program.process.state(), QProcess::Running);
            QVERIFY(!manager.Events(0).contains("close")); // still in the session
            const QImage shot = Grab(display, program.window);
            QVERIFY(QTest::qWaitFor([&] { return Grab(display, program.window) != shot; }, kWaitMs));
        } else {
            QVERIFY(WaitForEnd(program.process));
            QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.process.exitCode(), 0);
            // Closed by the program, or found closed as the manager's Die
            // crossed the program's own close.
            QVERIFY(QTest::qWaitFor(
                [&] { return manager.Events(0).contains("close") || manager.Events(0).contains("io-error"); },
                kWaitMs));
        }
    }

    void shutdownWhileTheQuestionIsOpen_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("keepsRunning");
        QTest::newRow("No cancels the shutdown") << "Escape" << true;
        QTest::newRow("Yes lets it go on") << "Return" << false;
    }

    // The exit question open when the session ends answers the shutdown
    // too: nothing is answered before the user does.
    void shutdownWhileTheQuestionIsOpen()
    {
        QFETCH(QString, answer);
        QFETCH(bool, keepsRunning);
        SessionManager manager;
        QVERIFY2(!manager.Address().isEmpty(), qPrintable(manager.Error()));
        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY"), {}, manager.Address()));
        const QString display = program.display;
        QVERIFY(WaitForClient(manager, 0));
        Tool(display, "wmctrl", {"-i", "-c", program.window});
        QString confirm;
        QVERIFY(WaitForWindow(display, "Confirm", &confirm));
        const qsizetype before = manager.Events(0).size();
        manager.SaveYourself(0, true, SessionManager::InteractAny);
        QVERIFY(WaitForEvent(manager, 0, "interact-request"));
        // Time for an early answer to arrive, if one were sent.
        QTest::qWait(300);
        QCOMPARE(manager.Events(0).mid(before), QStringList{"interact-request"});
        QVERIFY(!WindowId(display, "Confirm").isEmpty()); // the one question

        PressIn(display, confirm, answer);
        QVERIFY2(WaitForEvent(manager, 0, "save-yourself-done success=1"), qPrintable(manager.Events(0).join(", ")));
        QCOMPARE(manager.Events(0).mid(before, 3),
                 (QStringList{"interact-request", QString("interact-done cancel=%1").arg(keepsRunning ? 1 : 0),
                              "save-yourself-done success=1"}));
        QVERIFY(QTest::qWaitFor([&] { return WindowId(display, "Confirm").isEmpty(); }, kWaitMs));
        if (keepsRunning) {
            const QImage shot = Grab(display, program.window);
            QVERIFY(QTest::qWaitFor([&] { return Grab(display, program.window) != shot; }, kWaitMs));
            QCOMPARE(program.process.state(), QProcess::Running);
            QVERIFY(!manager.Events(0).contains("close"));
        } else {
            QVERIFY(WaitForEnd(program.process));
            QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.process.exitCode(), 0);
        }
    }

    void dieEndsTheProgram_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("idle") << "idle";
        QTest::newRow("close question open") << "close";
        QTest::newRow("shutdown question open") << "shutdown";
    }

    void dieEndsTheProgram()
    {
        QFETCH(QString, state);
        SessionManager manager;
        QVERIFY2(!manager.Address().isEmpty(), qPrintable(manager.Error()));
        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY"), {}, manager.Address()));
        QVERIFY(WaitForClient(manager, 0));
        if (state != "idle") {
            if (state == "close")
                Tool(program.display, "wmctrl", {"-i", "-c", program.window});
            else
                manager.SaveYourself(0, true, SessionManager::InteractAny);
            QVERIFY(WaitForWindow(program.display, "Confirm"));
        }
        manager.Die(0);
        QVERIFY(WaitForEnd(program.process));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QVERIFY(WaitForEvent(manager, 0, "close"));
    }

    // The question stays the user's; the program goes on without a manager.
    void managerGoneWhileAsking()
    {
        auto manager = std::make_unique<SessionManager>();
        QVERIFY2(!manager->Address().isEmpty(), qPrintable(manager->Error()));
        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY"), {}, manager->Address()));
        const QString display = program.display;
        QVERIFY(WaitForClient(*manager, 0));
        manager->SaveYourself(0, true, SessionManager::InteractAny);
        QString confirm;
        QVERIFY(WaitForWindow(display, "Confirm", &confirm));
        manager.reset();
        PressIn(display, confirm, "Escape");
        QVERIFY(QTest::qWaitFor([&] { return WindowId(display, "Confirm").isEmpty(); }, kWaitMs));
        const QImage shot = Grab(display, program.window);
        QVERIFY(QTest::qWaitFor([&] { return Grab(display, program.window) != shot; }, kWaitMs));
        QCOMPARE(program.process.state(), QProcess::Running);
        QVERIFY(ClosedWithYes(display, program.window, program.process));
    }

    // Restarted as it asked to be, the program is the same client again.
    void restartRejoinsTheSession()
    {
        SessionManager manager;
        QVERIFY2(!manager.Address().isEmpty(), qPrintable(manager.Error()));
        QStringList restart;
        QString id;
        {
            RunningProgram first;
            QVERIFY(first.Start(qEnvironmentVariable("DISPLAY"), {}, manager.Address()));
            QVERIFY(WaitForClient(manager, 0));
            // The session is saved first, as before any restart.
            manager.SaveYourself(0, false, SessionManager::InteractNone);
            QVERIFY(WaitForEvent(manager, 0, "save-yourself-done success=1"));
            id = manager.ClientId(0);
            restart = manager.RestartCommand(0);
            QCOMPARE(restart, (QStringList{CUBEDEMO_EXE, "-session", id}));
            manager.Die(0);
            QVERIFY(WaitForEnd(first.process));
        }
        RunningProgram second;
        QVERIFY(second.Start(qEnvironmentVariable("DISPLAY"), {}, manager.Address(), restart.mid(1)));
        QVERIFY(WaitForClient(manager, 1));
        QCOMPARE(manager.Events(1).value(0), "register previous=" + id + " id=" + id);
        QCOMPARE(manager.ClientId(1), id);
        manager.Die(1);
        QVERIFY(WaitForEnd(second.process));
        QCOMPARE(second.process.exitCode(), 0);
    }

    // A session the manager does not know: the program registers anew.
    void unknownSessionRegistersAnew()
    {
        SessionManager manager;
        QVERIFY2(!manager.Address().isEmpty(), qPrintable(manager.Error()));
        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY"), {}, manager.Address(), {"-session", "nosuch"}));
        QVERIFY(WaitForClient(manager, 0));
        const QStringList events = manager.Events(0);
        QCOMPARE(events.value(0), "register refused previous=nosuch");
        QCOMPARE(events.value(1), "register previous= id=" + manager.ClientId(0));
        QVERIFY(!manager.ClientId(0).isEmpty());
        manager.Die(0);
        QVERIFY(WaitForEnd(program.process));
        QCOMPARE(program.process.exitCode(), 0);
    }

    void unusableSessionManager_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line"); // what is said; a trailing "*": that start
        QTest::newRow("accepts and never answers") << "silent" << "no answer from \"%1\" within 2 s";
        QTest::newRow("no address") << "%%garbage:::@@"
                                    << "Could not open network socket (can't get address for %%garbage:::@@*";
        QTest::newRow("a host that is not this one")
            << "local/nosuchhost:/nonexistent" << "Could not open network socket (Cannot connect to non-local host nosuchhost)";
        QTest::newRow("a line break in it") << "local/a\nb:/x" << "\"local/a?b:/x\" is not an address";
    }

    // The program starts without the manager, after one line of ours and
    // none of the library's, and is not held longer than the limit.
    void unusableSessionManager()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath("sm");
        SilentPeer peer(path.toStdString());
        QVERIFY(peer.Listening());
        const QString address = kind == "silent" ? "local/" + QSysInfo::machineHostName() + ":" + path : kind;
        line = "cubedemo4: session management error: " + line.replace("%1", address);

        RunningProgram program;
        QVERIFY(program.Start(qEnvironmentVariable("DISPLAY"), {}, address));
        const QString display = program.display;
        if (kind == "silent") QVERIFY(peer.Accepted() > 0);
        // A cursor box that came after Start's wait.
        if (const QString box = WindowId(display, "cubedemo4"); !box.isEmpty()) PressIn(display, box, "Return");
        const QStringList errors = program.ErrorLines();
        QVERIFY2(errors.filter("_IceTrans").isEmpty(), qPrintable(errors.join('\n')));
        const QStringList said = errors.filter("session management");
        QCOMPARE(said.size(), 1);
        if (line.endsWith('*'))
            QVERIFY2(said[0].startsWith(line.chopped(1)), qPrintable(said[0]));
        else
            QCOMPARE(said[0], line);

        QVERIFY(ClosedWithYes(display, program.window, program.process));
    }

    void displayWithoutGlxStillRuns_data()
    {
        QTest::addColumn<QString>("glIntegration");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("no GLX, EGL takes over") << QString() << true;
        QTest::newRow("no GL at all") << QStringLiteral("none") << false;
    }

    void displayWithoutGlxStillRuns()
    {
        QFETCH(QString, glIntegration);
        QFETCH(bool, drawn);
        {
            RunningProgram program;
            const QString display = noGlxDisplay_;
            QVERIFY(!display.isEmpty());
            QVERIFY(program.Start(display, glIntegration));
            QTest::qWait(500);
            QCOMPARE(program.process.state(), QProcess::Running);
            // Window, menu and status bar are there; without GL the client
            // area stays black.
            const QImage shot = Grab(display, program.window);
            QVERIFY(!shot.isNull());
            QCOMPARE(shot.size(), QSize(544, 402));
            bool anyLit = false;
            for (int y = 30; y < shot.height() - 30; y += 4)
                for (int x = 0; x < shot.width(); x += 4) anyLit = anyLit || shot.pixelColor(x, y) != QColor(Qt::black);
            QCOMPARE(anyLit, drawn);
            const QColor statusBar = shot.pixelColor(shot.width() - 20, shot.height() - 10);
            QVERIFY(statusBar.lightness() > 150);
            // Without GL, one line says so; nothing is said otherwise.
            const QStringList errors = program.ErrorLines();
            QCOMPARE(errors.filter("no OpenGL context").size(), drawn ? 0 : 1);
            // Without the cursor file (its box was answered), one line said
            // which file and why.
            const QString cursorFile = kCursorFile;
            const QStringList cursor = errors.filter("cubedemo4: cursor file ");
            QCOMPARE(cursor.size(), QFile::exists(cursorFile) ? 0 : 1);
            if (!cursor.isEmpty())
                QCOMPARE(cursor[0], "cubedemo4: cursor file " + cursorFile + " not loaded: no such file");
            QVERIFY(ClosedWithYes(display, program.window, program.process));
        }
    }
};

QTEST_MAIN(TestProgram)
#include "test_program.moc"
