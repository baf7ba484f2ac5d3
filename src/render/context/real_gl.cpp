// SPDX-License-Identifier: MIT
#include "render/context/real_gl.h"

#include <GL/glu.h>

// clang-format off
void RealGl::Clear(GLbitfield mask) { glClear(mask); }
// Each override passes its arguments through unchanged. With no current context these calls have
// nothing to act on, which is why RenderingContext hands out NoGl until MakeCurrent succeeds.
void RealGl::Enable(GLenum cap) { glEnable(cap); }
void RealGl::BlendFunc(GLenum s, GLenum d) { glBlendFunc(s, d); }
void RealGl::Lightfv(GLenum l, GLenum p, const GLfloat* v) { glLightfv(l, p, v); }
void RealGl::Materialfv(GLenum f, GLenum p, const GLfloat* v) { glMaterialfv(f, p, v); }
void RealGl::MatrixMode(GLenum mode) { glMatrixMode(mode); }
void RealGl::LoadIdentity() { glLoadIdentity(); }
void RealGl::Translatef(GLfloat x, GLfloat y, GLfloat z) { glTranslatef(x, y, z); }
void RealGl::Rotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { glRotatef(a, x, y, z); }
void RealGl::Scalef(GLfloat x, GLfloat y, GLfloat z) { glScalef(x, y, z); }
void RealGl::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) { glViewport(x, y, w, h); }
// This is the only entry that goes to GLU rather than GL. gluPerspective multiplies the current
// matrix, so ApplyProjection selects and resets the projection matrix before calling it.
void RealGl::Perspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) { gluPerspective(fovy, aspect, n, f); }
// Begin and End bracket the Normal3f and Vertex3f calls of one primitive, the way Play in
// models.cpp sends them.
void RealGl::Begin(GLenum mode) { glBegin(mode); }
void RealGl::End() { glEnd(); }
void RealGl::Normal3f(GLfloat x, GLfloat y, GLfloat z) { glNormal3f(x, y, z); }
void RealGl::Vertex3f(GLfloat x, GLfloat y, GLfloat z) { glVertex3f(x, y, z); }
// clang-format on
