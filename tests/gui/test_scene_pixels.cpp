// SPDX-License-Identifier: MIT
// DrawFrame through real GL (Mesa's software renderer) into a window of its
// own; each frame's back buffer is read back where it would be swapped, and
// pixels are checked at points projected with the same matrices.

#include <QtTest>

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "anim/view_state.h"
#include "render/context/real_gl.h"
#include "render/gl_state.h"
#include "render/projection.h"
#include "render/scene.h"
#include "support/default_view.h"
#include "support/gl_math.h"

using testgl::Mat4;
using testgl::Vec3;

namespace {

// One sampled frame position: colour channels as read back (0 to 255) and the depth value. A
// default Pixel is black at depth 1.0, which is what At returns for any position outside the
// frame.
struct Pixel {
    int r = 0, g = 0, b = 0;
    float depth = 1.0f;
};

// Builds the failure text as UTF-8 bytes so it can be joined with the QByteArray messages passed
// to QVERIFY2.
QByteArray Describe(const Pixel& p)
{
    return QString("rgb(%1, %2, %3) depth %4").arg(p.r).arg(p.g).arg(p.b).arg(double(p.depth)).toUtf8();
}

// Both buffers are filled by glReadPixels with rows running bottom up: rgba holds four bytes per
// pixel and depth holds one float per pixel, width*height entries each.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::vector<float> depth;

    // Window coordinates, origin bottom left as GL has them.
    Pixel At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        // Row-major index. For example, with width 546, (10, 2) gives i = 1102, so its colour
        // starts at byte 4408.
        const auto i = static_cast<std::size_t>(y * width + x);
        return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], depth[i]};
    }

    // Only the red, green and blue bytes of each pixel are tested, and alpha is skipped. An empty
    // frame counts as all black.
    bool AllBlack() const
    {
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0) return false;
        return true;
    }
};

// Passes every call on to real GL; ReadBack reads the back buffer (colour
// and depth) the frame drew into, which is never presented.
class ReadBackGl final : public GlApi {
public:
    // Holds a reference only, so the RealGl passed in must outlive this object. In the test
    // fixture, real_ is a member declared before gl_.
    explicit ReadBackGl(RealGl& real) : real_(real) {}

    // Each override forwards its call to real_ unchanged, so DrawFrame draws for real. This class
    // adds only ReadBack and keeps the last frame it read.
    void Clear(GLbitfield mask) override { real_.Clear(mask); }
    void Enable(GLenum cap) override { real_.Enable(cap); }
    void BlendFunc(GLenum s, GLenum d) override { real_.BlendFunc(s, d); }
    void Lightfv(GLenum l, GLenum p, const GLfloat* v) override { real_.Lightfv(l, p, v); }
    void Materialfv(GLenum f, GLenum p, const GLfloat* v) override { real_.Materialfv(f, p, v); }
    void MatrixMode(GLenum mode) override { real_.MatrixMode(mode); }
    void LoadIdentity() override { real_.LoadIdentity(); }
    void Translatef(GLfloat x, GLfloat y, GLfloat z) override { real_.Translatef(x, y, z); }
    void Rotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) override { real_.Rotatef(a, x, y, z); }
    void Scalef(GLfloat x, GLfloat y, GLfloat z) override { real_.Scalef(x, y, z); }
    void Viewport(GLint x, GLint y, GLsizei w, GLsizei h) override { real_.Viewport(x, y, w, h); }
    void Perspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) override
    {
        real_.Perspective(fovy, aspect, n, f);
    }
    void Begin(GLenum mode) override { real_.Begin(mode); }
    void End() override { real_.End(); }
    void Normal3f(GLfloat x, GLfloat y, GLfloat z) override { real_.Normal3f(x, y, z); }
    void Vertex3f(GLfloat x, GLfloat y, GLfloat z) override { real_.Vertex3f(x, y, z); }

    // What the frame drew, read back from the back buffer before any swap.
    void ReadBack()
    {
        // The image size comes from the current viewport rather than the window, so the image
        // covers exactly the area the projection set up. At ratio 1, a 546x427 viewport gives
        // 233,142 pixels.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        frame_.width = viewport[2];
        frame_.height = viewport[3];
        const auto pixels = static_cast<std::size_t>(frame_.width * frame_.height);
        // Prefilled with black and depth 1 so that every entry holds a defined value before the
        // reads overwrite it.
        frame_.rgba.assign(4 * pixels, 0);
        frame_.depth.assign(pixels, 1.0f);
        // The frame is never swapped, so what it drew is still in the back buffer.
        glReadBuffer(GL_BACK);
        // Rows are packed with no padding, matching the y * width + x indexing that At uses.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frame_.width, frame_.height, GL_RGBA, GL_UNSIGNED_BYTE, frame_.rgba.data());
        // Depth comes back as floats in [0, 1], where smaller values are nearer the viewer; the
        // tests compare depths this way.
        glReadPixels(0, 0, frame_.width, frame_.height, GL_DEPTH_COMPONENT, GL_FLOAT, frame_.depth.data());
    }

    const FrameImage& LastFrame() const { return frame_; }

