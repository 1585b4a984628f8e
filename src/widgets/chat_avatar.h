#pragma once
// The avatar of a chat-list entry: the saved-messages bookmark or the
// partner's or room's avatar, the online dot of an own-network partner, and
// the network badge of a bridged chat.

#include "base/feed.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "widgets/avatar.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <set>

namespace tolm {

class NetworkBadge;

// Where the network badge sits over an avatar of side size: 0.36 size wide,
// its centre on the circle at 45° towards the lower end corner.
QRectF networkBadgeRect(double size);

// Whether a person wears the verified rosette: the service's two accounts
// always, others when the verified set holds them; nobody without an id.
bool wearsVerifiedBadge(const std::optional<QString>& userId, const std::set<QString>& verified,
                        const ServiceAccountIds& ids);
// A direct chat with a service account, or with a verified partner. Groups
// and the saved-messages chats never wear it.
bool chatWearsVerifiedBadge(const ChatSummary& summary, const std::set<QString>& verified,
                            const ServiceAccountIds& ids);

class ChatAvatar : public QWidget {
    Q_OBJECT
public:
    // badgeRing: the badge's ring colour; none takes the theme's background.
    // The widget is as large as the avatar plus the badge and dot that stand
    // out past its circle, so neither is clipped.
    // media, profile: the picture and the partner's presence come through
    // them; empty: the initials and no dot.
    ChatAvatar(const ChatSummary& summary, double size, bool showOnline, const ServiceAccountIds& ids,
               std::optional<QColor> badgeRing = std::nullopt, QWidget* parent = nullptr,
               GroupRef<MediaOps> media = {}, GroupRef<ProfileOps> profile = {});
    ~ChatAvatar() override;

    const ChatAvatarLook& look() const { return look_; }
    // The person's or room's avatar; null for the saved-messages chats.
    Avatar* avatar() const { return avatar_; }
    NetworkBadge* badge() const { return badge_; }
    bool showsOnlineDot() const { return online_; }

    // The partner's presence as one flag. A partner who may not show it
    // (groups, bridged chats, service accounts) never shows the dot.
    void setOnline(bool online);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void watchPresence();

    ChatAvatarLook look_;
    double size_;
    GroupRef<ProfileOps> profile_;
    Avatar* avatar_ = nullptr;
    NetworkBadge* badge_ = nullptr;
    QWidget* dot_ = nullptr;
    bool online_ = false;
    Subscription presence_;
};

} // namespace tolm
