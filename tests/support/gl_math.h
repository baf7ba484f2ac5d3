// SPDX-License-Identifier: MIT
#pragma once

// The small vector and matrix maths the tests use to say where a vertex
// should end up: column vectors, composed the way GL composes.

#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace testgl {

struct Vec3 {
    double x = 0, y = 0, z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
    friend bool operator==(Vec3, Vec3) = default;
};

inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline double Distance(Vec3 a, Vec3 b) { return Length(a - b); }
inline std::string ToString(Vec3 a)
{
    return "(" + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " + std::to_string(a.z) + ")";
}

// 4x4 matrix acting on column vectors, composed the way GL composes:
// A * B applies B first.
struct Mat4 {
    double a[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 Translation(double x, double y, double z)
    {
        return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}}};
    }

    static Mat4 Scaling(double x, double y, double z)
    {
        return {{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}};
    }

    // glRotate's matrix. A zero axis leaves the matrix alone, as Mesa does.
    static Mat4 Rotation(double degrees, double x, double y, double z)
    {
        Mat4 r;
        const double length = std::sqrt(x * x + y * y + z * z);
        if (length == 0.0) return r;
        x /= length;
        y /= length;
        z /= length;
        const double rad = degrees * 3.14159265358979323846 / 180.0;
        const double c = std::cos(rad), s = std::sin(rad), t = 1.0 - c;
        const double m[3][3] = {
            {x * x * t + c, x * y * t - z * s, x * z * t + y * s},
            {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
            {x * z * t - y * s, y * z * t + x * s, z * z * t + c},
        };
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.a[i][j] = m[i][j];
        return r;
    }

    friend Mat4 operator*(const Mat4& l, const Mat4& r)
    {
        Mat4 p;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += l.a[i][k] * r.a[k][j];
                p.a[i][j] = sum;
            }
        return p;
    }

    Vec3 Apply(Vec3 v) const
    {
        return {a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z + a[0][3],
                a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z + a[1][3],
                a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z + a[2][3]};
    }

    // GL's layout, e.g. for gluProject.
    std::array<double, 16> ColumnMajor() const
    {
        std::array<double, 16> out{};
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) out[static_cast<std::size_t>(col * 4 + row)] = a[row][col];
        return out;
    }
};

} // namespace testgl
