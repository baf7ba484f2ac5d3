// SPDX-License-Identifier: MIT
#pragma once

#include "render/gl_api.h"

namespace platform {
class DeviceContext;
}

// The seam's real side: straight calls into Mesa's GL and GLU. Calls are
// dropped while no context is current, so a display without GL draws nothing.
class RealGl final : public GlApi {
public:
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
    void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) override;
    void Begin(GLenum mode) override;
    void End() override;
    void Normal3f(GLfloat x, GLfloat y, GLfloat z) override;
    void Vertex3f(GLfloat x, GLfloat y, GLfloat z) override;
    // Presents on the device context named by the last SetCurrent.
    void SwapBuffers() override;

    // Told by the rendering context each time it makes its GL context current
    // on dc (active: whether that worked), and with (nullptr, false) when it
    // lets the context go.
    void SetCurrent(platform::DeviceContext* dc, bool active)
    {
        dc_ = dc;
        active_ = active;
    }
    // For a context made current by other means (benchmarks, pixel tests);
    // leaves the device context as it is.
    void SetActive(bool active) { active_ = active; }
    bool Active() const { return active_; }

private:
    platform::DeviceContext* dc_ = nullptr;
    bool active_ = false;
};
