/*
 * Finds the story peer behind a chat and draws a ring around the chat's avatar that opens the
 * viewer. ChatStoryRings::peerOf goes from the chat to a strip through folders(), then to that
 * strip's live peers through shown(); both subscribe on the first ask and keep their result from
 * then on. A change in either source reaches StoryAvatarRing through changed_, which runs
 * refreshRing to compare peers and rebuild only what differs. Taps and keys go the other way,
 * through openStories to ChatStoryRings::open, which looks the peer up again.
 */
#include "features/stories/story_avatar_ring.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/story_ring_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tolm {

StoryViewerOpen storyViewerOpenOf(const RingedStoryPeer& peer) {
    StoryViewerOpen open;
    open.account = peer.account;
    open.peers = {peer.peer};
    open.index = 0;
    return open;
}

StoryRingPainter chatRingPainter(std::vector<StoryArc> arcs, const QRectF& rect, bool dark,
                                 const QColor& background) {
    return storyRingPainter(std::move(arcs), rect, 0, dark, background);
}

ChatStoryRings::ChatStoryRings(Uses uses) : uses_(std::move(uses)) {}

ChatStoryRings::~ChatStoryRings() = default;

QDateTime ChatStoryRings::now() const {
    return uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
}

// Follows an account's strip from the first ask, then answers from a cache. The container must be
// set, which peerOf checks beforehand. The returned reference stays in place because std::map does
// not move its entries, but a later call can rebuild the list behind it, so copy what must last.
const std::vector<TelegramStoryPeer>& ChatStoryRings::shown(const std::optional<QString>& account) {
    auto& container = *uses_.container;
    const auto& provider = telegramStoriesProvider(account);
    if (!followed_.count(account)) {
        strips_[account].strip = container.read(provider);
        followed_[account] = container.listen<TelegramStories>(provider, [this, account](const TelegramStories& s) {
            Shown& kept = strips_[account];
            // An equal strip keeps the cached peers and tells no one, which spares the screen a
            // needless refresh.
            if (kept.strip == s) return;
            kept.strip = s;
            kept.fresh = false;
            if (changed_ && !asking_) changed_();
        });
        // The strip may never have been asked for (no stories row yet); the
        // notifier keeps to its minute between asks. An answer at once is
        // read by the caller below, not told back into it.
        asking_ = true;
        container.notifier(provider)->refresh();
        asking_ = false;
    }
    Shown& kept = strips_[account];
    const QDateTime t = now();
    // The list holds until the earliest expiry among its stories. With stories ending at 10:00 and
    // 12:00 it is reused before 10:00; the first call from then on filters again and, with the
    // later story left, holds until 12:00.
    if (!kept.fresh || (kept.until.isValid() && t >= kept.until)) {
        kept.peers = kept.strip.shown(t);
        kept.until = QDateTime();
        for (const auto& peer : kept.peers)
            for (const auto& story : peer.stories)
                if (story.expiry.isValid() && (!kept.until.isValid() || story.expiry < kept.until))
                    kept.until = story.expiry;
        kept.fresh = true;
    }
    return kept.peers;
}

const std::vector<std::optional<QString>>& ChatStoryRings::folders() {
    if (!folders_) {
        auto& container = *uses_.container;
        using Accounts = std::vector<std::optional<QString>>;
        folders_ = container.read(storyFoldersProvider).valueOr({});
        foldersListen_ = container.listen<AsyncValue<Accounts>>(storyFoldersProvider, [this](const AsyncValue<Accounts>& v) {
            // An update that carries no value leaves the list already held, so rings do not vanish
            // in the meantime.
            Accounts next = v.valueOr(*folders_);
            if (next == *folders_) return;
            folders_ = std::move(next);
            if (changed_ && !asking_) changed_();
        });
    }
    return *folders_;
}

std::optional<RingedStoryPeer> ChatStoryRings::peerOf(const ChatSummary& chat) {
    if (!uses_.container || chat.id.isEmpty() || chat.network != ChatNetwork::telegram) return std::nullopt;
    // The strip the story lookups choose for the chat's account, and no other.
    const ChatStoryList list = chatStoryListOf({true, chat.receiver}, folders());
    if (!list.list) return std::nullopt;
    auto peer = storyPeerAmong(shown(*list.list), chat.id);
    if (!peer) return std::nullopt;
    return RingedStoryPeer{*list.list, std::move(*peer)};
}

