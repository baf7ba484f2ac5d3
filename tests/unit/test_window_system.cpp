// SPDX-License-Identifier: MIT
// The start-up check's reading of QT_QPA_PLATFORM and of the command line,
// and the choice of platform.

#include <QtTest>

#include <cstdlib>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/window_system.h"
#include "support/silent_peer.h"

using Names = std::vector<std::string>;
// Registers Names as a metatype, which QTest::addColumn<Names> and QFETCH need.
Q_DECLARE_METATYPE(Names)

// Puts the variables back as they were.
struct Restore {
    // Saves each variable's value and whether it was set at all, so that an unset variable and one
    // set to an empty value are restored differently.
    Restore(std::initializer_list<const char*> names)
    {
        for (const char* name : names) saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    // Variables that were set get their old value back, and the others are removed. This keeps one
    // row's environment from leaking into the next.
    ~Restore()
    {
        for (const auto& [name, value, set] : saved) set ? qputenv(name, value) : qunsetenv(name);
    }
    struct Saved {
        // Only the pointer is kept, so each name must outlive the Restore; the callers pass string
        // literals.
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved;
};

class TestWindowSystem : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test. The empty file is opened for writing and left empty, and
    // QT_PLUGIN_PATH is set before any plugin lookup can read the folders.
    void initTestCase()
    {
        // The Wayland plugin is only looked for: a stand-in file makes it
        // found on any machine (the plugin folders are read once).
        QVERIFY(plugins_.isValid() && QDir(plugins_.path()).mkpath("platforms"));
        QFile plugin(plugins_.filePath("platforms/libqwayland-generic.so"));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
        qputenv("QT_PLUGIN_PATH", plugins_.path().toLocal8Bit());
    }

    // Names are lowercased and cut at ':', empty entries are skipped, and unknown names are kept
    // in order. For example, "wayland-egl:opt=1;Xcb:nograb" gives wayland-egl and xcb. Only a
    // wholly empty setting gives the xcb default; ";" and ":x;" give an empty list.
    void platformNames_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<Names>("names");
        QTest::newRow("empty: the default") << "" << Names{"xcb"};
        QTest::newRow("one") << "xcb" << Names{"xcb"};
        QTest::newRow("any case") << "XCB" << Names{"xcb"};
        QTest::newRow("a list, in order") << "wayland;xcb" << Names{"wayland", "xcb"};
        QTest::newRow("options cut off") << "wayland-egl:opt=1;Xcb:nograb" << Names{"wayland-egl", "xcb"};
        QTest::newRow("empty entries left out") << ";xcb;;" << Names{"xcb"};
        QTest::newRow("only separators") << ";" << Names{};
        QTest::newRow("only options") << ":x;" << Names{};
        QTest::newRow("unknown names kept") << "bogus;xcb" << Names{"bogus", "xcb"};
    }

    void platformNames()
    {
        QFETCH(QString, setting);
        QFETCH(Names, names);
        QCOMPARE(platform::window_system::PlatformNames(setting.toStdString()), names);
    }

