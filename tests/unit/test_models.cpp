// SPDX-License-Identifier: MIT
#include <QtTest>

#include <cmath>
#include <map>
#include <set>

#include "render/models.h"
#include "support/recording_gl.h"

using namespace testgl;

// Lets Vec3 be a QTest data column.
Q_DECLARE_METATYPE(testgl::Vec3)

namespace {

// Maps a row's model name to its draw call, with the prism at translation (0, 0); an unknown name
// records a test failure.
void DrawModel(GlApi& gl, const QString& model)
{
    if (model == "ring")
        DrawDiamondRing(gl);
    else if (model == "hexPrism")
        DrawHexPrism(gl, 0.0, 0.0);
    else if (model == "cube")
        DrawCube(gl);
    else if (model == "pyramid")
        DrawPyramid(gl);
    else if (model == "contourLoops")
        DrawContourLoops(gl);
    else
        QTest::qFail(qPrintable("unknown model " + model), __FILE__, __LINE__);
}

// Names the four primitive kinds the models use; any other kind prints as its number so a mismatch
// still reads in the message.
QString KindName(GLenum kind)
{
    switch (kind) {
    case GL_POLYGON: return "POLYGON";
    case GL_QUAD_STRIP: return "QUAD_STRIP";
    case GL_TRIANGLE_FAN: return "TRIANGLE_FAN";
    case GL_LINE_LOOP: return "LINE_LOOP";
    default: return QString::number(kind);
    }
}

// True when Distance puts the points within the tolerance, 1e-6 unless given.
bool Near(Vec3 a, Vec3 b, double tolerance = 1e-6) { return Distance(a, b) <= tolerance; }

// Starts inverted so the first vertex sets both corners; with no vertices it stays inverted.
struct Box {
    Vec3 min{1e9, 1e9, 1e9}, max{-1e9, -1e9, -1e9};
    Vec3 Centre() const { return 0.5 * (min + max); }
};

// Uses each vertex's position, before translation (prismTranslationsAccumulate checks that eye is
// position plus the offset), so a model's bounds ignore its own translate call.
Box BoundsOf(const std::vector<RecordedPrimitive>& primitives)
{
    Box b;
    for (const auto& p : primitives)
        for (const auto& v : p.vertices) {
            b.min = {std::min(b.min.x, v.position.x), std::min(b.min.y, v.position.y), std::min(b.min.z, v.position.z)};
            b.max = {std::max(b.max.x, v.position.x), std::max(b.max.y, v.position.y), std::max(b.max.z, v.position.z)};
        }
    return b;
}

// Moves every face FacesOf gives for each primitive into one list, in drawing order.
std::vector<Face> AllFaces(const std::vector<RecordedPrimitive>& primitives)
{
    std::vector<Face> faces;
    for (const auto& p : primitives)
        for (Face& f : FacesOf(p)) faces.push_back(std::move(f));
    return faces;
}

// Corners snapped to a grid fine enough for the models' coordinates, so that
// the same corner sent twice as a float compares equal.
using GridPoint = std::array<long, 3>;
// e.g. 0.1f, slightly above 0.1 as a double, snaps to 1000, as does the double 0.1.
GridPoint Snap(Vec3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

} // namespace

// Slots are declared here and defined below; each _data slot feeds the slot of the same name.
class TestModels : public QObject {
    Q_OBJECT

private slots:
    void primitiveKindsAndSizes_data();
    void primitiveKindsAndSizes();
    void closedOutwardSurface_data();
    void closedOutwardSurface();
    void facesWoundAgainstTheirNormals_data();
    void facesWoundAgainstTheirNormals();
    void normalsCarriedFromEarlierCommands_data();
    void normalsCarriedFromEarlierCommands();
    void prismTranslationsAccumulate();
    void pyramidTranslationCarriesToTheLoops();
    void contourLoopsAreSquaresAtTenthHeights();
};

void TestModels::primitiveKindsAndSizes_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("primitives"); // kind:vertex count
    QTest::addColumn<int>("translations");

    // A quad strip of 10 vertices makes 4 quads, so the ring draws 16; the prism's strip of 14
    // makes its 6 sides and the pyramid's fan of 6 vertices gives 4 triangles.
    QTest::newRow("ring") << "ring" << QStringList(4, "QUAD_STRIP:10") << 0;
    QTest::newRow("hexPrism") << "hexPrism" << QStringList{"POLYGON:6", "POLYGON:6", "QUAD_STRIP:14"} << 1;
    QTest::newRow("cube") << "cube" << QStringList(6, "POLYGON:4") << 0;
    QTest::newRow("pyramid") << "pyramid" << QStringList{"POLYGON:4", "TRIANGLE_FAN:6"} << 1;
    QTest::newRow("contourLoops") << "contourLoops" << QStringList(21, "LINE_LOOP:4") << 0;
}

