// SPDX-License-Identifier: MIT
#pragma once

#include <GL/gl.h>

// Front-face ambient and diffuse colours of the scene's groups.
inline constexpr GLfloat RingMaterial[4] = {0.0f, 0.5f, 1.0f, 1.0f};
inline constexpr GLfloat HexMaterial[4] = {1.0f, 0.3f, 0.3f, 1.0f};

// The satellite cube's colour: rewritten from FSatColor by every frame that
// draws the satellite, and kept for the whole run.
inline GLfloat SatelliteMaterial[4] = {0.0f, 0.0f, 0.0f, 0.0f};
