// SPDX-License-Identifier: MIT
#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QStyleOptionFrame>
#include <QWidget>

#include <optional>
#include <vector>

#include "platform/status_bar.h"

namespace platform::qt {

// The status bar: a native child, so it can lie above the native GL surface.
// It paints its panels itself, with the pixels a sunken QLabel would have: a
// new text repaints the inside of its own panel with glyphs laid out once
// per text, and lays out nothing. Panels sit at fixed places; at narrow
// widths the bar cuts them off at its right edge.
class StatusBarWidget final : public QWidget, public StatusBar {
public:
    explicit StatusBarWidget(QWidget* client);

    void AddPanel(const std::string& text, int width) override;
    void SetPanelText(int index, const std::string& text) override;
    std::string PanelText(int index) const override;
    int PanelCount() const override;
    void SetHint(const std::string& hint) override;

    const QString& PanelString(int index) const;
    // The panel's place in the bar, its bevel included.
    QRect PanelRect(int index) const;
    // What the panel's bevel is drawn from, cut off at the panel.
    QStyleOptionFrame PanelFrame(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Panel {
        QString text;
        int width;
        QRect rect;
    };

    void PlacePanels();
    QRect TextRect(const Panel& panel) const;
    QRect Contents(const Panel& panel) const;
    const QStaticText& Glyphs(const QString& text) const;
    void DrawText(QPainter& painter, const Panel& panel) const;

    std::vector<Panel> panels_;
    // Laid-out texts by string: the clock's panel cycles through a few dozen.
    mutable QHash<QString, QStaticText> glyphs_;
    mutable std::optional<QFontMetricsF> metrics_;
};

} // namespace platform::qt
