/*
 * Builds the state shared by the parts of the Matrix chat service and ties it to one library
 * client. The constructor sets that client up, then creates the owned pieces in an order that
 * matters, since several of them receive a reference to this object. Clients for the service's own
 * APIs are made lazily through one helper, which also applies an earlier shutdown to those made
 * late. Small look-ups turn a missing login or room into a ChatException. Background steps and
 * callbacks that may outlast the object carry a cancel token and check it before touching the
 * object.
 */
#include "data/matrix/core.h"

#include "base/async_errors.h"
#include "data/admin_client.h"
#include "data/bridges/bridge.h"
#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/whatsapp_bridge_client.h"
#include "data/connection_monitor.h"
#include "data/directory_client.h"
#include "data/http_agent_service.h"
#include "data/matrix/leaving.h"
#include "data/matrix/local_copies.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/send_queue.h"
#include "data/ops/session_ops.h"
#include "data/part_uploader.h"
#include "data/push_handoff.h"
#include "data/stickers_client.h"
#include "data/telegram/telegram_contacts.h"
#include "data/transcription_client.h"
#include "data/translation_client.h"
#include "data/update_offer.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <initializer_list>
#include <type_traits>

namespace tolm::matrix_service {

namespace {

// State the library keeps in memory for every room from the start.
const std::vector<QString>& importantStateTypes() {
    static const std::vector<QString> types = {
        mx::event_text::roomPowerLevels,     mx::event_text::bridge,
        mx::event_text::functionalMembers, mx::event_text::roomPinnedEvents,
        QStringLiteral("com.vantor.widget.rates"), QStringLiteral("com.vantor.admin_title"),
        mx::event_text::roomTopic,            mx::event_text::roomJoinRules,
    };
    return types;
}

constexpr std::chrono::milliseconds kSyncSpacing{1000};

// Coroutines with their arguments in their own frame: a lambda's captures
// would not outlive the lambda object that made the call.
// The callers may outlive the core: the token says whether it is still there.
QCoro::Task<bool> probe(Core* core, CancelToken token) {
    // This check must come before the next line: core->serverAnswers() is evaluated before
    // token.run gets control, so with a destroyed core the pointer would already have been
    // followed.
    if (token.cancelled()) co_return false;
    co_return co_await token.run(core->serverAnswers());
}

QCoro::Task<bool> askGone(Core* core, CancelToken token, QString chatId) {
    // A cancelled token answers "not gone", so a guard that outlives the core does not report a
    // chat as gone on no evidence.
    if (token.cancelled()) co_return false;
    co_return co_await token.run(core->leaving().isGone(chatId));
}

} // namespace

// The clients of the service's own APIs; none is made before a part asks.
struct Core::Clients {
    // Both sources ask the client at each call, so a token that changes after a new login is
    // picked up without remaking any API client. The raw pointer is valid because Core's client_
    // is declared before clients_ and is therefore destroyed after it.
    explicit Clients(mx::Client* c)
        : token([c]() { return c->api().accessToken(); }), userId([c]() { return c->userId(); }) {}

    // The client in slot, made with args on first use; it starts ended when
    // the service has ended.
    template <class C, class... Args>
    C& get(std::unique_ptr<C>& slot, bool ends, Args&&... args) {
        // Arguments count only on the first call; later calls still evaluate them, but the
        // existing client is returned unchanged.
        if (!slot) {
            slot = std::make_unique<C>(std::forward<Args>(args)...);
            ++made;
            // The test is made at compile time because types not derived from ServiceClient need
            // not have a close() that fits. For the others, a client first requested after
            // closeClients() is closed before its caller sees it.
            if constexpr (std::is_base_of_v<ServiceClient, C>)
                if (ends && closed) slot->close();
        }
        return *slot;
    }

