#include "app/matrix_back_end.h"

#include "app/app_places.h"
#include "data/client_info.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/settings.h"
#include "data/telegram/telegram_contacts.h"
#include "features/calls/call_service.h"
#include "features/calls/call_slots.h"
#include "features/notifications/system_notifier.h"
#include "features/push/push_handoff.h"
#include "matrix_client/client.h"

#include <QUrl>

#ifndef TOLM_HOMESERVER_URI
#define TOLM_HOMESERVER_URI ""
#endif
#ifndef TOLM_SERVER_NAME
#define TOLM_SERVER_NAME ""
#endif
#ifndef TOLM_CHAT_HOST
#define TOLM_CHAT_HOST ""
#endif
#ifndef TOLM_SIGN_IN_HOST
#define TOLM_SIGN_IN_HOST ""
#endif

namespace tolm {

ServiceSettings deploymentSettings() {
    ServiceSettings s;
    s.homeserverUri = QUrl(QString::fromUtf8(TOLM_HOMESERVER_URI));
    s.serverName = QString::fromUtf8(TOLM_SERVER_NAME);
    s.chatHost = QUrl(QString::fromUtf8(TOLM_CHAT_HOST));
    return s;
}

QString deploymentSignInHost() {
    return QString::fromUtf8(TOLM_SIGN_IN_HOST);
}

namespace {

QCoro::Task<void> startService(std::shared_ptr<MatrixChatService> service, bool sharePresence) {
    auto share = service->profile().setPresenceSharing(sharePresence);
    co_await std::move(share);
    // Opens the store and starts the sync loop; does not wait for the network.
    auto init = service->session().init();
    co_await std::move(init);
}

} // namespace

ChatBackEnd matrixBackEnd(const ChatBackEndInputs& inputs) {
    mx::ClientOptions options;
    options.databasePath = inputs.places.databasePath;
    options.outboxDir = inputs.places.outbox;
    auto client = std::make_shared<mx::Client>(options);
    auto service = std::make_shared<MatrixChatService>(
        client, inputs.places.cache, inputs.clientInfo, inputs.places.media,
        std::make_shared<FilePushHandoff>(inputs.places.push), inputs.goesDirect,
        std::make_shared<FileTelegramContactsStore>(inputs.places.telegramContacts), deploymentSettings());

    ChatBackEnd backEnd;
    backEnd.service = service;
    const bool sharePresence = inputs.settings.showOnline;
    backEnd.start = [service, sharePresence]() { return startService(service, sharePresence); };
    backEnd.dispose = [service]() { return service->session().dispose(); };
    backEnd.calls = std::make_shared<NoCallService>();
    backEnd.notifier = std::make_shared<NoSystemNotifier>();
    backEnd.callSystem = std::make_shared<NoCallSystem>();
    return backEnd;
}

} // namespace tolm
