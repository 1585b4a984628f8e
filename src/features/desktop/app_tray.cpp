#include "features/desktop/app_tray.h"

#include "features/window/tray_icon.h"
#include "platform/tray_facility.h"
#include "widgets/theme/desktop_metrics.h"

#include <QImage>

namespace tolm {

const Provider<std::shared_ptr<AppTray>> appTrayProvider(
    QStringLiteral("appTrayProvider"), [](Ref&) -> std::shared_ptr<AppTray> { return std::make_shared<NoAppTray>(); });

QString menuBarTitle(const WindowBadge& badge) {
    return badge.count < 1 || badge.muted ? QString() : QString::number(badge.count);
}

QImage trayIconImage(const QString& title, int size) {
    QImage logo(QStringLiteral(":/assets/icon.png"));
    if (logo.isNull()) {
        logo = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
    }
    // Trays here neither tint a template glyph nor show a title beside it,
    // so the logo carries the count itself.
    const int count = title.isEmpty() ? 0 : title.toInt();
    return QImage::fromData(iconWithSmallCounterPng(logo, WindowBadge{count, false}, size), "PNG");
}

MacAppTray::MacAppTray(std::shared_ptr<TrayFacility> facility)
    : facility_(facility ? std::move(facility) : std::make_shared<NoTrayFacility>()) {
    events_ = facility_->events().listen([this](const TrayEvent& event) {
        if (event.kind == TrayEvent::Kind::click) {
            clicks_.emit(TrayClick{});
            return;
        }
        // Only an entry of the menu in place counts.
        for (const TrayItem& item : items_)
            if (item.key == event.id) {
                choices_.emit(item.key);
                return;
            }
    });
}

MacAppTray::~MacAppTray() = default;

bool MacAppTray::available() const { return facility_->available(); }

QCoro::Task<void> MacAppTray::show(WindowBadge badge, QString tooltip) {
    // No tray on this desktop (yet): nothing to put the icon in; a later
    // show, once one appears, puts it there.
    if (!shown_ && !facility_->available()) co_return;
    const QString title = menuBarTitle(badge);
    if (!shown_ || title != title_) {
        facility_->setIcon(trayIconImage(title, kDesktopMetrics.trayIcon));
        shown_ = true;
        title_ = title;
    }
    if (tooltip != tooltip_) {
        facility_->setToolTip(tooltip);
        tooltip_ = tooltip;
    }
    co_return;
}

QCoro::Task<void> MacAppTray::setMenu(std::vector<TrayItem> items) {
    // An open menu is not pulled from under the pointer for nothing.
    if (items == items_) co_return;
    std::vector<TrayMenuEntry> entries;
    for (const TrayItem& item : items) entries.push_back({item.key, item.label});
    items_ = std::move(items);
    facility_->setMenu(entries);
    co_return;
}

QCoro::Task<void> MacAppTray::remove() {
    shown_ = false;
    title_.reset();
    tooltip_.reset();
    items_.clear();
    facility_->destroy();
    co_return;
}

} // namespace tolm
