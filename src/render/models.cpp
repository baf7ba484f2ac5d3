// SPDX-License-Identifier: MIT
#include "render/models.h"

#include <span>

#include "render/gl_api.h"

namespace {

// One command of a primitive: set the current normal or send a vertex.
struct ModelCommand {
    enum class Op : unsigned char { Normal, Vertex };
    Op op;
    GLfloat x, y, z;
};

constexpr ModelCommand N(GLfloat x, GLfloat y, GLfloat z) { return {ModelCommand::Op::Normal, x, y, z}; }
constexpr ModelCommand V(GLfloat x, GLfloat y, GLfloat z) { return {ModelCommand::Op::Vertex, x, y, z}; }

void Play(GlApi& gl, GLenum kind, std::span<const ModelCommand> commands)
{
    gl.Begin(kind);
    for (const ModelCommand& c : commands) {
        if (c.op == ModelCommand::Op::Normal)
            gl.Normal3f(c.x, c.y, c.z);
        else
            gl.Vertex3f(c.x, c.y, c.z);
    }
    gl.End();
}

// The first pair has no normal of its own: it takes whatever was current,
// which in a running animation is the last normal of the previous frame.
// Laid out by hand, a primitive a line.
// clang-format off
constexpr ModelCommand RingOuterWall[] = {
    V(1, 0, 0), V(1, 0, -0.1f),
    N(1, 1, 0), V(0, 1, 0), V(0, 1, -0.1f),
    N(-1, 1, 0), V(-1, 0, 0), V(-1, 0, -0.1f),
    N(-1, -1, 0), V(0, -1, 0), V(0, -1, -0.1f),
    N(1, -1, 0), V(1, 0, 0), V(1, 0, -0.1f),
};

// Faces the centre; its first pair keeps the outer wall's last normal.
constexpr ModelCommand RingInnerWall[] = {
    V(0.8f, 0, -0.1f), V(0.8f, 0, 0),
    N(-1, -1, 0), V(0, 0.8f, -0.1f), V(0, 0.8f, 0),
    N(1, -1, 0), V(-0.8f, 0, -0.1f), V(-0.8f, 0, 0),
    N(1, 1, 0), V(0, -0.8f, -0.1f), V(0, -0.8f, 0),
    N(-1, 1, 0), V(0.8f, 0, -0.1f), V(0.8f, 0, 0),
};

constexpr ModelCommand RingFrontFace[] = {
    N(0, 0, 1),
    V(0.8f, 0, 0), V(1, 0, 0),
    V(0, 0.8f, 0), V(0, 1, 0),
    V(-0.8f, 0, 0), V(-1, 0, 0),
    V(0, -0.8f, 0), V(0, -1, 0),
    V(0.8f, 0, 0), V(1, 0, 0),
};

constexpr ModelCommand RingBackFace[] = {
    N(0, 0, -1),
    V(1, 0, -0.1f), V(0.8f, 0, -0.1f),
    V(0, 1, -0.1f), V(0, 0.8f, -0.1f),
    V(-1, 0, -0.1f), V(-0.8f, 0, -0.1f),
    V(0, -1, -0.1f), V(0, -0.8f, -0.1f),
    V(1, 0, -0.1f), V(0.8f, 0, -0.1f),
};

constexpr ModelCommand HexFront[] = {
    N(0, 0, 1),
    V(0.2f, 0, 0), V(0.15f, 0.1f, 0), V(0.05f, 0.1f, 0),
    V(0, 0, 0), V(0.05f, -0.1f, 0), V(0.15f, -0.1f, 0),
};

constexpr ModelCommand HexBack[] = {
    N(0, 0, -1),
    V(0.2f, 0, -0.1f), V(0.15f, -0.1f, -0.1f), V(0.05f, -0.1f, -0.1f),
    V(0, 0, -0.1f), V(0.05f, 0.1f, -0.1f), V(0.15f, 0.1f, -0.1f),
};

// Each normal comes just before the pair that ends the side it faces; the
// first pair keeps the back face's normal.
constexpr ModelCommand HexSides[] = {
    V(0.2f, 0, 0), V(0.2f, 0, -0.1f),
    N(1, 1, 0), V(0.15f, 0.1f, 0), V(0.15f, 0.1f, -0.1f),
    N(0, 1, 0), V(0.05f, 0.1f, 0), V(0.05f, 0.1f, -0.1f),
    N(-1, 1, 0), V(0, 0, 0), V(0, 0, -0.1f),
    N(-1, -1, 0), V(0.05f, -0.1f, 0), V(0.05f, -0.1f, -0.1f),
    N(0, -1, 0), V(0.15f, -0.1f, 0), V(0.15f, -0.1f, -0.1f),
    N(1, -1, 0), V(0.2f, 0, 0), V(0.2f, 0, -0.1f),
};

constexpr ModelCommand CubeFaces[][5] = {
    {N(0, 0, 1), V(1, 1, 1), V(-1, 1, 1), V(-1, -1, 1), V(1, -1, 1)},
    {N(0, 0, -1), V(1, 1, -1), V(1, -1, -1), V(-1, -1, -1), V(-1, 1, -1)},
    {N(-1, 0, 0), V(-1, 1, 1), V(-1, 1, -1), V(-1, -1, -1), V(-1, -1, 1)},
    {N(1, 0, 0), V(1, 1, 1), V(1, -1, 1), V(1, -1, -1), V(1, 1, -1)},
    {N(0, 1, 0), V(-1, 1, -1), V(-1, 1, 1), V(1, 1, 1), V(1, 1, -1)},
    {N(0, -1, 0), V(-1, -1, -1), V(1, -1, -1), V(1, -1, 1), V(-1, -1, 1)},
};

constexpr ModelCommand PyramidBase[] = {
    N(0, -1, 0), V(2, -1, 0), V(0, -1, 2), V(-2, -1, 0), V(0, -1, -2),
};

// The apex and the first base corner keep the base's normal.
constexpr ModelCommand PyramidSides[] = {
    V(0, 1, 0), V(2, -1, 0),
    N(1, 1, -1), V(0, -1, -2),
    N(-1, 1, -1), V(-2, -1, 0),
    N(-1, 1, 1), V(0, -1, 2),
    N(1, 1, 1), V(2, -1, 0),
};
// clang-format on

} // namespace

