/*
 * Keeps the list of custom emoji packs in step with the user's sticker shelf, and adds emoji sets
 * installed in Telegram to that shelf. refresh drives it: read loads the shelf's packs into a
 * cache and publishes them, then takeTelegrams asks for premium and sets, and requests another
 * round if it saved a new shelf. One refresh runs at a time; calls made meanwhile only set again_.
 * The requests run under tasks_, which the destructor cancels. Separately, customEmojiUseOf and
 * customEmojiAllowed decide whether a chat may use such emoji.
 */
#include "features/panels/emoji_packs.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/models.h"
#include "data/ops/network_login_ops.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/providers.h"
#include "data/telegram_chats.h"

#include <QTimer>

#include <algorithm>
#include <set>

namespace tolm::panels {

// The map is filled only when several accounts were asked; while it is empty, the single answer
// stands for any account. Once it has entries, a missing or unknown account gives nullopt, which
// customEmojiAllowed treats as no.
std::optional<bool> EmojiPacks::telegramPremiumFor(const std::optional<QString>& account) const {
    if (premiumByAccount.empty()) return telegramPremium;
    if (!account) return std::nullopt;
    auto found = premiumByAccount.find(*account);
    if (found == premiumByAccount.end()) return std::nullopt;
    return found->second;
}

CustomEmojiUse customEmojiUseOf(const ChatSummary* chat) {
    if (!chat) return CustomEmojiUse::all;
    switch (chat->network) {
    case ChatNetwork::vantor: return CustomEmojiUse::all;
    case ChatNetwork::telegram: return CustomEmojiUse::telegram;
    case ChatNetwork::whatsapp:
    case ChatNetwork::instagram: return CustomEmojiUse::none;
    }
    return CustomEmojiUse::none;
}

bool customEmojiAllowed(CustomEmojiUse use, const EmojiPacks& packs, const std::optional<QString>& receiver) {
    if (use == CustomEmojiUse::all) return true;
    if (use == CustomEmojiUse::none) return false;
    return packs.telegramPremiumFor(receiver) == std::optional<bool>(true);
}

EmojiPacksNotifier::EmojiPacksNotifier(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock,
                                       EmojiPacks initial)
    : Notifier(std::move(initial)), service_(std::move(service)), clock_(std::move(clock)) {}

EmojiPacksNotifier::~EmojiPacksNotifier() {
    // The timer's callback holds a bare this, so it must not outlive the object.
    retry_.reset();
    tasks_.cancel();
}

void EmojiPacksNotifier::refreshSoon() {
    // The lambda captures nothing and takes self as a parameter, since parameters are kept in the
    // coroutine's frame whereas captures would die with the temporary lambda.
    tasks_.spawn([](EmojiPacksNotifier* self) -> QCoro::Task<> {
        QCoro::Task<void> pass = self->refresh();
        co_await self->tasks_.run(std::move(pass));
    }(this));
}

void EmojiPacksNotifier::noteTelegramChats() {
    // Only the first call has an effect. The flag is set before the refresh because takeTelegrams
    // returns at once without it.
    if (telegramChats_) return;
    telegramChats_ = true;
    refreshSoon();
}

QCoro::Task<void> EmojiPacksNotifier::refresh() {
    if (!service_ || !service_->offers(ChatGroup::stickers) || !service_->offers(ChatGroup::stickerCatalogs)) co_return;
    if (refreshing_) {
        again_ = true;
        co_return;
    }
    refreshing_ = true;
    try {
        do {
            // Cleared before the work, so that a request arriving during the pass, or a shelf
            // saved by takeTelegrams, brings another round.
            again_ = false;
            QCoro::Task<void> reading = read();
            co_await tasks_.run(std::move(reading));
            QCoro::Task<void> taking = takeTelegrams();
            co_await tasks_.run(std::move(taking));
        } while (again_ && !tasks_.cancelled());
    } catch (const TaskCancelled&) {
        // The notifier is gone: nothing of it may be touched.
        throw;
    } catch (const ChatException&) {
        // The list shows what could be loaded.
    } catch (...) {
        // Left set, the flag would turn later refreshes away at the check above.
        refreshing_ = false;
        throw;
    }
    refreshing_ = false;
}

QCoro::Task<std::optional<StickerPack>> EmojiPacksNotifier::pack(QString name) {
    try {
        QCoro::Task<StickerPackState> asking = service_->stickerCatalogs().stickerPack(name);
        const StickerPackState answer = co_await tasks_.run(std::move(asking));
        // A pack that is ready but empty counts as not loaded, just like a refused request.
        if (const auto* ready = std::get_if<StickerPackReady>(&answer); ready && !ready->pack.stickers.empty())
            co_return ready->pack;
    } catch (const ChatException&) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> EmojiPacksNotifier::read() {
    QCoro::Task<StickerShelf> reading = service_->stickers().stickerShelf();
    const StickerShelf shelf = co_await tasks_.run(std::move(reading));
    const std::vector<QString>& names = shelf.emoji;
    int failed = 0;
    // With 10 names and a kBatch of 4, the rounds would cover 0 to 3, 4 to 7 and 8 to 9. Each ends
    // in publish, so packs appear before the whole shelf is read.
    for (size_t from = 0; from < names.size(); from += kBatch) {
        const size_t to = std::min(names.size(), from + kBatch);
        // The batch's requests run together; each is awaited in turn.
        std::vector<QCoro::Task<std::optional<StickerPack>>> asked;
        for (size_t i = from; i < to; ++i) asked.push_back(pack(names[i]));
        for (size_t i = from; i < to; ++i) {
            auto& task = asked[i - from];
            std::optional<StickerPack> got = co_await std::move(task);
            // A failed name leaves its older cache entry alone, so a pack loaded before stays
            // listed.
            if (got) cache_.insert(names[i].toLower(), std::move(*got));
            else ++failed;
        }
        if (tasks_.cancelled()) co_return;
        publish(names);
    }
    // The loop never runs for an empty shelf, so the packs shown before are cleared here.
    if (names.empty()) publish(names);
    retry_.reset();
    // At most kMaxRetries timers are started until takeTelegrams sets the count back to 0 after
    // saving a shelf.
    if (failed > 0 && retries_ < kMaxRetries && clock_) {
        ++retries_;
        retry_ = clock_->startTimer(kRetry, [this] { refreshSoon(); });
    }
}

void EmojiPacksNotifier::publish(const std::vector<QString>& names) {
    // Starts from the present state so the premium answers survive; the packs follow the shelf's
    // order, and names not in the cache are left out.
    EmojiPacks next = state();
    next.packs.clear();
    for (const QString& name : names) {
        auto found = cache_.constFind(name.toLower());
        if (found != cache_.constEnd()) next.packs.push_back(*found);
    }
    if (next != state()) setState(std::move(next));
}

QCoro::Task<void> EmojiPacksNotifier::takeTelegrams() {
    if (!telegramChats_ || !clock_) co_return;
    const QDateTime now = clock_->now();
    if (lastTake_ && lastTake_->secsTo(now) < kTelegramEverySeconds) co_return;
    // Noted before the requests, so a failed take also waits out the interval, and the extra round
    // requested at the end does not take again within it.
    lastTake_ = now;
    // One account: the bridge's default answers for it; several: each its own.
    std::vector<std::optional<QString>> asked;
    if (telegramAccounts_.size() < 2) asked.push_back(std::nullopt);
    else asked.assign(telegramAccounts_.begin(), telegramAccounts_.end());
    std::vector<std::pair<std::optional<QString>, TelegramStickerSets>> answers;
    for (const std::optional<QString>& account : asked) {
        try {
            QCoro::Task<TelegramStickerSets> asking = service_->networkLogins().telegramStickerSets(account);
            TelegramStickerSets answer = co_await tasks_.run(std::move(asking));
            answers.emplace_back(account, std::move(answer));
        } catch (const ChatException&) {
            // That account is skipped.
        }
        if (tasks_.cancelled()) co_return;
    }
    if (answers.empty()) co_return;
    std::vector<QString> telegramNames;
    std::set<QString> seen;
    for (const auto& [account, answer] : answers)
        for (const TelegramStickerSet& set : answer.installed)
            if (set.emoji && seen.insert(set.name.toLower()).second) telegramNames.push_back(set.name);
    EmojiPacks next = state();
    next.telegramPremium = answers.front().second.premium;
    next.premiumByAccount.clear();
    for (const auto& [account, answer] : answers)
        if (account) next.premiumByAccount[*account] = answer.premium;
    // Set before the shelf is touched, so the premium state is in place even if that work fails.
    if (next != state()) setState(std::move(next));

    QCoro::Task<StickerShelf> reading = service_->stickers().stickerShelf();
    const StickerShelf shelf = co_await tasks_.run(std::move(reading));
    std::set<QString> onShelf;
    for (const QString& name : shelf.emoji) onShelf.insert(name.toLower());
    std::vector<QString> added;
    for (const QString& name : telegramNames) {
        if (onShelf.count(name.toLower())) continue;
        try {
            QCoro::Task<StickerPackState> adding = service_->stickerCatalogs().addStickerPack(name);
            co_await tasks_.run(std::move(adding));
            added.push_back(name);
        } catch (const ChatException& e) {
            // The rest wait for a later take.
            if (e.error() == ChatError::rateLimited) break;
        }
    }
    if (added.empty()) co_return;
    std::map<QString, int> order;
    for (size_t i = 0; i < telegramNames.size(); ++i) order.emplace(telegramNames[i].toLower(), int(i));
    QCoro::Task<StickerShelf> again = service_->stickers().stickerShelf();
    // Read afresh, since the shelf may have changed during the requests; only its emoji list is
    // replaced before saving.
    StickerShelf latest = co_await tasks_.run(std::move(again));
    std::vector<QString> names = latest.emoji;
    for (const QString& name : added) {
        const bool there = std::any_of(names.begin(), names.end(),
                                       [&](const QString& n) { return n.toLower() == name.toLower(); });
        if (!there) names.push_back(name);
    }
    // Telegram's sets first in Telegram's order, then the rest as they were.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        // With Telegram's order A, B, C and the names x, B, y, A, C, the result is A, B, C, x, y:
        // two names outside the order compare equal, and the stable sort keeps them as they stood.
        auto ia = order.find(a.toLower());
        auto ib = order.find(b.toLower());
        const bool ta = ia != order.end();
        const bool tb = ib != order.end();
        if (ta != tb) return ta;
        return ta && ia->second < ib->second;
    });
    latest.emoji = std::move(names);
    QCoro::Task<void> saving = service_->stickers().saveStickerShelf(latest);
    co_await tasks_.run(std::move(saving));
    // The new packs get a full set of retries, and again_ makes refresh run read once more to load
    // them.
    retries_ = 0;
    again_ = true;
}

