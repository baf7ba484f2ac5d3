// SPDX-License-Identifier: MIT
// The program natively on a headless sway of its own that ends under it:
// one line says the connection broke. Skipped without sway or Qt's Wayland
// plugin. Compositors refuse to run as root: then both run as nobody.

#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

namespace {

// The limit for each wait: sway's start, the window showing, and the program's exit.
constexpr int kWaitMs = 30000;

// As root, setpriv runs the command as nobody:nogroup with no supplementary groups; otherwise the
// command is returned unchanged.
QStringList AsUser(const QStringList& command)
{
    if (::geteuid() != 0) return command;
    return QStringList{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"} + command;
}

// The program as nobody can run it: as root, a copy in folder with the
// helpers it finds beside it (../libexec), since the build may sit in a
// 0700 home.
QString ReachableProgram(const QString& folder)
{
    // The program's path, fixed when the test is built.
    const QString program = QStringLiteral(CUBEDEMO_EXE);
    if (::geteuid() != 0) return program;
    const QFileInfo info(program);
    const QString app = folder + "/app";
    QDir().mkpath(app);
    QFile::copy(program, app + "/" + info.fileName());
    const QString libexec = info.dir().absoluteFilePath("../libexec");
    // The helpers are copied so that ../libexec, seen from the copied program, resolves the same
    // way. chmod a+rX then lets nobody read and enter everything.
    if (QFileInfo::exists(libexec)) QProcess::execute("cp", {"-r", libexec, folder + "/"});
    QProcess::execute("chmod", {"-R", "a+rX", folder});
    return app + "/" + info.fileName();
}

} // namespace

class TestCompositorGone : public QObject {
    Q_OBJECT

private slots:
    void lossToldOnce()
    {
        if (QStandardPaths::findExecutable("sway").isEmpty()) QSKIP("sway is not installed");
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        if (!QFile::exists(plugins + "/platforms/libqwayland-generic.so"))
            QSKIP("Qt's Wayland plugin is not installed (qt6-wayland)");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // 0755, so that nobody can pass through the work folder to the folders inside.
        QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
        const QString runtime = work.filePath("runtime");
        const QString clientRuntime = work.filePath("client-runtime");
        QFile config(work.filePath("config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("output HEADLESS-1 resolution 800x600\nxwayland disable\n");
        config.close();
        config.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        for (const QString& folder : {runtime, clientRuntime}) {
            QVERIFY(QDir().mkdir(folder));
            // Owner-only folders, one for sway and one for the program. Under root they are handed
            // to nobody, who runs both.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (::geteuid() == 0) QCOMPARE(QProcess::execute("chown", {"nobody", folder}), 0);
        }

        QProcess sway;
        sway.setProcessChannelMode(QProcess::MergedChannels);
        // env -i empties the environment, so sway sees only these variables. It uses a headless
        // output, no input devices and the pixman renderer.
        const QStringList swayCommand = AsUser(
            {"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-1",
             "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "sway", "-c",
             config.fileName()});
        sway.start(swayCommand.first(), swayCommand.mid(1));
        QVERIFY(sway.waitForStarted());
        // sway's own process id is in its IPC socket's name.
        qint64 swayPid = 0;
        // Waits until both the IPC socket and wayland-1 exist. For "sway-ipc.65534.4321.sock",
        // section 2 is 4321, the pid later sent SIGTERM.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QStringList ipc = QDir(runtime).entryList({"sway-ipc.*.sock"}, QDir::System);
                         if (ipc.isEmpty() || !QFile::exists(runtime + "/wayland-1")) return false;
                         swayPid = ipc.first().section('.', 2, 2).toLongLong();
                         return true;
                     },
                     kWaitMs),
                 qPrintable("sway did not start: " + sway.readAll()));
        QVERIFY(swayPid > 0);

        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        // The program gets its own runtime folder and reaches sway's socket by absolute path, with
        // Wayland forced and software GL.
        const QStringList programCommand = AsUser(
            {"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + clientRuntime,
             "WAYLAND_DISPLAY=" + runtime + "/wayland-1", "QT_QPA_PLATFORM=wayland", "LIBGL_ALWAYS_SOFTWARE=1",
             ReachableProgram(work.filePath("reachable"))});
        program.start(programCommand.first(), programCommand.mid(1));
        QVERIFY(program.waitForStarted());
        // Up once sway shows its window.
        const QString swaySock = runtime + "/" + QDir(runtime).entryList({"sway-ipc.*.sock"}, QDir::System).first();
        QVERIFY(QTest::qWaitFor(
            [&] {
                QProcess tree;
                tree.start("swaymsg", {"-s", swaySock, "-t", "get_tree"});
                tree.waitForFinished(5000);
                // Polls sway's tree until the program's window title appears, which shows the
                // program is connected and drawing.
                return tree.readAllStandardOutput().contains("OpenGL Cube Demo 4");
            },
            kWaitMs));

        // The cursor box answered (wtype: a keyboard of its own), so the
        // scene turns: then more than one thread is at the connection.
        const QStringList typeEnter =
            AsUser({"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-1",
                    "wtype", "-k", "Return"});
        // Skipped if wtype is absent; the test then goes on without the key press.
        if (!QStandardPaths::findExecutable("wtype").isEmpty()) QProcess::execute(typeEnter.first(), typeEnter.mid(1));
        QTest::qWait(1000);
        // The program must still be alive before the compositor is stopped; otherwise the later
        // checks would prove nothing.
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(swayPid), SIGTERM);
        // The program must exit by itself. If it does not, it is killed and the failure is
        // reported only after both processes are gone.
        const bool ended = program.waitForFinished(kWaitMs);
        if (!ended) program.kill();
        program.waitForFinished();
        sway.waitForFinished(kWaitMs);
        QVERIFY2(ended, "the program outlived its compositor");
        const QStringList lines =
            QString::fromLocal8Bit(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // Exactly one line may start with "The Wayland connection", and it must be the "broke"
        // form.
        QCOMPARE(lines.filter(QRegularExpression("^The Wayland connection ")),
                 QStringList{"The Wayland connection broke. Did the Wayland compositor die?"});
    }
};

QTEST_GUILESS_MAIN(TestCompositorGone)
#include "test_compositor_gone.moc"
