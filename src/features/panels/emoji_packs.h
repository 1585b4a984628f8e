#pragma once
// The user's custom-emoji packs: the emoji list of the sticker shelf, read
// pack by pack (six at a time, each batch published as it comes), packs
// still importing asked again every 4 s up to 40 times. Where the user has
// Telegram chats, the Telegram custom-emoji sets are adopted: missing ones
// are imported by name and put first on the shelf, and the account's
// premium flag decides whether Telegram chats take custom emoji.

#include "base/clock.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "content/stickers.h"
#include "features/panels/compose_target.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

namespace tolm {
class ChatService;
struct ChatSummary;
}

namespace tolm::panels {

struct EmojiPacks {
    std::vector<StickerPack> packs;  // in the shelf's order, none empty
    std::optional<bool> telegramPremium;
    std::map<QString, bool> premiumByAccount;  // only with two or more accounts

    // Anything but true is no premium.
    std::optional<bool> telegramPremiumFor(const std::optional<QString>& account) const;
    bool operator==(const EmojiPacks&) const = default;
};

// No chat or an own-network chat: all; Telegram: telegram; others: none.
CustomEmojiUse customEmojiUseOf(const ChatSummary* chat);
// Whether a chat of that use takes custom emoji now.
bool customEmojiAllowed(CustomEmojiUse use, const EmojiPacks& packs, const std::optional<QString>& receiver);

class EmojiPacksNotifier final : public Notifier<EmojiPacks> {
public:
    // initial: the state before the first read (fixed packs where no service answers).
    EmojiPacksNotifier(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock, EmojiPacks initial = {});
    ~EmojiPacksNotifier() override;

    // One pass at a time; asked during one, exactly one more pass follows.
    QCoro::Task<void> refresh();
    // Starts a refresh without waiting for it.
    void refreshSoon();
    // The user has Telegram chats: the first note refreshes with the
    // Telegram take.
    void noteTelegramChats();
    // The user's Telegram accounts (the chats' receivers); with two or more
    // each is asked for its own sets and premium flag.
    void setTelegramAccounts(std::vector<QString> accounts) { telegramAccounts_ = std::move(accounts); }

    static constexpr int kBatch = 6;
    static constexpr int kMaxRetries = 40;
    static constexpr std::chrono::milliseconds kRetry{4000};
    static constexpr int kTelegramEverySeconds = 600;

private:
    QCoro::Task<void> read();
    QCoro::Task<std::optional<StickerPack>> pack(QString name);
    void publish(const std::vector<QString>& names);
    QCoro::Task<void> takeTelegrams();

    std::shared_ptr<ChatService> service_;
    std::shared_ptr<Clock> clock_;
    QHash<QString, StickerPack> cache_;  // by lower-case name
    std::optional<QDateTime> lastTake_;
    bool telegramChats_ = false;
    std::vector<QString> telegramAccounts_;
    bool refreshing_ = false;
    bool again_ = false;
    int retries_ = 0;
    std::unique_ptr<TimerHandle> retry_;
    TaskScope tasks_;
};

extern const NotifierProvider<EmojiPacksNotifier> emojiPacksProvider;

} // namespace tolm::panels
