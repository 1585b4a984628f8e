/*
 * Runs the connect, cancel and disconnect steps of the bridged networks by turning a request into
 * a small action on the matching bridge client and passing it to run(), which puts the core's
 * guard and this part's own task scope around it. Steps that may need a bridge device also get a
 * token source that asks the home server for a login token when it is called. A login that reaches
 * its done step, or a disconnect that returns, is then reported to the chat list; a call that
 * throws skips that report. The Instagram proxy takes another path: it runs in the scope without
 * the guard.
 */
#include "data/matrix/network_logins.h"

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/telegram_sticker_routes.h"
#include "data/bridges/whatsapp_bridge_client.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "matrix_client/client.h"
#include "matrix_client/login_token.h"
#include "matrix_client/matrix_error.h"

namespace tolm::matrix_service {

namespace {

// A fresh login token of the signed-in user; a busy server is rateLimited,
// any other failure leaves as it came (the bridge client reads it as "no
// token"). The client is kept in the frame: the call may outlast the part.
QCoro::Task<QString> freshLoginToken(std::shared_ptr<mx::Client> client) {
    // Set only when the server is busy. The other ways through return the token or throw, so the
    // dereference at the end finds a value.
    std::optional<ChatException> busy;
    try {
        auto asked = mx::generateLoginToken(client->api());
        const mx::LoginToken token = co_await std::move(asked);
        co_return token.token;
    } catch (const mx::MatrixException& e) {
        // The bare rethrow keeps the Matrix exception as it is. Exceptions of other types are not
        // caught here at all.
        if (!e.isRateLimited()) throw;
        // The server's retry delay is carried over, so that a caller can still tell how long to
        // wait.
        busy = ChatException(ChatError::rateLimited, QStringLiteral("login token: busy"), e.retryAfter());
    }
    throw *busy;
}

// The source owns a share of the client, so it stays usable after this part is gone. Nothing is
// cached: calling it twice asks for two tokens.
LoginTokenSource loginTokens(const std::shared_ptr<mx::Client>& client) {
    return [client]() { return freshLoginToken(client); };
}

} // namespace

NetworkLogins::NetworkLogins(Core& shared, std::shared_ptr<mx::Client> client, ChatList& chatList)
    : Part(shared, std::move(client)), chatList_(chatList) {}

NetworkLogins::~NetworkLogins() = default;

// The guard is built first and the guarded task then runs in tasks_, this part's own scope. The
// actions capture this, so they must run in a scope that ends with the part.
template <class T, class Action>
QCoro::Task<T> NetworkLogins::run(Action action) {
    auto guarded = core.guard<T>(std::move(action));
    // A void result cannot be held in a variable, so that case awaits and ends without a value.
    if constexpr (std::is_void_v<T>) {
        co_await tasks_.run(std::move(guarded));
    } else {
        T out = co_await tasks_.run(std::move(guarded));
        co_return out;
    }
}

// ---- Telegram

QCoro::Task<TelegramStep> NetworkLogins::telegramStart(std::optional<QString> reconnectId) {
    auto action = [this, reconnectId]() { return core.telegram().start(reconnectId, loginTokens(client_)); };
    co_return co_await run<TelegramStep>(std::move(action));
}

QCoro::Task<TelegramStep> NetworkLogins::telegramSubmit(TelegramStep step, QString value) {
    auto action = [this, step, value]() { return core.telegram().submit(step, value); };
    TelegramStep next = co_await run<TelegramStep>(std::move(action));
    // A submit may lead to a further step, which is handed back without a report. The login id is
    // read only at the done step; the true flag marks a login made, false one ended.
    if (next.kind == TelegramStepKind::done) chatList_.noteLogin(ChatNetwork::telegram, next.userLoginId, true);
    co_return next;
}

QCoro::Task<void> NetworkLogins::telegramCancel(TelegramStep step) {
    auto action = [this, step]() { return core.telegram().cancel(step); };
    co_await run<void>(std::move(action));
}

QCoro::Task<void> NetworkLogins::telegramDisconnect(QString loginId) {
    auto action = [this, loginId]() { return core.telegram().disconnect(loginId); };
    co_await run<void>(std::move(action));
    // Reached only when the bridge accepted the disconnect. After a failure the exception leaves
    // above and the chat list keeps the login.
    chatList_.noteLogin(ChatNetwork::telegram, loginId, false);
}

// ---- WhatsApp

QCoro::Task<WhatsAppStep> NetworkLogins::whatsappStart(std::optional<QString> reconnectId) {
    auto action = [this, reconnectId]() { return core.whatsapp().start(reconnectId, loginTokens(client_)); };
    co_return co_await run<WhatsAppStep>(std::move(action));
}

QCoro::Task<WhatsAppStep> NetworkLogins::whatsappSubmitPhone(WhatsAppStep step, QString phone) {
    auto action = [this, step, phone]() { return core.whatsapp().submitPhone(step, phone); };
    co_return co_await run<WhatsAppStep>(std::move(action));
}

QCoro::Task<std::optional<WhatsAppStep>> NetworkLogins::whatsappWaitForCode(WhatsAppStep step) {
    auto action = [this, step]() { return core.whatsapp().waitForCode(step); };
    std::optional<WhatsAppStep> next = co_await run<std::optional<WhatsAppStep>>(std::move(action));
    // The wait may end without a step, so the value is tested before its kind is read. An empty
    // result goes back to the caller without a report.
    if (next && next->kind == WhatsAppStepKind::done)
        chatList_.noteLogin(ChatNetwork::whatsapp, next->userLoginId, true);
    co_return next;
}

QCoro::Task<void> NetworkLogins::whatsappCancel(WhatsAppStep step) {
    auto action = [this, step]() { return core.whatsapp().cancel(step); };
    co_await run<void>(std::move(action));
}

QCoro::Task<void> NetworkLogins::whatsappDisconnect(QString loginId) {
    auto action = [this, loginId]() { return core.whatsapp().disconnect(loginId); };
    co_await run<void>(std::move(action));
    chatList_.noteLogin(ChatNetwork::whatsapp, loginId, false);
}

// Brings no login about, so the chat list hears nothing of it.
QCoro::Task<void> NetworkLogins::whatsappEnsureBridgeDevice() {
    auto action = [this]() { return core.whatsapp().ensureBridgeDevice(loginTokens(client_)); };
    co_await run<void>(std::move(action));
}

// ---- Instagram

QCoro::Task<InstagramStep> NetworkLogins::instagramStart(std::optional<QString> reconnectId) {
    auto action = [this, reconnectId]() { return core.instagram().start(reconnectId, loginTokens(client_)); };
    co_return co_await run<InstagramStep>(std::move(action));
}

QCoro::Task<InstagramStep> NetworkLogins::instagramSubmit(InstagramStep step, InstagramSession session) {
    auto action = [this, step, session]() { return core.instagram().submit(step, session); };
    InstagramStep next = co_await run<InstagramStep>(std::move(action));
    if (next.kind == InstagramStepKind::done) chatList_.noteLogin(ChatNetwork::instagram, next.userLoginId, true);
    co_return next;
}

QCoro::Task<void> NetworkLogins::instagramCancel(InstagramStep step) {
    auto action = [this, step]() { return core.instagram().cancel(step); };
    co_await run<void>(std::move(action));
}

QCoro::Task<void> NetworkLogins::instagramDisconnect(QString loginId) {
    auto action = [this, loginId]() { return core.instagram().disconnect(loginId); };
    co_await run<void>(std::move(action));
    chatList_.noteLogin(ChatNetwork::instagram, loginId, false);
}

QCoro::Task<void> NetworkLogins::instagramEnsureBridgeDevice() {
    auto action = [this]() { return core.instagram().ensureBridgeDevice(loginTokens(client_)); };
    co_await run<void>(std::move(action));
}

// Hands the proxy maker the tunnel's address and two credential sources. The missing maker is
// tested first, before any settings are read.
QCoro::Task<std::unique_ptr<InstagramProxy>> NetworkLogins::instagramProxy() {
    if (!proxyMaker_)
        throw ChatException(ChatError::instagramUnavailable,
                            QStringLiteral("instagram: no proxy on the loopback: no tunnel in this build"));
    TunnelAccess access;
    if (!core.settings().chatHost.isEmpty()) {
        // Every trailing slash is cut off, so a host written with two of them still gets exactly
        // one slash before the path. Without a chat host this block is skipped and the base stays
        // an empty URL.
        QString base = core.settings().chatHost.toString(QUrl::FullyEncoded);
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        access.base = QUrl(base + QStringLiteral("/api/instagram/tunnel/v1"));
    }
    // Both sources read the client when they are called, so a token renewed while the proxy runs
    // is picked up. They hold the client and not this part.
    access.token = [client = client_]() { return client->api().accessToken(); };
    access.userId = [client = client_]() { return client->userId(); };
    auto made = proxyMaker_(std::move(access));
    // Runs in the part's scope but not through run(), so a failure of the maker is not translated
    // by the guard.
    std::unique_ptr<InstagramProxy> proxy = co_await tasks_.run(std::move(made));
    co_return proxy;
}

// ---- Telegram sticker sets

QCoro::Task<TelegramStickerSets> NetworkLogins::telegramStickerSets(std::optional<QString> account) {
    // The free function is named with its namespace because the member of the same name would hide
    // it. The same holds for the emoji groups below.
    auto action = [this, account]() { return tolm::telegramStickerSets(core.telegram(), account); };
    co_return co_await run<TelegramStickerSets>(std::move(action));
}

QCoro::Task<std::vector<EmojiGroup>> NetworkLogins::telegramEmojiGroups() {
    auto action = [this]() { return tolm::telegramEmojiGroups(core.telegram()); };
    co_return co_await run<std::vector<EmojiGroup>>(std::move(action));
}

} // namespace tolm::matrix_service
