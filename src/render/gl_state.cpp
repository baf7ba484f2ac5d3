// SPDX-License-Identifier: MIT
#include "render/gl_state.h"

#include "render/gl_api.h"

void InitGLState(GlApi& gl)
{
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_CULL_FACE);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, LightAmbient);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, LightSpecular);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_LIGHT0);
    // Adds each fragment, weighted by its alpha, onto what is already drawn, so overlaps brighten
    // rather than hide.
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
    gl.Enable(GL_BLEND);
}