void TestModels::primitiveKindsAndSizes()
{
    QFETCH(QString, model);
    QFETCH(QStringList, primitives);
    QFETCH(int, translations);

    RecordingGl gl;
    DrawModel(gl, model);

    QStringList drawn;
    for (const auto& p : gl.Primitives()) drawn << KindName(p.kind) + ":" + QString::number(p.vertices.size());
    QCOMPARE(drawn, primitives);
    // The recording GL's misuse count must stay zero.
    QCOMPARE(gl.Misuse(), 0);

    // Apart from its own translation a model touches no matrix or state.
    int translated = 0;
    // Every call other than a translation must be a Begin, End, Normal3f or Vertex3f.
    for (const GlCall& c : gl.Calls()) {
        if (c.op == GlOp::Translatef) {
            ++translated;
            continue;
        }
        QVERIFY2(c.op == GlOp::Begin || c.op == GlOp::End || c.op == GlOp::Normal3f || c.op == GlOp::Vertex3f,
                 qPrintable(QString("unexpected call %1").arg(static_cast<int>(c.op))));
    }
    QCOMPARE(translated, translations);
    // The translation must come first, so it applies to every vertex the model sends.
    if (translations > 0) QCOMPARE(static_cast<int>(gl.Calls().front().op), static_cast<int>(GlOp::Translatef));
}

void TestModels::closedOutwardSurface_data()
{
    QTest::addColumn<QString>("model");
    // Worked volumes: ring 0.72 × 0.1 = 0.072, prism 0.03 × 0.1 = 0.003, pyramid 16/3 ≈ 5.33;
    // contourLoops has no row, as its line loops enclose nothing.
    QTest::addColumn<double>("volume");
    QTest::addColumn<Vec3>("low");
    QTest::addColumn<Vec3>("high");

    // Ring: between squares of half-diagonal 1 and 0.8, 0.1 deep.
    QTest::newRow("ring") << "ring" << (2.0 - 2.0 * 0.64) * 0.1 << Vec3{-1, -1, -0.1} << Vec3{1, 1, 0};
    // Prism: a 0.2 square less four corner triangles of 0.05 x 0.1, 0.1 deep.
    QTest::newRow("hexPrism") << "hexPrism" << (0.04 - 4 * 0.0025) * 0.1 << Vec3{0, -0.1, -0.1} << Vec3{0.2, 0.1, 0};
    // A cube of side 2.
    QTest::newRow("cube") << "cube" << 8.0 << Vec3{-1, -1, -1} << Vec3{1, 1, 1};
    // Pyramid: base square of diagonal 4 (area 8), height 2.
    QTest::newRow("pyramid") << "pyramid" << 8.0 * 2.0 / 3.0 << Vec3{-2, -1, -2} << Vec3{2, 1, 2};
}

// Every edge is met once in each direction (closed and consistently wound),
// and the enclosed volume comes out positive, so the faces point outwards.
void TestModels::closedOutwardSurface()
{
    QFETCH(QString, model);
    QFETCH(double, volume);
    QFETCH(Vec3, low);
    QFETCH(Vec3, high);

    RecordingGl gl;
    DrawModel(gl, model);
    const std::vector<Face> faces = AllFaces(gl.Primitives());
    QVERIFY(!faces.empty());

    // Keys are ordered pairs of snapped corners, so an edge and its reverse are separate entries.
    std::map<std::pair<GridPoint, GridPoint>, int> edges;
    double signedVolume = 0;
    for (const Face& f : faces) {
        const std::size_t n = f.corners.size();
        // Edge i runs to corner i + 1, the last back to corner 0.
        for (std::size_t i = 0; i < n; ++i)
            ++edges[{Snap(f.corners[i].position), Snap(f.corners[(i + 1) % n].position)}];
        // Fan triangles from corner 0; each adds a·(b×c)/6, the signed volume of its tetrahedron
        // with the origin, and the sum is the enclosed volume, positive when faces run
        // counter-clockwise seen from outside; for the cube it is 8.
        for (std::size_t i = 1; i + 1 < n; ++i)
            signedVolume += Dot(f.corners[0].position, Cross(f.corners[i].position, f.corners[i + 1].position)) / 6.0;
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        // Exactly once each way; a hole, a doubled face or a flipped face breaks one of the
        // counts.
        QVERIFY2(count == 1 && reverse != edges.end() && reverse->second == 1,
                 qPrintable(QString("edge (%1,%2,%3)->(%4,%5,%6) used %7 times, its reverse %8 times")
                                .arg(edge.first[0])
                                .arg(edge.first[1])
                                .arg(edge.first[2])
                                .arg(edge.second[0])
                                .arg(edge.second[1])
                                .arg(edge.second[2])
                                .arg(count)
                                .arg(reverse == edges.end() ? 0 : reverse->second)));
    }
    // Tolerance relative to the expected volume.
    QVERIFY2(std::abs(signedVolume - volume) < 1e-5 * volume,
             qPrintable(QString("volume %1, expected %2").arg(signedVolume).arg(volume)));

    const Box box = BoundsOf(gl.Primitives());
    // Bounds over positions must match the row's corners within 1e-6.
    QVERIFY2(Near(box.min, low) && Near(box.max, high), (ToString(box.min) + " to " + ToString(box.max)).c_str());
}