const NotifierProvider<EmojiPacksNotifier> emojiPacksProvider(QStringLiteral("emojiPacksProvider"), [](Ref& ref) {
    // Without a chat service (a bare scope) there are no packs.
    std::shared_ptr<ChatService> service = ref.watch(chatServiceOrNoneProvider);
    std::shared_ptr<Clock> clock = ref.read(clockProvider);
    auto notifier = std::make_shared<EmojiPacksNotifier>(std::move(service), std::move(clock));
    // The Telegram take follows the chat list: its first Telegram chat
    // refreshes, and its accounts are asked each for their own sets.
    notifier->setTelegramAccounts(ref.read(telegramChatsProvider).accounts.value_or(std::vector<QString>()));
    // The accounts go in first, because this call starts a refresh that goes by them.
    if (ref.read(hasTelegramChatsProvider)) notifier->noteTelegramChats();
    std::weak_ptr<EmojiPacksNotifier> following = notifier;
    ref.listen(telegramChatsProvider, std::function<void(const TelegramChats&)>([following](const TelegramChats& chats) {
                   auto live = following.lock();
                   if (!live) return;
                   live->setTelegramAccounts(chats.accounts.value_or(std::vector<QString>()));
                   if (chats.any) live->noteTelegramChats();
               }));
    // The first pass starts once the provider is in place.
    std::weak_ptr<EmojiPacksNotifier> weak = notifier;
    QTimer::singleShot(0, [weak] {
        if (auto held = weak.lock()) held->refreshSoon();
    });
    return notifier;
});

} // namespace tolm::panels
