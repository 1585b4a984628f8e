/*
 * Turns a chat or a person into a story author and shows that author's stories in two widgets: a
 * ring round the profile avatar and a grid of story cells. The ring takes the author's stories
 * from the strip when it has them, and otherwise asks the service for that one peer; both sources
 * meet in pick(), and apply() turns the outcome into the widget's look and behaviour. The grid
 * follows a list of pinned or archived stories through setList(), and its layout, hit testing and
 * painting work from the same cell placement. A tap in either widget builds a StoryViewerOpen and
 * hands it to the opener.
 */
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
#include <QPaintEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tolm {

Q_LOGGING_CATEGORY(lcProfileStories, "tolm.stories.profile")

std::optional<std::int64_t> storyAuthorOfChat(const std::optional<QString>& partnerUserId,
                                              const std::optional<QString>& telegramChatId) {
    // A person's id is tried first and returned as a positive number; the chat id is looked at
    // only when that gives nothing.
    if (const auto person = botPeerOf(partnerUserId)) {
        bool ok = false;
        const qlonglong id = person->toLongLong(&ok);
        if (ok && id > 0) return id;
    }
    if (telegramChatId) {
        // Takes the digits after -100 and negates them, so "-1001234567890" gives -1234567890.
        // Eighteen digits at most always fit a 64-bit integer, and "-1000" matches but is turned
        // down below because its id is 0.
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

// Passes no chat id, so the result can only be a person, never a channel.
std::optional<StoryAuthorKey> personStoryAuthor(const QString& userId, const std::optional<QString>& account) {
    const auto peer = storyAuthorOfChat(userId, std::nullopt);
    if (!peer) return std::nullopt;
    return StoryAuthorKey{*peer, account};
}

// The false in the result marks stories that came from the strip. openStories() reads that flag to
// decide whether they need asking for again after viewing.
std::optional<ProfileStories> profileStoriesInStrip(const TelegramStories& strip, std::int64_t peer,
                                                    const QDateTime& now) {
    for (auto& p : strip.shown(now))
        if (p.peer == peer) return ProfileStories{std::move(p), false};
    return std::nullopt;
}

// Works on its own copy of the peer, so pick() can filter the same stored answer again later
// against a newer time. A story whose expiry equals now is already dropped, as is one without a
// valid expiry; when none is left the result is empty, so no ring is drawn round zero stories.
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
    // Builds the plain avatar first, since follow() returns early without a container or an author
    // and the widget would otherwise stay empty.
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

// Keeps a copy of the strip, which each later change replaces before picking again. The first pick
// is made by hand, so the ring doesn't wait for a change.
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

// Chooses what to show in a fixed order: the author's entry in the strip, then the stored answer
// of a fetch, then nothing. A strip entry wins even when a fetched answer is held.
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
    // Only the very first fetch starts here. fetched() ends by calling pick(), so without the
    // generation check a failed or empty answer would lead straight to another request, without
    // end.
    if (!fetching_ && generation_ == 0) fetch();
}

void ProfileStoriesRing::fetch() {
    if (!uses_.service || !author_) return;
    fetching_ = true;
    // The raised number names this request. If request 2 starts while 1 is still under way, the
    // answer to 1 no longer matches generation_ and is dropped.
    tasks_.spawn(fetched(++generation_));
}

QCoro::Task<void> ProfileStoriesRing::fetched(std::int64_t generation) {
    const StoryAuthorKey key = *author_;
    std::optional<TelegramStoryPeer> answer;
    try {
        auto asked = uses_.service->telegramStories().telegramPeerStories(key.peer, key.account);
        answer = co_await tasks_.run(std::move(asked));
    } catch (const TaskCancelled&) {
        // Cancellation is passed on instead of being treated as a missing answer, so nothing below
        // touches the ring after its tasks are stopped.
        throw;
    } catch (const ChatException& e) {
        // No ring rather than an error: the profile shows its plain avatar.
        qCInfo(lcProfileStories) << "profile stories of" << key.toString() << "not had:" << e.toString();
    }
    // Has to come before fetching_ is cleared: an overtaken request must not mark the newer one as
    // finished.
    if (generation != generation_) co_return;
    fetching_ = false;
    // An answer for another peer is not this profile's.
    if (answer && answer->peer != key.peer) answer.reset();
    fetchedPeer_ = std::move(answer);
    pick();
}

// Counts the stories for the ring's drawing: five stories of which two are unread give count 5 and
// unread 2. Without stories the painter is left at its defaults.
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

// Brings avatar, input handling and accessible name in line with the given stories. The avatar is
// rebuilt only when the ring appears or disappears; a change among the stories of a ring already
// shown just repaints it.
void ProfileStoriesRing::apply(std::optional<ProfileStories> next) {
    // avatarRinged_ is empty until the first call, so that call gets past the early return even
    // though both sides hold no stories. The comparison has to be made before next is moved from.
    const bool same = avatarRinged_ && next == stories_;
    stories_ = std::move(next);
    if (same) return;
    const bool ringed = stories_.has_value();
    if (!avatarRinged_ || *avatarRinged_ != ringed) {
        delete avatar_;
        avatar_ = nullptr;
        // Inside a ring the avatar shrinks by the ratio of the two metrics, leaving room for the
        // ring within the same outer size.
        const double side = ringed ? size_ * kProfileRingMetrics.avatar / kProfileRingMetrics.size : size_;
        if (make_) avatar_ = make_(side, this);
        if (avatar_) {
            // Mouse events pass the avatar by and reach the ring widget, which handles the tap
            // itself.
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
        // Fetched stories aren't followed the way the strip is, so they are marked for another
        // request once this window is active again. The filter sits on the top-level window and
        // moves along if the ring has since come under a different one.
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
        // Cleared first, so one opening leads to one new request however often the window is
        // activated. fetch() doesn't pick, so the old ring stays up until the answer comes, unless
        // the strip changes meanwhile. The event itself still goes on to the window.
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

// Centres the avatar. The event is unused, which is why apply() and showEvent() can call this with
// null.
void ProfileStoriesRing::resizeEvent(QResizeEvent*) {
    if (avatar_) avatar_->move((width() - avatar_->width()) / 2, (height() - avatar_->height()) / 2);
}

void ProfileStoriesRing::paintEvent(QPaintEvent*) {
    if (!stories_) return;
    QPainter p(this);
    const double side = std::min(width(), height());
    // The ring is drawn in the largest centred square: a 120 by 100 widget gives a side of 100
    // starting at x 10.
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
    // A release outside the widget opens nothing, so a press can be taken back by dragging away.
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

// Without a container or an author this returns the bare avatar at full size, or null when there
// is no maker. Neither result has a parent yet, so the caller has to give it one.
QWidget* withProfileStoriesRing(const ProfileStoriesUses& uses, std::optional<StoryAuthorKey> author, double size,
                                const ProfileStoriesRing::AvatarMaker& make) {
    if (!uses.container || !author) return make ? make(size, nullptr) : nullptr;
    return new ProfileStoriesRing(uses, std::move(author), size, make);
}

ProfileStoriesGridUses profileStoriesGridUsesOf(ProviderContainer& container, const StoryAuthorKey& author,
                                                bool archive) {
    ProfileStoriesGridUses uses;
    if (archive) {
        uses.list = watched(container, storiesArchiveProvider(author));
        // The author is captured by copy but the container by reference, so the container has to
        // outlive these uses.
        uses.more = [&container, author] { container.notifier(storiesArchiveProvider(author))->askMore(); };
    } else {
        uses.list = watched(container, pinnedStoriesProvider(author));
        uses.more = [&container, author] { readMorePinnedStories(container, author); };
    }
    uses.container = &container;
    uses.open = container.read(storyViewerOpenerProvider);
    return uses;
}

void readMorePinnedStories(ProviderContainer& container, const StoryAuthorKey& author) {
    container.notifier(pinnedStoriesProvider(author))->askMore();
}

// False until a page has been read, and also for a page that counts no stories.
bool pinnedStoriesOffered(const PinnedStories& list) { return list.page && list.page->count > 0; }

ProfileStoriesGrid::ProfileStoriesGrid(ProfileStoriesGridUses uses, StoryAuthorKey author, bool own, QWidget* parent)
    : QWidget(parent),
      uses_(std::move(uses)),
      author_(std::move(author)),
      own_(own),
      loads_(std::make_unique<StoryLoads>(uses_.container)),
      stills_(std::make_unique<StoryStills>(*loads_)) {
    setObjectName(QStringLiteral("profile-stories-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height follows from the width through the number of rows, so layouts must ask
    // heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A still's bytes or its decode landed: the cells in view ask again.
    loads_->changed = [this] { update(); };
    stills_->changed = [this] { update(); };
    if (uses_.list) listening_ = uses_.list.follow([this](const PinnedStories& list) { setList(list); });
}

ProfileStoriesGrid::~ProfileStoriesGrid() = default;

// Keeps stories_ in step with list_, since cell indexes refer to stories_ while the placement is
// worked out from list_. An equal list changes nothing and tells no one. The callback comes last,
// when the grid already answers for the new list.
void ProfileStoriesGrid::setList(const PinnedStories& list) {
    if (list == list_) return;
    list_ = list;
    stories_ = list_.stories();
    updateGeometry();
    update();
    if (onListChanged) onListChanged();
}

int ProfileStoriesGrid::heightForWidth(int width) const {
    return int(std::ceil(storyGridPlace(storyGridCells(list_), width).height));
}

QSize ProfileStoriesGrid::sizeHint() const {
    // A width of at least 1 keeps the placement from being worked out for a grid with no width.
    const int w = std::max(width(), 1);
    return {w, heightForWidth(w)};
}

bool ProfileStoriesGrid::pinnedToTop(std::int64_t id) const {
    if (!list_.page) return false;
    const std::vector<std::int64_t>& top = list_.page->pinnedToTop;
    return std::find(top.begin(), top.end(), id) != top.end();
}

StoryGridPlace ProfileStoriesGrid::place() const { return storyGridPlace(storyGridCells(list_), width()); }

// The size of a still in device pixels: a cell of 120 by 160 at a ratio of 1.5 asks for 180 by
// 240.
QSize ProfileStoriesGrid::stillPixels(const StoryGridPlace& place) const {
    const double dpr = devicePixelRatioF();
    return {int(std::lround(place.cellWidth * dpr)), int(std::lround(place.cellHeight * dpr))};
}

// Maps names to cell rectangles. Cells past the last story are placeholders named by index: with 7
// stories in 9 cells they are 7 and 8. Story cells are named by id, and those pinned to the top
// get a second entry for the pin.
std::map<QString, QRectF> ProfileStoriesGrid::cellRects() const {
    std::map<QString, QRectF> rects;
    const StoryGridPlace at = place();
    for (int i = 0; i < at.cells; ++i) {
        const QRectF cell = at.cell(i);
        if (i >= int(stories_.size())) {
            rects[QStringLiteral("profile-story-placeholder-%1").arg(i)] = cell;
            continue;
        }
        const std::int64_t id = stories_[std::size_t(i)].id;
        rects[QStringLiteral("profile-story-%1").arg(id)] = cell;
        if (pinnedToTop(id))
            rects[QStringLiteral("profile-story-pin-%1").arg(id)] = storyGridPinRect(cell);
    }
    return rects;
}

StoryViewerOpen ProfileStoriesGrid::openOf(int index) const {
    StoryViewerOpen open;
    open.account = author_.account;
    TelegramStoryPeer peer = list_.page ? list_.page->peer : TelegramStoryPeer{};
    // A missing page leaves the peer's id at 0, so the grid's author stands in. The stories are
    // then replaced by the grid's own, which makes position point at the cell that was tapped.
    if (peer.peer == 0) peer.peer = author_.peer;
    peer.stories = stories_;
    open.peers = {std::move(peer)};
    open.index = 0;
    open.alone = true;
    open.own = own_;
    open.position = index;
    return open;
}

void ProfileStoriesGrid::tapCell(int index) {
    if (index < 0 || index >= int(stories_.size()) || !uses_.open) return;
    uses_.open(this, openOf(index));
}

void ProfileStoriesGrid::readMore() {
    // A list that is done has nothing further to ask for.
    if (list_.done || !uses_.more) return;
    uses_.more();
}

// Releases the stills of cells more than two view heights away. For a view 600 high starting at
// 1000, cells lying between -200 and 2800 keep theirs. The key must be formed as in paintEvent(),
// or the release would name a different still.
void ProfileStoriesGrid::keepNear(const QRect& view) {
    const double reach = 2.0 * std::max(1, view.height());
    const QRectF near = QRectF(view).adjusted(0, -reach, 0, reach);
    const StoryGridPlace at = place();
    for (int i = 0; i < int(stories_.size()) && i < at.cells; ++i)
        if (!at.cell(i).intersects(near)) stills_->release(StoryLoadKey{author_.peer, stories_[std::size_t(i)].id, author_.account});
}

void ProfileStoriesGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const StoryGridPlace at = place();
    // Only story cells are tried, so a click on a placeholder or between cells goes to the base
    // class.
    for (int i = 0; i < int(stories_.size()); ++i)
        if (at.cell(i).contains(event->position())) {
            event->accept();
            return tapCell(i);
        }
    QWidget::mouseReleaseEvent(event);
}

void ProfileStoriesGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const StoryGridPlace at = place();
    const QSize pixels = stillPixels(at);
    // Only the cells the list shows are painted, so only they ask for stills.
    const QRectF shown = event->rect();
    for (int i = 0; i < at.cells; ++i) {
        const QRectF cell = at.cell(i);
        if (!cell.intersects(shown)) continue;
        // A cell without a story is painted as a placeholder and asks for no still.
        if (i >= int(stories_.size())) {
            paintStoryGridCell(p, theme, cell, nullptr, nullptr, false);
            continue;
        }
        const TelegramStory& story = stories_[std::size_t(i)];
        std::optional<QImage> still = stills_->still(StoryLoadKey{author_.peer, story.id, author_.account}, pixels);
        // Marks the image as being in device pixels, matching the size asked for, so that it
        // covers the cell at its logical size. While there is no still the cell is painted without
        // one, and the changed callbacks set in the constructor bring a repaint.
        if (still) still->setDevicePixelRatio(devicePixelRatioF());
        paintStoryGridCell(p, theme, cell, &story, still ? &*still : nullptr, pinnedToTop(story.id));
    }
}

} // namespace tolm