void DrawDiamondRing(GlApi& gl)
{
    Play(gl, GL_QUAD_STRIP, RingOuterWall);
    Play(gl, GL_QUAD_STRIP, RingInnerWall);
    Play(gl, GL_QUAD_STRIP, RingFrontFace);
    Play(gl, GL_QUAD_STRIP, RingBackFace);
}

void DrawHexPrism(GlApi& gl, double dx, double dy)
{
    gl.Translatef(static_cast<GLfloat>(dx), static_cast<GLfloat>(dy), 0.0f);
    Play(gl, GL_POLYGON, HexFront);
    Play(gl, GL_POLYGON, HexBack);
    Play(gl, GL_QUAD_STRIP, HexSides);
}

void DrawCube(GlApi& gl)
{
    for (const auto& face : CubeFaces) Play(gl, GL_POLYGON, face);
}

void DrawPyramid(GlApi& gl)
{
    gl.Translatef(0.0f, -0.5f, 0.0f);
    Play(gl, GL_POLYGON, PyramidBase);
    Play(gl, GL_TRIANGLE_FAN, PyramidSides);
}

void DrawContourLoops(GlApi& gl)
{
    for (int i = -10; i <= 10; ++i) {
        // i / 10 worked out in double, then rounded once to a float.
        const GLfloat y = static_cast<GLfloat>(i / 10.0);
        const ModelCommand loop[] = {N(0, 1, 0), V(2, y, 0), V(0, y, -2), V(-2, y, 0), V(0, y, 2)};
        Play(gl, GL_LINE_LOOP, loop);
    }
}
