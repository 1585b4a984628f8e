#pragma once
// The avatars of forwarded messages' origins for their headers in an open
// chat: a chat's from the chat list as it changes, a person's from their
// profile, asked once per person; a failed lookup leaves the initials.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class ForwardPictures {
public:
    struct Uses {
        std::shared_ptr<ChatRowsFeed> chats;                              // none: no chat's avatar is known
        std::function<QCoro::Task<UserProfile>(QString userId)> profile;  // none: no person's
    };
    // changed: an origin's avatar became known or changed.
    ForwardPictures(Uses uses, std::function<void()> changed);
    ~ForwardPictures();
    ForwardPictures(const ForwardPictures&) = delete;
    ForwardPictures& operator=(const ForwardPictures&) = delete;

    // The origin's avatar address; none while unknown or when it has none.
    std::optional<QString> avatarOf(const ForwardedFrom& origin);

private:
    QCoro::Task<> lookUp(QString userId);

    Uses uses_;
    std::function<void()> changed_;
    std::map<QString, QString> rooms_;                  // chat id → avatar address
    std::map<QString, std::optional<QString>> people_;  // asked, by user id
    Subscription chatsSub_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
