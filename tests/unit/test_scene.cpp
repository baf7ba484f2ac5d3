// SPDX-License-Identifier: MIT
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "anim/view_state.h"
#include "render/materials.h"
#include "render/scene.h"
#include "support/default_view.h"
#include "support/recording_gl.h"

using namespace testgl;

// Registers Vec3 with Qt's meta-type system so it can serve as a data-table column.
Q_DECLARE_METATYPE(testgl::Vec3)

namespace {

// How the frame's primitives divide into the scene's parts.
constexpr std::size_t RingPrimitives = 4;
// Each prism takes three primitives.
constexpr std::size_t PrismPrimitives = 3;
constexpr std::size_t Prisms = 8;
constexpr std::size_t CubePrimitives = 6;
constexpr std::size_t FirstPrism = RingPrimitives;
// Four ring primitives plus 8 × 3 prism primitives put the satellite's cube at index 28, with its
// pyramid and loops from 34 to the end of the 57.
constexpr std::size_t FirstSatellite = FirstPrism + Prisms * PrismPrimitives;
constexpr std::size_t FirstPyramid = FirstSatellite + CubePrimitives;

// Draws a frame and returns the calls it made, keeping the recorder's state.
std::vector<GlCall> RecordFrame(RecordingGl& gl, ViewState& view)
{
    // ForgetCalls drops the previous frame's call log but keeps the recorder's GL state, such as
    // the current normal. ringTakesNormalLeftByPreviousFrame depends on that state.
    gl.ForgetCalls();
    DrawFrame(gl, view);
    return gl.Calls();
}

// Widens a four-float material array to doubles so it compares exactly with a recorded call's
// values.
std::array<double, 4> Rgba(const GLfloat* c) { return {c[0], c[1], c[2], c[3]}; }

// Keeps only the glMaterialfv calls, in their original order. With the satellite shown a frame has
// four of them, and index 2 is the satellite's.
std::vector<GlCall> MaterialCalls(const std::vector<GlCall>& calls)
{
    std::vector<GlCall> out;
    for (const GlCall& c : calls)
        if (c.op == GlOp::Materialfv) out.push_back(c);
    return out;
}

// Formats the lists of reset frames for failure messages.
QString Join(const QList<int>& numbers)
{
    QStringList text;
    for (int n : numbers) text << QString::number(n);
    return text.join(' ');
}

// Euclidean distance within 1e-5, which leaves room for the float arithmetic of the recorded
// transforms.
bool Near(Vec3 a, Vec3 b, double tolerance = 1e-5) { return Distance(a, b) <= tolerance; }

// Each primitive's vertices must sit where `placement` puts their model
// coordinates.
void VerifyPlacement(std::span<const RecordedPrimitive> primitives, const Mat4& placement, const char* what)
{
    // v.eye is where the recorder put the vertex in eye space. It must equal the expected matrix
    // applied to the vertex's model-space position.
    for (const auto& p : primitives)
        for (const auto& v : p.vertices) {
            const Vec3 expected = placement.Apply(v.position);
            QVERIFY2(Near(v.eye, expected), qPrintable(QString("%1: %2 went to %3, expected %4")
                                                           .arg(what, ToString(v.position).c_str(),
                                                                ToString(v.eye).c_str(), ToString(expected).c_str())));
        }
}

} // namespace

class TestScene : public QObject {
    Q_OBJECT

private slots:
    void frameFromClearToLastPrimitive_data();
    void frameFromClearToLastPrimitive();
    void groupsDrawnInTheirMaterials_data();
    void groupsDrawnInTheirMaterials();
    void groupPlacement_data();
    void groupPlacement();
    void satelliteOrbit_data();
    void satelliteOrbit();
    void ringTakesNormalLeftByPreviousFrame_data();
    void ringTakesNormalLeftByPreviousFrame();
    void satelliteColourCycle();
    void satelliteColourValues();
    void satelliteColourHoldsWhileHidden();
};

void TestScene::frameFromClearToLastPrimitive_data()
{
    QTest::addColumn<bool>("satellite");
    QTest::addColumn<int>("primitives");
    // Ring and prisms make 28 primitives; the satellite adds 29, its cube plus the pyramid with
    // its loops.
    QTest::newRow("with satellite") << true << 28 + 29;
    QTest::newRow("without satellite") << false << 28;
}

