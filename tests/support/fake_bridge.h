#pragma once
// The loopback fake bridges (scripts/demo/fake_bridge) beside the live tests'
// home server: started in a process of their own with a fresh control token,
// driven through their control API (answers to inject, the requests they
// saw, the logins they know, the portal rooms they made).

#include "support/homeserver.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::test {

// One plain HTTP request. headers are sent as given, in order.
RawReply plainRequest(const QUrl& url, const QByteArray& method, const std::optional<QByteArray>& body = std::nullopt,
                      const std::vector<std::pair<QByteArray, QByteArray>>& headers = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

class FakeBridge {
public:
    struct Options {
        bool portals = true;  // make portal rooms when a login completes
    };

    // Starts the fake for the home server and waits until it listens.
    // Throws std::runtime_error (with the fake's own output) when it does not.
    static std::unique_ptr<FakeBridge> start(const Homeserver& hs, Options options);
    static std::unique_ptr<FakeBridge> start(const Homeserver& hs) { return start(hs, Options{}); }
    ~FakeBridge();
    FakeBridge(const FakeBridge&) = delete;
    FakeBridge& operator=(const FakeBridge&) = delete;

    // http://127.0.0.1:<port>: the chat host of the app.
    QUrl base() const { return base_; }
    // base + /api/<network>/v3
    QUrl bridgeBase(const QString& network) const;

    // A request to the fake as a bridge client makes it: path under base,
    // query in the order given, the bearer token when not empty.
    RawReply request(const QByteArray& method, const QString& path, const QUrlQuery& query,
                     const std::optional<nlohmann::json>& body, const QString& token,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // ---- the control API; each throws std::runtime_error when refused
    // An answer played instead of the bridge's own (see server.py's Injection); its id.
    int inject(const nlohmann::json& rule) const;
    // The requests seen after the given sequence number, oldest first.
    nlohmann::json requests(qint64 since = 0) const;
    // The sequence number of the last request seen.
    qint64 lastRequest() const;
    // Forgets requests and injections (and the logins too when asked).
    void reset(bool logins = false) const;
    void configure(const nlohmann::json& settings) const;
    // Sets the user's logins at one bridge (and whether it has the user's device).
    void setLogins(const QString& network, const QString& userId, const nlohmann::json& logins,
                   std::optional<bool> doublePuppet = std::nullopt) const;
    nlohmann::json logins(const QString& network, const QString& userId) const;
    // Waits until no portal room is being made; the rooms made for the user.
    nlohmann::json portalsOf(const QString& userId, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    RawReply control(const QByteArray& method, const QString& path,
                     const std::optional<nlohmann::json>& body = std::nullopt) const;

private:
    FakeBridge() = default;
    nlohmann::json controlCall(const QByteArray& method, const QString& path,
                               const std::optional<nlohmann::json>& body = std::nullopt) const;

    QTemporaryDir folder_;
    QProcess process_;
    QUrl base_;
    QByteArray controlToken_;
};

} // namespace tolm::test
