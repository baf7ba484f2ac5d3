// SPDX-License-Identifier: MIT
#include <QtTest>

#include <cmath>
#include <functional>
#include <set>

#include "anim/clock.h"
#include "anim/key_table.h"
#include "anim/status_text.h"
#include "anim/view_state.h"
#include "support/default_view.h"

namespace {

// Keeps only the text of each panel from StatusPanelTexts, in the order given, so a view can be
// compared with a list built by Panels or DefaultPanels.
QStringList PanelTexts(const ViewState& view)
{
    QStringList texts;
    for (const PanelText& panel : StatusPanelTexts(view)) {
        texts << QString::fromStdString(panel.text);
    }
    return texts;
}

// Builds the six expected panel texts from already formatted numbers, in the order
// StatusPanelTexts must give them; only the scale gets a trailing percent sign, so Panels("0",
// "1", "0", "15", "8", "100") is the default view with its step raised to 15.
QStringList Panels(const char* rx, const char* ry, const char* rz, const char* step, const char* depth,
                   const char* scale)
{
    return {QString("Rx=") + rx,       QString("Ry=") + ry,       QString("Rz=") + rz,
            QString("dAngle=") + step, QString("Depth=") + depth, QString("Scale=") + scale + "%"};
}

QStringList DefaultPanels() { return Panels("0", "1", "0", "5", "8", "100"); }

// Every value one field can take from the default by any mix of the given
// keys. Bounded, so a limit that fails to hold ends the search instead of
// running on.
std::set<float> Reachable(const QByteArray& keys, const std::function<float(const ViewState&)>& field)
{
    // Depth-first search: a state is explored further only when its field value is new, so two
    // states that differ elsewhere but share this value count once.
    std::set<float> seen;
    std::vector<ViewState> open{DefaultView()};
    seen.insert(field(open.front()));
    // The 1000-value cap is what ends the search when a limit fails and values keep growing.
    while (!open.empty() && seen.size() < 1000) {
        const ViewState state = open.back();
        open.pop_back();
        for (const char key : keys) {
            ViewState next = state;
            // Keys are applied outside full screen and the returned action is ignored; only the
            // state matters here.
            ApplyKey(next, key, false);
            // insert reports second as true only for a value not yet seen, and only then is the
            // state pushed for further keys.
            if (seen.insert(field(next)).second) {
                open.push_back(next);
            }
        }
    }
    return seen;
}

} // namespace

