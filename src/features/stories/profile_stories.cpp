#include "features/stories/profile_stories.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_bot_info.h"
#include "data/stories/telegram_stories_state.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/theme/story_ring_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace tolm {

Q_LOGGING_CATEGORY(lcProfileStories, "tolm.stories.profile")

std::optional<std::int64_t> storyAuthorOfChat(const std::optional<QString>& partnerUserId,
                                              const std::optional<QString>& telegramChatId) {
    if (const auto person = botPeerOf(partnerUserId)) {
        bool ok = false;
        const qlonglong id = person->toLongLong(&ok);
        if (ok && id > 0) return id;
    }
    if (telegramChatId) {
        static const QRegularExpression channel(QStringLiteral("^-100([0-9]{1,18})$"));
        const auto match = channel.match(*telegramChatId);
        if (match.hasMatch()) {
            bool ok = false;
            const qlonglong id = match.captured(1).toLongLong(&ok);
            if (ok && id > 0) return -id;
        }
    }
    return std::nullopt;
}

std::optional<StoryAuthorKey> chatStoryAuthor(const ChatSummary& chat) {
    if (chat.network != ChatNetwork::telegram) return std::nullopt;
    const auto peer = storyAuthorOfChat(chat.partnerId, chat.telegramChatId);
    if (!peer) return std::nullopt;
    return StoryAuthorKey{*peer, chat.receiver};
}

std::optional<StoryAuthorKey> personStoryAuthor(const QString& userId, const std::optional<QString>& account) {
    const auto peer = storyAuthorOfChat(userId, std::nullopt);
    if (!peer) return std::nullopt;
    return StoryAuthorKey{*peer, account};
}

std::optional<ProfileStories> profileStoriesInStrip(const TelegramStories& strip, std::int64_t peer,
                                                    const QDateTime& now) {
    for (auto& p : strip.shown(now))
        if (p.peer == peer) return ProfileStories{std::move(p), false};
    return std::nullopt;
}

std::optional<ProfileStories> liveFetchedStories(TelegramStoryPeer fetched, const QDateTime& now) {
    auto& list = fetched.stories;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TelegramStory& s) { return s.expired || !s.expiry.isValid() || s.expiry <= now; }),
               list.end());
    if (list.empty()) return std::nullopt;
    return ProfileStories{std::move(fetched), true};
}

ProfileStoriesUses profileStoriesUsesOf(ProviderContainer& container) {
    return {&container, container.read(chatServiceProvider), container.read(clockProvider),
            container.read(storyViewerOpenerProvider)};
}

ProfileStoriesRing::ProfileStoriesRing(ProfileStoriesUses uses, std::optional<StoryAuthorKey> author, double size,
                                       AvatarMaker avatar, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), author_(std::move(author)), size_(size), make_(std::move(avatar)) {
    apply(std::nullopt);
    follow();
}

