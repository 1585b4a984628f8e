#pragma once
// A Telegram bridge client of a fresh user of the real home server, asking
// the loopback fake bridge (without portals), which knows the user's logins.

#include "data/bridges/telegram_bridge_client.h"
#include "matrix_client/http_client.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tolm::test {

class TelegramClientLive : public HomeserverTest {
protected:
    // prefix: the start of the user's local part; logins: the ids of the
    // user's Telegram logins on the fake.
    TelegramClientLive(QString prefix, std::vector<QString> logins)
        : prefix_(std::move(prefix)), logins_(std::move(logins)) {}

    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        user = hs().registerUser(prefix_);
        nlohmann::json logins = nlohmann::json::array();
        for (const QString& id : logins_) logins.push_back({{"id", id.toStdString()}});
        fake->setLogins(QStringLiteral("telegram"), user.userId, logins, true);
        client = std::make_unique<TelegramBridgeClient>(
            [t = user.login.accessToken] { return std::optional<QString>(t); }, [u = user.userId] { return u; },
            std::make_shared<mx::QtHttpClient>(), fake->bridgeBase(QStringLiteral("telegram")),
            std::chrono::seconds(20));
    }

    // Tells the fake how to answer one of the bridge's own routes (the path
    // after "vantor/"), for one method or any.
    void injectAt(const std::string& route, nlohmann::json rule, const char* method = nullptr) const {
        rule["path"] = "/api/telegram/v3/vantor/" + route;
        if (method) rule["method"] = method;
        fake->inject(rule);
    }

    std::unique_ptr<FakeBridge> fake;
    HomeserverUser user;
    std::unique_ptr<TelegramBridgeClient> client;

private:
    QString prefix_;
    std::vector<QString> logins_;
};

} // namespace tolm::test
