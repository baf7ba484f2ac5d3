// SPDX-License-Identifier: MIT
// The fixed GL state, the projection and the palette computation, through
// the recording side of the GL seam.

#include <QtTest>

#include <cmath>

#include "render/context/rendering_context.h"
#include "render/gl_state.h"
#include "render/palette_entries.h"
#include "render/projection.h"
#include "render/scene.h"
#include "support/default_view.h"
#include "support/recording_gl.h"

using namespace testgl;

// Each test drives the code under test through RecordingGl. It then checks the recorded calls in
// order: their operations, enums and values as they were passed.
class TestRenderingSetup : public QObject {
    Q_OBJECT

private slots:
    void initGlStateOrder()
    {
        RecordingGl gl;
        InitGLState(gl);
        const auto& calls = gl.Calls();
        // Nine calls in a fixed order: depth testing and face culling, then the three light
        // vectors, then lighting and light 0, then the blend function, and finally blending
        // itself.
        const std::vector<GlOp> ops = {GlOp::Enable, GlOp::Enable, GlOp::Lightfv,   GlOp::Lightfv, GlOp::Lightfv,
                                       GlOp::Enable, GlOp::Enable, GlOp::BlendFunc, GlOp::Enable};
        QCOMPARE(calls.size(), ops.size());
        for (std::size_t i = 0; i < ops.size(); ++i) QVERIFY(calls[i].op == ops[i]);
        QCOMPARE(calls[0].enums[0], GLenum(GL_DEPTH_TEST));
        QCOMPARE(calls[1].enums[0], GLenum(GL_CULL_FACE));
        QCOMPARE(calls[2].enums[1], GLenum(GL_AMBIENT));
        QCOMPARE(calls[3].enums[1], GLenum(GL_DIFFUSE));
        QCOMPARE(calls[4].enums[1], GLenum(GL_SPECULAR));
        // The diffuse light's blue component is 0.5, unlike its red and green; it is compared with
        // 0.5f widened to double.
        QCOMPARE(calls[3].values[2], double(0.5f));
        QCOMPARE(calls[5].enums[0], GLenum(GL_LIGHTING));
        QCOMPARE(calls[6].enums[0], GLenum(GL_LIGHT0));
        QCOMPARE(calls[7].enums[0], GLenum(GL_SRC_ALPHA));
        QCOMPARE(calls[7].enums[1], GLenum(GL_ONE));
        QCOMPARE(calls[8].enums[0], GLenum(GL_BLEND));
    }

    void lightVectors_data()
    {
        QTest::addColumn<int>("call"); // in InitGLState's stream
        QTest::addColumn<int>("pname");
        QTest::addColumn<QList<double>>("rgba");
        // The float literals are widened to double, so a row matches only if the recorder kept the
        // exact float GL was given. 0.1f as a double is not 0.1.
        QTest::newRow("ambient") << 2 << GL_AMBIENT << QList<double>{0.1f, 0.1f, 0.1f, 1.0f};
        QTest::newRow("diffuse") << 3 << GL_DIFFUSE << QList<double>{0.8f, 0.8f, 0.5f, 1.0f};
        QTest::newRow("specular") << 4 << GL_SPECULAR << QList<double>{0.0f, 0.0f, 0.0f, 1.0f};
    }

    // Each vector as GL was given it at the time of the call, to the bit.
    void lightVectors()
    {
        QFETCH(int, call);
        QFETCH(int, pname);
        QFETCH(QList<double>, rgba);
        RecordingGl gl;
        InitGLState(gl);
        // The rows' call numbers index into the same nine-call stream that initGlStateOrder
        // checks.
        const GlCall& light = gl.Calls().at(std::size_t(call));
        QVERIFY(light.op == GlOp::Lightfv);
        QCOMPARE(light.enums[0], GLenum(GL_LIGHT0));
        QCOMPARE(light.enums[1], GLenum(pname));
        QCOMPARE(QList<double>(light.values.begin(), light.values.end()), rgba);
    }

