/*
 * Sets up one network's account page for a test and runs it far enough to be looked at. The Rig
 * constructor replaces the app's providers in a container, open() takes the page's uses from that
 * container, pushes the page above a blank home page and lets the first work finish, and find()
 * then looks up widgets on the top page by object name. withLogin() and noLogin() make bridge
 * states for the script. The network given to the constructor picks which bridge provider is
 * replaced, so it has to match the page type given to open().
 */
#pragma once
// An account page on a page stack over scripted bridge answers, a fake
// clock, a fixed country list and a web login that answers none.

#include "base/registry/registry.h"
#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "features/accounts/account_rig.h"
#include "features/accounts/instagram_account_screen.h"
#include "features/accounts/instagram_web_login.h"
#include "features/accounts/whatsapp_account_screen.h"
#include "widgets/chat_pane.h"

#include <memory>
#include <type_traits>

namespace tolm::test::account_pages {

// A reachable bridge with exactly one login, whose id is "42". The state is the one value a caller
// must choose; name and username can be changed to test how they are shown.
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

// Reachable but with an empty login list, which is different from a bridge that cannot be reached.
inline BridgeStatus noLogin() {
    BridgeStatus s;
    s.reachable = true;
    return s;
}

using scripted::sampleCountries;

// Takes the list by value, so the coroutine owns what it returns.
inline QCoro::Task<Countries> countriesNow(Countries countries) { co_return countries; }

struct WebLogin final : InstagramWebLogin {
    // Lets a test see that the web login was reached, since the empty answer alone would not show
    // it.
    int asked = 0;
    QCoro::Task<std::optional<InstagramSession>> signIn(QWidget*, InstagramStep, InstagramProxy&) override {
        ++asked;
        co_return std::nullopt;
    }
};

struct Rig : scripted::AccountRig {
    std::shared_ptr<WebLogin> web = std::make_shared<WebLogin>();
    std::unique_ptr<ProviderContainer> container;
    PageStack stack;

    explicit Rig(ChatNetwork network, bool webLogin = true) {
        // Any network other than WhatsApp gets the Instagram provider.
        const auto& provider = network == ChatNetwork::whatsapp ? whatsappProvider : instagramProvider;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(chat()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            provider.overrideWithValue(bridge.controller),
            countriesProvider.overrideWith([](Ref&) { return countriesNow(sampleCountries()); }),
            instagramWebLoginProvider.overrideWithValue(
                webLogin ? std::shared_ptr<InstagramWebLogin>(web) : std::shared_ptr<InstagramWebLogin>()),
        });
        // With webLogin false the provider above holds a null pointer, which stands for a build or
        // system with no web login.
        stack.resize(400, 800);
        stack.push(new QWidget, QStringLiteral("home"));
    }
    template <class S>
    S* open() {
        S* page = nullptr;
        // The uses differ by page type, so the choice is made at compile time; a type other than
        // WhatsAppScreen is built from the Instagram uses.
        if constexpr (std::is_same_v<S, accounts::WhatsAppScreen>)
            page = new S(accounts::whatsappScreenUsesOf(*container));
        else
            page = new S(accounts::instagramScreenUsesOf(*container));
        stack.push(page, QStringLiteral("account"));
        stack.show();
        // Adds no time: it gives timers that are due at once their turn before the remaining work
        // settles.
        clock->advance(std::chrono::milliseconds(0));
        settle();
        return page;
    }
    template <class W = QWidget>
    W* find(const QString& key) const {
        // Gives null on an empty stack. findChild() searches below the page, so the page's own
        // object name is not found.
        return stack.top() ? stack.top()->findChild<W*>(key) : nullptr;
    }
};

} // namespace tolm::test::account_pages