    // setting, WAYLAND_DISPLAY, the plugin there, the native problem (empty:
    // none) -> the platform set (empty: the user's stands), why native was
    // passed over, and which checks ran.
    void choosePlatform_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<QString>("nativeProblem");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("passedOver");
        QTest::addColumn<QString>("checks");
        const QString noGl = "no OpenGL on the Wayland compositor (no EGL display)";
        const QString noPlugin = "no Qt Wayland platform plugin";
        // Without WAYLAND_DISPLAY neither check runs, so xcb is chosen even when the native probe
        // would report a problem.
        QTest::newRow("X11") << ""
                             << "" << true << ""
                             << "xcb"
                             << ""
                             << "";
        QTest::newRow("X11, nothing of Wayland") << ""
                                                 << "" << false << noGl << "xcb"
                                                 << ""
                                                 << "";
        // With a display, the plugin check runs first and the native probe second. Wayland is
        // chosen only when both pass.
        QTest::newRow("Wayland, all there: native") << ""
                                                    << "wayland-0" << true << ""
                                                    << "wayland"
                                                    << ""
                                                    << "plugin native";
        // A WAYLAND_DISPLAY given as a full path is handled like a bare name.
        QTest::newRow("Wayland by path") << ""
                                         << "/run/x/wayland-1" << true << ""
                                         << "wayland"
                                         << ""
                                         << "plugin native";
        // A native problem leads to xcb, and the probe's message becomes the reason native was
        // passed over.
        QTest::newRow("Wayland, no GL there") << ""
                                              << "wayland-0" << true << noGl << "xcb" << noGl << "plugin native";
        // A missing plugin stops the decision early, so the native probe never runs.
        QTest::newRow("Wayland, no plugin: never probed") << ""
                                                          << "wayland-0" << false << ""
                                                          << "xcb" << noPlugin << "plugin";
        // Any user setting, even an unknown name or a list, leaves the platform empty and runs no
        // checks, whatever Wayland's state.
        QTest::newRow("user's xcb on Wayland") << "xcb"
                                               << "wayland-0" << true << ""
                                               << ""
                                               << ""
                                               << "";
        QTest::newRow("user's wayland on X11") << "wayland"
                                               << "" << false << ""
                                               << ""
                                               << ""
                                               << "";
        QTest::newRow("user's wayland, no GL there") << "wayland"
                                                     << "wayland-0" << true << noGl << ""
                                                     << ""
                                                     << "";
        QTest::newRow("user's list") << "wayland;xcb"
                                     << "wayland-0" << false << noGl << ""
                                     << ""
                                     << "";
        QTest::newRow("user's unknown name") << "bogus"
                                             << "wayland-0" << true << ""
                                             << ""
                                             << ""
                                             << "";
    }

    void choosePlatform()
    {
        QFETCH(QString, setting);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, plugin);
        QFETCH(QString, nativeProblem);
        QFETCH(QString, platform);
        QFETCH(QString, passedOver);
        QFETCH(QString, checks);
        QStringList ran;
        // Each callback appends its name to ran. The checks column therefore tests both which
        // checks ran and in what order.
        const auto choice = platform::window_system::ChoosePlatform(
            setting.toStdString(), waylandDisplay.toStdString(),
            [&] {
                ran << "plugin";
                return plugin;
            },
            [&]() -> std::optional<std::string> {
                ran << "native";
                // An empty nativeProblem in the row means the probe reports no problem (nullopt).
                if (nativeProblem.isEmpty()) return std::nullopt;
                return nativeProblem.toStdString();
            });
        QCOMPARE(QString::fromStdString(choice.platform), platform);
        QCOMPARE(QString::fromStdString(choice.passedOver.value_or("")), passedOver);
        // Checked separately, because value_or("") alone cannot tell nullopt from an empty reason.
        QCOMPARE(choice.passedOver.has_value(), !passedOver.isEmpty());
        QCOMPARE(ran.join(' '), checks);
    }

    // From the environment, with no compositor anywhere: QT_QPA_PLATFORM
    // as set afterwards, and why native was passed over.
    void choosePlatformFromEnvironment_data()
    {
        // A null QByteArray means unset and an empty one means set to "". The "empty setting" row
        // expects xcb, so an empty QT_QPA_PLATFORM counts as no choice.
        QTest::addColumn<QByteArray>("setting"); // null: unset
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<QByteArray>("platform");
        // "%1" is replaced at run time by this row's temporary folder, whose path changes on each
        // run.
        QTest::addColumn<QString>("passedOver"); // %1: the runtime folder
        QTest::newRow("X11") << QByteArray() << QByteArray() << true << QByteArray("xcb") << "";
        QTest::newRow("empty setting: none") << QByteArray("") << QByteArray() << true << QByteArray("xcb") << "";
        QTest::newRow("empty WAYLAND_DISPLAY: X11")
            << QByteArray() << QByteArray("") << true << QByteArray("xcb") << "";
        QTest::newRow("the user's stands")
            << QByteArray("wayland") << QByteArray("wayland-0") << true << QByteArray("wayland") << "";
        // A bare name is looked up under XDG_RUNTIME_DIR. Nothing listens there, so xcb is chosen
        // and the reason gives the full socket path.
        QTest::newRow("no compositor there") << QByteArray() << QByteArray("wayland-7") << true << QByteArray("xcb")
                                             << "no Wayland compositor at \"%1/wayland-7\"";
        // An absolute WAYLAND_DISPLAY is used as it stands, not joined to the runtime folder.
        QTest::newRow("no compositor at the path") << QByteArray() << QByteArray("%1/elsewhere") << true
                                                   << QByteArray("xcb") << "no Wayland compositor at \"%1/elsewhere\"";
        QTest::newRow("no runtime folder") << QByteArray() << QByteArray("wayland-0") << false << QByteArray("xcb")
                                           << "XDG_RUNTIME_DIR is not set (Wayland)";
    }

    void choosePlatformFromEnvironment()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(bool, runtimeDir);
        QFETCH(QByteArray, platform);
        QFETCH(QString, passedOver);
        // A fresh, empty folder for each row, so no socket can exist in it.
        QTemporaryDir runtime;
        const QByteArray folder = runtime.path().toLocal8Bit();
        // Declared before the variables are changed, so they are put back even when a QCOMPARE
        // returns early.
        const Restore restore{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
        if (setting.isNull())
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", setting);
        if (waylandDisplay.isNull())
            qunsetenv("WAYLAND_DISPLAY");
        else
            qputenv("WAYLAND_DISPLAY", QByteArray(waylandDisplay).replace("%1", folder));
        if (runtimeDir)
            qputenv("XDG_RUNTIME_DIR", folder);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // This form reads the environment itself and writes its choice into QT_QPA_PLATFORM, which
        // the next line checks. In the "the user's stands" row, wayland stays as set.
        const auto choice = platform::window_system::ChoosePlatform();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
        QCOMPARE(QString::fromStdString(choice.passedOver.value_or("")),
                 QString(passedOver).replace("%1", runtime.path()));
    }

    // A compositor that accepts and never answers (or is stopped) is passed
    // over once the limit is reached; the probe does not wait for good.
    void silentCompositorPassedOver()
    {
        QTemporaryDir runtime;
        const QString socket = runtime.filePath("wayland-silent");
        SilentPeer compositor(socket.toStdString());
        QVERIFY(compositor.Listening());
        const Restore restore{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
        qunsetenv("QT_QPA_PLATFORM");
        // A bare name, resolved against XDG_RUNTIME_DIR to the socket SilentPeer listens on.
        qputenv("WAYLAND_DISPLAY", "wayland-silent");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // On a thread of its own, so that a probe that hangs fails the test
        // instead of holding it.
        auto answer = std::make_shared<std::promise<platform::window_system::PlatformChoice>>();
        auto chosen = answer->get_future();
        std::thread([answer] { answer->set_value(platform::window_system::ChoosePlatform()); }).detach();
        // Ten seconds is well above the 2 s limit named in the expected message, so only a probe
        // that never gives up fails here.
        QVERIFY2(chosen.wait_for(std::chrono::seconds(10)) == std::future_status::ready, "the probe still waits");
        const auto choice = chosen.get();
        QCOMPARE(choice.platform, std::string("xcb"));
        QCOMPARE(QString::fromStdString(choice.passedOver.value_or("")),
                 "the Wayland compositor at \"" + socket + "\" did not answer within 2 s");
        // One accepted connection shows the probe really connected. The socket was not merely
        // missing: it was the silence that caused the pass-over.
        QCOMPARE(compositor.Accepted(), 1);
    }

    // What the toolkit would crash on, show nothing with, or not read at all
    // is refused; the usual scales pass.
    void scaleFactor_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("problem"); // empty: none
        const QString range = "; the scale must be from 0.25 to 8";
        // Accepted values include both bounds 0.25 and 8, spaces around the number, a leading '+',
        // ".5" and exponent form. The empty value reports no problem.
        for (const char* usable : {"1", "1.5", "2", "3", "0.25", "8", " 2 ", "+1.25", ".5", "2e0", ""})
            QTest::newRow(usable) << QByteArray(usable) << QString();
        // Zero, negatives including "-0", values just outside the range, overflowing exponents,
        // nan and inf all count as out of range rather than as not a number.
        for (const char* out : {"-1", "0", "-0", "0.2", "8.01", "1000", "1e308", "1e999", "-1e999", "nan", "inf"})
            QTest::newRow(out) << QByteArray(out) << QString("QT_SCALE_FACTOR \"%1\" is out of range").arg(out) + range;
        for (const char* garbage : {"abc", "1.5x", "1,5", "0x2", "2 3", "++1", " ", "e"})
            QTest::newRow(garbage) << QByteArray(garbage) << QString("QT_SCALE_FACTOR \"%1\" is not a number").arg(garbage) + range;
        // The line break shows as '?', so the message stays on one line.
        QTest::newRow("a line break, shown as one line")
            << QByteArray("1\n2") << "QT_SCALE_FACTOR \"1?2\" is not a number" + range;
        // 5000 nines parse as a number too large for the range. The value is shown as its first 40
        // characters followed by "...".
        QTest::newRow("a long value, cut") << QByteArray(5000, '9')
                                           << "QT_SCALE_FACTOR \"" + QString(40, '9') + "...\" is out of range" + range;
    }

    void scaleFactor()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, problem);
        const auto found = platform::window_system::ScaleFactorProblem(value.constData());
        QCOMPARE(found ? QString::fromStdString(*found) : QString(), problem);
        // A null value (variable unset) never reports a problem.
        QVERIFY(!platform::window_system::ScaleFactorProblem(nullptr));
    }

    // Both "-session" and "--session" are recognised, and the first occurrence's id wins. A flag
    // with nothing after it gives none, and "-sessionx" does not match.
    void sessionToRejoin_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("session"); // empty: none
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("as restarted") << QStringList{"-session", "10ab"} << "10ab";
        QTest::newRow("two dashes") << QStringList{"--session", "10ab"} << "10ab";
        QTest::newRow("among others") << QStringList{"x", "-session", "10ab", "-session", "2"} << "10ab";
        QTest::newRow("no id after it") << QStringList{"-session"} << QString();
        QTest::newRow("other options only") << QStringList{"--version", "-sessionx", "1"} << QString();
    }

    void sessionToRejoin()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, session);
        std::vector<std::string> storage;
        for (const QString& argument : arguments) storage.push_back(argument.toStdString());
        // storage owns the text the views point into, so it stays alive through the call and the
        // comparison.
        const std::vector<std::string_view> views(storage.begin(), storage.end());
        const auto found = SessionToRejoin(views);
        QCOMPARE(found.has_value(), !session.isEmpty());
        if (found) QCOMPARE(QString::fromStdString(std::string(*found)), session);
    }

private:
    // Lives as long as the test object, so the plugin folder stays in place for every test.
    QTemporaryDir plugins_;
};

QTEST_APPLESS_MAIN(TestWindowSystem)
#include "test_window_system.moc"