void TestModels::facesWoundAgainstTheirNormals_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("ring") << "ring";
    QTest::newRow("hexPrism") << "hexPrism";
    QTest::newRow("cube") << "cube";
    QTest::newRow("pyramid") << "pyramid";
}

// Back faces are culled, so each face must run counter-clockwise seen from
// outside: away from the model's centre, except on the ring's inner wall,
// whose outside faces the centre. The normal of the vertex that completes a
// face must point the same way.
void TestModels::facesWoundAgainstTheirNormals()
{
    QFETCH(QString, model);

    RecordingGl gl;
    DrawModel(gl, model);
    // Centre of the untranslated bounds, e.g. (0.1, 0, -0.05) for the prism.
    const Vec3 centre = BoundsOf(gl.Primitives()).Centre();

    int faceIndex = 0;
    for (const Face& f : AllFaces(gl.Primitives())) {
        const Vec3 winding = WindingNormal(f);
        // Ring faces whose corners all have |x| + |y| below 0.9, between the inner half-diagonal
        // 0.8 and the outer 1, make up the inner wall.
        bool onInnerWall = model == "ring";
        for (const auto& c : f.corners)
            onInnerWall = onInnerWall && std::abs(c.position.x) + std::abs(c.position.y) < 0.9;
        const Vec3 away = Centroid(f) - centre;
        // The inner wall's outside faces the centre, so the direction is flipped.
        const Vec3 outward = onInnerWall ? -1.0 * away : away;

        const QByteArray where = QString("face %1 at %2").arg(faceIndex).arg(ToString(Centroid(f)).c_str()).toUtf8();
        QVERIFY2(Dot(winding, outward) > 0, where + " is wound inwards");
        // The normal in force at the vertex that completes the face.
        QVERIFY2(Dot(winding, f.completing.normal) > 0,
                 where + " is wound against its normal " + ToString(f.completing.normal).c_str());
        ++faceIndex;
    }
}

void TestModels::normalsCarriedFromEarlierCommands_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("primitive");
    QTest::addColumn<int>("vertex");
    QTest::addColumn<Vec3>("normal");

    const Vec3 leftOver{0.25, 0.5, 0.75}; // current before the model is drawn
    // The ring's outer wall sends no normal before its first two vertices, so they keep the
    // left-over one.
    QTest::newRow("ring outer wall, 1st vertex") << "ring" << 0 << 0 << leftOver;
    QTest::newRow("ring outer wall, 2nd vertex") << "ring" << 0 << 1 << leftOver;
    // The inner wall's first two vertices keep the normal last sent before them, (1, -1, 0).
    QTest::newRow("ring inner wall, 1st vertex") << "ring" << 1 << 0 << Vec3{1, -1, 0};
    QTest::newRow("ring inner wall, 2nd vertex") << "ring" << 1 << 1 << Vec3{1, -1, 0};
    // The prism's side strip starts with (0, 0, -1) carried from before it.
    QTest::newRow("prism sides, 1st vertex") << "hexPrism" << 2 << 0 << Vec3{0, 0, -1};
    QTest::newRow("prism sides, 2nd vertex") << "hexPrism" << 2 << 1 << Vec3{0, 0, -1};
    // The fan's apex and first corner carry (0, -1, 0) from before the fan.
    QTest::newRow("pyramid apex") << "pyramid" << 1 << 0 << Vec3{0, -1, 0};
    QTest::newRow("pyramid fan, 1st corner") << "pyramid" << 1 << 1 << Vec3{0, -1, 0};
}

void TestModels::normalsCarriedFromEarlierCommands()
{
    QFETCH(QString, model);
    QFETCH(int, primitive);
    QFETCH(int, vertex);
    QFETCH(Vec3, normal);

    RecordingGl gl;
    // Set before ForgetCalls, so any of the model's vertices that send no normal of their own must
    // take this one.
    gl.Normal3f(0.25f, 0.5f, 0.75f);
    gl.ForgetCalls();
    DrawModel(gl, model);

    const auto& primitives = gl.Primitives();
    // Index checks before use, so a model with fewer primitives or vertices fails instead of
    // reading past the end.
    QVERIFY(primitive < static_cast<int>(primitives.size()));
    const auto& vertices = primitives[static_cast<std::size_t>(primitive)].vertices;
    QVERIFY(vertex < static_cast<int>(vertices.size()));
    const Vec3 taken = vertices[static_cast<std::size_t>(vertex)].normal;
    QVERIFY2(taken == normal, ToString(taken).c_str());
}