private:
    RealGl& real_;
    FrameImage frame_;
};

// Builds the model-view matrix that Sample uses to project probe points. The ring uses +angle and
// the cluster uses -angle.
Mat4 RingPlacement(const ViewState& v, float angle)
{
    // Read right to left: a model point is scaled by FScale, turned by angle about (FAxisX,
    // FAxisY, FAxisZ), tilted 15 degrees about x, then moved FDepth away from the viewer along -z.
    return Mat4::Translation(0, 0, -v.FDepth) * Mat4::Rotation(15, 1, 0, 0) *
           Mat4::Rotation(angle, v.FAxisX, v.FAxisY, v.FAxisZ) * Mat4::Scaling(v.FScale, v.FScale, v.FScale);
}

// Points well inside visible faces, in each group's model units.
const Vec3 RingProbes[] = {{0.45, 0.45, 0}, {-0.45, 0.45, 0}, {-0.45, -0.45, 0}, {0.45, -0.45, 0}};
// Eight prism centres in rows of three, two and three. The middle row leaves the origin empty, and
// the tests expect black there.
const Vec3 PrismCentres[] = {
    {-0.3, 0.2, 0}, {0.0, 0.2, 0},   {0.3, 0.2, 0},  {-0.15, 0, 0},
    {0.15, 0, 0},   {-0.3, -0.2, 0}, {0.0, -0.2, 0}, {0.3, -0.2, 0},
};

// The colour thresholds leave room for lighting to shade the faces. IsBlack, by contrast, demands
// exact zeros.
bool IsRingBlue(const Pixel& p) { return p.r < 30 && p.b > 150 && p.b > p.g + 40; }
bool IsClusterRed(const Pixel& p) { return p.r > 200 && p.g < 130 && p.b < 130; }
bool IsBlack(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

} // namespace

// initTestCase creates the window, the context and the projection once. Every test then draws
// through gl_ and locates pixels with the projection_ and viewport_ captured at that point.
class TestScenePixels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ringBlueClusterRed();
    void satelliteOnItsOrbit();
    void nearerSurfaceAddsToFartherOne();
    void nearAndFarPlanesCutTheScene_data();
    void nearAndFarPlanesCutTheScene();

private:
    // Draws one frame and checks GL reported no error.
    const FrameImage& Draw(ViewState& view);
    // Where a point in model units, under `placement`, lands on the frame.
    Pixel Sample(const Mat4& placement, Vec3 point) const;

    std::unique_ptr<QWindow> window_;
    std::unique_ptr<QOpenGLContext> context_;
    RealGl real_;
    std::unique_ptr<ReadBackGl> gl_;
    // Captured once, after ApplyProjection. Sample relies on these still matching what each later
    // frame is drawn with.
    std::array<double, 16> projection_{};
    std::array<GLint, 4> viewport_{};
};

