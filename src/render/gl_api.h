// SPDX-License-Identifier: MIT
#pragma once

#include <GL/gl.h>

// The GL 1.1 + GLU entry points the renderer uses. RealGl calls Mesa;
// tests substitute a recorder. Names follow the GL calls they stand for.
class GlApi {
public:
    virtual ~GlApi() = default;

    virtual void Clear(GLbitfield mask) = 0;
    virtual void Enable(GLenum cap) = 0;
    virtual void BlendFunc(GLenum sfactor, GLenum dfactor) = 0;
    virtual void Lightfv(GLenum light, GLenum pname, const GLfloat* params) = 0;
    virtual void Materialfv(GLenum face, GLenum pname, const GLfloat* params) = 0;

    virtual void MatrixMode(GLenum mode) = 0;
    virtual void LoadIdentity() = 0;
    virtual void Translatef(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Scalef(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
    virtual void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) = 0; // gluPerspective

    virtual void Begin(GLenum mode) = 0;
    virtual void End() = 0;
    virtual void Normal3f(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Vertex3f(GLfloat x, GLfloat y, GLfloat z) = 0;
};
