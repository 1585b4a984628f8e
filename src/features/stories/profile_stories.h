#pragma once
// Stories on the profile of a Telegram person, group or channel: whose
// stories a chat or person shows (StoryAuthorKey), the live ones now (from
// the account's strip, else fetched for the profile), the ring of the
// profile's 90-px avatar that opens them, and the grid of the pinned ones
// that the shared-media section shows as its stories tab.
// Element keys: "profile-stories-ring" (while ringed), "profile-stories-grid";
// the grid's cells are rectangles "profile-story-<id>",
// "profile-story-pin-<id>" and "profile-story-placeholder-<n>" (cellRects()).

#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/stories/pinned_stories.h"
#include "data/stories/story_author_key.h"
#include "data/stories/story_lookups.h"
#include "data/models.h"
#include "data/telegram/telegram_stories.h"
#include "features/stories/story_grid.h"
#include "features/stories/story_rings.h"
#include "features/stories/story_stills.h"
#include "features/stories/story_viewer_entry.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;
class Clock;
class ProviderContainer;

// The Telegram peer of a chat: a Telegram person partner's id, else a
// channel or supergroup id from a chat id "-100<digits>"; none otherwise.
std::optional<std::int64_t> storyAuthorOfChat(const std::optional<QString>& partnerUserId,
                                              const std::optional<QString>& telegramChatId);
// The author of a Telegram chat, seen from its own login; none for other
// networks and chats without a peer.
std::optional<StoryAuthorKey> chatStoryAuthor(const ChatSummary& chat);
// The author of a person seen from account (the chat it was reached from).
std::optional<StoryAuthorKey> personStoryAuthor(const QString& userId, const std::optional<QString>& account);

// The live stories of a profile now, and whether they were fetched for it.
struct ProfileStories {
    TelegramStoryPeer peer;
    bool fetched = false;
    bool operator==(const ProfileStories&) const = default;
};
// The strip's peer of that id with its live stories; none when it has none.
std::optional<ProfileStories> profileStoriesInStrip(const TelegramStories& strip, std::int64_t peer,
                                                    const QDateTime& now);
// A fetched peer with only its live stories; none when none is left.
std::optional<ProfileStories> liveFetchedStories(TelegramStoryPeer fetched, const QDateTime& now);

struct ProfileStoriesUses {
    ProviderContainer* container = nullptr;  // none: no ring
    std::shared_ptr<ChatService> service;
    std::shared_ptr<Clock> clock;
    StoryViewerOpener open;
};
ProfileStoriesUses profileStoriesUsesOf(ProviderContainer& container);

// The profile's avatar (made by the caller at the side it is given, in app
// pixels) inside a segmented ring while the author has live stories; the
// ring is then an "Open stories" button. Stories fetched for the profile are
// fetched again when the window comes back from the viewer, for fresh read
// marks.
class ProfileStoriesRing : public QWidget {
    Q_OBJECT
public:
    using AvatarMaker = std::function<QWidget*(double side, QWidget* parent)>;

    ProfileStoriesRing(ProfileStoriesUses uses, std::optional<StoryAuthorKey> author, double size,
                       AvatarMaker avatar, QWidget* parent = nullptr);
    ~ProfileStoriesRing() override;

    const std::optional<ProfileStories>& stories() const { return stories_; }
    bool ringed() const { return stories_.has_value(); }
    QWidget* avatar() const { return avatar_; }
    ProfileStoriesPainter painter() const;
    void openStories();
    // The fetch for the profile has answered (tests wait on it).
    bool settled() const { return !fetching_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void pick();
    void fetch();
    QCoro::Task<void> fetched(std::int64_t generation);
    void apply(std::optional<ProfileStories> next);
    QDateTime now() const;

    ProfileStoriesUses uses_;
    std::optional<StoryAuthorKey> author_;
    double size_;
    AvatarMaker make_;
    QWidget* avatar_ = nullptr;
    std::optional<bool> avatarRinged_;
    std::optional<ProfileStories> stories_;
    std::optional<TelegramStories> strip_;
    std::optional<TelegramStoryPeer> fetchedPeer_;
    Subscription stripListen_;
    bool fetching_ = false;
    bool stale_ = false;  // opened from fetched stories: fetch again on return
    std::int64_t generation_ = 0;
    QWidget* watchedWindow_ = nullptr;
    TaskScope tasks_;  // last: cancelled first
};

// The avatar that make gives, inside a ProfileStoriesRing when there are
// uses and an author; else the avatar alone.
QWidget* withProfileStoriesRing(const ProfileStoriesUses& uses, std::optional<StoryAuthorKey> author, double size,
                                const ProfileStoriesRing::AvatarMaker& make);

// What a grid of pinned stories (or of the own archive) reads and does.
struct ProfileStoriesGridUses {
    Watched<PinnedStories> list;
    std::function<void()> more;              // asks for the next page
    ProviderContainer* container = nullptr;  // the stills' lookups; none: no stills
    StoryViewerOpener open;
};
ProfileStoriesGridUses profileStoriesGridUsesOf(ProviderContainer& container, const StoryAuthorKey& author,
                                                bool archive);
// Asks the author's pinned stories for their next page (one request at a time).
void readMorePinnedStories(ProviderContainer& container, const StoryAuthorKey& author);
// Whether the list offers a stories tab: its page says the author has some.
bool pinnedStoriesOffered(const PinnedStories& list);

// The pinned stories of an author (or the own ones, or the archive) as
// cells inside a page's list: it has no scroll of its own and is as high as
// its cells. Stills are asked for the cells painted and decoded at their size
// off the UI thread; a tap opens the viewer on the loaded stories in grid
// order at the tapped one.
class ProfileStoriesGrid : public QWidget {
    Q_OBJECT
public:
    // own: the user's own stories (own controls in the viewer, nothing
    // marked seen); the uses say whether the list is the archive.
    ProfileStoriesGrid(ProfileStoriesGridUses uses, StoryAuthorKey author, bool own, QWidget* parent = nullptr);
    ~ProfileStoriesGrid() override;

    const PinnedStories& list() const { return list_; }
    bool offered() const { return pinnedStoriesOffered(list_); }
    // Where the cells stand at the grid's width now.
    StoryGridPlace place() const;
    // The cells by key, in this widget's coordinates.
    std::map<QString, QRectF> cellRects() const;
    // Taps the loaded story at index as the user would.
    void tapCell(int index);
    // The next page, unless all are loaded.
    void readMore();
    // The part of the grid in view, in its coordinates, where a list scrolls
    // it: stills of cells more than two views away are let go (asked again
    // when painted).
    void keepNear(const QRect& view);
    // What the viewer is opened with for a tap at index.
    StoryViewerOpen openOf(int index) const;
    StoryStills* stills() const { return stills_.get(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The list changed (the owner may offer or drop its tab).
    std::function<void()> onListChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setList(const PinnedStories& list);
    QSize stillPixels(const StoryGridPlace& place) const;
    bool pinnedToTop(std::int64_t id) const;

    ProfileStoriesGridUses uses_;
    const StoryAuthorKey author_;
    const bool own_;
    PinnedStories list_{std::nullopt, true, false};
    std::vector<TelegramStory> stories_;
    std::unique_ptr<StoryLoads> loads_;
    std::unique_ptr<StoryStills> stills_;  // borrows loads_
    Subscription listening_;
};

} // namespace tolm
