#pragma once
// Unsent composer content kept on the home server, so that it follows the
// user from device to device: each chat's draft is its room account data
// "com.vantor.draft", and all drafts of the account form one live map.
//
// The Telegram bridge's client has no draft route yet, so drafts of Telegram
// chats are kept on the home server only.

#include "data/chat_service_core.h"
#include "data/draft_codec.h"
#include "data/drafts.h"
#include "data/matrix/part.h"
#include "data/ops/draft_ops.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace tolm {

inline constexpr const char* kDraftType = "com.vantor.draft";

} // namespace tolm

namespace tolm::matrix_service {

class Drafts final : public Part, public DraftOps {
public:
    explicit Drafts(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}

    // Emits only once the chats are known; after the first map, again only
    // when a sync carries a draft.
    FeedPtr<std::map<QString, ChatDraft>> watchDrafts() override;
    // Guarded for the chat; the local copy changes as soon as the server took it.
    QCoro::Task<void> setDraft(QString chatId, ChatDraft draft) override;

    // Every joined room's readable draft, by room id.
    std::map<QString, ChatDraft> currentDrafts() const;

private:
    QCoro::Task<void> write(QString chatId, ChatDraft draft);
};

} // namespace tolm::matrix_service
