// SPDX-License-Identifier: MIT
// The start-up check's reading of QT_QPA_PLATFORM and of the command line.

#include <QtTest>

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/window_system.h"

using Names = std::vector<std::string>;
Q_DECLARE_METATYPE(Names)

class TestWindowSystem : public QObject {
    Q_OBJECT

private slots:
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
        const std::vector<std::string_view> views(storage.begin(), storage.end());
        const auto found = SessionToRejoin(views);
        QCOMPARE(found.has_value(), !session.isEmpty());
        if (found) QCOMPARE(QString::fromStdString(std::string(*found)), session);
    }
};

QTEST_APPLESS_MAIN(TestWindowSystem)
#include "test_window_system.moc"
