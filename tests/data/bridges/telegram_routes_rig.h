#pragma once
// A Telegram bridge client over the scripted HTTP client, for the tests of
// the route files: what each request carried (method, path, query in order,
// body), and answers or refusals scripted per route.

#include "fake_http_client.h"

#include "data/bridges/telegram_bridge_client.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm::test {

class TelegramRoutesRig : public ::testing::Test {
protected:
    using Json = nlohmann::json;

    // "/vantor/<route>", as the client sends it to the bridge's base.
    static QString path(const QString& route) { return QStringLiteral("/vantor/") + route; }

    void answer(const char* method, const QString& route, Json body, int status = 200) {
        http->onceJson(method, path(route), std::move(body), status);
    }
    // A refusal: {errcode, error, tg_error, retry_after_ms} as given.
    void refuse(const char* method, const QString& route, int status, const char* errcode = nullptr,
                const char* tgError = nullptr, std::optional<int> retryMs = std::nullopt) {
        Json body = Json::object();
        if (errcode) body["errcode"] = errcode;
        if (tgError) body["tg_error"] = tgError;
        if (retryMs) body["retry_after_ms"] = *retryMs;
        answer(method, route, std::move(body), status);
    }
    void answerRaw(const char* method, const QString& route, QByteArray raw) {
        http->once(method, path(route), [raw](const mx::HttpRequest&) {
            mx::HttpResponse r;
            r.status = 200;
            r.body = raw;
            return r;
        });
    }

    // The last request of the route (fails the test when there was none).
    mx::HttpRequest last(const char* method, const QString& route) {
        const auto sent = http->requestsTo(method, path(route));
        if (sent.empty()) {
            ADD_FAILURE() << "nothing sent to " << route.toStdString();
            return {};
        }
        return sent.back();
    }
    std::size_t sentTo(const char* method, const QString& route) { return http->requestsTo(method, path(route)).size(); }
    static Json bodyOf(const mx::HttpRequest& r) {
        return r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString());
    }
    static QByteArray header(const mx::HttpRequest& r, const QByteArray& name) {
        for (const auto& [k, v] : r.headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
    static QString messageOf(const ChatException& e) { return e.message().value_or(QString()); }
    // The query as sent, in order.
    static std::vector<std::pair<QString, QString>> queryOf(const mx::HttpRequest& r) {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& [k, v] : QUrlQuery(r.url).queryItems(QUrl::FullyDecoded)) out.emplace_back(k, v);
        return out;
    }
    // user_id first, then login_id when one was given.
    static std::vector<std::pair<QString, QString>> expectedQuery(const std::optional<QString>& login) {
        std::vector<std::pair<QString, QString>> out = {{QStringLiteral("user_id"), QStringLiteral("@me:hs.test")}};
        if (login) out.emplace_back(QStringLiteral("login_id"), *login);
        return out;
    }

    // One row of a table of POST routes: the call, and what its request carries.
    struct PostCase {
        const char* name;
        QString route;
        std::optional<QString> login;  // none: the bridge's default login
        std::function<void()> call;
        Json body;
    };
    // Makes each row's call and checks the request it sent: its body, the
    // query (user_id first, then the login when one was given) and the token.
    void expectPosts(const std::vector<PostCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            c.call();
            const auto sent = last("POST", c.route);
            EXPECT_EQ(bodyOf(sent), c.body);
            EXPECT_EQ(queryOf(sent), expectedQuery(c.login));
            EXPECT_EQ(header(sent, "Authorization"), QByteArray("Bearer tok"));
        }
    }

    std::shared_ptr<mx::test::FakeHttpClient> http = std::make_shared<mx::test::FakeHttpClient>();
    TelegramBridgeClient client{[] { return std::optional<QString>(QStringLiteral("tok")); },
                                [] { return QStringLiteral("@me:hs.test"); }, http,
                                QUrl(QStringLiteral("https://bridge.test"))};
};

} // namespace tolm::test