// Looks the peer up again at the time of the tap, so stories that expired since the last paint
// give false. So does a missing opener.
bool ChatStoryRings::open(QWidget* from, const ChatSummary& chat) {
    auto peer = peerOf(chat);
    if (!peer || !uses_.open) return false;
    uses_.open(from, storyViewerOpenOf(*peer));
    return true;
}

// The container is held as a bare pointer, so it must outlive the rings made with it.
ChatStoryRings::Uses chatStoryRingsUsesOf(ProviderContainer& container) {
    return {&container, container.read(clockProvider), container.read(storyViewerOpenerProvider)};
}

// No avatar exists until setChat brings a chat, because refreshRing is what calls the maker.
StoryAvatarRing::StoryAvatarRing(ChatStoryRings::Uses uses, int size, AvatarMaker avatar, QWidget* parent)
    : QWidget(parent), rings_(std::move(uses)), size_(size), make_(std::move(avatar)) {
    setFixedSize(size_, size_);
    rings_.setChanged([this] { refreshRing(false); });
}

StoryAvatarRing::~StoryAvatarRing() = default;

QSize StoryAvatarRing::sizeHint() const { return {size_, size_}; }

void StoryAvatarRing::setChat(const ChatSummary& chat) {
    // The first chat or another id forces a new avatar; an update of the same chat remakes it just
    // when the ring comes or goes.
    const bool other = !chat_ || chat_->id != chat.id;
    chat_ = chat;
    refreshRing(other);
}

void StoryAvatarRing::setRingColour(std::optional<QColor> colour) {
    ringColour_ = std::move(colour);
    QWidget::update();
}

// Takes over the current peer and brings the avatar, focus, cursor and accessible name in line
// with it. Without force an equal peer ends it early; with force the avatar is remade even when
// the ringed state stays the same.
void StoryAvatarRing::refreshRing(bool force) {
    auto next = chat_ ? rings_.peerOf(*chat_) : std::nullopt;
    const bool ringed = next.has_value();
    if (!force && next == peer_) return;
    peer_ = std::move(next);
    if (!avatarRinged_ || *avatarRinged_ != ringed || force) {
        // The avatar is made again at its new side rather than scaled, so its
        // picture stays sharp.
        delete avatar_;
        avatar_ = nullptr;
        // Half the metric goes to each side: with an inset of 6 and a size of 40, the avatar is 34
        // wide at (3, 3).
        const int inset = ringed ? int(std::lround(kStoryRingMetrics.inset / 2)) : 0;
        if (make_) avatar_ = make_(size_ - 2 * inset, this);
        if (avatar_) {
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar_->move(inset, inset);
            avatar_->show();
        }
        avatarRinged_ = ringed;
    }
    // Only a ring is a button; a plain avatar takes no taps here.
    setObjectName(ringed && chat_ ? QStringLiteral("story-avatar-ring-") + chat_->id : QString());
    setAttribute(Qt::WA_TransparentForMouseEvents, !ringed);
    setFocusPolicy(ringed ? Qt::TabFocus : Qt::NoFocus);
    setCursor(ringed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(ringed ? AppLocalizations::of(this).text("storyOpenStories") : QString());
    QWidget::update();
}

void StoryAvatarRing::openStories() {
    if (chat_) rings_.open(this, *chat_);
}

void StoryAvatarRing::paintEvent(QPaintEvent*) {
    if (!peer_) return;
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    // A pen is centred on its path, so the square shrinks by half the stroke to keep the ring's
    // outer edge inside the widget.
    const double half = kStoryRingMetrics.unreadStroke / 2;
    const QRectF square = QRectF(rect()).adjusted(half, half, -half, -half);
    chatRingPainter(storyArcs(peer_->peer), square, theme.isDark(), ringColour_.value_or(theme.colors.background)).paint(p);
}

void StoryAvatarRing::mousePressEvent(QMouseEvent* event) {
    // A ringed avatar's press is its own, not its parent's tap.
    if (peer_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StoryAvatarRing::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the square opens nothing, so a press can be called off by dragging away.
    if (peer_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        openStories();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StoryAvatarRing::keyPressEvent(QKeyEvent* event) {
    if (peer_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        openStories();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StoryAvatarRing::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The accessible name is translated, and an unchanged peer would return before setting it,
    // hence the force.
    if (event->type() == QEvent::LanguageChange) refreshRing(true);
}

} // namespace tolm
