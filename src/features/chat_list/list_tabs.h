#pragma once
// The chat list's tab strips: "All" and the folders, and under them the
// sub-tabs of a Telegram account's folders (hidden unless the account has
// folders). It turns their taps, drags and long presses into the screen's
// actions through Uses, and pops a tab's menu with its entries' words.
// Element keys: "filter-tabs", "telegram-folder-tabs", and the menu's
// "tab-menu-..." entries.

#include <QRect>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tolm::chatlist {

class FilterTabs;
struct FolderTab;

class ListTabs {
public:
    struct Uses {
        std::function<void(const QString& id)> onSelect;
        std::function<void(const QString& id)> onRemove;
        std::function<void(const std::vector<QString>& ids)> onReorder;
        // A tab's menu entries by key, whether its chats have a loud one (the
        // mute entry mutes them, else unmutes), and running an entry.
        std::function<std::vector<QString>(const QString& tab)> menu;
        std::function<bool(const QString& tab)> someLoud;
        std::function<void(const QString& tab, const QString& key)> onAction;
        // The Telegram sub-tabs: a tap, a drag while their order is edited,
        // and a long press, which starts editing it.
        std::function<void(const QString& id)> onSubSelect;
        std::function<void(const std::vector<QString>& ids)> onSubReorder;
        std::function<void()> onSubOrder;
    };

    // Makes both strips as children of screen; the screen lays them out.
    ListTabs(QWidget& screen, Uses uses);

    FilterTabs* tabs() const { return tabs_; }
    FilterTabs* subTabs() const { return subTabs_; }
    // A tab's menu under its bounds (global).
    void popMenu(const FolderTab& tab, QRect bounds);

private:
    QWidget& screen_;
    // The receiver of the widgets' signals: none reaches a gone controller.
    QObject context_;
    Uses uses_;
    FilterTabs* tabs_ = nullptr;
    FilterTabs* subTabs_ = nullptr;
};

} // namespace tolm::chatlist
