// SPDX-License-Identifier: MIT
#include "render/context/real_gl.h"

#include <GL/glu.h>

#include "platform/gl_context.h"

// clang-format off
void RealGl::Clear(GLbitfield mask) { if (active_) glClear(mask); }
void RealGl::Enable(GLenum cap) { if (active_) glEnable(cap); }
void RealGl::BlendFunc(GLenum s, GLenum d) { if (active_) glBlendFunc(s, d); }
void RealGl::Lightfv(GLenum l, GLenum p, const GLfloat* v) { if (active_) glLightfv(l, p, v); }
void RealGl::Materialfv(GLenum f, GLenum p, const GLfloat* v) { if (active_) glMaterialfv(f, p, v); }
void RealGl::MatrixMode(GLenum mode) { if (active_) glMatrixMode(mode); }
void RealGl::LoadIdentity() { if (active_) glLoadIdentity(); }
void RealGl::Translatef(GLfloat x, GLfloat y, GLfloat z) { if (active_) glTranslatef(x, y, z); }
void RealGl::Rotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { if (active_) glRotatef(a, x, y, z); }
void RealGl::Scalef(GLfloat x, GLfloat y, GLfloat z) { if (active_) glScalef(x, y, z); }
void RealGl::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) { if (active_) glViewport(x, y, w, h); }
void RealGl::Perspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f)
{
    if (active_) gluPerspective(fovy, aspect, n, f);
}
void RealGl::Begin(GLenum mode) { if (active_) glBegin(mode); }
void RealGl::End() { if (active_) glEnd(); }
void RealGl::Normal3f(GLfloat x, GLfloat y, GLfloat z) { if (active_) glNormal3f(x, y, z); }
void RealGl::Vertex3f(GLfloat x, GLfloat y, GLfloat z) { if (active_) glVertex3f(x, y, z); }
// clang-format on
void RealGl::SwapBuffers()
{
    if (active_) platform::SwapBuffers(dc_);
}
