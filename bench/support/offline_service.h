#pragma once
// A chat service over a fresh Matrix client in a temporary folder, with no
// network: benchmarks feed it sync answers through the client's applySync.

#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/service_settings.h"
#include "matrix_client/client.h"

#include <QTemporaryDir>

#include <memory>

namespace tolm::bench {

struct OfflineService {
    // The client is made and started and the service built over it.
    explicit OfflineService(ServiceSettings settings = {});
    ~OfflineService();

    QTemporaryDir dir;
    std::shared_ptr<mx::Client> client;
    std::unique_ptr<MatrixChatService> service;
};

} // namespace tolm::bench
