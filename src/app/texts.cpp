// SPDX-License-Identifier: MIT
#include "app/texts.h"

// The texts live in the header as constants; these checks keep the stored
// bytes from drifting.
static_assert(kHelpTextBig5.size() == 147);
static_assert(kHelpTextBig5.back() != '\n');
static_assert(kShowMenuCaptionBig5.size() == 4);
static_assert(kFullScreenCaptionBig5.size() == 6);
static_assert(kHelpMenuCaptionBig5.size() == 6);
static_assert(kHowToOperateCaptionBig5.size() == 10);
