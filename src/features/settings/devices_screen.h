#pragma once
// The signed-in devices of the account: this device (renamed by a tap), the
// other sessions (each ended by a tap, after a question) and signing out on
// every device. Ending a session shows only what the server answered: the
// list is read again after a done end, and a server that cannot end
// sessions switches ending off for the rest of the run, with the note on how
// to get rid of an unknown session instead.
// Element keys: "devices", "device-<id>", "devices-logout-all",
// "devices-tap-note", "devices-unknown-note", "devices-error", "pull-refresh".

#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/settings/account_page.h"
#include "features/settings/pull_refresh.h"

namespace tolm {

class Clock;
class ProfileOps;
class SessionOps;

// Whether ending other sessions proved impossible in this run.
class SessionEndingOff final : public Notifier<bool> {
public:
    SessionEndingOff() : Notifier<bool>(false) {}
    void switchOff() { setState(true); }
};
extern const NotifierProvider<SessionEndingOff> sessionEndingOffProvider;

struct DevicesUses {
    GroupRef<ProfileOps> profile;
    GroupRef<SessionOps> session;
    std::shared_ptr<Clock> clock;
    Watched<bool> endingOff;
    std::shared_ptr<SessionEndingOff> switchEndingOff;
};

DevicesUses devicesUsesOf(ProviderContainer& container);

class DevicesScreen : public AccountPage {
    Q_OBJECT
public:
    explicit DevicesScreen(DevicesUses uses, QWidget* parent = nullptr);
    ~DevicesScreen() override;

    const std::optional<std::vector<DeviceSession>>& devices() const { return devices_; }
    const std::optional<ChatError>& error() const { return error_; }
    // Reads the list again (also what a refresh does).
    void load();
    // The list's pull to refresh (wheel or drag past its top).
    PullRefresh& pullRefresh() const { return *pull_; }

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    QCoro::Task<void> loading();
    QCoro::Task<void> rename(DeviceSession session);
    QCoro::Task<void> end(DeviceSession session);
    QCoro::Task<void> logoutEverywhere();

    DevicesUses uses_;
    std::optional<std::vector<DeviceSession>> devices_;
    std::optional<ChatError> error_;
    Subscription offWatch_;
    std::unique_ptr<PullRefresh> pull_;
};

void openDevices(QWidget* from, ProviderContainer& container);

} // namespace tolm
