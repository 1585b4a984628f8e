#pragma once
// The system's tray: the app's icon in the notification area (a
// StatusNotifierItem on Linux desktops, through Qt's tray icon), its tooltip,
// its context menu, and what the user does with them.

#include "base/feed.h"

#include <QImage>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace tolm {

// A left click on the icon (an empty id), or a menu entry picked (its id).
struct TrayEvent {
    enum class Kind { click, choice };
    Kind kind = Kind::click;
    QString id;
    bool operator==(const TrayEvent&) const = default;
};

// One menu entry: the id reported when it is picked, and its label.
struct TrayMenuEntry {
    QString id;
    QString label;
    bool operator==(const TrayMenuEntry&) const = default;
};

class TrayFacility {
public:
    virtual ~TrayFacility() = default;

    EventStream<TrayEvent>& events() { return events_; }

    // Whether the desktop has a tray to put an icon in right now.
    virtual bool available() const = 0;
    // Creates the icon when there is none, else changes it.
    virtual void setIcon(const QImage& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenu(const std::vector<TrayMenuEntry>& entries) = 0;
    virtual void destroy() = 0;

protected:
    EventStream<TrayEvent> events_;
};

// No tray: nothing is shown.
class NoTrayFacility final : public TrayFacility {
public:
    bool available() const override { return false; }
    void setIcon(const QImage&) override {}
    void setToolTip(const QString&) override {}
    void setMenu(const std::vector<TrayMenuEntry>&) override {}
    void destroy() override {}
};

// Over QSystemTrayIcon; the right button opens the menu.
class QtTrayFacility final : public TrayFacility {
public:
    QtTrayFacility();
    ~QtTrayFacility() override;

    bool available() const override;
    void setIcon(const QImage& icon) override;
    void setToolTip(const QString& text) override;
    void setMenu(const std::vector<TrayMenuEntry>& entries) override;
    void destroy() override;

private:
    void ensureIcon();

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    QString toolTip_;
    std::vector<TrayMenuEntry> entries_;
};

} // namespace tolm
