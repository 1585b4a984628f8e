#pragma once
// Ringing a pushed Telegram call: only where a native Telegram call engine
// can take it (a phone's). The desktop has none, so its engine check answers
// false and the background push path rings no Telegram call there.

#include "data/push_handoff.h"
#include "features/calls/call_slots.h"
#include "features/push/background_worker.h"
#include "features/push/push_reader.h"
#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

namespace mx {
class HttpClient;
}

// Whether a native Telegram call engine can take a call.
class TelegramCallsEngine {
public:
    virtual ~TelegramCallsEngine() = default;
    virtual QCoro::Task<bool> available() = 0;
};

// The desktop: no engine, never available.
class NoTelegramCallsEngine final : public TelegramCallsEngine {
public:
    QCoro::Task<bool> available() override { co_return false; }
};

// How a phone's native side reaches the Telegram bridge for the call.
struct TelegramRingServer {
    QString bridge;
    QString token;
    QString userId;
    QString account;

    bool operator==(const TelegramRingServer&) const = default;
};

struct TelegramRingRequest {
    RingRequest ring;
    TelegramRingServer server;

    bool operator==(const TelegramRingRequest&) const = default;
};

// The ring of a pushed Telegram call, in the language of localizations.
TelegramRingRequest telegramRingRequest(const PushTelegramCall& call, const AppLocalizations& localizations,
                                        const std::optional<QByteArray>& avatar, const PushSession& session,
                                        const QUrl& bridge);

// What the Telegram ring of the background push path needs.
struct TelegramPushRinging {
    std::shared_ptr<TelegramCallsEngine> engine;
    std::shared_ptr<CallSystem> calls;
    std::shared_ptr<mx::HttpClient> http;
    // The language of the rings; none gives English.
    std::function<AppLocalizations()> strings;
    // none: defaultTelegramBridgeUri().
    std::optional<QUrl> bridge;
};

// Fills the worker's Telegram ring: the engine decides, the call system
// rings, and the bridge is told the call reached this device.
void connectTelegramRinging(BackgroundWorker& worker, TelegramPushRinging uses);

} // namespace tolm
