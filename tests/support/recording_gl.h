// SPDX-License-Identifier: MIT
#pragma once

// A GlApi for tests: records every call with its arguments and keeps the
// little GL state the scene depends on (current normal, model-view and
// projection matrices), so tests can ask where each vertex ended up and which
// normal it took.

#include <array>
#include <cstddef>
#include <vector>

#include "render/gl_api.h"
#include "support/gl_math.h"

namespace testgl {

enum class GlOp {
    Clear,
    Enable,
    BlendFunc,
    Lightfv,
    Materialfv,
    MatrixMode,
    LoadIdentity,
    Translatef,
    Rotatef,
    Scalef,
    Viewport,
    Perspective,
    Begin,
    End,
    Normal3f,
    Vertex3f,
};

// One call as made. Enum arguments go to `enums`, numbers (or the four
// floats an fv call points at, copied at the time of the call) to `values`.
struct GlCall {
    GlOp op;
    std::array<GLenum, 2> enums{};
    std::array<double, 4> values{};
    const void* pointer = nullptr; // the fv array
};

struct RecordedVertex {
    Vec3 position; // as sent
    Vec3 normal;   // current normal when it was sent
    Vec3 eye;      // position under the model-view matrix of that moment
};

struct RecordedPrimitive {
    GLenum kind = 0;
    Mat4 modelView;
    std::vector<RecordedVertex> vertices;
};

// A face of a primitive, its vertices in the order that decides its front
// side, plus the vertex that completes it.
struct Face {
    std::vector<RecordedVertex> corners;
    RecordedVertex completing;
};

// Splits polygons, triangle fans and quad strips into faces.
// Quad strip quad j is wound 2j, 2j+1, 2j+3, 2j+2 (zero-based), as GL does.
inline std::vector<Face> FacesOf(const RecordedPrimitive& p)
{
    const auto& v = p.vertices;
    std::vector<Face> faces;
    switch (p.kind) {
    case GL_POLYGON:
        if (v.size() >= 3) faces.push_back({v, v.back()});
        break;
    case GL_TRIANGLE_FAN:
        for (std::size_t i = 1; i + 1 < v.size(); ++i) faces.push_back({{v[0], v[i], v[i + 1]}, v[i + 1]});
        break;
    case GL_QUAD_STRIP:
        for (std::size_t i = 0; i + 3 < v.size(); i += 2)
            faces.push_back({{v[i], v[i + 1], v[i + 3], v[i + 2]}, v[i + 3]});
        break;
    default: break;
    }
    return faces;
}

// Newell's normal of a face in object space: points to the side from which
// the corners run counter-clockwise; its length is twice the face's area.
inline Vec3 WindingNormal(const Face& f)
{
    Vec3 n;
    for (std::size_t i = 0; i < f.corners.size(); ++i) {
        const Vec3 a = f.corners[i].position;
        const Vec3 b = f.corners[(i + 1) % f.corners.size()].position;
        n = n + Cross(a, b);
    }
    return n;
}

inline Vec3 Centroid(const Face& f)
{
    Vec3 c;
    for (const auto& corner : f.corners) c = c + corner.position;
    return (1.0 / static_cast<double>(f.corners.size())) * c;
}

class RecordingGl final : public GlApi {
public:
    void Clear(GLbitfield mask) override
    {
        OutsidePrimitive();
        Add({GlOp::Clear, {mask, 0}});
    }
    void Enable(GLenum cap) override
    {
        OutsidePrimitive();
        Add({GlOp::Enable, {cap, 0}});
    }
    void BlendFunc(GLenum s, GLenum d) override
    {
        OutsidePrimitive();
        Add({GlOp::BlendFunc, {s, d}});
    }
    void Lightfv(GLenum light, GLenum pname, const GLfloat* params) override
    {
        OutsidePrimitive();
        Add({GlOp::Lightfv, {light, pname}, Four(params), params});
    }
    void Materialfv(GLenum face, GLenum pname, const GLfloat* params) override
    {
        Add({GlOp::Materialfv, {face, pname}, Four(params), params});
    }
    void MatrixMode(GLenum mode) override
    {
        OutsidePrimitive();
        mode_ = mode;
        Add({GlOp::MatrixMode, {mode, 0}});
    }
    void LoadIdentity() override
    {
        OutsidePrimitive();
        Current() = Mat4{};
        Add({GlOp::LoadIdentity});
    }
    void Translatef(GLfloat x, GLfloat y, GLfloat z) override
    {
        Multiply({GlOp::Translatef, {}, {x, y, z, 0}}, Mat4::Translation(x, y, z));
    }
    void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) override
    {
        Multiply({GlOp::Rotatef, {}, {angle, x, y, z}}, Mat4::Rotation(angle, x, y, z));
    }
    void Scalef(GLfloat x, GLfloat y, GLfloat z) override
    {
        Multiply({GlOp::Scalef, {}, {x, y, z, 0}}, Mat4::Scaling(x, y, z));
    }
    void Viewport(GLint x, GLint y, GLsizei w, GLsizei h) override
    {
        OutsidePrimitive();
        Add({GlOp::Viewport, {}, {double(x), double(y), double(w), double(h)}});
    }
    void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) override
    {
        OutsidePrimitive();
        Add({GlOp::Perspective, {}, {fovy, aspect, zNear, zFar}});
    }
    void Begin(GLenum mode) override
    {
        OutsidePrimitive();
        open_ = true;
        primitives_.push_back({mode, modelView_, {}});
        Add({GlOp::Begin, {mode, 0}});
    }
    void End() override
    {
        if (!open_) ++misuse_;
        open_ = false;
        Add({GlOp::End});
    }
    void Normal3f(GLfloat x, GLfloat y, GLfloat z) override
    {
        normal_ = {x, y, z};
        Add({GlOp::Normal3f, {}, {x, y, z, 0}});
    }
    void Vertex3f(GLfloat x, GLfloat y, GLfloat z) override
    {
        const Vec3 p{x, y, z};
        if (open_)
            primitives_.back().vertices.push_back({p, normal_, modelView_.Apply(p)});
        else
            ++misuse_;
        Add({GlOp::Vertex3f, {}, {x, y, z, 0}});
    }

    const std::vector<GlCall>& Calls() const { return calls_; }
    const std::vector<RecordedPrimitive>& Primitives() const { return primitives_; }
    const Mat4& ModelView() const { return modelView_; }
    const Mat4& Projection() const { return projection_; }
    Vec3 CurrentNormal() const { return normal_; }

    // Calls GL would refuse: nested or unmatched Begin/End, a vertex outside
    // a primitive, a state or matrix call inside one.
    int Misuse() const { return misuse_; }

    // Forgets what was recorded but keeps the state, as a context does
    // between frames.
    void ForgetCalls()
    {
        calls_.clear();
        primitives_.clear();
    }

private:
    static std::array<double, 4> Four(const GLfloat* p) { return {p[0], p[1], p[2], p[3]}; }

    void Add(GlCall call) { calls_.push_back(call); }
    void OutsidePrimitive()
    {
        if (open_) ++misuse_;
    }
    Mat4& Current() { return mode_ == GL_PROJECTION ? projection_ : modelView_; }
    // A matrix call: multiplies the selected matrix by `by` on the right.
    void Multiply(GlCall call, const Mat4& by)
    {
        OutsidePrimitive();
        Current() = Current() * by;
        Add(call);
    }

    std::vector<GlCall> calls_;
    std::vector<RecordedPrimitive> primitives_;
    Mat4 modelView_;
    Mat4 projection_;
    GLenum mode_ = GL_MODELVIEW;
    Vec3 normal_{0, 0, 1}; // GL's initial normal
    bool open_ = false;
    int misuse_ = 0;
};

} // namespace testgl