ProfileStoriesRing::~ProfileStoriesRing() {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

QSize ProfileStoriesRing::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

QDateTime ProfileStoriesRing::now() const {
    return uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
}

void ProfileStoriesRing::follow() {
    if (!uses_.container || !author_) return;
    auto& container = *uses_.container;
    const auto& provider = telegramStoriesProvider(author_->account);
    strip_ = container.read(provider);
    stripListen_ = container.listen<TelegramStories>(provider, [this](const TelegramStories& s) {
        strip_ = s;
        pick();
    });
    pick();
}

void ProfileStoriesRing::pick() {
    if (!author_) return;
    if (strip_) {
        if (auto inStrip = profileStoriesInStrip(*strip_, author_->peer, now())) {
            apply(std::move(inStrip));
            return;
        }
    }
    if (fetchedPeer_) {
        apply(liveFetchedStories(*fetchedPeer_, now()));
        return;
    }
    apply(std::nullopt);
    if (!fetching_ && generation_ == 0) fetch();
}

void ProfileStoriesRing::fetch() {
    if (!uses_.service || !author_) return;
    fetching_ = true;
    tasks_.spawn(fetched(++generation_));
}

QCoro::Task<void> ProfileStoriesRing::fetched(std::int64_t generation) {
    const StoryAuthorKey key = *author_;
    std::optional<TelegramStoryPeer> answer;
    try {
        auto asked = uses_.service->telegramStories().telegramPeerStories(key.peer, key.account);
        answer = co_await tasks_.run(std::move(asked));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // No ring rather than an error: the profile shows its plain avatar.
        qCInfo(lcProfileStories) << "profile stories of" << key.toString() << "not had:" << e.toString();
    }
    if (generation != generation_) co_return;
    fetching_ = false;
    // An answer for another peer is not this profile's.
    if (answer && answer->peer != key.peer) answer.reset();
    fetchedPeer_ = std::move(answer);
    pick();
}

ProfileStoriesPainter ProfileStoriesRing::painter() const {
    ProfileStoriesPainter p;
    if (!stories_) return p;
    const auto& peer = stories_->peer;
    p.count = int(peer.stories.size());
    p.unread = int(std::count_if(peer.stories.begin(), peer.stories.end(),
                                 [&](const TelegramStory& s) { return peer.isUnread(s); }));
    const auto& c = StoryRingColours::of(Theme::of(this).isDark());
    p.unreadColours = {QColor::fromRgba(c.unreadFrom), QColor::fromRgba(c.unreadTo)};
    p.readColour = QColor::fromRgba(c.profileRead);
    return p;
}

void ProfileStoriesRing::apply(std::optional<ProfileStories> next) {
    const bool same = avatarRinged_ && next == stories_;
    stories_ = std::move(next);
    if (same) return;
    const bool ringed = stories_.has_value();
    if (!avatarRinged_ || *avatarRinged_ != ringed) {
        delete avatar_;
        avatar_ = nullptr;
        const double side = ringed ? size_ * kProfileRingMetrics.avatar / kProfileRingMetrics.size : size_;
        if (make_) avatar_ = make_(side, this);
        if (avatar_) {
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (auto* round = qobject_cast<Avatar*>(avatar_)) round->followScale();
            avatar_->show();
        }
        avatarRinged_ = ringed;
        resizeEvent(nullptr);
    }
    // Without stories the avatar stands alone: no button, and its own tap
    // (its photos) goes through.
    setObjectName(ringed ? QStringLiteral("profile-stories-ring") : QString());
    setAttribute(Qt::WA_TransparentForMouseEvents, !ringed);
    setFocusPolicy(ringed ? Qt::TabFocus : Qt::NoFocus);
    setCursor(ringed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(ringed ? AppLocalizations::of(this).text("storyOpenStories") : QString());
    update();
}

void ProfileStoriesRing::openStories() {
    if (!stories_ || !uses_.open || !author_) return;
    StoryViewerOpen open;
    open.account = author_->account;
    open.peers = {stories_->peer};
    open.index = 0;
    if (stories_->fetched) {
        stale_ = true;
        if (QWidget* w = window(); w && w != watchedWindow_) {
            if (watchedWindow_) watchedWindow_->removeEventFilter(this);
            watchedWindow_ = w;
            w->installEventFilter(this);
        }
    }
    uses_.open(this, std::move(open));
}

bool ProfileStoriesRing::eventFilter(QObject* watched, QEvent* event) {
    // The viewer closed when the profile's window is active again.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && stale_) {
        stale_ = false;
        fetchedPeer_.reset();
        fetch();
    }
    return QWidget::eventFilter(watched, event);
}

void ProfileStoriesRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resizeEvent(nullptr);
}

void ProfileStoriesRing::resizeEvent(QResizeEvent*) {
    if (avatar_) avatar_->move((width() - avatar_->width()) / 2, (height() - avatar_->height()) / 2);
}

void ProfileStoriesRing::paintEvent(QPaintEvent*) {
    if (!stories_) return;
    QPainter p(this);
    const double side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    painter().paint(p, box);
}

void ProfileStoriesRing::mousePressEvent(QMouseEvent* event) {
    // A ringed avatar's press is its own, not its parent's tap.
    if (stories_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ProfileStoriesRing::mouseReleaseEvent(QMouseEvent* event) {
    if (stories_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        openStories();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ProfileStoriesRing::keyPressEvent(QKeyEvent* event) {
    if (stories_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        openStories();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* withProfileStoriesRing(const ProfileStoriesUses& uses, std::optional<StoryAuthorKey> author, double size,
                                const ProfileStoriesRing::AvatarMaker& make) {
    if (!uses.container || !author) return make ? make(size, nullptr) : nullptr;
    return new ProfileStoriesRing(uses, std::move(author), size, make);
}

} // namespace tolm
