// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <vector>

#include "platform/menu.h"

class QAction;
class QMenu;
class QMenuBar;

namespace platform::qt {

class MenuBar;

class MenuAction final : public MenuItem {
public:
    MenuAction(MenuBar& bar, QMenu* menu, QAction* action);

    MenuItem* Add(const std::string& caption) override;
    std::string Caption() const override;
    void Click() override;

private:
    MenuBar& bar_;
    QMenu* menu_; // the drop-down of a top-level item; null for a child
    QAction* action_;
};

// The form's menu bar; owns every item on it.
class MenuBar final : public MainMenu {
public:
    explicit MenuBar(QMenuBar* bar) : bar_(bar) {}

    MenuItem* Add(const std::string& caption) override;
    MenuItem* Keep(QMenu* menu, QAction* action);

private:
    QMenuBar* bar_;
    std::vector<std::unique_ptr<MenuAction>> items_;
};

} // namespace platform::qt
