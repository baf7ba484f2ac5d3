// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform {

// Fixed-width sunken text panels; the last one reaches the right end.
// Each panel's text is also its accessible name, for screen readers.
class StatusBar {
public:
    virtual void AddPanel(const std::string& text, int width) = 0;
    virtual void SetPanelText(int index, const std::string& text) = 0;
    virtual std::string PanelText(int index) const = 0;
    virtual int PanelCount() const = 0;
    virtual void SetHint(const std::string& hint) = 0;

protected:
    ~StatusBar() = default;
};

} // namespace platform
