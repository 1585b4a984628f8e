/*
 * Runs two strips of tabs, a main one and a second one that starts hidden, and passes their
 * requests on to the screen's callbacks. It changes no order or selection itself. The main strip's
 * menu is built on request from the keys the screen supplies, and the chosen key goes back with
 * the tab's id.
 */
#include "features/chat_list/list_tabs.h"

#include "features/chat_list/filter_tabs.h"
#include "l10n/app_localizations.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace tolm::chatlist {

ListTabs::ListTabs(QWidget& screen, Uses uses) : screen_(screen), uses_(std::move(uses)) {
    tabs_ = new FilterTabs(&screen_);
    subTabs_ = new FilterTabs(&screen_);
    subTabs_->setObjectName(QStringLiteral("telegram-folder-tabs"));
    subTabs_->hide();
    QObject::connect(subTabs_, &FilterTabs::selectRequested, &context_, [this](const QString& id) {
        if (uses_.onSubSelect) uses_.onSubSelect(id);
    });
    QObject::connect(subTabs_, &FilterTabs::reorderRequested, &context_, [this](const std::vector<QString>& ids) {
        if (uses_.onSubReorder) uses_.onSubReorder(ids);
    });
    // A menu request on the second strip opens no menu: it calls onSubOrder directly, and the tab
    // and its bounds are not used.
    QObject::connect(subTabs_, &FilterTabs::menuRequested, &context_, [this](const FolderTab&, QRect) {
        if (uses_.onSubOrder) uses_.onSubOrder();
    });
    QObject::connect(tabs_, &FilterTabs::selectRequested, &context_, [this](const QString& id) {
        if (uses_.onSelect) uses_.onSelect(id);
    });
    QObject::connect(tabs_, &FilterTabs::removeRequested, &context_, [this](const QString& id) {
        if (uses_.onRemove) uses_.onRemove(id);
    });
    QObject::connect(tabs_, &FilterTabs::reorderRequested, &context_, [this](const std::vector<QString>& ids) {
        if (uses_.onReorder) uses_.onReorder(ids);
    });
    QObject::connect(tabs_, &FilterTabs::menuRequested, &context_,
                     [this](const FolderTab& tab, QRect bounds) { popMenu(tab, bounds); });
}

// Without a menu callback, or with no keys for this tab, nothing pops up. The bounds are passed to
// popup() as they come, so they must be in global coordinates.
void ListTabs::popMenu(const FolderTab& tab, QRect bounds) {
    const auto keys = uses_.menu ? uses_.menu(tab.id) : std::vector<QString>{};
    if (keys.empty()) return;
    const AppLocalizations l10n = AppLocalizations::of(&screen_);
    auto* menu = new QMenu(&screen_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is at least as wide as its tab: a tab of 240 gives 240, one of 120 gives 196.
    menu->setMinimumWidth(std::max(196, bounds.width()));
    for (const QString& key : keys) {
        // Some labels depend on the tab: edit speaks of folders in the plural on kAllTab, and mute
        // becomes unmute when someLoud is unset or returns false. A key that is not listed gets
        // the delete label.
        const char* text = key == QLatin1String("tab-menu-reorder") ? "tabMenuReorder"
                           : key == QLatin1String("tab-menu-edit")
                               ? (tab.id == kAllTab ? "tabMenuEditFolders" : "tabMenuEditFolder")
                           : key == QLatin1String("tab-menu-mute")
                               ? (uses_.someLoud && uses_.someLoud(tab.id) ? "tabMenuMuteAll" : "tabMenuUnmuteAll")
                           : key == QLatin1String("tab-menu-read") ? "tabMenuReadAll"
                                                                   : "tabMenuDelete";
        QAction* action = menu->addAction(l10n.text(text));
        action->setObjectName(key);
        // The id is copied because tab is a reference and the entry is chosen after this method
        // has returned.
        QObject::connect(action, &QAction::triggered, &context_, [this, id = tab.id, key] {
            if (uses_.onAction) uses_.onAction(id, key);
        });
    }
    menu->popup(bounds.bottomLeft());
}

} // namespace tolm::chatlist
