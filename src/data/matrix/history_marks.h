#pragma once
// Marks that change what a chat shows without touching its messages: cleared
// history ("com.vantor.cleared"), the marked-unread flag, and the sponsored
// message of a Telegram channel with its seen report. Also fetches link
// previews through the home server, cached for the run.
//
// Telegram portals mirror the marks to the bridge: clearing asks the bridge
// first (no route: not cleared), the unread mark and ad clicks are told
// without waiting, and a mirror route the bridge lacks is not asked again.

#include "base/completion.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/matrix/part.h"
#include "data/ops/history_mark_ops.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm::mx {
class Room;
}

namespace tolm::matrix_service {

// Whether the address may be previewed: http or https with a host.
bool previewableUrl(const QString& url);

// Clears a room's marked-unread flag when it is set; failures are dropped.
// Reading a chat calls it before the read marker moves.
QCoro::Task<void> unmarkOnRead(Core& core, std::shared_ptr<mx::Room> room);

class Timeline;

class HistoryMarks final : public Part, public HistoryMarkOps {
public:
    static constexpr std::size_t previewCacheLimit = 500;
    // The bytes the cached previews may hold in all (their addresses and texts).
    static constexpr std::int64_t previewCacheBytes = std::int64_t(4) << 20;

    HistoryMarks(Core& shared, std::shared_ptr<mx::Client> client, Timeline& timeline);
    ~HistoryMarks() override;

    QCoro::Task<void> markUnread(QString chatId, bool unread) override;
    QCoro::Task<bool> clearHistory(QString chatId, bool forEveryone) override;
    QCoro::Task<std::optional<LinkPreview>> linkPreview(QString url) override;
    FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString chatId) override;
    QCoro::Task<void> telegramSponsoredSeen(QString chatId, QString eventId) override;
    QCoro::Task<void> telegramSponsoredClick(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<SponsoredReport>> telegramSponsoredReport(
        QString chatId, QString eventId, std::optional<QString> option) override;
    QCoro::Task<TelegramExport> telegramExport(QString chatId, QString accountId) override;
    QCoro::Task<TelegramExport> telegramExportState(QString accountId) override;
    QCoro::Task<TelegramExport> telegramExportStop(QString accountId) override;

    bool previewsOff() const { return previewsOff_; }
    std::size_t previewsCached() const { return previewOrder_.size(); }
    std::int64_t previewBytesCached() const { return previewBytes_; }

private:
    QCoro::Task<bool> clear(QString chatId, bool forEveryone);
    QCoro::Task<void> mark(QString chatId, bool unread);
    // One running preview request, which later askers of the same address wait on.
    using Fetch = Completion<std::optional<LinkPreview>>;
    QCoro::Task<void> fetchPreview(QString url, Fetch fetch);
    void cachePreview(const QString& url, const std::optional<LinkPreview>& preview);

    bool previewsOff_ = false;
    std::map<QString, std::optional<LinkPreview>> previewCache_;
    std::deque<QString> previewOrder_;  // oldest first
    std::int64_t previewBytes_ = 0;
    std::map<QString, Fetch> previewsInFlight_;
    std::set<QString> sponsoredSeen_;
    TaskScope tasks_;
    Timeline& timeline_;
};

} // namespace tolm::matrix_service
