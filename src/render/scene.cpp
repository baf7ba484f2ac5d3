// SPDX-License-Identifier: MIT
#include "render/scene.h"

#include <cmath>
#include <numbers>

#include "anim/satellite_color.h"
#include "anim/view_state.h"
#include "render/gl_api.h"
#include "render/materials.h"
#include "render/models.h"

namespace {

constexpr GLfloat CameraTilt = 15.0f;  // degrees about x, ring and cluster only
constexpr double OrbitRadius = 1.5;    // does not follow FScale
constexpr double SatelliteScale = 0.2; // of FScale

// Each call translates from where the one before left off.
struct PrismStep {
    double dx, dy;
};
// The steps add up under the FScale scaling. The prisms land at x -0.4, -0.1, 0.2 on y 0.2, then
// -0.25, 0.05 on y 0, then -0.4, -0.1, 0.2 on y -0.2.
constexpr PrismStep HexClusterSteps[] = {
    {-0.4, 0.2}, {0.3, 0.0}, {0.3, 0.0}, {-0.45, -0.2}, {0.3, 0.0}, {-0.45, -0.2}, {0.3, 0.0}, {0.3, 0.0},
};

void SetFrontMaterial(GlApi& gl, const GLfloat* colour) { gl.Materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour); }

void DrawRing(GlApi& gl, const ViewState& view)
{
    // Each group reloads the identity. Only GL state, such as enabled flags and the current
    // normal, carries over between groups.
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Translatef(0.0f, 0.0f, -view.FDepth);
    gl.Rotatef(CameraTilt, 1.0f, 0.0f, 0.0f);
    gl.Rotatef(view.FAngle, view.FAxisX, view.FAxisY, view.FAxisZ);
    // Normals are rescaled after Scalef, and the hand-written ones such as (1, 1, 0) are not unit
    // length anyway.
    gl.Enable(GL_NORMALIZE);
    gl.Scalef(view.FScale, view.FScale, view.FScale);
    SetFrontMaterial(gl, RingMaterial);
    DrawDiamondRing(gl);
}

void DrawHexCluster(GlApi& gl, const ViewState& view)
{
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Translatef(0.0f, 0.0f, -view.FDepth);
    gl.Rotatef(CameraTilt, 1.0f, 0.0f, 0.0f);
    // The angle is negated, so the cluster turns opposite to the ring about the same axis.
    gl.Rotatef(-view.FAngle, view.FAxisX, view.FAxisY, view.FAxisZ);
    SetFrontMaterial(gl, HexMaterial);
    gl.Enable(GL_NORMALIZE);
    gl.Scalef(view.FScale, view.FScale, view.FScale);
    for (const PrismStep& step : HexClusterSteps) DrawHexPrism(gl, step.dx, step.dy);
}

void DrawSatellite(GlApi& gl, ViewState& view)
{
    // The colour advances before it is copied, so each drawn frame shows a new one. Frames that
    // skip the satellite leave it unchanged.
    AdvanceSatelliteColor(view);
    SatelliteMaterial[0] = view.FSatColor[0];
    SatelliteMaterial[1] = view.FSatColor[1];
    SatelliteMaterial[2] = view.FSatColor[2];
    // Alpha is forced to 1 whatever FSatColor holds.
    SatelliteMaterial[3] = 1.0f;

    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    // The orbit angle is FAngle in radians. At FAngle 90 the cube's offset is x 0, z 1.5, before
    // the depth translation is added.
    const double theta = view.FAngle * std::numbers::pi / 180.0;
    gl.Translatef(static_cast<GLfloat>(OrbitRadius * std::cos(theta)), 0.0f,
                  static_cast<GLfloat>(OrbitRadius * std::sin(theta)));
    gl.Translatef(0.0f, 0.0f, -view.FDepth);
    // Tumbles about the (1, 1, 1) diagonal against FAngle, and gets none of the camera tilt.
    gl.Rotatef(-view.FAngle, 1.0f, 1.0f, 1.0f);

    SetFrontMaterial(gl, SatelliteMaterial);
    gl.Enable(GL_NORMALIZE);
    // With FScale 1 the cube spans -0.2 to 0.2.
    const auto scale = static_cast<GLfloat>(SatelliteScale * view.FScale);
    gl.Scalef(scale, scale, scale);
    DrawCube(gl);

    // The pyramid and the loops reuse the ring's colour under the cube's scale.
    SetFrontMaterial(gl, RingMaterial);
    DrawPyramid(gl);
    DrawContourLoops(gl); // under the pyramid's translation, level with it
}

} // namespace

void DrawFrame(GlApi& gl, ViewState& view)
{
    // Depth is cleared along with colour each frame because the depth test is on.
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawRing(gl, view);
    DrawHexCluster(gl, view);
    if (view.FShowSatellite) DrawSatellite(gl, view);
}
