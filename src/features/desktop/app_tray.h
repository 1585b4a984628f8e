#pragma once
// The app's tray icon: its unread state, tooltip and menu, and the user's
// clicks and menu picks. The desktop host decides what it shows and what the
// picks do; this is the thin object over the system's tray.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "features/window/desktop_window.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class TrayFacility;

// One entry of the tray menu.
struct TrayItem {
    QString key;
    QString label;
    bool operator==(const TrayItem&) const = default;
};

// A click on the tray icon.
struct TrayClick {
    bool operator==(const TrayClick&) const = default;
};

class AppTray {
public:
    virtual ~AppTray() = default;

    // Whether there is a tray to put the icon in (without one, closing the
    // window quits).
    virtual bool available() const = 0;
    // Puts the icon in the tray (once) and updates its unread state and tooltip.
    virtual QCoro::Task<void> show(WindowBadge badge, QString tooltip) = 0;
    virtual QCoro::Task<void> setMenu(std::vector<TrayItem> items) = 0;
    // Takes the icon away; the next show puts it back.
    virtual QCoro::Task<void> remove() = 0;
    virtual EventStream<TrayClick>& clicks() = 0;
    // The key of each menu entry picked.
    virtual EventStream<QString>& choices() = 0;
};

class NoAppTray final : public AppTray {
public:
    bool available() const override { return false; }
    QCoro::Task<void> show(WindowBadge, QString) override { co_return; }
    QCoro::Task<void> setMenu(std::vector<TrayItem>) override { co_return; }
    QCoro::Task<void> remove() override { co_return; }
    EventStream<TrayClick>& clicks() override { return clicks_; }
    EventStream<QString>& choices() override { return choices_; }

private:
    EventStream<TrayClick> clicks_;
    EventStream<QString> choices_;
};

// The count shown beside the tray glyph: empty below 1 or when muted.
QString menuBarTitle(const WindowBadge& badge);
// The tray picture: the app's logo with the title's count drawn in, size x size.
QImage trayIconImage(const QString& title, int size);

// The tray over the system's tray facility. A call whose value did not
// change is not repeated.
class MacAppTray final : public AppTray {
public:
    explicit MacAppTray(std::shared_ptr<TrayFacility> facility);
    ~MacAppTray() override;

    bool available() const override;
    QCoro::Task<void> show(WindowBadge badge, QString tooltip) override;
    QCoro::Task<void> setMenu(std::vector<TrayItem> items) override;
    QCoro::Task<void> remove() override;
    EventStream<TrayClick>& clicks() override { return clicks_; }
    EventStream<QString>& choices() override { return choices_; }

    bool shown() const { return shown_; }

private:
    std::shared_ptr<TrayFacility> facility_;
    bool shown_ = false;
    std::optional<QString> title_;
    std::optional<QString> tooltip_;
    std::vector<TrayItem> items_;
    EventStream<TrayClick> clicks_;
    EventStream<QString> choices_;
    Subscription events_;
};

// NoAppTray by default; the composition root binds the tray over the host
// program's facility.
extern const Provider<std::shared_ptr<AppTray>> appTrayProvider;

} // namespace tolm
