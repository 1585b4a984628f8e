#include "offline_service.h"

#include "data/client_info.h"
#include "data/telegram/telegram_contacts.h"
#include "features/push/push_handoff.h"
#include "matrix_client/http_client.h"
#include "matrix_client/secret_store.h"

#include <QCoroTask>

#include <stdexcept>

namespace tolm::bench {

namespace {

class NoHttp final : public mx::HttpClient {
public:
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest) override {
        throw std::runtime_error("no network in the benchmark");
        co_return mx::HttpResponse{};
    }
};

} // namespace

OfflineService::OfflineService(ServiceSettings settings) {
    mx::ClientOptions o;
    o.databasePath = dir.filePath(QStringLiteral("matrix.sqlite"));
    o.outboxDir = dir.filePath(QStringLiteral("cache/outbox"));
    o.http = std::make_shared<NoHttp>();
    o.secrets = std::make_shared<mx::MemorySecretStore>();
    client = std::make_shared<mx::Client>(o);
    QCoro::waitFor(client->init());
    QCoro::waitFor(client->roomsLoaded());
    service = std::make_unique<MatrixChatService>(
        client, dir.filePath(QStringLiteral("cache")), ClientInfo{QStringLiteral("2.1.64"), 112, QStringLiteral("macos")},
        dir.filePath(QStringLiteral("cache/media")),
        std::make_shared<FilePushHandoff>(dir.filePath(QStringLiteral("push"))), [] { return true; },
        std::make_shared<FileTelegramContactsStore>(dir.filePath(QStringLiteral("contacts.json"))), std::move(settings));
}

OfflineService::~OfflineService() = default;

} // namespace tolm::bench
