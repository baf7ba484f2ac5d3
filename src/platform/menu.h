// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace platform {

// A menu item; "&" in a caption marks its accelerator letter.
class MenuItem {
public:
    std::function<void()> OnClick;

    // A child of a top-level item; null for a child's child.
    virtual MenuItem* Add(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;
    // As if the user chose it.
    virtual void Click() = 0;

protected:
    ~MenuItem() = default;
};

// The form's menu bar.
class MainMenu {
public:
    virtual MenuItem* Add(const std::string& caption) = 0;

protected:
    ~MainMenu() = default;
};

} // namespace platform
