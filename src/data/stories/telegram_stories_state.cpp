/*
 * Holds one account's strip of story peers as JSON entries and keeps it in step with the bridge
 * and with what is read locally. State changes go through set, which skips equal strips and saves
 * new ones when there is a store. seen_ remembers the highest story id read per peer, apart from
 * the strip, and is laid over peers that are put in and over answers to refresh, so an answer that
 * lags behind cannot make a read story unread. The visible and the hidden strip share this code
 * and differ in the question asked; the default account's visible strip alone gets a store.
 */
#include "data/stories/telegram_stories_state.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_documents.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tolm {

Q_LOGGING_CATEGORY(lcStoryStrip, "tolm.stories.strip")

namespace {

// 0 stands for an entry without a readable peer id, so a malformed entry is passed over and does
// not throw.
std::int64_t peerIdOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return 0;
    const auto it = entry.find("peer");
    return it != entry.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

} // namespace

// The base is initialised before the members, so store still holds its value there although store_
// takes it over afterwards. Without a store the strip starts empty.
TelegramStoriesNotifier::TelegramStoriesNotifier(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock,
                                                 std::optional<QString> account, Kind kind,
                                                 std::shared_ptr<TelegramStoriesStore> store)
    : Notifier(store ? store->initial() : TelegramStories{}),
      service_(std::move(service)),
      clock_(std::move(clock)),
      account_(std::move(account)),
      kind_(kind),
      store_(std::move(store)) {}

TelegramStoriesNotifier::~TelegramStoriesNotifier() = default;

// Marks only ever raise maxRead: a peer that arrives with a higher value keeps it.
TelegramStoryPeer TelegramStoriesNotifier::withMarks(TelegramStoryPeer peer) const {
    const auto it = seen_.find(peer.peer);
    if (it != seen_.end() && it->second > peer.maxRead) peer.maxRead = it->second;
    return peer;
}

// Adds a peer only if it is missing; one already in the strip stays as it is. Use putPeer to
// replace it.
void TelegramStoriesNotifier::put(TelegramStoryPeer peer) {
    if (state().peer(peer.peer)) return;
    TelegramStories next = state();
    next.peers.push_back(withMarks(std::move(peer)).toJson());
    set(std::move(next));
}

// Updates the peer in its place, or appends it. In a merge the new values win for the keys that
// toJson writes.
void TelegramStoriesNotifier::putPeer(TelegramStoryPeer peer) {
    peer = withMarks(std::move(peer));
    TelegramStories next = state();
    const auto it = std::find_if(next.peers.begin(), next.peers.end(),
                                 [&](const nlohmann::json& e) { return peerIdOf(e) == peer.peer; });
    if (it == next.peers.end()) {
        next.peers.push_back(peer.toJson());
    } else {
        // Keys this build does not read stay with the peer.
        nlohmann::json merged = *it;
        merged.update(peer.toJson());
        *it = std::move(merged);
    }
    set(std::move(next));
}

// The mark is kept even for a peer not in the strip, and applies once it comes in. With maxRead
// 10, read(peer, 12) raises it to 12, and a later read(peer, 9) changes nothing.
void TelegramStoriesNotifier::read(std::int64_t peer, std::int64_t id) {
    auto& seen = seen_[peer];
    seen = std::max(seen, id);
    const auto known = state().peer(peer);
    if (!known || known->maxRead >= id) return;
    putPeer(known->copyWith(id));
}

// The peer's mark in seen_ stays, so putting the peer back into this strip does not lose what was
// read.
std::optional<TelegramStoryPeer> TelegramStoriesNotifier::take(std::int64_t peer) {
    auto taken = state().peer(peer);
    if (!taken) return std::nullopt;
    TelegramStories next = state();
    std::erase_if(next.peers, [&](const nlohmann::json& e) { return peerIdOf(e) == peer; });
    set(std::move(next));
    return taken;
}

void TelegramStoriesNotifier::refresh(bool force) { tasks_.spawn(refreshed(force)); }

QCoro::Task<void> TelegramStoriesNotifier::refreshed(bool force) {
    if (!service_) co_return;
    const QDateTime now = clock_->now();
    if (!force && askedAt_ && askedAt_->secsTo(now) < kAgainSeconds) co_return;
    // Set before the await, so a second call without force ends early while the first is still
    // running. Forced and failed asks restart the interval as well.
    askedAt_ = now;
    try {
        auto& ops = service_->telegramStories();
        auto asking = kind_ == Kind::visible ? ops.telegramStoryStrip(account_) : ops.telegramHiddenStories(account_);
        TelegramStories strip = co_await tasks_.run(std::move(asking));
        // With a local mark of 12 and an answer of 10, the entry is set to 12; a missing or
        // non-integer max_read_id counts as 0. This is done on the answer before set, so listeners
        // never see the older value.
        for (auto& entry : strip.peers) {
            const std::int64_t id = peerIdOf(entry);
            const auto seen = seen_.find(id);
            if (seen == seen_.end() || !entry.is_object()) continue;
            const auto read = entry.find("max_read_id");
            const std::int64_t had = read != entry.end() && read->is_number_integer() ? read->get<std::int64_t>() : 0;
            if (seen->second > had) entry["max_read_id"] = seen->second;
        }
        set(std::move(strip));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // Without a Telegram account the old strip no longer applies, so it is emptied, in the
        // store too if there is one. Any other ChatException leaves the last strip showing.
        if (e.error() == ChatError::telegramNoAccount) {
            set({});
            co_return;
        }
        qCInfo(lcStoryStrip) << "story strip kept:" << e.toString();
    }
}

void TelegramStoriesNotifier::set(TelegramStories next) {
    if (next == state()) return;
    setState(next);
    if (!store_) return;
    // The lambda captures nothing and takes its values as parameters, because those are kept in
    // the coroutine frame while the lambda object itself is gone after this statement. A failed
    // save is only logged; the state stays as set.
    tasks_.spawn([](std::shared_ptr<TelegramStoriesStore> store, TelegramStories strip) -> QCoro::Task<void> {
        try {
            auto saving = store->save(std::move(strip));
            co_await std::move(saving);
        } catch (const std::exception& e) {
            qCWarning(lcStoryStrip) << "story strip not saved:" << e.what();
        }
    }(store_, std::move(next)));
}

namespace {

std::shared_ptr<TelegramStoriesNotifier> makeStrip(Ref& ref, const std::optional<QString>& account,
                                                   TelegramStoriesNotifier::Kind kind) {
    watchLogin(ref);
    auto service = ref.watch(chatServiceOrNoneProvider);
    auto clock = ref.watch(clockProvider);
    // Only the default account's visible strip is kept across runs.
    std::shared_ptr<TelegramStoriesStore> store;
    // The store is not kept per account or kind, so any other strip given it would write over this
    // one.
    if (!account && kind == TelegramStoriesNotifier::Kind::visible) store = ref.watch(telegramStoriesStoreProvider);
    return std::make_shared<TelegramStoriesNotifier>(std::move(service), std::move(clock), account, kind,
                                                     std::move(store));
}

} // namespace

const TelegramStoriesFamily telegramStoriesProvider(
    QStringLiteral("telegramStoriesProvider"), [](Ref& ref, const std::optional<QString>& account) {
        return makeStrip(ref, account, TelegramStoriesNotifier::Kind::visible);
    });

const TelegramStoriesFamily telegramHiddenStoriesProvider(
    QStringLiteral("telegramHiddenStoriesProvider"), [](Ref& ref, const std::optional<QString>& account) {
        return makeStrip(ref, account, TelegramStoriesNotifier::Kind::hidden);
    });

} // namespace tolm
