// SPDX-License-Identifier: MIT
#pragma once

#include <GL/gl.h>

class GlApi;

inline constexpr GLfloat LightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
inline constexpr GLfloat LightDiffuse[4] = {0.8f, 0.8f, 0.5f, 1.0f};
inline constexpr GLfloat LightSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Fixed state of a fresh context: depth test, culling, one light, additive blending.
void InitGLState(GlApi& gl);
