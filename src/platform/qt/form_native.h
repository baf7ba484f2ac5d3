// SPDX-License-Identifier: MIT
#pragma once

#include "platform/form.h"
#include "platform/qt/form_window.h"

namespace platform {

// What a form is on the Qt side: its window.
class Form::Native {
public:
    explicit Native(Form& form) : window(form) {}
    qt::FormWindow window;
};

namespace qt {

inline FormWindow& WindowOf(const Form& form) { return form.GetNative().window; }

} // namespace qt
} // namespace platform