void TestScene::frameFromClearToLastPrimitive()
{
    QFETCH(bool, satellite);
    QFETCH(int, primitives);

    RecordingGl gl;
    ViewState view = DefaultView();
    view.FShowSatellite = satellite;
    const std::vector<GlCall> calls = RecordFrame(gl, view);

    QCOMPARE(static_cast<int>(gl.Primitives().size()), primitives);
    QCOMPARE(gl.Misuse(), 0);

    QVERIFY(calls.size() > 2);
    QCOMPARE(static_cast<int>(calls.front().op), static_cast<int>(GlOp::Clear));
    QCOMPARE(calls.front().enums[0], GLenum{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT});
    // Only the first call clears, and it clears the colour and depth buffers together.
    for (std::size_t i = 1; i < calls.size(); ++i) QVERIFY(calls[i].op != GlOp::Clear);
    // Presenting is the frame driver's: the frame ends with the End of its
    // last primitive.
    QCOMPARE(static_cast<int>(calls.back().op), static_cast<int>(GlOp::End));
    const auto ends = std::count_if(calls.begin(), calls.end(), [](const GlCall& c) { return c.op == GlOp::End; });
    // One End per primitive means every Begin was closed.
    QCOMPARE(static_cast<int>(ends), primitives);
}

void TestScene::groupsDrawnInTheirMaterials_data()
{
    QTest::addColumn<bool>("satellite");
    QTest::newRow("with satellite") << true;
    QTest::newRow("without satellite") << false;
}

// Walks the frame as GL would: every primitive takes the last front material
// set, and each group enables GL_NORMALIZE before it draws.
void TestScene::groupsDrawnInTheirMaterials()
{
    QFETCH(bool, satellite);

    RecordingGl gl;
    ViewState view = DefaultView();
    view.FShowSatellite = satellite;
    const std::vector<GlCall> calls = RecordFrame(gl, view);

    // Every material call targets front faces and sets ambient and diffuse together.
    for (const GlCall& m : MaterialCalls(calls)) {
        QCOMPARE(m.enums[0], GLenum{GL_FRONT});
        QCOMPARE(m.enums[1], GLenum{GL_AMBIENT_AND_DIFFUSE});
    }

    std::vector<std::array<double, 4>> materialOf;
    std::array<double, 4> current{};
    bool normalizing = false;
    for (const GlCall& c : calls) {
        if (c.op == GlOp::Materialfv) current = c.values;
        // Each group starts from LoadIdentity, so resetting the flag there catches a group that
        // draws normalised only because an earlier group left GL_NORMALIZE on.
        if (c.op == GlOp::LoadIdentity) normalizing = false; // each group turns it on for itself
        if (c.op == GlOp::Enable && c.enums[0] == GL_NORMALIZE) normalizing = true;
        if (c.op == GlOp::Begin) {
            QVERIFY2(normalizing,
                     qPrintable(QString("primitive %1 drawn without GL_NORMALIZE").arg(materialOf.size())));
            materialOf.push_back(current);
        }
    }

    // The satellite's colour on a first frame: one step of 0.03, 0.02 and 0.01 up from black.
    const std::array<double, 4> satelliteColour{0.03f, 0.02f, 0.01f, 1.0};
    for (std::size_t i = 0; i < materialOf.size(); ++i) {
        // The ring material covers the ring itself and also the pyramid and loops drawn after the
        // cube, from index 34 on.
        std::array<double, 4> expected = Rgba(RingMaterial);
        if (i >= FirstPrism && i < FirstSatellite)
            expected = Rgba(HexMaterial);
        else if (i >= FirstSatellite && i < FirstPyramid)
            expected = satelliteColour;
        QVERIFY2(materialOf[i] == expected, qPrintable(QString("primitive %1 has the wrong material").arg(i)));
    }

    // Each group sets its material; the ring's colour is set again after the cube.
    QCOMPARE(MaterialCalls(calls).size(), std::size_t{satellite ? 4u : 2u});
}

void TestScene::groupPlacement_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<Vec3>("axis");
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("depth");

    QTest::newRow("defaults") << 0.0f << Vec3{0, 1, 0} << 1.0f << 8.0f;
    QTest::newRow("turned about x and z") << 35.0f << Vec3{1, 0, 1} << 1.4f << 12.0f;
    QTest::newRow("backwards about all axes") << -120.0f << Vec3{1, 1, 1} << 0.6f << 5.0f;
    // The zero-axis row checks that the axis reaches GL unchanged even when it gives no direction.
    QTest::newRow("zero axis") << 50.0f << Vec3{0, 0, 0} << 2.0f << 8.0f;
}