void TestModels::prismTranslationsAccumulate()
{
    RecordingGl gl;
    // Two prisms with no reset between: the translations add up, (0.3, 0.1) and then (-0.15, 0.3)
    // in total.
    DrawHexPrism(gl, 0.3, 0.1);
    DrawHexPrism(gl, -0.45, 0.2);
    // Three primitives per prism.
    QCOMPARE(gl.Primitives().size(), std::size_t{6});

    const auto& first = gl.Primitives()[0].vertices;
    // Index 3 is the second prism's first cap, matched vertex for vertex with the first prism's.
    const auto& second = gl.Primitives()[3].vertices;
    QCOMPARE(first.size(), second.size());
    // Float values, matching a float translation: 0.3f is not exactly 0.3.
    const Vec3 offset{0.3f, 0.1f, 0}; // the first call's translation, as floats
    for (std::size_t i = 0; i < first.size(); ++i) {
        const Vec3 expected = first[i].eye + Vec3{-0.45f, 0.2f, 0};
        QVERIFY2(Near(second[i].eye, expected), (ToString(second[i].eye) + " vs " + ToString(expected)).c_str());
        QVERIFY2(Near(first[i].eye, first[i].position + offset), ToString(first[i].eye).c_str());
    }
}

// The pyramid's -0.5 stays in force, so the loops run level with the
// pyramid, from its base at -1.5 up to its apex at 0.5.
void TestModels::pyramidTranslationCarriesToTheLoops()
{
    RecordingGl gl;
    DrawPyramid(gl);
    DrawContourLoops(gl);
    const auto& primitives = gl.Primitives();
    // Two pyramid primitives followed by 21 loops.
    QCOMPARE(primitives.size(), std::size_t{23});

    double pyramidLow = 1e9, pyramidHigh = -1e9;
    // The pyramid's two primitives; eye heights include its -0.5 translation, so its y from -1 to
    // 1 becomes -1.5 to 0.5.
    for (std::size_t p = 0; p < 2; ++p)
        for (const auto& v : primitives[p].vertices) {
            pyramidLow = std::min(pyramidLow, v.eye.y);
            pyramidHigh = std::max(pyramidHigh, v.eye.y);
        }
    QVERIFY(std::abs(pyramidLow + 1.5) < 1e-6);
    QVERIFY(std::abs(pyramidHigh - 0.5) < 1e-6);

    for (std::size_t loop = 0; loop < 21; ++loop) {
        // Loop 0 at -1.5 and loop 20 at 0.5, a tenth apart: each loop's own height shifted by
        // -0.5.
        const double expected = -1.5 + 0.1 * static_cast<double>(loop);
        for (const auto& v : primitives[2 + loop].vertices)
            QVERIFY2(std::abs(v.eye.y - expected) < 1e-6,
                     qPrintable(QString("loop %1 at %2, expected %3").arg(loop).arg(v.eye.y).arg(expected)));
    }
}

void TestModels::contourLoopsAreSquaresAtTenthHeights()
{
    RecordingGl gl;
    DrawContourLoops(gl);
    const auto& loops = gl.Primitives();
    QCOMPARE(loops.size(), std::size_t{21});

    for (int i = -10; i <= 10; ++i) {
        const auto& corners = loops[static_cast<std::size_t>(i + 10)].vertices;
        // The height is i / 10 rounded to the nearest float.
        const double exact = i / 10.0;
        const auto y = static_cast<float>(corners.front().position.y);
        QVERIFY2(std::abs(y - exact) <= std::abs(std::nextafter(y, 2.0f) - exact) &&
                     std::abs(y - exact) <= std::abs(std::nextafter(y, -2.0f) - exact),
                 qPrintable(QString("loop %1 at %2").arg(i).arg(double(y), 0, 'g', 9)));

        std::set<GridPoint> distinct;
        for (const auto& c : corners) {
            QCOMPARE(static_cast<float>(c.position.y), y);
            QVERIFY2(c.normal == (Vec3{0, 1, 0}), ToString(c.normal).c_str());
            // a corner of the square: on the x or z axis, 2 from the centre
            QCOMPARE(std::abs(c.position.x) + std::abs(c.position.z), 2.0);
            QCOMPARE(c.position.x * c.position.z, 0.0);
            distinct.insert(Snap(c.position));
        }
        // Snapping merges repeats, so four distinct points mean four different corners.
        QCOMPARE(distinct.size(), std::size_t{4});
    }
}

QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
