// SPDX-License-Identifier: MIT
#pragma once

#include "render/gl_api.h"

// The seam's real side: straight calls into Mesa's GL and GLU, on whatever
// context is current.
class RealGl final : public GlApi {
public:
    // Each of these overrides one pure virtual of GlApi. Both classes are final and must override
    // every one of them to be instantiated.
    void Clear(GLbitfield mask) override;
    void Enable(GLenum cap) override;
    void BlendFunc(GLenum sfactor, GLenum dfactor) override;
    void Lightfv(GLenum light, GLenum pname, const GLfloat* params) override;
    void Materialfv(GLenum face, GLenum pname, const GLfloat* params) override;
    void MatrixMode(GLenum mode) override;
    void LoadIdentity() override;
    void Translatef(GLfloat x, GLfloat y, GLfloat z) override;
    void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) override;
    void Scalef(GLfloat x, GLfloat y, GLfloat z) override;
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) override;
    // Stands for gluPerspective, the one GLU call here; the rest map straight to GL 1.1.
    void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) override;
    void Begin(GLenum mode) override;
    void End() override;
    void Normal3f(GLfloat x, GLfloat y, GLfloat z) override;
    void Vertex3f(GLfloat x, GLfloat y, GLfloat z) override;
};

// Takes the calls while no context is current, so a display without GL
// draws nothing.
class NoGl final : public GlApi {
public:
    // clang-format off
    void Clear(GLbitfield) override {}
    // Every override discards its arguments and NoGl keeps no state. Draw code run through it,
    // such as DrawFrame, still updates what it computes itself, like the satellite colour, while
    // GL sees nothing.
    void Enable(GLenum) override {}
    void BlendFunc(GLenum, GLenum) override {}
    void Lightfv(GLenum, GLenum, const GLfloat*) override {}
    void Materialfv(GLenum, GLenum, const GLfloat*) override {}
    // Matrix selection, loading and the transforms are dropped too, so GL's matrices are untouched
    // until a context is current.
    void MatrixMode(GLenum) override {}
    void LoadIdentity() override {}
    void Translatef(GLfloat, GLfloat, GLfloat) override {}
    void Rotatef(GLfloat, GLfloat, GLfloat, GLfloat) override {}
    void Scalef(GLfloat, GLfloat, GLfloat) override {}
    void Viewport(GLint, GLint, GLsizei, GLsizei) override {}
    void Perspective(GLdouble, GLdouble, GLdouble, GLdouble) override {}
    // Begin and End are both dropped, so no primitive is left open on the real context.
    void Begin(GLenum) override {}
    void End() override {}
    void Normal3f(GLfloat, GLfloat, GLfloat) override {}
    void Vertex3f(GLfloat, GLfloat, GLfloat) override {}
    // clang-format on
};