    AccessTokenSource token;
    UserIdSource userId;
    bool closed = false;
    int made = 0;
    std::unique_ptr<PartUploader> partUploader;
    std::unique_ptr<DirectoryClient> directory;
    std::unique_ptr<AdminClient> admin;
    std::unique_ptr<TelegramBridgeClient> telegram;
    std::unique_ptr<WhatsAppBridgeClient> whatsapp;
    std::unique_ptr<InstagramBridgeClient> instagram;
    std::unique_ptr<StickersClient> stickers;
    std::unique_ptr<HttpAgentService> agent;
    std::unique_ptr<TranslationClient> translation;
    std::unique_ptr<TranscriptionClient> transcription;
};

// The parameters are moved from here, so later initializers and the body read the members instead:
// loginRun_ uses client_ and bridges_ uses settings_. This relies on client_ and settings_ being
// declared before them in the class.
Core::Core(std::shared_ptr<mx::Client> client, QString cacheDir_, QString mediaDir_,
           std::shared_ptr<FileTelegramContactsStore> contactsStore_, ServiceSettings settingsGiven)
    : cacheDir(std::move(cacheDir_)),
      mediaDir(std::move(mediaDir_)),
      contactsStore(std::move(contactsStore_)),
      client_(std::move(client)),
      settings_(std::move(settingsGiven)),
      loginRun_(client_->clock().now()),
      bridges_(settings_.serverName) {
    clients_ = std::make_unique<Clients>(client_.get());

    client_->addImportantStateTypes(importantStateTypes());
    client_->addPreviewTypes({mx::event_text::callInvite});
    client_->setSyncSpacing(kSyncSpacing);

    // names_ and leaving_ are still null at this point, so the constructors of the send queue and
    // the local copies must not reach for names() or leaving().
    sendQueue_ = std::make_unique<SendQueue>(*this, *client_);
    localCopies_ = std::make_unique<LocalCopies>(cacheDir, mediaDir);
    // The update reader holds its own copy of the allowed source instead of a pointer to this
    // object, because callers share ownership of the readers and may keep them after the core is
    // gone.
    MessageFieldReaders readers = defaultMessageFieldReaders();
    // Update offers count only from the own server's update bot, for downloads from the chat host.
    readers.update = [source = UpdateSource{updateBotOf(settings_.serverName), settings_.chatHost.host()}](
                         const QString& sender, const nlohmann::json& content) {
        return trustedUpdate(sender, content, source);
    };
    fieldReaders_ = std::make_shared<const MessageFieldReaders>(std::move(readers));
    names_ = std::make_unique<Names>(*this, client_);
    leaving_ = std::make_unique<Leaving>(*this, client_);
    watchChanges();
}

// Cancelling comes first, so that tokens already read as cancelled while the rest is taken down.
// Watches, timer and queue are then stopped while all members still exist. The connection monitor
// is made on demand, hence the null check.
Core::~Core() {
    tasks_.cancel();
    changeWatches_.clear();
    idleTimer_.reset();
    sendQueue_->stop();
    if (connection_) connection_->dispose();
}

PartUploader& Core::partUploader() {
    // The false passed here means a closed service does not close this client. The flag has to
    // agree with the list in closeClients(): clients named there pass true.
    return clients_->get(clients_->partUploader, false, clients_->token, settings_.partUploadBase(), client_->clock());
}

namespace {

// The base of the service's own API version 1 on the chat host; empty without a chat host.
QUrl apiV1(const ServiceSettings& settings) {
    if (settings.chatHost.isEmpty()) return {};
    // Trailing slashes are removed so that the joined path has exactly one: a base ending in
    // "host/" becomes "host/api/v1", not "host//api/v1".
    QString base = settings.chatHost.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/api/v1"));
}

// A bridge's provisioning API on the chat host ("telegram", ...); empty without one.
QUrl bridgeBase(const ServiceSettings& settings, const char* bridge) {
    if (settings.chatHost.isEmpty()) return {};
    QString base = settings.chatHost.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // With bridge "telegram" the path becomes "/api/telegram/v3".
    return QUrl(base + QStringLiteral("/api/%1/v3").arg(QLatin1String(bridge)));
}

} // namespace

DirectoryClient& Core::directory() {
    return clients_->get(clients_->directory, true, clients_->token, client_->httpClient(), apiV1(settings_), &clock(),
                         settings_.chatHost.host());
}

AdminClient& Core::admin() {
    return clients_->get(clients_->admin, true, clients_->token, client_->httpClient(), apiV1(settings_));
}

TelegramBridgeClient& Core::telegram() {
    return clients_->get(clients_->telegram, true, clients_->token, clients_->userId, client_->httpClient(),
                         bridgeBase(settings_, "telegram"));
}

WhatsAppBridgeClient& Core::whatsapp() {
    return clients_->get(clients_->whatsapp, true, clients_->token, clients_->userId, client_->httpClient(),
                         bridgeBase(settings_, "whatsapp"));
}

InstagramBridgeClient& Core::instagram() {
    return clients_->get(clients_->instagram, true, clients_->token, clients_->userId, client_->httpClient(),
                         bridgeBase(settings_, "instagram"));
}

StickersClient& Core::stickers() {
    return clients_->get(clients_->stickers, true, clients_->token, client_->httpClient(), apiV1(settings_), &clock());
}

HttpAgentService& Core::agent() {
    return clients_->get(clients_->agent, false, clients_->token, client_->httpClient(),
                         HttpAgentService::defaultAgentUri(settings_.chatHost), &clock());
}

TranslationClient& Core::translation() {
    return clients_->get(clients_->translation, false, clients_->token);
}

TranscriptionClient& Core::transcription() {
    return clients_->get(clients_->transcription, false, clients_->token);
}

int Core::clientsMade() const {
    return clients_->made;
}

void Core::closeClients() {
    // Set before the loop and never reset, so get() closes clients made from now on. Slots not
    // filled yet are null and skipped below.
    clients_->closed = true;
    for (ServiceClient* each : std::initializer_list<ServiceClient*>{
             clients_->directory.get(), clients_->admin.get(), clients_->telegram.get(),
             clients_->whatsapp.get(), clients_->instagram.get(), clients_->stickers.get()})
        if (each) each->close();
}

std::optional<BridgeRoom> Core::bridgeRoom(const mx::Room& room) const {
    // The namespace is spelled out because the member of the same name hides the free function
    // inside this class.
    return matrix_service::bridgeRoom(room, bridges_);
}

void Core::setFieldReaders(MessageFieldReaders readers) {
    // A new set replaces the pointer and the old one is not modified, so code still holding the
    // earlier pointer keeps reading a consistent set.
    fieldReaders_ = std::make_shared<const MessageFieldReaders>(completedFieldReaders(std::move(readers)));
}

Clock& Core::clock() const {
    return client_->clock();
}

QString Core::me() const {
    const QString id = client_->userId();
    if (id.isEmpty()) throw ChatException(ChatError::signInRejected);
    return id;
}

QString Core::userId() const {
    return client_->userId();
}

mx::RoomPtr Core::room(const QString& chatId) const {
    auto room = client_->room(chatId);
    if (!room) throw ChatException(ChatError::unknown);
    return room;
}

QCoro::Task<mx::EventPtr> Core::findEvent(mx::RoomPtr room, QString eventId) {
    // Sources go from cheapest to dearest: two look-ups in memory, then the library, which may
    // have to wait. The result is not put into the event cache here; that is left to keepEvent().
    // Room and id are taken by value because they must survive the wait.
    if (mx::EventPtr cached = eventCache_.find(room->id(), eventId)) co_return cached;
    // The id is compared again so that an entry the timeline finds under some other key is not
    // returned as this event.
    if (auto open = timelines_.of(room->id()))
        if (auto e = open->find(eventId); e && e->eventId() == eventId) co_return e;
    co_return co_await room->getEventById(eventId);
}

nlohmann::json Core::extraFor(const mx::Room& room) const {
    const QString agentId = settings_.agentId();
    const auto partner = directOf(room);
    if (agentId.isEmpty() || !partner || *partner != agentId) return nlohmann::json::object();
    const QDateTime now = clock().now();
    // Qt writes the offset in ISO text only for times with an explicit offset, not for plain local
    // time. With 15:00 local and an offset of 10800 seconds, the text ends in "T15:00:00+03:00".
    const QDateTime local = now.toOffsetFromUtc(now.offsetFromUtc());
    return {{"com.vantor.client",
             {{"lang", language_.toStdString()},
              {"local_time", local.toString(Qt::ISODate).toStdString()}}}};
}

QCoro::Task<bool> Core::serverAnswers() {
    mx::RequestOptions options;
    // Sent without the access token, so the probe does not depend on a valid login. The result is
    // never false: failure shows only as an exception.
    options.authenticated = false;
    options.headers = {{"Cache-Control", "no-cache"}};
    const mx::ApiPath path("/_matrix/client/versions");
    co_await client_->api().request("GET", path, {}, std::nullopt, std::move(options));
    co_return true;
}

ConnectionMonitor& Core::connection() {
    if (!connection_) {
        connection_ = std::make_unique<ConnectionMonitor>(
            [this, token = tasks_.token()]() { return probe(this, token); },
            std::shared_ptr<Clock>(client_, &client_->clock()));
    }
    return *connection_;
}

GoneCheck Core::goneCheck() {
    return [this, token = tasks_.token()](QString chatId) { return askGone(this, token, std::move(chatId)); };
}

void Core::refreshTimeline(const QString& chatId) const {
    if (auto open = timelines_.of(chatId)) open->refresh();
}

namespace {

QCoro::Task<> attempt(QCoro::Task<> step, CancelToken token, std::function<void()> onFailure) {
    try {
        // QCoro tasks start eagerly, so the step has already run to its first wait; an exception
        // thrown before that is stored and surfaces here.
        co_await token.run(std::move(step));
    } catch (const TaskCancelled&) {
        // Cancellation is passed on without calling onFailure, which may refer to parts that are
        // going away. This handler must stay ahead of the general one, which would otherwise treat
        // it as a failure.
        throw;
    } catch (...) {
        if (onFailure) onFailure();
    }
}

} // namespace

void startStep(Core& core, QCoro::Task<> step, std::function<void()> onFailure) {
    core.tasks().spawn(attempt(std::move(step), core.tasks().token(), std::move(onFailure)));
}

} // namespace tolm::matrix_service