void TestScenePixels::initTestCase()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(24);

    window_ = std::make_unique<QWindow>();
    window_->setSurfaceType(QSurface::OpenGLSurface);
    window_->setFormat(format);
    window_->resize(546, 427);
    window_->show();
    // If initTestCase fails, QtTest runs none of the test functions, so each of these checks stops
    // the whole run with its message.
    QVERIFY2(QTest::qWaitForWindowExposed(window_.get()), "the test window was never exposed");

    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(format);
    QVERIFY2(context_->create(), "no compatibility-profile OpenGL context with a 24-bit depth buffer");
    QVERIFY2(context_->makeCurrent(window_.get()), "the OpenGL context could not be made current on the window");
    // The requested 24 bits may not be granted; any depth buffer of at least 16 bits is accepted.
    // The actual size is reported on failure.
    QVERIFY2(context_->format().depthBufferSize() >= 16,
             qPrintable(QString("got a %1-bit depth buffer").arg(context_->format().depthBufferSize())));

    // Setup calls go straight to real_; only DrawFrame goes through gl_, which reads back.
    gl_ = std::make_unique<ReadBackGl>(real_);
    InitGLState(real_);
    const qreal ratio = window_->devicePixelRatio();
    // The view size is set in device pixels before ApplyProjection uses it. At ratio 2, the
    // 546x427 window gives 1092x854.
    ViewWidth = static_cast<std::int32_t>(std::lround(window_->width() * ratio));
    ViewHeight = static_cast<std::int32_t>(std::lround(window_->height() * ratio));
    ApplyProjection(real_);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_.data());
    glGetIntegerv(GL_VIEWPORT, viewport_.data());
    QCOMPARE(glGetError(), GLenum{GL_NO_ERROR});
}

void TestScenePixels::cleanupTestCase()
{
    // Runs only if a context was created; a failed initTestCase can leave context_ null.
    if (context_) context_->doneCurrent();
}

const FrameImage& TestScenePixels::Draw(ViewState& view)
{
    // ReadBack runs right after DrawFrame, before anything else can touch the back buffer.
    DrawFrame(*gl_, view);
    gl_->ReadBack();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        QTest::qFail(qPrintable(QString("GL error 0x%1 drawing the frame").arg(error, 0, 16)), __FILE__, __LINE__);
    return gl_->LastFrame();
}

