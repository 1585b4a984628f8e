#pragma once
// The animated version of an ordinary emoji, from the service's set of
// animated emoji: the set is asked for once (a failure is not asked again
// for 60 s), an emoji is looked up without its variation selectors, and each
// sticker's bytes are fetched once (no more than 64 remembered; a failed
// fetch is tried again next time). A service without the set answers
// nothing.

#include "base/clock.h"
#include "base/completion.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "content/stickers.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace tolm {

class ChatService;

struct AnimatedEmoji {
    QByteArray bytes;
    std::optional<QString> mimeType;  // as the set gives it

    bool operator==(const AnimatedEmoji&) const = default;
};

class AnimatedEmojiSource {
public:
    virtual ~AnimatedEmojiSource() = default;
    virtual QCoro::Task<std::optional<AnimatedEmoji>> animationOf(QString emoji) = 0;
};

class ServerAnimatedEmoji final : public AnimatedEmojiSource {
public:
    static constexpr std::chrono::seconds kRetryBlock{60};
    static constexpr std::size_t kMaxLoads = 64;

    ServerAnimatedEmoji(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock);
    ~ServerAnimatedEmoji() override;

    QCoro::Task<std::optional<AnimatedEmoji>> animationOf(QString emoji) override;

private:
    using Set = std::map<QString, Sticker>;
    QCoro::Task<void> loadSet(Completion<Set> done);
    QCoro::Task<void> loadBytes(QString mxc, Completion<std::optional<QByteArray>> done);

    std::shared_ptr<ChatService> service_;
    std::shared_ptr<Clock> clock_;
    std::optional<Completion<Set>> set_;
    std::optional<QDateTime> blockedUntil_;
    std::map<QString, Completion<std::optional<QByteArray>>> loads_;
    TaskScope tasks_;  // last: cancelled first
};

// The emoji without the variation selectors U+FE0E and U+FE0F.
QString plainEmoji(const QString& emoji);

// A ServerAnimatedEmoji over the chat service; a new service makes a new one.
extern const Provider<std::shared_ptr<AnimatedEmojiSource>> animatedEmojiProvider;

} // namespace tolm
