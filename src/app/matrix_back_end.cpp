#include "app/matrix_back_end.h"

#include "data/call_service.h"
#include "data/client_info.h"
#include "data/deployment.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/push_handoff.h"
#include "data/settings.h"
#include "data/telegram/telegram_contacts.h"
#include "features/calls/call_slots.h"
#include "features/notifications/system_notifier.h"
#include "matrix_client/client.h"
#include "platform/app_places.h"

#include <QUrl>

namespace tolm {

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
    options.slidingSync = true;
    auto client = std::make_shared<mx::Client>(options);
    auto service = std::make_shared<MatrixChatService>(
        client, inputs.places.cache, inputs.clientInfo, inputs.places.media,
        std::make_shared<FilePushHandoff>(inputs.places.push), inputs.goesDirect,
        std::make_shared<FileTelegramContactsStore>(inputs.places.telegramContacts), deploymentSettings(),
        inputs.sendQueueStalled);
    service->setMuteSettings(inputs.muteSettings);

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
