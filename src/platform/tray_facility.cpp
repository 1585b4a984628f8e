/*
 * Keeps a tray icon with its tooltip and menu, and turns clicks and picks into tray events.
 * Tooltip and entries are remembered even while there is no icon; setIcon creates it, and
 * ensureIcon applies what was remembered. destroy drops icon and menu but not the remembered
 * values, so a later setIcon brings them back.
 */
#include "platform/tray_facility.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tolm {

QtTrayFacility::QtTrayFacility() = default;

QtTrayFacility::~QtTrayFacility() { destroy(); }

bool QtTrayFacility::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayFacility::ensureIcon() {
    if (icon_) return;
    icon_ = std::make_unique<QSystemTrayIcon>();
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // The context menu answers the right button by itself.
                         if (reason == QSystemTrayIcon::Trigger) events_.emit(TrayEvent{TrayEvent::Kind::click, {}});
                     });
    // An earlier setMenu without an icon only stored the entries; this call builds the menu from
    // them.
    setMenu(entries_);
    icon_->setToolTip(toolTip_);
}

void QtTrayFacility::setIcon(const QImage& image) {
    ensureIcon();
    icon_->setIcon(QIcon(QPixmap::fromImage(image)));
    icon_->show();
}

void QtTrayFacility::setToolTip(const QString& text) {
    toolTip_ = text;
    if (icon_) icon_->setToolTip(text);
}

void QtTrayFacility::setMenu(const std::vector<TrayMenuEntry>& entries) {
    entries_ = entries;
    if (!icon_) return;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("tray-menu"));
    for (const TrayMenuEntry& entry : entries) {
        QAction* action = menu->addAction(entry.label);
        action->setObjectName(QStringLiteral("tray-") + entry.id);
        // The handler needs its own copy of the id, since the entry it came from may be gone by
        // the time of the pick.
        const QString id = entry.id;
        QObject::connect(action, &QAction::triggered, menu.get(),
                         [this, id] { events_.emit(TrayEvent{TrayEvent::Kind::choice, id}); });
    }
    // The icon does not own its context menu, so menu_ has to. The new menu is attached before the
    // old one is let go.
    icon_->setContextMenu(menu.get());
    // The old menu goes later: a pick on it may be what replaced it.
    if (menu_) menu_.release()->deleteLater();
    menu_ = std::move(menu);
}

void QtTrayFacility::destroy() {
    if (icon_) {
        icon_->hide();
        // Deleting later allows a call from a handler of the icon's own signal. release leaves
        // icon_ null, so a second destroy, such as the destructor's, finds nothing to do.
        icon_.release()->deleteLater();
    }
    if (menu_) menu_.release()->deleteLater();
}

} // namespace tolm
