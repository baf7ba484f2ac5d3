/*
 * Builds the status bar from QLabels: each panel is a sunken, plain-text label in the bar's
 * horizontal layout, found again by its layout index. A panel's asked-for width is kept as its
 * "panelWidth" property so that, when another is added, it can be fixed at that width while only
 * the newest stretches. Texts also become accessible names, so readers name a panel by what it
 * shows.
 */
#include "platform/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace platform {
namespace {

QLabel* PanelAt(QWidget* bar, int index)
{
    auto* layout = bar->layout();
    // Null when the bar has no layout or the index is out of range, so the setters and getters
    // ignore such indexes.
    if (!layout || index < 0 || index >= layout->count()) return nullptr;
    return qobject_cast<QLabel*>(layout->itemAt(index)->widget());
}

} // namespace

void StatusBar::AddPanel(const std::string& text, int width)
{
    auto* layout = static_cast<QHBoxLayout*>(bar_->layout());
    auto* panel = new QLabel(QString::fromStdString(text), bar_);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(2, 0, 2, 0);
    panel->setTextFormat(Qt::PlainText);
    panel->setAccessibleName(panel->text());
    // Earlier panels keep their width; the newest stretches to the right end.
    for (int i = 0; i < layout->count(); ++i) {
        layout->setStretch(i, 0);
        if (auto* previous = PanelAt(bar_, i)) previous->setFixedWidth(previous->property("panelWidth").toInt());
    }
    panel->setProperty("panelWidth", width);
    panel->setMinimumWidth(width);
    panel->setMaximumWidth(QWIDGETSIZE_MAX);
    layout->addWidget(panel, 1);
}

void StatusBar::SetPanelText(int index, const std::string& text)
{
    if (auto* panel = PanelAt(bar_, index)) {
        const QString s = QString::fromStdString(text);
        panel->setText(s);
        panel->setAccessibleName(s);
    }
}

std::string StatusBar::PanelText(int index) const
{
    auto* panel = PanelAt(bar_, index);
    return panel ? panel->text().toStdString() : std::string();
}

int StatusBar::PanelCount() const
{
    return bar_->layout() ? bar_->layout()->count() : 0;
}

void StatusBar::SetHint(const std::string& hint)
{
    bar_->setToolTip(QString::fromStdString(hint));
}

} // namespace platform
