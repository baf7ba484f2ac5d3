// SPDX-License-Identifier: MIT
#include "platform/qt/status_bar_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

#include "platform/qt/status_bar.h"

namespace platform::qt {
namespace {

// One panel: static text, named by what it shows.
class PanelAccessible final : public QAccessibleInterface {
public:
    PanelAccessible(StatusBarWidget* bar, int index) : bar_(bar), index_(index) {}

    // Valid while the bar exists (the QPointer goes null once it is destroyed) and the index is
    // below its panel count.
    bool isValid() const override { return bar_ && index_ < bar_->PanelCount(); }
    // A panel is no QObject of its own; it lives only as a part of the bar.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QAccessibleInterface* bar = parent();
        return bar ? bar->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return bar_ ? QAccessible::queryAccessibleInterface(bar_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Only the name is answered, and it is the panel's current text.
        return t == QAccessible::Name && isValid() ? bar_->PanelString(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect place = bar_->PanelRect(index_);
        // PanelRect is in bar coordinates: a panel at (2, 2) in a bar placed at (100, 500) on
        // screen reports (102, 502).
        return {bar_->mapToGlobal(place.topLeft()), place.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid() || !bar_->isVisible()) {
            state.invisible = true;
        } else if (bar_->PanelRect(index_).left() >= bar_->width()) {
            state.offscreen = true; // cut off by a narrow bar
        }
        return state;
    }

private:
    QPointer<StatusBarWidget> bar_;
    int index_;
};

// The bar's node: panel interfaces are made on first request, registered with QAccessible, and
// kept by id until this node is destroyed.
class StatusBarAccessible final : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(StatusBarWidget* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override
    {
        for (QAccessible::Id id : panels_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Bar()->PanelCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // Makes each missing panel up to index in order, so panels_[i] is panel i: child(2) with
        // none made creates 0, 1 and 2.
        while (static_cast<int>(panels_.size()) <= index) {
            auto* panel = new PanelAccessible(Bar(), static_cast<int>(panels_.size()));
            panels_.push_back(QAccessible::registerAccessibleInterface(panel));
        }
        return QAccessible::accessibleInterface(panels_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < panels_.size(); ++i)
            if (QAccessible::accessibleInterface(panels_[i]) == child) return static_cast<int>(i);
        return -1;
    }

private:
    StatusBarWidget* Bar() const { return static_cast<StatusBarWidget*>(widget()); }

    mutable std::vector<QAccessible::Id> panels_;
};

// Null for any object that is not a StatusBarWidget, so only status bars get this node.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* bar = dynamic_cast<StatusBarWidget*>(object);
    return bar ? new StatusBarAccessible(bar) : nullptr;
}

} // namespace

void InstallStatusBarAccessible()
{
    // The static's initializer runs once, so the factory is installed once however many bars are
    // made.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void PanelTextChanged(StatusBarWidget& bar, int index)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&bar);
    // child() creates the panel's interface if it was not yet asked for; an index out of range
    // yields null and no event.
    QAccessibleInterface* panel = node ? node->child(index) : nullptr;
    if (!panel) return;
    QAccessibleEvent event(panel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform::qt