// Builds each group's placement from the frame's description and checks
// every vertex against it; the cluster's prisms against the left tips the
// eight accumulated translations should give.
void TestScene::groupPlacement()
{
    QFETCH(float, angle);
    QFETCH(Vec3, axis);
    QFETCH(float, scale);
    QFETCH(float, depth);

    ViewState view = DefaultView();
    view.FAngle = angle;
    view.FAxisX = static_cast<float>(axis.x);
    view.FAxisY = static_cast<float>(axis.y);
    view.FAxisZ = static_cast<float>(axis.z);
    view.FScale = scale;
    view.FDepth = depth;
    RecordingGl gl;
    const std::vector<GlCall> calls = RecordFrame(gl, view);
    const auto& primitives = gl.Primitives();
    QCOMPARE(primitives.size(), std::size_t{57});

    // Both the ring and the cluster sit under the camera, pushed back by depth and tilted 15
    // degrees about x.
    const Mat4 camera = Mat4::Translation(0, 0, -depth) * Mat4::Rotation(15, 1, 0, 0);
    const Mat4 sized = Mat4::Scaling(scale, scale, scale);
    const Mat4 ring = camera * Mat4::Rotation(angle, axis.x, axis.y, axis.z) * sized;
    // The cluster turns the opposite way from the ring, about the same axis.
    const Mat4 cluster = camera * Mat4::Rotation(-angle, axis.x, axis.y, axis.z) * sized;
    const double theta = angle * std::numbers::pi / 180.0;
    const double satelliteSize = 0.2 * scale;
    // The satellite gets no 15-degree tilt. Its orbit offset of radius 1.5 in the x–z plane is
    // applied outside the depth translation. It then spins by -angle about (1, 1, 1) and is drawn
    // at a fifth of the scale.
    const Mat4 satellite = Mat4::Translation(1.5 * std::cos(theta), 0, 1.5 * std::sin(theta)) *
                           Mat4::Translation(0, 0, -depth) * Mat4::Rotation(-angle, 1, 1, 1) *
                           Mat4::Scaling(satelliteSize, satelliteSize, satelliteSize);

    const std::span<const RecordedPrimitive> all(primitives);
    VerifyPlacement(all.subspan(0, RingPrimitives), ring, "ring");

    // Three rows at y = 0.2, 0 and -0.2 hold three, two and three prisms spaced 0.3 apart in x.
    // The middle row is shifted by half a step.
    const Vec3 leftTips[Prisms] = {
        {-0.4, 0.2, 0}, {-0.1, 0.2, 0},  {0.2, 0.2, 0},   {-0.25, 0, 0},
        {0.05, 0, 0},   {-0.4, -0.2, 0}, {-0.1, -0.2, 0}, {0.2, -0.2, 0},
    };
    for (std::size_t k = 0; k < Prisms; ++k) {
        const Vec3 tip = leftTips[k];
        VerifyPlacement(all.subspan(FirstPrism + k * PrismPrimitives, PrismPrimitives),
                        cluster * Mat4::Translation(tip.x, tip.y, tip.z), qPrintable(QString("prism %1").arg(k + 1)));
    }

    VerifyPlacement(all.subspan(FirstSatellite, CubePrimitives), satellite, "cube");
    // The pyramid and loops hang 0.5 below the cube, in the satellite's own units.
    VerifyPlacement(all.subspan(FirstPyramid), satellite * Mat4::Translation(0, -0.5, 0), "pyramid and loops");

    // The axis goes to GL as it is, even all zero.
    std::vector<std::array<double, 4>> rotations;
    for (const GlCall& c : calls)
        if (c.op == GlOp::Rotatef) rotations.push_back(c.values);
    // Five rotations in order: the camera tilt and the ring's turn, the tilt again and the
    // cluster's turn, then the satellite's spin. The satellite has no tilt call of its own.
    const std::vector<std::array<double, 4>> expectedRotations = {
        {15, 1, 0, 0},     {angle, axis.x, axis.y, axis.z}, {15, 1, 0, 0}, {-angle, axis.x, axis.y, axis.z},
        {-angle, 1, 1, 1},
    };
    QVERIFY(rotations == expectedRotations);
}

void TestScene::satelliteOrbit_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("scale");
    QTest::addColumn<Vec3>("centre"); // camera axes, depth 8

    // The centre is (1.5 cos θ, 0, 1.5 sin θ) added to (0, 0, -8). At 90 degrees z is 1.5 - 8 =
    // -6.5; at -90 degrees it is -9.5.
    QTest::newRow("0: to the right") << 0.0f << 1.0f << Vec3{1.5, 0, -8};
    QTest::newRow("90: nearer the viewer") << 90.0f << 1.0f << Vec3{0, 0, -6.5};
    QTest::newRow("180: to the left") << 180.0f << 1.0f << Vec3{-1.5, 0, -8};
    QTest::newRow("-90: farther away") << -90.0f << 1.0f << Vec3{0, 0, -9.5};
    // The orbit translation comes before the scaling, so scale changes the satellite's size but
    // not its distance from the middle.
    QTest::newRow("radius ignores scale") << 0.0f << 3.0f << Vec3{1.5, 0, -8};
}