class TestAnim : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        ViewState view;
        // A marker in a field outside the defaults, so the last check shows
        // AssignViewStateDefaults leaves it as it was.
        view.FSatColor[0] = 0.5f;
        AssignViewStateDefaults(view);
        QCOMPARE(view.FAngle, 0.0f);
        QCOMPARE(view.FAngleStep, 5.0f);
        QCOMPARE(view.FAxisX, 0.0f);
        QCOMPARE(view.FAxisY, 1.0f);
        QCOMPARE(view.FAxisZ, 0.0f);
        QCOMPARE(view.FScale, 1.0f);
        QCOMPARE(view.FDepth, 8.0f);
        QVERIFY(view.FShowSatellite);
        QCOMPARE(view.FSatColor[0], 0.5f); // not part of the defaults
    }

    // Rows follow printf's %.15g: at most 15 significant digits with trailing zeros dropped, and
    // exponent form once the decimal exponent reaches 15, so 123456789012345 prints whole while
    // 1234567890123456 rounds to 1.23456789012346e+15; 1/3 shows fifteen threes and negative zero
    // keeps its sign.
    void statusNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("step") << 5.0 << "5";
        QTest::newRow("negative") << -15.0 << "-15";
        QTest::newRow("percent") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("angle") << 355.0 << "355";
        QTest::newRow("fraction") << 0.5 << "0.5";
        QTest::newRow("fifteen digits") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("fifteen-digit integer") << 123456789012345.0 << "123456789012345";
        QTest::newRow("sixteen-digit integer") << 1234567890123456.0 << "1.23456789012346e+15";
        QTest::newRow("negative zero as %.15g") << -0.0 << "-0";
    }
    void statusNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(StatusNumberText(value)), expected);
    }

    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties and the expected 12 and
    // 38 show ties going to the even neighbour. The other two rows are the extreme floats bounded
    // in reachableValues, about 400.00005 and 19.999985 percent, which must still show as 400 and
    // 20.
    void scalePanelRounding_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tie rounds down to even") << 0.125f << "Scale=12%";
        QTest::newRow("tie rounds up to even") << 0.375f << "Scale=38%";
        QTest::newRow("just above 4") << 4.0000005f << "Scale=400%";
        QTest::newRow("just below 0.2") << 0.19999985f << "Scale=20%";
    }
    void scalePanelRounding()
    {
        QFETCH(float, scale);
        QFETCH(QString, expected);
        ViewState view = DefaultView();
        view.FScale = scale;
        // The scale panel is last in the order PanelTexts keeps.
        QCOMPARE(PanelTexts(view).last(), expected);
    }

    // The six panels carry indices 0 to 6 with 3 left out, the place the test name gives to the
    // clock.
    void panelIndicesSkipTheClock()
    {
        const auto panels = StatusPanelTexts(DefaultView());
        QList<int> indices;
        for (const PanelText& panel : panels) {
            indices << panel.index;
        }
        QCOMPARE(indices, (QList<int>{0, 1, 2, 4, 5, 6}));
    }

    // Five degrees a tick from 0 reaches 355 after 71 ticks; the 72nd would make 360 and must give
    // 0 instead, so the angle resets on reaching a full turn, not only after passing it. The 355 +
    // 15 rows show the reset goes to 0 rather than keeping the 10-degree remainder, and with step
    // 55 the seventh tick, 385, also gives 0.
    void ticks_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("step");
        QTest::addColumn<QStringList>("expected");

        QStringList up;
        QStringList down;
        // i runs from 1 to 71, the ticks before the wrap.
        for (int i = 1; i < 72; ++i) {
            up << QString("Angle=%1").arg(5 * i);
            down << QString("Angle=%1").arg(-5 * i);
        }
        up << "Angle=0"
           << "Angle=5";
        down << "Angle=0"
             << "Angle=-5";
        QTest::newRow("default step wraps before 360") << 0.0f << 5.0f << up;
        QTest::newRow("negative step wraps before -360") << 0.0f << -5.0f << down;
        QTest::newRow("step change: 355 + 15 gives 0, not 10") << 355.0f << 15.0f << QStringList{"Angle=0", "Angle=15"};
        QTest::newRow("-355 - 15 gives 0") << -355.0f << -15.0f << QStringList{"Angle=0", "Angle=-15"};
        QTest::newRow("largest step") << 0.0f << 55.0f
                                      << QStringList{"Angle=55",  "Angle=110", "Angle=165", "Angle=220",
                                                     "Angle=275", "Angle=330", "Angle=0"};
    }
    // One AdvanceAngle per expected text; each result must stay strictly inside (-360, 360), and
    // the final check requires that advancing leaves FAngleStep as it was in every row.
    void ticks()
    {
        QFETCH(float, start);
        QFETCH(float, step);
        QFETCH(QStringList, expected);
        ViewState view = DefaultView();
        view.FAngle = start;
        view.FAngleStep = step;
        QStringList seen;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            AdvanceAngle(view);
            QVERIFY(std::fabs(view.FAngle) < 360.0f);
            seen << QString::fromStdString(AngleText(view.FAngle));
        }
        QCOMPARE(seen, expected);
        QCOMPARE(view.FAngleStep, step);
    }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QStringList>("panels");
        QTest::addColumn<bool>("showSatellite");
        QTest::addColumn<int>("lastAction");

        // Stored as int because the data column is int; the final comparison casts the returned
        // action the same way.
        const int none = static_cast<int>(KeyAction::None);

        QTest::newRow("unmatched key rewrites the defaults")
            << QByteArray("q") << false << DefaultPanels() << true << none;
        QTest::newRow("Enter matches nothing") << QByteArray("\r") << false << DefaultPanels() << true << none;
        QTest::newRow("byte above 127 matches nothing")
            << QByteArray("\xD8\xF8") << false << DefaultPanels() << true << none;
        QTest::newRow("M raises the step by 10")
            << QByteArray("M") << false << Panels("0", "1", "0", "15", "8", "100") << true << none;
        QTest::newRow("M up to 55") << QByteArray("MMMMM") << false << Panels("0", "1", "0", "55", "8", "100") << true
                                    << none;
        // The sixth and seventh presses find 55 and are refused.
        QTest::newRow("M refused above 50")
            << QByteArray("MMMMMMM") << false << Panels("0", "1", "0", "55", "8", "100") << true << none;
        QTest::newRow("lower-case m") << QByteArray("mm") << false << Panels("0", "1", "0", "25", "8", "100") << true
                                      << none;
        QTest::newRow("N refused at 5") << QByteArray("N") << false << DefaultPanels() << true << none;
        // Five M reach 55, five n come back to 5, and the sixth n is refused.
        QTest::newRow("N down from 55 to 5") << QByteArray("MMMMMnnnnnn") << false << DefaultPanels() << true << none;
        QTest::newRow("R reverses") << QByteArray("R") << false << Panels("0", "1", "0", "-5", "8", "100") << true
                                    << none;
        QTest::newRow("N refused after R")
            << QByteArray("rN") << false << Panels("0", "1", "0", "-5", "8", "100") << true << none;
        QTest::newRow("R then M gives 5") << QByteArray("RM") << false << DefaultPanels() << true << none;
        QTest::newRow("R, M, M gives 15")
            << QByteArray("RmM") << false << Panels("0", "1", "0", "15", "8", "100") << true << none;
        QTest::newRow("R after M") << QByteArray("MMMMMR") << false << Panels("0", "1", "0", "-55", "8", "100") << true
                                   << none;
        QTest::newRow("Y clears every axis")
            << QByteArray("Y") << false << Panels("0", "0", "0", "5", "8", "100") << true << none;
        // X and z each set their axis component to 1; the next row shows x twice brings it back.
        QTest::newRow("X and z") << QByteArray("Xz") << false << Panels("1", "1", "1", "5", "8", "100") << true << none;
        QTest::newRow("x twice") << QByteArray("xX") << false << DefaultPanels() << true << none;
        QTest::newRow("H hides the satellite") << QByteArray("H") << false << DefaultPanels() << false << none;
        QTest::newRow("h twice shows it again") << QByteArray("hH") << false << DefaultPanels() << true << none;
        QTest::newRow("S raises the scale")
            << QByteArray("S") << false << Panels("0", "1", "0", "5", "8", "120") << true << none;
        // 1.0 + 15 × 0.2 = 4.0, shown as 400.
        QTest::newRow("fifteen S reach 400%")
            << QByteArray(15, 'S') << false << Panels("0", "1", "0", "5", "8", "400") << true << none;
        QTest::newRow("sixteenth S refused")
            << QByteArray(16, 's') << false << Panels("0", "1", "0", "5", "8", "400") << true << none;
        // 1.0 - 4 × 0.2 = 0.2; a fifth press would go below 20% and is refused.
        QTest::newRow("four A reach 20%")
            << QByteArray(4, 'A') << false << Panels("0", "1", "0", "5", "8", "20") << true << none;
        QTest::newRow("fifth A refused") << QByteArray(5, 'a') << false << Panels("0", "1", "0", "5", "8", "20") << true
                                         << none;
        QTest::newRow("S then A returns to 100%") << QByteArray("Sa") << false << DefaultPanels() << true << none;
        QTest::newRow("O raises the depth")
            << QByteArray("O") << false << Panels("0", "1", "0", "5", "9", "100") << true << none;
        // From 8, 23 presses reach 31; the other 7 are refused.
        QTest::newRow("O stops at 31") << QByteArray(30, 'o') << false << Panels("0", "1", "0", "5", "31", "100")
                                       << true << none;
        // From 8, six presses reach 2; the remaining four are refused.
        QTest::newRow("I stops at 2") << QByteArray(10, 'I') << false << Panels("0", "1", "0", "5", "2", "100") << true
                                      << none;
        QTest::newRow("i then O") << QByteArray("iO") << false << DefaultPanels() << true << none;
        // Esc gives Close outside full screen and LeaveFullScreen inside, changing no panel.
        QTest::newRow("Esc closes outside full screen")
            << QByteArray("\x1B") << false << DefaultPanels() << true << static_cast<int>(KeyAction::Close);
        QTest::newRow("Esc leaves full screen")
            << QByteArray("\x1B") << true << DefaultPanels() << true << static_cast<int>(KeyAction::LeaveFullScreen);
        QTest::newRow("space toggles the timer")
            << QByteArray(" ") << false << DefaultPanels() << true << static_cast<int>(KeyAction::ToggleTimer);
        // Only the last key's action is kept, so M's None is replaced by space's ToggleTimer while
        // M's step change still shows.
        QTest::newRow("space in full screen") << QByteArray("M ") << true << Panels("0", "1", "0", "15", "8", "100")
                                              << true << static_cast<int>(KeyAction::ToggleTimer);
    }
    // Every key is applied to the same view with the same fullScreen flag; the angle is set to 125
    // first so a key that touched or reset it would show in the final check.
    void keys()
    {
        QFETCH(QByteArray, keys);
        QFETCH(bool, fullScreen);
        QFETCH(QStringList, panels);
        QFETCH(bool, showSatellite);
        QFETCH(int, lastAction);

        ViewState view = DefaultView();
        view.FAngle = 125.0f;
        KeyAction action = KeyAction::None;
        for (const char key : keys) {
            action = ApplyKey(view, key, fullScreen);
        }
        QCOMPARE(PanelTexts(view), panels);
        QCOMPARE(view.FShowSatellite, showSatellite);
        QCOMPARE(static_cast<int>(action), lastAction);
        QCOMPARE(view.FAngle, 125.0f); // the clock's, never a key's
    }

    // Any mix of keys keeps each value within its range: these sets are the
    // whole of what the limits allow.
    void reachableValues()
    {
        // R, M and N reach exactly the odd multiples of 5 from -55 to 55: twelve values, inside
        // the ±55 limits.
        const std::set<float> steps = Reachable("RMN", [](const ViewState& v) { return v.FAngleStep; });
        std::set<float> oddFives;
        for (int k = -55; k <= 55; k += 10) {
            oddFives.insert(static_cast<float>(k));
        }
        QCOMPARE(steps, oddFives);

        const std::set<float> depths = Reachable("OI", [](const ViewState& v) { return v.FDepth; });
        std::set<float> wholeDepths;
        for (int d = 2; d <= 31; ++d) {
            wholeDepths.insert(static_cast<float>(d));
        }
        QCOMPARE(depths, wholeDepths);

        // Repeated ±0.2 in float leaves rounding error, so one nominal scale reached by different
        // paths can be a different float: 39 distinct floats, yet only the 20 percentages from 20
        // to 400 once shown.
        const std::set<float> scales = Reachable("SA", [](const ViewState& v) { return v.FScale; });
        QCOMPARE(scales.size(), size_t{39});
        // These bounds are the extreme floats that scalePanelRounding checks still show as 20% and
        // 400%.
        QVERIFY(*scales.begin() >= 0.19999985f);
        QVERIFY(*scales.rbegin() <= 4.0000005f);
        QStringList percents;
        for (const float scale : scales) {
            ViewState view = DefaultView();
            view.FScale = scale;
            percents << PanelTexts(view).last();
        }
        // The set is ascending and removeDuplicates keeps first occurrences, so the list comes out
        // ascending and can be compared with the one built below.
        percents.removeDuplicates();
        QStringList expected;
        for (int p = 20; p <= 400; p += 20) {
            expected << QString("Scale=%1%").arg(p);
        }
        QCOMPARE(percents, expected);
    }

    // Fifteen S presses land the float slightly above 4.0, and a sixteenth press must leave the
    // value unchanged, so the upper limit holds on the rounded sum and not only at exactly 4.
    void fifteenthIncreaseLandsAboveFour()
    {
        ViewState view = DefaultView();
        for (int i = 0; i < 15; ++i) {
            ApplyKey(view, 'S', false);
        }
        QVERIFY(view.FScale > 4.0f);
        const float reached = view.FScale;
        ApplyKey(view, 'S', false);
        QCOMPARE(view.FScale, reached);
    }
};

QTEST_GUILESS_MAIN(TestAnim)
#include "test_anim.moc"
