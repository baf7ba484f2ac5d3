// SPDX-License-Identifier: MIT
#pragma once

#include "anim/view_state.h"

// The view as the form's create handler leaves it: the start-up values, the
// satellite black.
inline ViewState DefaultView()
{
    ViewState view;
    AssignViewStateDefaults(view);
    return view;
}