Pixel TestScenePixels::Sample(const Mat4& placement, Vec3 point) const
{
    // gluProject takes column-major matrices. It yields window coordinates with the origin at the
    // bottom left, as At expects; z is not used.
    const std::array<double, 16> modelView = placement.ColumnMajor();
    double x = 0, y = 0, z = 0;
    gluProject(point.x, point.y, point.z, modelView.data(), projection_.data(), viewport_.data(), &x, &y, &z);
    // floor picks the pixel containing the projected point. A point off the frame yields the
    // default black Pixel.
    return gl_->LastFrame().At(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

void TestScenePixels::ringBlueClusterRed()
{
    ViewState view = DefaultView();
    view.FShowSatellite = false;
    view.FAngle = 30; // about y: the two groups turn apart
    Draw(view);

    // Same placement, with opposite turns for the two groups.
    const Mat4 ring = RingPlacement(view, view.FAngle);
    const Mat4 cluster = RingPlacement(view, -view.FAngle);
    for (const Vec3& p : RingProbes) {
        const Pixel px = Sample(ring, p);
        QVERIFY2(IsRingBlue(px), "ring at " + QByteArray(testgl::ToString(p).c_str()) + ": " + Describe(px));
    }
    for (const Vec3& p : PrismCentres) {
        const Pixel px = Sample(cluster, p);
        QVERIFY2(IsClusterRed(px), "prism at " + QByteArray(testgl::ToString(p).c_str()) + ": " + Describe(px));
    }
    // Between the middle row's two prisms, straight through the centre.
    QVERIFY2(IsBlack(Sample(cluster, {0, 0, 0})), Describe(Sample(cluster, {0, 0, 0})));
}

void TestScenePixels::satelliteOnItsOrbit()
{
    ViewState view = DefaultView();
    const auto pale = [](const Pixel& p) { return std::min({p.r, p.g, p.b}) > 60; };
    // The test expects the satellite's centre on a circle of radius 1.5 around the scene centre,
    // in the x-z plane at depth FDepth. At 0 degrees it is at (1.5, 0, -FDepth); at 90 degrees it
    // is at (0, 0, 1.5 - FDepth), nearer the viewer. The lambda reads view by reference, so it
    // uses the current FDepth.
    const auto satelliteCentre = [&](float angle) {
        const double theta = angle * std::numbers::pi / 180.0;
        return Mat4::Translation(1.5 * std::cos(theta), 0, 1.5 * std::sin(theta) - view.FDepth);
    };

    // A pale cube, unlike either the ring or the cluster.
    view.FSatColor[0] = view.FSatColor[1] = view.FSatColor[2] = 0.9f;
    view.FAngle = 0;
    Draw(view);
    // The empty point is the origin of that translation, which is the cube's centre.
    const Pixel right = Sample(satelliteCentre(0), {});
    QVERIFY2(pale(right), "1.5 right of the centre: " + Describe(right));

    view.FAngle = 90;
    Draw(view);
    const Pixel front = Sample(satelliteCentre(90), {});
    QVERIFY2(pale(front), "1.5 in front of the centre: " + Describe(front));
    // The cube is 1.5 nearer at 90 degrees, so its depth value must be smaller.
    QVERIFY2(front.depth < right.depth, Describe(front) + " is not nearer than " + Describe(right));
    // Samples the angle-0 spot in the 90-degree frame; nothing left over from the earlier frame
    // may remain there.
    QVERIFY2(IsBlack(Sample(satelliteCentre(0), {})), "the satellite left a trace at angle 0");

    view.FShowSatellite = false;
    view.FAngle = 0;
    Draw(view);
    const Pixel hidden = Sample(satelliteCentre(0), {});
    QVERIFY2(IsBlack(hidden), "hidden satellite still drawn: " + Describe(hidden));
}

// At 90 degrees the satellite passes in front of the cluster's middle row and
// is drawn after it: its colour is added to the prism's instead of
// replacing it.
void TestScenePixels::nearerSurfaceAddsToFartherOne()
{
    ViewState view = DefaultView();
    view.FAxisY = 0; // zero axis: ring and cluster face the viewer at any angle
    view.FAngle = 90;
    // After its one advance the cube is green only.
    view.FSatColor[0] = -0.03f;
    view.FSatColor[1] = 0.5f;
    view.FSatColor[2] = -0.01f;
    const Mat4 cluster = RingPlacement(view, -view.FAngle);
    const Vec3 middleRowPrism{0.15, 0, 0};

    // A copy, so both frames share every setting except the satellite.
    ViewState without = view;
    without.FShowSatellite = false;
    Draw(without);
    const Pixel prism = Sample(cluster, middleRowPrism);
    QVERIFY2(IsClusterRed(prism), Describe(prism));

    Draw(view);
    const Pixel both = Sample(cluster, middleRowPrism);
    // Red within 2 of the lone prism means it was kept, not overwritten, while green must rise by
    // more than 20.
    QVERIFY2(std::abs(both.r - prism.r) <= 2, "red replaced: " + Describe(both) + " over " + Describe(prism));
    QVERIFY2(both.g > prism.g + 20, "no green added: " + Describe(both) + " over " + Describe(prism));
    // Smaller depth shows the satellite's surface was written in front of the prism.
    QVERIFY2(both.depth < prism.depth, "the satellite is not in front: " + Describe(both));
}

void TestScenePixels::nearAndFarPlanesCutTheScene_data()
{
    QTest::addColumn<float>("depth");
    QTest::addColumn<bool>("drawn");
    // The rows place the whole scene on either side of each clip plane. By the rows' names, the
    // near plane lies between 2 and 4 and the far plane between 29 and 31.
    QTest::newRow("2: all nearer than the near plane") << 2.0f << false;
    QTest::newRow("4: just beyond the near plane") << 4.0f << true;
    QTest::newRow("29: just inside the far plane") << 29.0f << true;
    QTest::newRow("31: all beyond the far plane") << 31.0f << false;
}

void TestScenePixels::nearAndFarPlanesCutTheScene()
{
    QFETCH(float, depth);
    QFETCH(bool, drawn);

    ViewState view = DefaultView();
    view.FDepth = depth;
    // A reference into gl_'s stored frame. It stays valid here because nothing draws again in this
    // test.
    const FrameImage& frame = Draw(view);

    const Mat4 cluster = RingPlacement(view, -view.FAngle);
    for (const Vec3& p : PrismCentres) {
        const Pixel px = Sample(cluster, p);
        QVERIFY2(IsClusterRed(px) == drawn,
                 "prism at " + QByteArray(testgl::ToString(p).c_str()) + ": " + Describe(px));
    }
    // The gap at the cluster's centre must be black in every row, whether or not the scene is
    // drawn.
    QVERIFY2(IsBlack(Sample(cluster, {0, 0, 0})), "the scene's centre is not black");
    // When the scene is cut away, every pixel must be black, not only the probed ones.
    if (!drawn) QVERIFY2(frame.AllBlack(), "something of the scene was drawn");
}

QTEST_MAIN(TestScenePixels)
#include "test_scene_pixels.moc"
