// SPDX-License-Identifier: MIT
#pragma once

class GlApi;

// The scene's models as immediate-mode primitives, drawn under whatever
// model-view matrix and material the caller has set. None of them pushes or
// pops a matrix or resets the current normal: a vertex sent before the first
// normal of its primitive takes the one left by what was drawn before.

// Square ring standing on its corners: outer corners at 1, inner at 0.8,
// z from 0 to -0.1. Four quad strips.
void DrawDiamondRing(GlApi& gl);

// Translates by (dx, dy, 0) as floats, which stays in force, then draws a
// hexagonal prism 0.2 wide and high with its left tip at the new origin,
// z from 0 to -0.1.
void DrawHexPrism(GlApi& gl, double dx, double dy);

// The cube from -1 to 1 on every axis.
void DrawCube(GlApi& gl);

// Translates by (0, -0.5, 0), which stays in force, then draws a four-sided
// pyramid: apex (0, 1, 0), base corners at 2 on the x and z axes at y = -1.
void DrawPyramid(GlApi& gl);

// 21 square line loops around the y axis, corners at 2 on the x and z axes,
// at heights -1.0, -0.9, ..., 1.0, lit with the upward normal.
void DrawContourLoops(GlApi& gl);
