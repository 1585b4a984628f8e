#pragma once
// The chat service over the Matrix client layer: the one ChatService of the
// app. It is assembled from feature parts (src/data/matrix/<part>.h) that
// share one internal state object, Core (core.h). Each built part implements
// its groups of the contract itself and is handed out as them; groups
// without a built part are absent (ChatService::offers).

#include "data/chat_service_core.h"
#include "data/client_info.h"
#include "data/service_settings.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolm {

class FilePushHandoff;
class FileTelegramContactsStore;
class MuteSettings;
class TelegramCallChats;

namespace mx {
class Client;
}

namespace matrix_service {
struct Assembly;
}

class MatrixChatService final : public ChatService {
public:
    // Never fails and starts no network traffic; the session starts with init().
    // client: the library client on the store matrix.sqlite; cacheDir: the
    // app's cache folder; mediaDir: the media folder inside it; goesDirect:
    // true while the current network entry uses no proxy; sendQueueStalled:
    // told of each stalled send-queue head this service lets go.
    MatrixChatService(std::shared_ptr<mx::Client> client, QString cacheDir, ClientInfo clientInfo,
                      QString mediaDir, std::shared_ptr<FilePushHandoff> pushHandoff,
                      std::function<bool()> goesDirect,
                      std::shared_ptr<FileTelegramContactsStore> contactsStore,
                      ServiceSettings settings = {}, SendQueueStallHook sendQueueStalled = {});
    // The same over an assembly made beforehand on the same client
    // (data/matrix/parts.h); the service owns it from here on.
    MatrixChatService(std::shared_ptr<mx::Client> client, std::unique_ptr<matrix_service::Assembly> assembly,
                      SendQueueStallHook sendQueueStalled = {});
    ~MatrixChatService() override;

    // The library client, for screens and services that reach it directly.
    mx::Client& client() const;
    // The rings the Telegram bridge writes into Telegram direct chats, and
    // the contacts of those chats, for the Telegram call notices.
    TelegramCallChats& telegramCallChats() const;
    // The language code of the active locale ("ru" until the root view sets it).
    const QString& language() const;
    void setLanguage(QString code);

    // Where muting a chat reads and records the user's settings (the kind
    // rules, the always-notify exceptions, the remembered periods); asked
    // at each step, so it may answer null while there are none.
    void setMuteSettings(std::function<MuteSettings*()> settings);

    // Lets go of send-queue heads that stood still too long; answers how many.
    int unstickSendQueues();

private:
    // first, so that it goes last: the core and the parts use it
    std::shared_ptr<mx::Client> client_;
    std::unique_ptr<matrix_service::Assembly> assembly_;
};

} // namespace tolm
