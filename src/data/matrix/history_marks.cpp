/*
 * Keeps the marks on a chat's history, namely the cleared-up-to time and the unread flag, and also
 * serves link previews, sponsored messages and Telegram exports. Marks are written to room account
 * data and mirrored locally so the chat list can react before the next sync; for Telegram portals
 * the bridge is told as well. Link previews share three structures that must stay in step: the
 * cache, its insertion order with a byte count, and the fetches in flight. Sponsored messages are
 * read from the timeline part, which also drops those the bridge reports gone.
 */
#include "data/matrix/history_marks.h"

#include "data/bridges/telegram_export_routes.h"

#include "content/link_preview.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/matrix/core.h"
#include "data/matrix/telegram_portal.h"
#include "data/matrix/names.h"
#include "data/matrix/timeline.h"
#include "matrix_client/api.h"
#include "matrix_client/client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"

#include <QUrl>

#include <algorithm>

namespace tolm::matrix_service {

namespace {

const QString kMarkedUnread = QStringLiteral("m.marked_unread");

void tellAllChats(Core& core) {
    // A null entry names no particular chat. The stream's existence is tested first, so nothing is
    // sent when there is none or it is already closed.
    if (core.hasChatsChanged() && !core.chatsChanged().isClosed()) core.chatsChanged().add(std::nullopt);
}

QCoro::Task<void> writeUnread(mx::RoomPtr room, bool unread) {
    nlohmann::json content = {{"unread", unread}};
    // The server is written first, so a failed request throws before the local copy changes and
    // the two do not drift apart. The content is needed again for the local write, hence no move
    // here.
    co_await room->setAccountData(kMarkedUnread, content);
    room->setAccountDataLocally(kMarkedUnread, std::move(content));
}

// Tells the bridge of a Telegram portal the chat's unread mark, without
// waiting; a bridge without the route is not asked again this run.
void tellTelegramUnread(Core& core, const mx::Room& room, bool unread) {
    if (core.telegramRouteMissing(TelegramRoute::unread)) return;
    auto portal = telegramPortalOf(core, room);
    if (!portal) return;
    Core* shared = &core;
    // The task outlives this function, so the portal is captured by value and the core by pointer.
    // The pointer is read again after the await, so the closure must stay alive until the task
    // ends.
    mirrorToTelegram(core, [shared, portal = *portal, unread]() -> QCoro::Task<void> {
        auto call = shared->telegram().markDialogUnread(portal.roomId, portal.login, unread);
        const bool done = co_await shared->tasks().run(std::move(call));
        if (!done) shared->noteTelegramRouteMissing(TelegramRoute::unread);
    });
}

} // namespace

bool previewableUrl(const QString& url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

QCoro::Task<void> unmarkOnRead(Core& core, mx::RoomPtr room) {
    // Most reads end here: without a mark there is nothing to write, and neither the server nor
    // the bridge is contacted.
    if (!room || !room->markedUnread()) co_return;
    try {
        auto write = writeUnread(room, false);
        co_await core.tasks().run(std::move(write));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return;  // the mark stays; the next read tries again
    }
    // Reached only once the server took the change, so the chat list and the bridge never hear of
    // an unmark that failed.
    tellAllChats(core);
    tellTelegramUnread(core, *room, false);
}

HistoryMarks::HistoryMarks(Core& shared, std::shared_ptr<mx::Client> client, Timeline& timeline)
    : Part(shared, std::move(client)), timeline_(timeline) {}
HistoryMarks::~HistoryMarks() = default;

// ---- cleared history

// forEveryone matters only to the Telegram bridge, which clears for both sides.
QCoro::Task<bool> HistoryMarks::clearHistory(QString chatId, bool forEveryone) {
    auto action = [this, chatId, forEveryone]() { return clear(chatId, forEveryone); };
    auto guarded = core.guard<bool>(std::move(action), chatId);
    const bool done = co_await tasks_.run(std::move(guarded));
    co_return done;
}

// Clearing means storing a timestamp, not deleting events. For a portal the bridge clears first
// and may supply the time; otherwise the time is worked out from the events known here. Only then
// are the timeline and chat list told, because they are to be redrawn with the new mark.
QCoro::Task<bool> HistoryMarks::clear(QString chatId, bool forEveryone) {
    auto room = core.room(chatId);
    if (!client_->isLogged() || client_->userId().isEmpty()) co_return false;
    const auto portal = telegramPortalOf(core, *room);
    std::int64_t bridgeTs = 0;
    if (portal) {
        auto call = core.telegram().clearChat(portal->roomId, portal->login, forEveryone);
        const auto answer = co_await tasks_.run(std::move(call));
        if (!answer) co_return false;  // the bridge cannot clear
        bridgeTs = *answer;
    }

    const QString type = QString::fromLatin1(kClearedType);
    // Reads the stored mark afresh on each call. It is used once to choose the time and again
    // after a possible await, when a sync may have brought a newer mark.
    const auto clearedNow = [&room, &type]() -> qint64 {
        auto data = room->accountData(type);
        return data ? clearedTsOf(data->content()) : 0;
    };
    std::optional<qint64> newest;
    if (auto last = room->lastEvent()) newest = last->originServerTs();
    if (auto open = core.timelines().of(chatId)) {
        // An open timeline may know a later event than the room does. Unsent messages are skipped,
        // and the loop stops at the first sent one it meets.
        for (const auto& e : open->events()) {
            if (!e->isSent()) continue;
            newest = std::max(newest.value_or(0), e->originServerTs());
            break;
        }
    }
    // A bridge time of 1 or more wins outright. Otherwise the mark never moves back: with the
    // newest event at 5000 and an earlier clear at 7000, the result is 7000. The clock is used
    // only when no event is known at all.
    const qint64 ts = bridgeTs >= 1 ? bridgeTs
                                    : std::max(newest.value_or(core.clock().now().toMSecsSinceEpoch()), clearedNow());
    nlohmann::json content = {{"ts", ts}};
    // A portal's clear time is the bridge's; it is kept here for this run only.
    if (!portal) {
        auto write = room->setAccountData(type, content);
        co_await tasks_.run(std::move(write));
    }
    // Only a later time is stored locally. If the bridge answers 6000 while the local mark is
    // 7000, the mark stays at 7000.
    if (clearedNow() < ts) room->setAccountDataLocally(type, std::move(content));

    timeline_.refreshMessages(chatId);
    tellAllChats(core);
    // Marking as read is started but not awaited, so the caller gets its answer without waiting
    // for it.
    tasks_.spawn(timeline_.markRead(chatId));
    co_return true;
}

// ---- marked unread

QCoro::Task<void> HistoryMarks::markUnread(QString chatId, bool unread) {
    auto action = [this, chatId, unread]() { return mark(chatId, unread); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await tasks_.run(std::move(guarded));
}

QCoro::Task<void> HistoryMarks::mark(QString chatId, bool unread) {
    auto room = core.room(chatId);
    core.me();
    // An unchanged flag costs no request and no chat list update, yet the bridge is told below
    // either way, since its own mark may differ.
    if (room->markedUnread() != unread) {
        auto write = writeUnread(room, unread);
        co_await tasks_.run(std::move(write));
        tellAllChats(core);
    }
    tellTelegramUnread(core, *room, unread);
}

// ---- link previews

QCoro::Task<std::optional<LinkPreview>> HistoryMarks::linkPreview(QString url) {
    // The cache is asked before the checks below, so earlier answers are still served after
    // previews were switched off. A stored empty answer is a hit too and spares another request.
    if (auto it = previewCache_.find(url); it != previewCache_.end()) {
        std::optional<LinkPreview> cached = it->second;
        co_return cached;
    }
    if (previewsOff_ || !previewableUrl(url)) co_return std::nullopt;
    Fetch fetch;
    // Callers asking for the same url while a fetch is running join it instead of starting a
    // second one. The copies of a Fetch stand for one shared outcome.
    if (auto it = previewsInFlight_.find(url); it != previewsInFlight_.end()) {
        fetch = it->second;
    } else {
        // The entry must be there before the task is spawned: a fetch that finished at once would
        // otherwise erase nothing, and the entry added afterwards would stay behind with no fetch
        // running.
        previewsInFlight_.emplace(url, fetch);
        tasks_.spawn(fetchPreview(url, fetch));
    }
    auto done = fetch.wait();
    std::optional<LinkPreview> found = co_await std::move(done);
    co_return found;
}

QCoro::Task<void> HistoryMarks::fetchPreview(QString url, Fetch fetch) {
    std::optional<LinkPreview> found;
    bool keep = false;
    bool cancelled = false;
    try {
        auto ask = client_->api().request("GET", mx::ApiPath::media() / "preview_url",
                                              {{QStringLiteral("url"), url}});
        const nlohmann::json answer = co_await tasks_.run(std::move(ask));
        found = linkPreviewOf(url, answer);
        keep = true;
    } catch (const TaskCancelled&) {
        cancelled = true;
    } catch (const mx::MatrixException& e) {
        // A server error is an answer and is cached as "no preview". The exception is
        // M_UNRECOGNIZED, which says the server lacks the endpoint and so turns off further
        // lookups for all urls. Other failures, such as a lost connection, are not cached, so a
        // later call asks again.
        if (e.kind() == mx::MatrixException::Kind::server) {
            if (e.errcode() == QLatin1String("M_UNRECOGNIZED")) previewsOff_ = true;
            else keep = true;
        }
    } catch (...) {
    }
    if (!cancelled) {
        // The entry goes before the waiters are woken, so one that asks again at once finds the
        // cache or starts a new fetch rather than joining a finished one.
        previewsInFlight_.erase(url);
        if (keep) cachePreview(url, found);
    }
    // Completed on every path, with none after a failure or cancellation; otherwise the callers
    // waiting in linkPreview would hang.
    fetch.complete(std::move(found));
}

namespace {

// What a cached preview holds, near enough: its texts in UTF-16 and a little for the entry.
std::int64_t previewCost(const QString& url, const std::optional<LinkPreview>& p) {
    constexpr std::int64_t kEntry = 128;
    std::int64_t units = url.size();
    if (p) {
        units += p->url.size();
        for (const auto* text : {&p->siteName, &p->title, &p->description, &p->image, &p->type})
            if (*text) units += (*text)->size();
    }
    // Two bytes per UTF-16 unit. A 30-unit url without a preview costs 128 + 60 = 188; with a
    // preview holding the same url and a 20-unit title it costs 128 + 2 * 80 = 288.
    return kEntry + 2 * units;
}

} // namespace

void HistoryMarks::cachePreview(const QString& url, const std::optional<LinkPreview>& preview) {
    // A repeated url would enter the order queue twice and be counted twice, while the map keeps
    // only one entry.
    if (previewCache_.count(url)) return;
    const std::int64_t cost = previewCost(url, preview);
    // An entry larger than the whole budget is refused up front; the loop below would otherwise
    // empty the cache and still not make room.
    if (cost > previewCacheBytes) return;
    // Evicts in order of insertion, not of last use, until both the entry count and the byte total
    // leave room for the new one.
    while (!previewOrder_.empty() &&
           (previewOrder_.size() >= previewCacheLimit || previewBytes_ + cost > previewCacheBytes)) {
        // The lookup is used unchecked, which relies on the queue and the map holding exactly the
        // same urls. The cost is subtracted before the erase, while the entry can still be read.
        const auto oldest = previewCache_.find(previewOrder_.front());
        previewBytes_ -= previewCost(oldest->first, oldest->second);
        previewCache_.erase(oldest);
        previewOrder_.pop_front();
    }
    previewCache_.emplace(url, preview);
    previewOrder_.push_back(url);
    previewBytes_ += cost;
}

// ---- sponsored messages

namespace {

struct SponsoredFeed final : Feed<std::optional<TelegramSponsored>> {
    Subscription changes;
};

} // namespace

FeedPtr<std::optional<TelegramSponsored>> HistoryMarks::watchSponsored(QString chatId) {
    auto feed = std::make_shared<SponsoredFeed>();
    // The current value goes out first, so a chat whose sponsored message is already known does
    // not have to wait for a change.
    feed->emit(timeline_.sponsoredOf(chatId));
    // The feed holds the subscription and the subscription holds the listener, so a strong pointer
    // would keep the feed alive for good. The timeline is captured as a plain pointer and must
    // outlive the subscription.
    std::weak_ptr<SponsoredFeed> weak = feed;
    Timeline* timeline = &timeline_;
    feed->changes = timeline_.sponsoredChanges().listen([weak, timeline, chatId](const QString& changed) {
        if (changed != chatId) return;
        if (auto f = weak.lock()) f->emit(timeline->sponsoredOf(chatId));
    });
    return feed;
}

QCoro::Task<void> HistoryMarks::telegramSponsoredSeen(QString chatId, QString eventId) {
    auto room = client_->room(chatId);
    // The id is recorded before the request, so a second call made while the receipt is under way
    // stops here. After a success it stays recorded, which gives one receipt per event.
    if (!room || eventId.isEmpty() || !sponsoredSeen_.insert(eventId).second) co_return;
    try {
        auto receipt = room->postReceipt(eventId, QStringLiteral("m.read"));
        co_await tasks_.run(std::move(receipt));
    } catch (const TaskCancelled&) {
        co_return;
    } catch (...) {
        sponsoredSeen_.erase(eventId);  // a later call tries again
    }
}

QCoro::Task<void> HistoryMarks::telegramSponsoredClick(QString chatId, QString eventId) {
    if (core.telegramRouteMissing(TelegramRoute::click)) co_return;
    const auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) co_return;
    bool gone = false;
    try {
        auto call = core.telegram().sponsoredClick(portal->roomId, eventId, portal->login);
        // A false answer means the bridge has no such route; noting it makes later clicks return
        // at the first check.
        if (!co_await tasks_.run(std::move(call))) core.noteTelegramRouteMissing(TelegramRoute::click);
    } catch (const TaskCancelled&) {
        co_return;
    } catch (const SponsoredGone&) {
        gone = true;
    } catch (...) {
        co_return;  // a click report is best effort
    }
    if (gone) timeline_.dropSponsored(chatId, eventId);
}

QCoro::Task<std::optional<SponsoredReport>> HistoryMarks::telegramSponsoredReport(
    QString chatId, QString eventId, std::optional<QString> option) {
    // Unknown rooms and other networks have nothing to report.
    const auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) co_return std::nullopt;
    std::optional<SponsoredReport> report;
    bool gone = false;
    try {
        auto call = core.telegram().sponsoredReport(portal->roomId, eventId, portal->login, std::move(option));
        // Unlike a click, a report is something the caller waits on, so failures other than a gone
        // message are passed up. For a gone one the message is dropped from the timeline and the
        // answer is none.
        report = co_await tasks_.run(std::move(call));
    } catch (const SponsoredGone&) {
        gone = true;
    }
    if (gone) timeline_.dropSponsored(chatId, eventId);
    co_return report;
}

namespace {
// An empty account is the bridge's default login.
std::optional<QString> exportLoginOf(const QString& accountId) {
    return accountId.isEmpty() ? std::nullopt : std::optional<QString>(accountId);
}
} // namespace

QCoro::Task<TelegramExport> HistoryMarks::telegramExport(QString chatId, QString accountId) {
    const auto portal = telegramPortalOf(core, *client_, chatId);
    // An export needs a portal to start from, so a missing one is an error rather than an empty
    // answer. Asking for the state and stopping go by login alone and need no chat.
    if (!portal) throw ChatException(ChatError::telegramNoRoute, QStringLiteral("telegram export: no portal"));
    auto call = telegram_export::start(core.telegram(), portal->roomId, exportLoginOf(accountId));
    co_return co_await tasks_.run(std::move(call));
}

QCoro::Task<TelegramExport> HistoryMarks::telegramExportState(QString accountId) {
    auto call = telegram_export::state(core.telegram(), exportLoginOf(accountId));
    co_return co_await tasks_.run(std::move(call));
}

QCoro::Task<TelegramExport> HistoryMarks::telegramExportStop(QString accountId) {
    auto call = telegram_export::stop(core.telegram(), exportLoginOf(accountId));
    co_return co_await tasks_.run(std::move(call));
}

} // namespace tolm::matrix_service