    void projectionFollowsViewSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("stored form") << 546 << 427;
        QTest::newRow("full screen") << 1280 << 1024;
        QTest::newRow("zero height") << 546 << 0;
    }

    void projectionFollowsViewSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // ApplyProjection reads the view size from these globals and writes AspectRatio. They are
        // set before the call and put back at the end, so later tests see the defaults.
        ViewWidth = width;
        ViewHeight = height;
        RecordingGl gl;
        ApplyProjection(gl); // a zero height must not trap
        const auto& calls = gl.Calls();
        QCOMPARE(calls.size(), std::size_t(4));
        QVERIFY(calls[0].op == GlOp::MatrixMode);
        QCOMPARE(calls[0].enums[0], GLenum(GL_PROJECTION));
        QVERIFY(calls[1].op == GlOp::LoadIdentity);
        QVERIFY(calls[2].op == GlOp::Perspective);
        // The Perspective values are field of view, aspect, near and far: 20 degrees, the computed
        // aspect, 3 and 30.
        QCOMPARE(calls[2].values[0], 20.0);
        QCOMPARE(calls[2].values[2], 3.0);
        QCOMPARE(calls[2].values[3], 30.0);
        QVERIFY(calls[3].op == GlOp::Viewport);
        QCOMPARE(calls[3].values[2], double(width));
        QCOMPARE(calls[3].values[3], double(height));
        if (height == 0) {
            // With a zero height, the width divided by zero gives infinity instead of a trap.
            QVERIFY(std::isinf(AspectRatio));
        } else {
            QCOMPARE(AspectRatio, double(width) / double(height));
            QCOMPARE(calls[2].values[1], AspectRatio);
        }
        if (width == 546) {
            // The stored form size gives 546 / 427 ≈ 1.27869.
            if (height) QVERIFY(qAbs(AspectRatio - 1.2787) < 1e-4);
        }
        ViewWidth = ViewHeight = 0;
        AspectRatio = 1.0;
    }

    void paletteEntries_data()
    {
        QTest::addColumn<int>("colorBits");
        QTest::addColumn<QList<int>>("layout"); // red bits, shift, green bits, shift, blue bits, shift
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("rgb");
        // Red sits in bits 0 to 2, green in bits 3 to 5, and blue in bits 6 and 7.
        const QList<int> bgr233 = {3, 0, 3, 3, 2, 6};
        QTest::newRow("3-3-2 black") << 8 << bgr233 << 0 << QList<int>{0, 0, 0};
        QTest::newRow("3-3-2 white") << 8 << bgr233 << 255 << QList<int>{255, 255, 255};
        QTest::newRow("3-3-2 pure red") << 8 << bgr233 << 7 << QList<int>{255, 0, 0};
        // Each component is its field value times 255 over the field's largest value, truncated.
        // Red 3 of 7 is 3 × 255 / 7 ≈ 109.3, stored as 109.
        QTest::newRow("3-3-2 red 3") << 8 << bgr233 << 3 << QList<int>{109, 0, 0};
        // 2 and 6 of 7 come to 72.9 and 218.6: truncated, not rounded.
        // Two-bit levels are whole numbers (0, 85, 170, 255).
        QTest::newRow("3-3-2 red 2, green 6, blue 2 truncate")
            << 8 << bgr233 << (2 | (6 << 3) | (2 << 6)) << QList<int>{72, 218, 170};
        // Green field 5 of 7 gives 182.1, truncated to 182.
        QTest::newRow("3-3-2 green only") << 8 << bgr233 << (5 << 3) << QList<int>{0, 182, 0};
        QTest::newRow("3-3-2 blue 1") << 8 << bgr233 << (1 << 6) << QList<int>{0, 0, 85};
        // These are the same bit counts with red at the top, so index 3 holds only blue's field
        // value 3, which is full blue.
        const QList<int> rgb332 = {3, 5, 3, 2, 2, 0};
        QTest::newRow("red in the high bits") << 8 << rgb332 << (7 << 5) << QList<int>{255, 0, 0};
        QTest::newRow("red shifted, blue low") << 8 << rgb332 << 3 << QList<int>{0, 0, 255};
        const QList<int> noBlue = {4, 0, 4, 4, 0, 0};
        // With no blue bits, blue stays 0, while index 255 fills red and green to their maximum.
        QTest::newRow("zero blue bits") << 8 << noBlue << 255 << QList<int>{255, 255, 0};
        // A four-bit format has 16 entries. At index 15, red (15 & 1) is 1 of 1, green ((15 >> 1)
        // & 3) is 3 of 3 and blue ((15 >> 3) & 1) is 1 of 1, so all three are 255.
        QTest::newRow("4-bit format") << 4 << QList<int>{1, 0, 2, 1, 1, 3} << 15 << QList<int>{255, 255, 255};
    }

    void paletteEntries()
    {
        QFETCH(int, colorBits);
        QFETCH(QList<int>, layout);
        QFETCH(int, index);
        QFETCH(QList<int>, rgb);
        PaletteFormat format;
        format.cColorBits = std::uint8_t(colorBits);
        format.cRedBits = std::uint8_t(layout[0]);
        format.cRedShift = std::uint8_t(layout[1]);
        format.cGreenBits = std::uint8_t(layout[2]);
        format.cGreenShift = std::uint8_t(layout[3]);
        format.cBlueBits = std::uint8_t(layout[4]);
        format.cBlueShift = std::uint8_t(layout[5]);
        const auto entries = ComputePaletteEntries(format);
        // There is one entry per possible pixel value: 2 to the power of the colour bits.
        QCOMPARE(entries.size(), std::size_t(1) << colorBits);
        const PaletteColor e = entries[std::size_t(index)];
        QCOMPARE(int(e.red), rgb[0]);
        QCOMPARE(int(e.green), rgb[1]);
        QCOMPARE(int(e.blue), rgb[2]);
        QCOMPARE(int(e.flags), 0);
    }

    void trueColourNeedsNoPalette()
    {
        PaletteFormat format;
        format.cColorBits = 24;
        format.cRedBits = format.cGreenBits = format.cBlueBits = 8;
        // A 24-bit format yields an empty list.
        QVERIFY(ComputePaletteEntries(format).empty());

        // Without a palette both palette messages do nothing.
        RenderingContext rc(nullptr);
        QCOMPARE(rc.QueryNewPalette(nullptr), 0L);
        rc.PaletteChanged(nullptr, nullptr);
        QCOMPARE(rc.FPalette, nullptr);
    }

    // With no context a frame draws nothing, yet it is still a frame: the
    // satellite's colour advances as it does for a frame on screen.
    void frameWithoutContextStillAdvancesTheSatellite_data()
    {
        QTest::addColumn<int>("frames");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }

    void frameWithoutContextStillAdvancesTheSatellite()
    {
        QFETCH(int, frames);
        // The reference side: the same number of frames drawn straight into a recorder.
        ViewState onScreen = DefaultView();
        RecordingGl gl;
        for (int i = 0; i < frames; ++i) DrawFrame(gl, onScreen);

        RenderingContext rc(nullptr);
        ViewState view = DefaultView();
        for (int i = 0; i < frames; ++i) rc.RenderFrame(view);
        // FRC stays null, so RenderFrame had no context to draw with, yet the satellite colour
        // matches the drawn frames component for component.
        QCOMPARE(rc.FRC, nullptr);
        for (int c = 0; c < 3; ++c) QCOMPARE(view.FSatColor[c], onScreen.FSatColor[c]);
        // The non-zero check rules out both views simply having kept an unchanged black colour.
        QVERIFY(view.FSatColor[0] != 0.0f || view.FSatColor[1] != 0.0f || view.FSatColor[2] != 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestRenderingSetup)
#include "test_rendering_setup.moc"
