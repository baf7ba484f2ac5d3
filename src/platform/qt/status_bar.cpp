// SPDX-License-Identifier: MIT
#include "platform/qt/status_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

#include "platform/qt/gl_surface_window.h"

namespace platform::qt {
namespace {

constexpr int kTopMargin = 2;
constexpr int kSpacing = 2;

// Screen readers find the panels under a node with the status bar role.
QAccessibleInterface* StatusBarAccessible(const QString&, QObject* object)
{
    auto* bar = dynamic_cast<StatusBarWidget*>(object);
    return bar ? new QAccessibleWidget(bar, QAccessible::StatusBar) : nullptr;
}

} // namespace

StatusBarWidget::StatusBarWidget(QWidget* client) : QWidget(client)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(StatusBarAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setAutoFillBackground(true);
    QPalette palette = QApplication::palette(this);
    palette.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(palette);
    setAccessibleName(QStringLiteral("Status"));
    setCursor(Qt::ArrowCursor);
    if (OnWayland()) {
        // A native child gets no buffer of its own on Wayland: a window of its
        // own instead, owned by the form and made a child of the form's window
        // once shown, with the client's font.
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setFont(client->font());
        setAttribute(Qt::WA_ShowWithoutActivating);
        return;
    }
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
}

void StatusBarWidget::AddPanel(const std::string& text, int width)
{
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(2, 0, 2, 0);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(label->text());
    panels_.push_back({label, width});
    PlacePanels();
}

// Each panel keeps its width; the last one reaches the right end. A panel's
// size is fixed, so a new text does not ask the bar for a layout pass.
void StatusBarWidget::PlacePanels()
{
    int x = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const bool last = i + 1 == panels_.size();
        const int width = last ? std::max(panels_[i].width, this->width() - x) : panels_[i].width;
        const QRect place(x, kTopMargin, width, std::max(0, height() - kTopMargin));
        panels_[i].label->setFixedSize(place.size());
        panels_[i].label->setGeometry(place);
        x += width + kSpacing;
    }
}

void StatusBarWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlacePanels();
}

void StatusBarWidget::SetPanelText(int index, const std::string& text)
{
    if (index < 0 || index >= PanelCount()) return;
    QLabel* label = panels_[static_cast<std::size_t>(index)].label;
    const QString s = QString::fromStdString(text);
    label->setText(s);
    label->setAccessibleName(s);
}

std::string StatusBarWidget::PanelText(int index) const
{
    if (index < 0 || index >= PanelCount()) return {};
    return panels_[static_cast<std::size_t>(index)].label->text().toStdString();
}

int StatusBarWidget::PanelCount() const { return static_cast<int>(panels_.size()); }

void StatusBarWidget::SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

} // namespace platform::qt
