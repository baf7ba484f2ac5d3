// SPDX-License-Identifier: MIT
#include "platform/qt/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace platform::qt {

MenuAction::MenuAction(MenuBar& bar, QMenu* menu, QAction* action) : bar_(bar), menu_(menu), action_(action)
{
    // OnClick is read when the action fires, so it may be set after construction.
    QObject::connect(action, &QAction::triggered, action, [this] {
        if (OnClick) OnClick();
    });
}

MenuItem* MenuAction::Add(const std::string& caption)
{
    if (!menu_) return nullptr;
    // Child items are kept with a null menu, so adding to a child returns null and the tree stays
    // two levels deep.
    return bar_.Keep(nullptr, menu_->addAction(QString::fromStdString(caption)));
}

std::string MenuAction::Caption() const { return action_->text().toStdString(); }

void MenuAction::Click() { action_->trigger(); }

MenuItem* MenuBar::Add(const std::string& caption)
{
    QMenu* menu = bar_->addMenu(QString::fromStdString(caption));
    return Keep(menu, menu->menuAction());
}

MenuItem* MenuBar::Keep(QMenu* menu, QAction* action)
{
    // Each item sits behind a unique_ptr, so the returned pointer stays valid as items_ grows.
    items_.push_back(std::make_unique<MenuAction>(*this, menu, action));
    return items_.back().get();
}

} // namespace platform::qt
