#pragma once
// The chat service over the Matrix client layer: the one ChatService of the
// app. It is assembled from feature parts (src/data/matrix/<part>.h) that
// share one internal state object, Core (core.h); this class owns Core and
// the parts and answers the ChatService operations by forwarding to them.
// Operations whose part is not built yet keep NullChatService's harmless
// answers.

#include "data/client_info.h"
#include "data/matrix/service_settings.h"
#include "data/null_chat_service.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolm {

class FilePushHandoff;
class FileTelegramContactsStore;
class HttpAgentService;

namespace mx {
class Client;
}

namespace service {
class Core;
}

class MatrixChatService final : public NullChatService {
public:
    // Never fails and starts no network traffic; the session starts with init().
    // client: the library client on the store matrix.sqlite; cacheDir: the
    // app's cache folder; mediaDir: the media folder inside it; goesDirect:
    // true while the current network entry uses no proxy.
    MatrixChatService(std::shared_ptr<mx::Client> client, QString cacheDir, ClientInfo clientInfo,
                      QString mediaDir, std::shared_ptr<FilePushHandoff> pushHandoff,
                      std::function<bool()> goesDirect,
                      std::shared_ptr<FileTelegramContactsStore> contactsStore,
                      ServiceSettings settings = {});
    ~MatrixChatService() override;

    // The library client and the agent service, for screens and services
    // that reach them directly.
    mx::Client& client() const;
    HttpAgentService& agent() const;
    // The language code of the active locale ("ru" until the root view sets it).
    const QString& language() const;
    void setLanguage(QString code);

    // ---- session
    QCoro::Task<void> init() override;
    QCoro::Task<void> dispose() override;
    QCoro::Task<void> loginWithToken(QString token) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> logoutEverywhere() override;
    Feed<bool>& loggedIn() override;
    Feed<ConnectionStatus>& connectionStatus() override;
    void setNetworkAvailable(bool available) override;

    // ---- contact names
    QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) override;
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override;

    // ---- chat list, saved messages, direct chats, people
    FeedPtr<ChatList> watchChats() override;
    QCoro::Task<QString> openSavedMessages() override;
    QCoro::Task<QString> startDirectChat(QString username) override;
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override;

    // ---- leaving and gone chats
    QCoro::Task<void> deleteChat(QString chatId) override;
    EventStream<QString>& goneChats() override;

    // ---- timeline: messages, sending and changes
    FeedPtr<MessageList> watchMessages(QString chatId) override;
    QCoro::Task<OlderMessages> loadOlder(QString chatId) override;
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options = {}) override;
    QCoro::Task<void> editText(QString chatId, QString eventId, QString text, StyleRanges styles) override;
    QCoro::Task<void> forwardMessage(QString fromChatId, QString eventId, QString toChatId) override;
    QCoro::Task<void> retrySend(QString chatId, QString eventId) override;
    QCoro::Task<void> sendAgentCommand(QString chatId, AgentCommand command) override;
    QCoro::Task<void> toggleReaction(QString chatId, QString eventId, QString key) override;
    QCoro::Task<void> deleteMessage(QString chatId, QString eventId) override;
    QCoro::Task<void> hideMessage(QString chatId, QString eventId) override;
    QCoro::Task<void> markRead(QString chatId) override;
    QCoro::Task<void> markReadUpTo(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId) override;
    QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId) override;
    QCoro::Task<void> setTyping(QString chatId, bool typing) override;

    // ---- memory
    QCoro::Task<void> trimMemory() override;

    // Lets go of send-queue heads that stood still too long; answers how many.
    int unstickSendQueues();

    // The shared state, for the parts and for tests of them.
    service::Core& core() const;

private:
    struct Parts;
    std::unique_ptr<service::Core> core_;
    std::unique_ptr<Parts> parts_;
};

} // namespace tolm
