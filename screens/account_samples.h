#pragma once
// Fixtures of the network account pages and the Telegram login: a bridge
// whose status is fixed, and login steps answered from a short script.

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/host_settings.h"
#include "data/providers.h"
#include "features/accounts/telegram_login_screen.h"
#include "features/accounts/telegram_screen.h"
#include "features/settings/settings_screen.h"
#include "support/not_built.h"

#include <QApplication>
#include <QLineEdit>

#include <deque>
#include <memory>
#include <vector>

namespace tolm::screens {

// Login steps from a script; every other login operation answers as its stand-in.
class SampleLogins final : public NotBuiltNetworkLogin,
                           public NotBuiltProfile,
                           public NotBuiltDirectory,
                           public NotBuiltChatService {
public:
    SampleLogins() {
        Answers answers;
        answers.networkLogins = this;
        answers.profile = this;
        answers.directory = this;
        answerWith(answers);
        profile->emit(UserProfile{QStringLiteral("@anna:vantor.chat"), QStringLiteral("Anna Petrova"), std::nullopt, {}});
    }
    std::deque<TelegramStep> steps;
    QCoro::Task<TelegramStep> telegramSubmit(TelegramStep, QString) override {
        TelegramStep next = steps.empty() ? TelegramStep{} : steps.front();
        if (!steps.empty()) steps.pop_front();
        co_return next;
    }
    FeedPtr<UserProfile> watchOwnProfile() override { return profile; }
    // The settings tab's handle line.
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        co_return UserIdentity{QStringLiteral("@anna:vantor.chat"), 1048577, QStringLiteral("anna_p")};
    }
    FeedPtr<UserProfile> profile = std::make_shared<Feed<UserProfile>>();
};

inline BridgeLogin sampleLogin(QString id, QString name, QString phone, QString username,
                               BridgeLoginState state = BridgeLoginState::connected) {
    BridgeLogin login;
    login.id = std::move(id);
    login.name = std::move(name);
    login.phone = std::move(phone);
    login.username = std::move(username);
    login.state = state;
    return login;
}

// A container whose Telegram bridge reports these logins (reachable) and
// whose WhatsApp and Instagram bridges answered once with none.
struct AccountSample {
    std::shared_ptr<SampleLogins> service = std::make_shared<SampleLogins>();
    Feed<bool> loggedIn{true};
    Feed<bool> connected{true};
    std::vector<std::shared_ptr<BridgeController>> bridges;
    std::unique_ptr<ProviderContainer> container;

    explicit AccountSample(std::vector<BridgeLogin> telegram) {
        // The source notes name the service's chat host.
        if (activeHosts().chatHost.isEmpty()) {
            HostSettings hosts = activeHosts();
            hosts.chatHost = QUrl(QStringLiteral("https://chat.vantor.chat"));
            setActiveHosts(hosts);
        }
        auto make = [this](std::vector<BridgeLogin> logins) {
            BridgeStatus status;
            status.reachable = true;
            status.doublePuppet = true;
            status.logins = std::move(logins);
            auto controller = std::make_shared<BridgeController>(
                [status]() -> QCoro::Task<BridgeStatus> {
                    BridgeStatus now = status;  // a copy: the fixture answers the same every time
                    co_return now;
                },
                loggedIn, connected);
            bridges.push_back(controller);
            return controller;
        };
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            telegramProvider.overrideWithValue(make(std::move(telegram))),
            whatsappProvider.overrideWithValue(make({})),
            instagramProvider.overrideWithValue(make({}))});
        // The first answers are in before the pages are made.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

inline std::vector<BridgeLogin> oneTelegramLogin(BridgeLoginState state = BridgeLoginState::connected) {
    return {sampleLogin(QStringLiteral("100"), QStringLiteral("Anna Petrova"), QStringLiteral("+79123456789"),
                        QStringLiteral("anna_p"), state)};
}

inline std::vector<BridgeLogin> twoTelegramLogins() {
    return {sampleLogin(QStringLiteral("100"), QStringLiteral("Anna Petrova"), QStringLiteral("+79123456789"),
                        QStringLiteral("anna_p")),
            sampleLogin(QStringLiteral("200"), QStringLiteral("Work"), QStringLiteral("+447700900123"), QString(),
                        BridgeLoginState::offline)};
}

// The login screen on a page: kind picks where it opens; a wrong code or
// password is typed and answered as the bridge answers it.
inline QWidget* telegramLoginSample(AccountSample& sample, TelegramStepKind kind, bool wrong, QWidget* parent) {
    TelegramStep first{QStringLiteral("login-1"), QStringLiteral("step"), QStringLiteral("txn"), kind, {}};
    auto* screen =
        new TelegramLoginScreen(telegramLoginUses(*sample.container, sample.service), first, QString(), parent);
    if (wrong && kind == TelegramStepKind::code) {
        sample.service->steps = {TelegramStep{first.loginId, first.stepId, first.txnId, TelegramStepKind::codeWrong, {}}};
        screen->flow().setCode(QStringLiteral("11111"));
        screen->flow().submitCode();
    } else if (wrong && kind == TelegramStepKind::password) {
        sample.service->steps = {
            TelegramStep{first.loginId, first.stepId, first.txnId, TelegramStepKind::passwordWrong, {}}};
        screen->flow().setPassword(QStringLiteral("guess"));
        screen->flow().submitPassword();
    } else if (kind == TelegramStepKind::phone) {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the country list is in
        if (auto* number = screen->findChild<QLineEdit*>(QStringLiteral("telegram-phone")))
            number->setText(QStringLiteral("9123456789"));
    }
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return screen;
}

} // namespace tolm::screens
