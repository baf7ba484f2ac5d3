#pragma once

#include <string>

class QWidget;

namespace platform {

// Fixed-width sunken text panels; the last one reaches the right end.
// Each panel's text is also its accessible name, for screen readers.
class StatusBar {
public:
    explicit StatusBar(QWidget* bar) : bar_(bar) {}

    void AddPanel(const std::string& text, int width);
    void SetPanelText(int index, const std::string& text);
    std::string PanelText(int index) const;
    int PanelCount() const;
    void SetHint(const std::string& hint);
    QWidget* Widget() const { return bar_; }

private:
    QWidget* bar_;
};

} // namespace platform
