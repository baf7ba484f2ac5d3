#pragma once

#include <QWidget>

#include "platform/status_bar.h"

namespace platform::qt {

// The status bar: a native child, so it can lie above the native GL surface.
class StatusBarWidget final : public QWidget, public StatusBar {
public:
    explicit StatusBarWidget(QWidget* client);

    void AddPanel(const std::string& text, int width) override;
    void SetPanelText(int index, const std::string& text) override;
    std::string PanelText(int index) const override;
    int PanelCount() const override;
    void SetHint(const std::string& hint) override;
};

} // namespace platform::qt
