#pragma once
// What a bridge knows of the user (whether it answered, its logins) and the
// steps of a login at a bridge. The chat service hands them out;
// data/bridges/bridge_status.h asks for the status.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tolm {

// The state of one login, from its state event and error.
enum class BridgeLoginState { connected, confirm, phoneOffline, connecting, offline, error, ended };

struct BridgeLogin {
    QString id;  // the bridge's login id (a chat's receiver)
    QString name;
    QString phone;
    QString username;
    std::optional<QString> avatar;  // an mxc address
    BridgeLoginState state = BridgeLoginState::connected;

    bool operator==(const BridgeLogin&) const = default;
};

struct BridgeStatus {
    bool reachable = false;
    std::vector<BridgeLogin> logins;  // the current one first, then the others by id
    bool doublePuppet = false;        // the bridge acts on the user's own device
    bool exportAvailable = false;
    // The answer did not list its logins readably (no list, or an entry
    // without an id): logins then says nothing about which have ended.
    bool loginsUnread = false;

    const BridgeLogin* current() const { return logins.empty() ? nullptr : &logins.front(); }
    const BridgeLogin* loginOf(const QString& id) const {
        for (const BridgeLogin& l : logins)
            if (l.id == id) return &l;
        return nullptr;
    }

    bool operator==(const BridgeStatus&) const = default;
};

// The login a bridge status gives for an account: the login with that id,
// else the current one when it is the only login, else none.
inline std::optional<BridgeLogin> loginFor(const BridgeStatus& status, const QString& account) {
    if (const BridgeLogin* login = status.loginOf(account)) return *login;
    if (status.logins.size() == 1) return status.logins.front();
    return std::nullopt;
}

// A Telegram login's steps: phone number, code (again after a wrong one),
// the cloud password (again after a wrong one), done.
enum class TelegramStepKind { phone, code, codeWrong, password, passwordWrong, done };

struct TelegramStep {
    QString loginId;
    QString stepId;
    QString txnId;  // "" when the bridge gave none
    TelegramStepKind kind = TelegramStepKind::phone;
    QString userLoginId;  // the login made, on the last step

    bool operator==(const TelegramStep&) const = default;
};

// WhatsApp: the phone number, then the pairing code shown while the bridge waits.
enum class WhatsAppStepKind { phone, code, done };

struct WhatsAppStep {
    QString loginId;
    QString stepId;
    QString txnId;
    WhatsAppStepKind kind = WhatsAppStepKind::phone;
    QString code;  // the pairing code, on a code step
    QString userLoginId;

    bool operator==(const WhatsAppStep&) const = default;
};

// Instagram: the session cookies of a web login, then done.
enum class InstagramStepKind { cookies, done };

struct InstagramStep {
    QString loginId;
    QString stepId;
    QString txnId;
    InstagramStepKind kind = InstagramStepKind::cookies;
    QString url;                         // where the web login starts (https, Instagram's www host)
    std::optional<QString> waitPattern;  // the address that ends the web login
    QStringList fieldIds;                // the cookies the bridge wants
    QString userLoginId;

    bool operator==(const InstagramStep&) const = default;
};

// What a finished web login hands the bridge.
struct InstagramSession {
    std::map<QString, QString> cookies;
    QString userAgent;
};

// The loopback proxy a web login runs through while it lasts: only CONNECT
// with its per-run credential, only to the tunnel's hosts on port 443.
class InstagramProxy {
public:
    virtual ~InstagramProxy() = default;
    virtual std::uint16_t port() const = 0;
    virtual QString user() const = 0;
    virtual QString password() const = 0;
    // Once: later calls do nothing.
    virtual void close() = 0;
};

} // namespace tolm
