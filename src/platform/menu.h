#pragma once

#include <functional>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

namespace platform {

// A menu item; "&" in a caption marks its accelerator letter.
class MenuItem {
public:
    // A top-level item of the bar, or a child of a top-level item.
    MenuItem(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    MenuItem* Add(const std::string& caption, std::function<void()> onClick);
    std::string Caption() const;
    void Click();
    QAction* Action() const { return action_; }

private:
    QMenu* menu_;      // the drop-down of a top-level item; null for a child
    QAction* action_;
};

class MainMenu {
public:
    explicit MainMenu(QMenuBar* bar) : bar_(bar) {}
    MenuItem* Add(const std::string& caption);
    QMenuBar* Bar() const { return bar_; }

private:
    QMenuBar* bar_;
};

} // namespace platform
