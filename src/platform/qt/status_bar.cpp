#include "platform/qt/status_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace platform::qt {
namespace {

// The bar is 24 pixels high with 2 above the panels. A panel fixed in both
// directions keeps its size hint out of the layout: a new text repaints
// that panel alone, with no layout pass over the bar.
constexpr int kPanelHeight = 22;

QLabel* PanelAt(const QWidget* bar, int index)
{
    auto* layout = bar->layout();
    if (!layout || index < 0 || index >= layout->count()) return nullptr;
    return qobject_cast<QLabel*>(layout->itemAt(index)->widget());
}

} // namespace

StatusBarWidget::StatusBarWidget(QWidget* client) : QWidget(client)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    setAutoFillBackground(true);
    QPalette palette = QApplication::palette(this);
    palette.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(palette);
    setAccessibleName(QStringLiteral("Status"));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
}

void StatusBarWidget::AddPanel(const std::string& text, int width)
{
    auto* box = static_cast<QHBoxLayout*>(layout());
    auto* panel = new QLabel(QString::fromStdString(text), this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(2, 0, 2, 0);
    panel->setTextFormat(Qt::PlainText);
    panel->setAccessibleName(panel->text());
    panel->setFixedHeight(kPanelHeight);
    // Earlier panels keep their width; the newest stretches to the right end.
    for (int i = 0; i < box->count(); ++i) {
        box->setStretch(i, 0);
        if (auto* previous = PanelAt(this, i)) previous->setFixedWidth(previous->property("panelWidth").toInt());
    }
    panel->setProperty("panelWidth", width);
    panel->setMinimumWidth(width);
    panel->setMaximumWidth(QWIDGETSIZE_MAX);
    box->addWidget(panel, 1);
}

void StatusBarWidget::SetPanelText(int index, const std::string& text)
{
    if (auto* panel = PanelAt(this, index)) {
        const QString s = QString::fromStdString(text);
        panel->setText(s);
        panel->setAccessibleName(s);
    }
}

std::string StatusBarWidget::PanelText(int index) const
{
    auto* panel = PanelAt(this, index);
    return panel ? panel->text().toStdString() : std::string();
}

int StatusBarWidget::PanelCount() const { return layout() ? layout()->count() : 0; }

void StatusBarWidget::SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

} // namespace platform::qt
