/*
 * Wraps Qt menus as MenuItem objects: a top-level item holds a QMenu and its action, a child holds
 * only its action. Each item is deleted when the Qt object it wraps is destroyed, and Click
 * triggers the action just as the user choosing it does.
 */
#include "platform/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace platform {

MenuItem* MenuItem::Add(const std::string& caption, std::function<void()> onClick)
{
    // Only items made by MainMenu::Add have a menu, so a child's child gets null.
    if (!menu_) return nullptr;
    QAction* action = menu_->addAction(QString::fromStdString(caption));
    auto* item = new MenuItem(nullptr, action);
    // The item lives as long as its action.
    QObject::connect(action, &QObject::destroyed, [item] { delete item; });
    // The action is the context object, so the handler goes when the action does.
    QObject::connect(action, &QAction::triggered, action, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return item;
}

std::string MenuItem::Caption() const
{
    return action_ ? action_->text().toStdString() : std::string();
}

void MenuItem::Click()
{
    if (action_) action_->trigger();
}

MenuItem* MainMenu::Add(const std::string& caption)
{
    QMenu* menu = bar_->addMenu(QString::fromStdString(caption));
    auto* item = new MenuItem(menu, menu->menuAction());
    QObject::connect(menu, &QObject::destroyed, [item] { delete item; });
    return item;
}

} // namespace platform
