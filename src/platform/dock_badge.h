#pragma once
// The unread label on the app's launcher icon (the dock badge of other
// systems). On Linux desktops the launcher learns it from the
// com.canonical.Unity.LauncherEntry D-Bus signal, which docks and task
// managers of GNOME and KDE understand.

#include <QString>
#include <QVariantMap>

namespace tolm {

class DockBadge {
public:
    virtual ~DockBadge() = default;
    // Sets the label; empty removes the badge.
    virtual void setLabel(const QString& label) = 0;
    virtual QString label() const = 0;
};

class NoDockBadge final : public DockBadge {
public:
    void setLabel(const QString& label) override { label_ = label; }
    QString label() const override { return label_; }

private:
    QString label_;
};

// The properties of the launcher entry's Update signal for a label: a count
// shown only when the label is a whole number above zero.
QVariantMap launcherEntryProperties(const QString& label);

// Publishes the label over the session bus. Nothing is sent when no session
// bus is configured, so a headless run never starts a bus on its own.
class LauncherEntryDockBadge final : public DockBadge {
public:
    // desktopFileId: the app's desktop entry, e.g. "com.vantor.chat.desktop".
    explicit LauncherEntryDockBadge(QString desktopFileId);
    void setLabel(const QString& label) override;
    QString label() const override { return label_; }

private:
    QString appUri_;
    QString label_;
};

} // namespace tolm
