#pragma once
// Every draft of the signed-in account, kept on the device under
// "chat_drafts" and mirrored to the server. A draft saved while typing is
// held: stored at once, but neither shown nor sent until the chat releases it.
// Drafts of other devices arrive from the server and win when newer.

#include "base/feed.h"
#include "base/task_scope.h"
#include "content/model_enums.h"
#include "data/drafts.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tolm {

class DraftOps;
class DraftStore;

// Whether an arriving server draft replaces the local one.
bool serverDraftWins(const std::optional<ChatDraft>& local, const ChatDraft& server, bool localUnsent);

class DraftsController {
public:
    struct Kept {
        ChatDraft draft;
        bool unsent = false;
        bool operator==(const Kept&) const = default;
    };

    // The store is borrowed; its document is read once, here.
    explicit DraftsController(DraftStore& store);
    ~DraftsController();
    DraftsController(const DraftsController&) = delete;
    DraftsController& operator=(const DraftsController&) = delete;

    // Starts again for an account (none: signed out). ops and connection are
    // borrowed until the next start or the end of the controller.
    void start(std::optional<QString> account, DraftOps* ops = nullptr,
               Feed<ConnectionStatus>* connection = nullptr);

    // Keeps a chat's draft; now releases the chat. Never fails.
    void save(const QString& chatId, const ChatDraft& draft, bool now);
    // The kept draft, shown or held, unless it is empty.
    std::optional<ChatDraft> of(const QString& chatId) const;

    // The drafts to show: released and not empty.
    Feed<std::map<QString, ChatDraft>>& drafts() { return shown_; }

    // Server drafts as the chat service lists them.
    void fromServer(const std::map<QString, ChatDraft>& serverDrafts);
    // One send pass, when none runs; not awaited.
    void sendPending();

    // What the document keeps for the account, in order (for tests).
    const std::vector<std::pair<QString, Kept>>& kept() const { return kept_; }
    QString documentText() const;

private:
    std::vector<std::pair<QString, Kept>>::iterator find(const QString& chatId);
    std::vector<std::pair<QString, Kept>>::const_iterator find(const QString& chatId) const;
    std::map<QString, ChatDraft> shownMap() const;
    void persist();
    // The stored form of one kept draft, encoded once per change.
    const std::string& entryText(const QString& chatId, const Kept& kept) const;
    // The stored form of the started account's drafts.
    std::string keptText() const;
    void publish();
    QCoro::Task<> sendPass();

    DraftStore& store_;
    // Each account's part of the document, encoded, in the document's order;
    // the started account's part is kept_ instead. The other accounts' parts
    // change only on start, so they are joined then, once.
    std::vector<std::pair<std::string, std::string>> accounts_;
    std::string othersText_;
    mutable std::map<QString, std::pair<Kept, std::string>> encoded_;
    std::optional<QString> account_;
    DraftOps* ops_ = nullptr;
    std::vector<std::pair<QString, Kept>> kept_;
    std::set<QString> held_;
    std::map<QString, ChatDraft> server_;
    bool serverSeen_ = false;
    bool sending_ = false;
    std::optional<ConnectionStatus> lastConnection_;
    Feed<std::map<QString, ChatDraft>> shown_;
    std::shared_ptr<Feed<std::map<QString, ChatDraft>>> serverFeed_;
    std::vector<Subscription> watches_;
    std::unique_ptr<TaskScope> passes_;  // replaced on each start: an old pass stops at its next wait
    TaskScope writes_;
};

} // namespace tolm