void TestScene::satelliteOrbit()
{
    QFETCH(float, angle);
    QFETCH(float, scale);
    QFETCH(Vec3, centre);

    ViewState view = DefaultView();
    view.FAngle = angle;
    view.FScale = scale;
    RecordingGl gl;
    RecordFrame(gl, view);

    // Applying the cube's model-view to the origin gives the cube's centre in eye space.
    const Vec3 cubeCentre = gl.Primitives().at(FirstSatellite).modelView.Apply({});
    QVERIFY2(Near(cubeCentre, centre), ToString(cubeCentre).c_str());
}

void TestScene::ringTakesNormalLeftByPreviousFrame_data()
{
    QTest::addColumn<QList<bool>>("satelliteShown"); // one entry per frame
    QTest::addColumn<Vec3>("normal");                // of the last frame's first ring pair

    // The ring's first pair of vertices is issued before the ring sets any normal, so it takes
    // whatever normal the previous frame left. That is GL's initial normal on a fresh context, the
    // loops' last normal if the satellite was drawn, and otherwise the last prism's.
    const Vec3 glDefault{0, 0, 1}, fromLoops{0, 1, 0}, fromLastPrism{1, -1, 0};
    QTest::newRow("first frame") << QList<bool>{true} << glDefault;
    QTest::newRow("first frame, hidden") << QList<bool>{false} << glDefault;
    QTest::newRow("after a frame with satellite") << QList<bool>{true, true} << fromLoops;
    QTest::newRow("hidden after a frame with satellite") << QList<bool>{true, false} << fromLoops;
    // Only the frame before the last counts; it hid the satellite, so the last prism's normal is
    // left over.
    QTest::newRow("after a frame without satellite") << QList<bool>{true, false, true} << fromLastPrism;
    QTest::newRow("hidden throughout") << QList<bool>{false, false} << fromLastPrism;
}

void TestScene::ringTakesNormalLeftByPreviousFrame()
{
    QFETCH(QList<bool>, satelliteShown);
    QFETCH(Vec3, normal);

    RecordingGl gl; // a fresh context: GL's default normal
    ViewState view = DefaultView();
    for (bool shown : satelliteShown) {
        view.FShowSatellite = shown;
        RecordFrame(gl, view);
    }
    // Primitive 0 is the last frame's outer wall.
    const auto& outerWall = gl.Primitives().at(0).vertices;
    for (std::size_t i = 0; i < 2; ++i)
        QVERIFY2(outerWall.at(i).normal == normal, ToString(outerWall.at(i).normal).c_str());
}

// Starting from black, each component climbs until it has reached 1 and is
// then reset: red at the 35th frame and every 32 after, green at the 52nd and
// every 42, blue at the 102nd and every 72.
void TestScene::satelliteColourCycle()
{
    constexpr int Frames = 260;
    RecordingGl gl;
    ViewState view = DefaultView();
    std::vector<std::array<double, 4>> colours;
    for (int frame = 1; frame <= Frames; ++frame) {
        const auto materials = MaterialCalls(RecordFrame(gl, view));
        QCOMPARE(materials.size(), std::size_t{4});
        // The satellite material is passed as the SatelliteMaterial array itself.
        QCOMPARE(materials[2].pointer, static_cast<const void*>(SatelliteMaterial));
        colours.push_back(materials[2].values);
    }

    const std::array<double, 4> first{0.03f, 0.02f, 0.01f, 1.0};
    QVERIFY(colours.front() == first);
    // Thirty steps after red's first reset the float sums stop just short of 1.
    QVERIFY(std::abs(colours[35 + 30 - 1][0] - 0.9999995) < 1e-7);

    // Red climbs from its reset value 0.1 in steps of 0.03. Thirty steps stop at 0.9999995, the
    // 31st goes past 1, and the next frame resets, 32 frames after the last reset. Green and blue
    // run the same way from 0.2 and 0.3, giving periods of 42 and 72.
    struct Cycle {
        const char* name;
        float reset;
        int firstReset, period;
    };
    const Cycle cycles[3] = {{"red", 0.1f, 35, 32}, {"green", 0.2f, 52, 42}, {"blue", 0.3f, 102, 72}};
    for (std::size_t c = 0; c < 3; ++c) {
        const Cycle& cycle = cycles[c];
        QList<int> expected, resets;
        // For red the expected resets are frames 35, 67, 99 and so on, up to frame 260.
        for (int frame = cycle.firstReset; frame <= Frames; frame += cycle.period) expected << frame;
        for (int frame = 2; frame <= Frames; ++frame) {
            const double now = colours[static_cast<std::size_t>(frame - 1)][c];
            const double before = colours[static_cast<std::size_t>(frame - 2)][c];
            // A drop from one frame to the next is taken as a reset, since a climbing component
            // never falls otherwise.
            if (now < before) {
                resets << frame;
                QCOMPARE(now, double(cycle.reset));
                // The value before a reset went to GL as it was, above 1.
                QVERIFY2(before > 1.0 && before < 1.04,
                         qPrintable(QString("%1 before reset: %2").arg(cycle.name).arg(before)));
            }
        }
        QVERIFY2(resets == expected, qPrintable(QString("%1 reset at frames %2").arg(cycle.name, Join(resets))));
    }
    // Alpha stays 1 on every frame.
    for (const auto& colour : colours) QCOMPARE(colour[3], 1.0);
}

