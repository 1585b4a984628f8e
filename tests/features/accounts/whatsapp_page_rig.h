#pragma once
// An account page on a page stack over scripted bridge answers, a fake
// clock, a fixed country list and a web login that answers none.

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/countries.h"
#include "data/providers.h"
#include "features/accounts/instagram_web_login.h"
#include "features/accounts/scripted_logins.h"
#include "support/fake_clock.h"
#include "widgets/chat_pane.h"

#include <QCoreApplication>

#include <memory>

namespace tolm::test::account_pages {

inline BridgeStatus withLogin(BridgeLoginState state, QString name = QStringLiteral("Anna"),
                       QString username = QStringLiteral("anna")) {
    BridgeStatus s;
    s.reachable = true;
    s.doublePuppet = true;
    BridgeLogin l;
    l.id = QStringLiteral("42");
    l.name = std::move(name);
    l.phone = QStringLiteral("+79161234567");
    l.username = std::move(username);
    l.state = state;
    s.logins = {l};
    return s;
}

inline BridgeStatus noLogin() {
    BridgeStatus s;
    s.reachable = true;
    return s;
}

inline Countries sampleCountries() {
    Country ru;
    ru.iso = QStringLiteral("RU");
    ru.code = QStringLiteral("7");
    ru.en = QStringLiteral("Russia");
    ru.ru = QStringLiteral("Россия");
    ru.pattern = QStringLiteral("XXX XXX XX XX");
    ru.main = true;
    Country gb;
    gb.iso = QStringLiteral("GB");
    gb.code = QStringLiteral("44");
    gb.en = QStringLiteral("United Kingdom");
    gb.ru = QStringLiteral("Великобритания");
    gb.pattern = QStringLiteral("XXXX XXXXXX");
    return {ru, gb};
}

inline QCoro::Task<Countries> countriesNow(Countries countries) { co_return countries; }

struct WebLogin final : InstagramWebLogin {
    int asked = 0;
    QCoro::Task<std::optional<InstagramSession>> signIn(QWidget*, InstagramStep, InstagramProxy&) override {
        ++asked;
        co_return std::nullopt;
    }
};

struct Rig {
    scripted::Service service;
    scripted::Bridge bridge;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<WebLogin> web = std::make_shared<WebLogin>();
    std::unique_ptr<ProviderContainer> container;
    PageStack stack;

    explicit Rig(ChatNetwork network, bool webLogin = true) {
        const auto& provider = network == ChatNetwork::whatsapp ? whatsappProvider : instagramProvider;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(&service, [](ChatService*) {})),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            provider.overrideWithValue(bridge.controller),
            countriesProvider.overrideWith([](Ref&) { return countriesNow(sampleCountries()); }),
            instagramWebLoginProvider.overrideWithValue(
                webLogin ? std::shared_ptr<InstagramWebLogin>(web) : std::shared_ptr<InstagramWebLogin>()),
        });
        stack.resize(400, 800);
        stack.push(new QWidget, QStringLiteral("home"));
    }
    template <class S>
    S* open() {
        auto* page = new S(*container);
        stack.push(page, QStringLiteral("account"));
        stack.show();
        clock->advance(std::chrono::milliseconds(0));
        settle();
        return page;
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    template <class W = QWidget>
    W* find(const QString& key) const {
        return stack.top() ? stack.top()->findChild<W*>(key) : nullptr;
    }
};

} // namespace tolm::test::account_pages
