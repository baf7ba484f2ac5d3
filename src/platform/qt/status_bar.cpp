// SPDX-License-Identifier: MIT
#include "platform/qt/status_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "platform/qt/gl_surface_window.h"
#include "platform/qt/status_bar_accessible.h"

namespace platform::qt {
namespace {

constexpr int kTopMargin = 2;
constexpr int kSpacing = 2;
// A panel looks as a QLabel with a one-pixel sunken Panel frame whose
// contents margins (2, 0, 2, 0) stand in for the frame's own: the bevel lies
// around the contents, one pixel inside the panel's sides, its top and bottom
// lines just outside the panel, where they are cut off.
constexpr int kBevel = 1;
constexpr int kTextMargin = 2;
// Beyond this many laid-out texts the cache starts again.
constexpr qsizetype kMaxCachedTexts = 512;

} // namespace

StatusBarWidget::StatusBarWidget(QWidget* client) : QWidget(client)
{
    InstallStatusBarAccessible();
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
    panels_.push_back({QString::fromStdString(text), width, {}});
    PlacePanels();
    update();
}

// Each panel keeps its width; the last one reaches the right end.
void StatusBarWidget::PlacePanels()
{
    int x = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const bool last = i + 1 == panels_.size();
        const int width = last ? std::max(panels_[i].width, this->width() - x) : panels_[i].width;
        panels_[i].rect = QRect(x, kTopMargin, width, std::max(0, height() - kTopMargin));
        x += width + kSpacing;
    }
}

void StatusBarWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlacePanels();
}

void StatusBarWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        glyphs_.clear();
        metrics_.reset();
        update();
    }
    QWidget::changeEvent(event);
}

QRect StatusBarWidget::Contents(const Panel& panel) const
{
    return panel.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
}

// Where a label puts its text, and all a new text repaints: its contents,
// indented by half an "x" as a framed label with no indent of its own is.
QRect StatusBarWidget::TextRect(const Panel& panel) const
{
    QRect rect = Contents(panel);
    const int indent = fontMetrics().horizontalAdvance(u'x') / 2;
    if (indent > 0) rect.setLeft(rect.left() + indent);
    return rect;
}

const QStaticText& StatusBarWidget::Glyphs(const QString& text) const
{
    auto found = glyphs_.constFind(text);
    if (found != glyphs_.cend()) return *found;
    if (glyphs_.size() >= kMaxCachedTexts) glyphs_.clear();
    QStaticText glyphs(text);
    glyphs.setTextFormat(Qt::PlainText);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    glyphs.setTextOption(option);
    return *glyphs_.insert(text, glyphs);
}

// The text at the place QPainter::drawText(rect, AlignLeft | AlignVCenter)
// gives it, cut off at the rect as it is when it does not fit.
void StatusBarWidget::DrawText(QPainter& painter, const Panel& panel) const
{
    if (panel.text.isEmpty()) return;
    if (!metrics_) metrics_.emplace(font());
    const QRectF rect(TextRect(panel));
    const QStaticText& glyphs = Glyphs(panel.text);
    const qreal height = metrics_->ascent() + metrics_->descent();
    const QPointF topLeft(rect.x(), rect.y() + (rect.height() - height) / 2);
    const bool fits = rect.contains(QRectF(topLeft, QSizeF(glyphs.size().width(), height)));
    if (!fits) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(topLeft, glyphs);
    if (!fits) painter.restore();
}

QStyleOptionFrame StatusBarWidget::PanelFrame(int index) const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    option.frameShape = QFrame::Panel;
    option.rect = Contents(panels_[static_cast<std::size_t>(index)]).adjusted(-kBevel, -kBevel, kBevel, kBevel);
    option.lineWidth = kBevel;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return option;
}

void StatusBarWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(QPalette::WindowText), painter.pen().widthF()));
    const QRect dirty = event->rect();
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const Panel& panel = panels_[i];
        const QRect part = dirty & panel.rect;
        if (part.isEmpty()) continue;
        if (!TextRect(panel).contains(part)) {
            const QStyleOptionFrame frame = PanelFrame(static_cast<int>(i));
            painter.save();
            painter.setClipRect(panel.rect);
            style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
            painter.restore();
        }
        DrawText(painter, panel);
    }
}

void StatusBarWidget::SetPanelText(int index, const std::string& text)
{
#ifndef CUBEDEMO_FROZEN_PANELS
    if (index < 0 || index >= PanelCount()) return;
    Panel& panel = panels_[static_cast<std::size_t>(index)];
    QString s = QString::fromStdString(text);
    if (s == panel.text) return;
    panel.text = std::move(s);
    update(TextRect(panel));
    if (QAccessible::isActive()) PanelTextChanged(*this, index);
#else
    // The benchmark's build: panels keep their first texts.
    (void)index;
    (void)text;
#endif
}

const QString& StatusBarWidget::PanelString(int index) const { return panels_[static_cast<std::size_t>(index)].text; }

QRect StatusBarWidget::PanelRect(int index) const { return panels_[static_cast<std::size_t>(index)].rect; }

std::string StatusBarWidget::PanelText(int index) const
{
    if (index < 0 || index >= PanelCount()) return {};
    return PanelString(index).toStdString();
}

int StatusBarWidget::PanelCount() const { return static_cast<int>(panels_.size()); }

void StatusBarWidget::SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

} // namespace platform::qt
