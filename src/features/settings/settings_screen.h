#pragma once
// The settings section: the own profile header and the card of connected
// networks (Telegram, WhatsApp, Instagram, each while its bridge answers and
// its account page exists), whose rows open the account pages over it.
// Element keys: "settings-screen", "settings-telegram", "settings-whatsapp",
// "settings-instagram".

#include "base/feed.h"
#include "data/chat_service.h"
#include "data/countries.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace tolm {

class BridgeController;
class GroupedScaffold;
class ProviderContainer;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SettingsScreen() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ProviderContainer& container_;
    std::shared_ptr<ChatService> service_;
    GroupedScaffold* scaffold_ = nullptr;
    std::optional<UserProfile> profile_;
    FeedPtr<UserProfile> profileFeed_;
    Subscription profileWatch_;
    std::vector<std::shared_ptr<BridgeController>> bridges_;
    std::vector<Subscription> bridgeWatches_;
    Countries countries_;
    Subscription countriesWatch_;
};

} // namespace tolm
