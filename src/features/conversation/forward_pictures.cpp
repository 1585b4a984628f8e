/*
 * Answers avatarOf() from two caches: rooms_, rebuilt from each chat list the feed delivers, and
 * people_, filled by one profile lookup per user. An unknown person gives none at first; lookUp()
 * later stores the address and calls changed_, so that the owner can ask again.
 */
#include "features/conversation/forward_pictures.h"

#include "data/chat_exception.h"

#include <utility>

namespace tolm {

ForwardPictures::ForwardPictures(Uses uses, std::function<void()> changed)
    : uses_(std::move(uses)), changed_(std::move(changed)) {
    if (!uses_.chats) return;
    chatsSub_ = uses_.chats->listen(
        [this](const ChatRows& rows) {
            std::map<QString, QString> rooms;
            for (const ChatSummaryPtr& chat : rows)
                if (chat && chat->avatarUrl && !chat->avatarUrl->isEmpty()) rooms.emplace(chat->id, *chat->avatarUrl);
            if (rooms == rooms_) return;
            rooms_ = std::move(rooms);
            if (changed_) changed_();
        },
        [](std::exception_ptr) {});  // the list's own error shows elsewhere; the initials stay
}

ForwardPictures::~ForwardPictures() {
    // No callback may reach changed_ once destruction has begun.
    chatsSub_ = {};
    tasks_.cancel();
}

std::optional<QString> ForwardPictures::avatarOf(const ForwardedFrom& origin) {
    if (origin.roomId) {
        const auto room = rooms_.find(*origin.roomId);
        return room != rooms_.end() ? std::optional(room->second) : std::nullopt;
    }
    if (!origin.userId || !uses_.profile) return std::nullopt;
    if (const auto person = people_.find(*origin.userId); person != people_.end()) return person->second;
    // The empty entry goes in before the lookup starts, so a second header of the same person
    // finds it and asks nothing; a failed lookup leaves it empty.
    people_.emplace(*origin.userId, std::nullopt);
    tasks_.spawn(lookUp(*origin.userId));
    return people_[*origin.userId];
}

QCoro::Task<> ForwardPictures::lookUp(QString userId) {
    UserProfile profile;
    try {
        auto ask = uses_.profile(userId);
        profile = co_await tasks_.run(std::move(ask));
    } catch (const ChatException&) {
        co_return;  // the initials stay
    }
    if (!profile.avatar || profile.avatar->isEmpty()) co_return;
    people_[userId] = *profile.avatar;
    if (changed_) changed_();
}

} // namespace tolm
