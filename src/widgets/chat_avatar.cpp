/*
 * Composes a chat's avatar from child widgets: the picture, a network badge and an online dot,
 * each made only when the look computed in the constructor asks for it. The saved-messages look
 * has no picture child and is painted by the widget itself. Presence is followed from show to hide
 * and reaches the dot through setOnline. The verified-badge functions stand apart and work on ids
 * and the chat summary alone.
 */
#include "widgets/chat_avatar.h"

#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/ops/profile_ops.h"
#include "widgets/badges.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

constexpr double kLowerEnd = 1.7071067811865475;  // 1 + cos 45°

// The green dot over the avatar; a child so it stays above the picture.
class OnlineDot final : public QWidget {
public:
    OnlineDot(double avatarSize, QWidget* parent) : QWidget(parent), avatarSize_(avatarSize) {
        setObjectName(QStringLiteral("online-dot"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The avatar's corner, seen from this box placed at whole pixels.
        paintOnlineDot(p, -QPointF(pos()), avatarSize_, Theme::of(this));
    }

private:
    double avatarSize_;
};

int wholePixels(double extent) { return static_cast<int>(std::ceil(extent)); }

} // namespace

QRectF networkBadgeRect(double size) {
    const double badge = 0.36 * size;
    // For size 50 the badge is 18 wide and d is 25 x 1.7071 - 9 = 33.68, so it ends at 51.68, a
    // little past the avatar.
    const double d = size / 2 * kLowerEnd - badge / 2;
    return QRectF(d, d, badge, badge);
}

bool wearsVerifiedBadge(const std::optional<QString>& userId, const std::set<QString>& verified,
                        const ServiceAccountIds& ids) {
    if (!userId || userId->isEmpty()) return false;
    if (*userId == ids.officialBot || *userId == ids.agent) return true;
    return verified.count(*userId) > 0;
}

bool chatWearsVerifiedBadge(const ChatSummary& summary, const std::set<QString>& verified,
                            const ServiceAccountIds& ids) {
    // The summary's own verdict comes first; the partner is looked up only for a direct chat that
    // is not a saved-messages one, and a missing partner id gives false.
    if (summary.isVerified(ids)) return true;
    if (!summary.isDirect || summary.isSaved || summary.isTelegramSaved) return false;
    return wearsVerifiedBadge(summary.partnerId, verified, ids);
}

ChatAvatar::ChatAvatar(const ChatSummary& summary, double size, bool showOnline, const ServiceAccountIds& ids,
                       std::optional<QColor> badgeRing, QWidget* parent, GroupRef<MediaOps> media,
                       GroupRef<ProfileOps> profile)
    : QWidget(parent), look_(chatAvatarLook(summary, showOnline, ids)), size_(size), profile_(std::move(profile)) {
    setObjectName(QStringLiteral("chat-avatar"));
    double extent = size;
    if (!look_.saved) {
        avatar_ = new Avatar(look_.id, look_.name, size, look_.address, this, std::move(media));
        avatar_->move(0, 0);
    }
    if (look_.badge) {
        const QRectF r = networkBadgeRect(size);
        badge_ = new NetworkBadge(*look_.badge, r.width(), badgeRing, this);
        badge_->move(static_cast<int>(std::lround(r.left())), static_cast<int>(std::lround(r.top())));
        // Uses the rounded position the badge was moved to: for size 50 that is 34 + 18 = 52,
        // where the unrounded edge would be 51.68.
        extent = std::max(extent, std::round(r.left()) + std::ceil(r.width()));
    }
    if (look_.mayShowOnline) {
        // Both layouts' dots, so the widget's extent does not change with the theme.
        const QRectF desktop = onlineDotRect(size, true);
        const QRectF phone = onlineDotRect(size, false);
        extent = std::max({extent, desktop.right(), phone.right(), desktop.bottom(), phone.bottom()});
        dot_ = new OnlineDot(size, this);
        // Hidden explicitly, so showing the avatar does not show the dot with it; setOnline
        // decides.
        dot_->hide();
    }
    setFixedSize(wholePixels(extent), wholePixels(extent));
}

ChatAvatar::~ChatAvatar() = default;

void ChatAvatar::setOnline(bool online) {
    online = online && look_.mayShowOnline;
    // The dot is placed only on a change to online, with the theme layout in force at that moment.
    if (online == online_) return;
    online_ = online;
    if (!dot_) return;
    if (online_) {
        const QRectF r = onlineDotRect(size_, Theme::of(this).desktop);
        // Flooring the corner shifts the box by up to a pixel, and the extra 1 makes up for it: a
        // dot from 30.9 to 40.9 gets the box 30 to 41, where a width of 10 would cut it at 40.
        dot_->setGeometry(static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top())),
                          wholePixels(r.width()) + 1, wholePixels(r.height()) + 1);
        // The dot must lie above the picture and the badge, its siblings.
        dot_->raise();
    }
    dot_->setVisible(online_);
}

void ChatAvatar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchPresence();
}

// online_ and the dot keep their last value while hidden, until presence is reported again after
// the next show.
void ChatAvatar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only while shown: a hidden row does not follow presence.
    presence_ = Subscription();
}

// Called on every show event. Without an id, a profile source or leave to show the dot it returns
// before subscribing, and the avatar stays without live presence.
void ChatAvatar::watchPresence() {
    if (!look_.mayShowOnline || !look_.id.size()) return;
    if (!profile_) return;
    // The feed is kept alive by the subscription's listener set; hold it too.
    auto feed = profile_->watchPresence(look_.id);
    if (!feed) return;
    // An error keeps the last known value: a partner seen online stays so.
    presence_ = feed->listen([this, feed](const std::optional<UserPresence>& presence) {
        // No presence value counts as offline.
        setOnline(presence && presence->online);
    });
}

void ChatAvatar::paintEvent(QPaintEvent*) {
    // For other chats the child widgets paint everything.
    if (!look_.saved) return;
    QPainter painter(this);
    paintSavedAvatar(painter, QRectF(0, 0, size_, size_), Theme::of(this));
}

} // namespace tolm
