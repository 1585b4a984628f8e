#pragma once
// A chat's shared media and links, paged backwards through its history on
// the server: a few requests per page at most, kept events put into the
// service's event cache so that later operations on them need no request.

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/shared_media_ops.h"

#include <QString>

#include <optional>

namespace tolm::matrix_service {

class SharedMedia final : public Part, public SharedMediaOps {
public:
    explicit SharedMedia(Core& shared, std::shared_ptr<mx::Client> client);
    ~SharedMedia();

    // Guarded for the chat; a chat the client does not have: unknown.
    QCoro::Task<SharedPage> loadShared(QString chatId, std::optional<QString> from, bool links) override;

    static constexpr int requestLimit = 5;
    static constexpr int pageSize = 100;
    static constexpr std::size_t itemTarget = 30;
    static constexpr std::size_t eventCacheLimit = 600;

private:
    QCoro::Task<SharedPage> load(QString chatId, std::optional<QString> from, bool links);

    TaskScope tasks_;
};

} // namespace tolm::matrix_service
