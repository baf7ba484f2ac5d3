// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

class Form;

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The size, in device pixels, of the screen form is on.
ScreenSize ScreenSizeOf(const Form& form);

} // namespace platform
