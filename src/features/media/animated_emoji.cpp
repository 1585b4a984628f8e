/*
 * Answers an emoji with its animated sticker in two shared steps: the set of stickers first, then
 * the bytes of the one that matches. Both steps keep a Completion as a member (set_, loads_), so
 * callers that come while a load runs wait on that same load. The loads are spawned into tasks_
 * and not awaited directly, so one caller going away does not end the load for the others.
 */
#include "features/media/animated_emoji.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/providers.h"

namespace tolm {

// Takes the selectors out wherever they stand: U+2764 U+FE0F becomes U+2764, and an emoji without
// them comes back unchanged.
QString plainEmoji(const QString& emoji) {
    QString out = emoji;
    out.remove(QChar(0xFE0E));
    out.remove(QChar(0xFE0F));
    return out;
}

ServerAnimatedEmoji::ServerAnimatedEmoji(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock)
    : service_(std::move(service)), clock_(std::move(clock)) {}

ServerAnimatedEmoji::~ServerAnimatedEmoji() = default;

QCoro::Task<void> ServerAnimatedEmoji::loadSet(Completion<Set> done) {
    try {
        // A missing service takes the same way as a failed request: an empty set for the waiters
        // and the 60 s block.
        if (!service_) throw ChatException(ChatError::unknown, QStringLiteral("no chat service"));
        auto asking = tasks_.run(service_->stickerCatalogs().animatedEmojiStickers());
        Set set = co_await std::move(asking);
        done.complete(std::move(set));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        // Forgotten, and not asked again for a while; the waiting callers
        // see an empty set.
        set_.reset();
        // A failure at 12:00:00 lets animationOf answer nothing at once until 12:01:00; the first
        // call from then on loads again.
        blockedUntil_ = clock_->now().addSecs(kRetryBlock.count());
        done.complete(Set{});
    }
}

QCoro::Task<void> ServerAnimatedEmoji::loadBytes(QString mxc, Completion<std::optional<QByteArray>> done) {
    try {
        auto fetching = tasks_.run(service_->media().loadMedia(mxc));
        std::optional<QByteArray> bytes = co_await std::move(fetching);
        done.complete(std::move(bytes));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Handed on to the waiting callers; animationOf then forgets the entry, so the next call
        // fetches anew.
        done.fail(std::current_exception());
    }
}

QCoro::Task<std::optional<AnimatedEmoji>> ServerAnimatedEmoji::animationOf(QString emoji) {
    if (!set_ && blockedUntil_ && clock_->now() < *blockedUntil_) co_return std::nullopt;
    // Taken before the load starts: a load that fails at once forgets set_
    // before spawn returns.
    Completion<Set> pending;
    if (set_) {
        pending = *set_;
    } else {
        set_ = pending;
        tasks_.spawn(loadSet(pending));
    }
    auto waiting = tasks_.run(pending.wait());
    const Set set = co_await std::move(waiting);
    const auto found = set.find(plainEmoji(emoji));
    if (found == set.end()) co_return std::nullopt;
    const Sticker sticker = found->second;
    if (loads_.size() >= kMaxLoads) loads_.clear();
    auto load = loads_.find(sticker.mxc);
    if (load == loads_.end()) {
        load = loads_.emplace(sticker.mxc, Completion<std::optional<QByteArray>>()).first;
        tasks_.spawn(loadBytes(sticker.mxc, load->second));
    }
    // A copy, because another call may clear loads_ while this one waits, which would leave the
    // iterator dangling.
    const Completion<std::optional<QByteArray>> bytesDone = load->second;
    std::optional<QByteArray> bytes;
    try {
        auto fetching = tasks_.run(bytesDone.wait());
        bytes = co_await std::move(fetching);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Tried again next time.
        loads_.erase(sticker.mxc);
        throw;
    }
    if (!bytes) co_return std::nullopt;
    co_return AnimatedEmoji{*bytes, sticker.mimeType};
}

const Provider<std::shared_ptr<AnimatedEmojiSource>> animatedEmojiProvider(
    QStringLiteral("animatedEmojiProvider"), [](Ref& ref) -> std::shared_ptr<AnimatedEmojiSource> {
        return std::make_shared<ServerAnimatedEmoji>(ref.watch(chatServiceProvider), ref.watch(clockProvider));
    });

} // namespace tolm