// Every frame's satellite colour to the bit, against the colour worked out
// here: a component that has reached 1 restarts from its reset value, any
// other climbs by its step, the sum made in double and rounded to a float.
void TestScene::satelliteColourValues()
{
    struct Component {
        const char* name;
        float reset;
        double step;
    };
    const Component components[3] = {{"red", 0.1f, 0.03}, {"green", 0.2f, 0.02}, {"blue", 0.3f, 0.01}};
    std::array<float, 3> expected{}; // black, as a new form has it
    std::array<int, 3> resets{};

    RecordingGl gl;
    ViewState view = DefaultView();
    for (int frame = 1; frame <= 300; ++frame) {
        for (std::size_t c = 0; c < 3; ++c) {
            // The check comes before the step, so a value that passed 1 is drawn for one frame and
            // replaced only on the next. This matches the above-1 values in the cycle test.
            if (expected[c] >= 1.0f) {
                expected[c] = components[c].reset;
                ++resets[c];
            } else {
                // The step is added in double and the sum rounded to float, and the drawn values
                // must match that to the bit.
                expected[c] = static_cast<float>(static_cast<double>(expected[c]) + components[c].step);
            }
        }
        // Index 2 of the frame's material calls is the satellite's.
        const std::array<double, 4> drawn = MaterialCalls(RecordFrame(gl, view)).at(2).values;
        for (std::size_t c = 0; c < 3; ++c)
            QVERIFY2(drawn[c] == double(expected[c]), qPrintable(QString("frame %1: %2 is %3, expected %4")
                                                                     .arg(frame)
                                                                     .arg(components[c].name)
                                                                     .arg(drawn[c], 0, 'g', 9)
                                                                     .arg(double(expected[c]), 0, 'g', 9)));
    }
    // Long enough to take green and blue, the slow ones, through resets.
    QVERIFY(resets[1] >= 2 && resets[2] >= 2);
}

void TestScene::satelliteColourHoldsWhileHidden()
{
    RecordingGl reference;
    ViewState steady = DefaultView();
    std::vector<std::array<double, 4>> expected;
    // Twelve frames with the satellite always visible give the colour sequence the hidden run must
    // resume.
    for (int frame = 0; frame < 12; ++frame)
        expected.push_back(MaterialCalls(RecordFrame(reference, steady)).at(2).values);

    RecordingGl gl;
    ViewState view = DefaultView();
    for (int frame = 0; frame < 10; ++frame) RecordFrame(gl, view);
    const ViewState before = view;
    view.FShowSatellite = false;
    // Hidden frames set only the ring and cluster materials.
    for (int frame = 0; frame < 5; ++frame) QCOMPARE(MaterialCalls(RecordFrame(gl, view)).size(), std::size_t{2});
    // Five hidden frames leave the colour exactly where ten shown frames put it.
    for (std::size_t i = 0; i < 3; ++i) QCOMPARE(view.FSatColor[i], before.FSatColor[i]);

    view.FShowSatellite = true;
    // The first frame shown again draws reference frame 11's colour, as if the hidden frames had
    // never run.
    QVERIFY(MaterialCalls(RecordFrame(gl, view)).at(2).values == expected[10]);
    QVERIFY(MaterialCalls(RecordFrame(gl, view)).at(2).values == expected[11]);
}

QTEST_GUILESS_MAIN(TestScene)
#include "test_scene.moc"
