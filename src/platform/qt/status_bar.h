// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <vector>

#include "platform/status_bar.h"

class QLabel;

namespace platform::qt {

// The status bar: a native child, so it can lie above the native GL surface.
// Panels sit at fixed places, so a new text repaints its own panel and lays
// out nothing; at narrow widths the bar cuts them off at its right edge.
class StatusBarWidget final : public QWidget, public StatusBar {
public:
    explicit StatusBarWidget(QWidget* client);

    void AddPanel(const std::string& text, int width) override;
    void SetPanelText(int index, const std::string& text) override;
    std::string PanelText(int index) const override;
    int PanelCount() const override;
    void SetHint(const std::string& hint) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlacePanels();

    struct Panel {
        QLabel* label;
        int width;
    };
    std::vector<Panel> panels_;
};

} // namespace platform::qt
