#pragma once
// Who has viewed one of the user's own stories: the number of views and of
// reactions, then one painted row per viewer (avatar, name, when, and the
// reaction), loaded from the Telegram bridge 50 at a time as the user
// scrolls to within 300 px of the end, one request at a time. The sheet is
// dark in both themes.
// Element keys: "story-views-sheet", "story-views-list"; rows are
// rectangles named "story-view-<peer>" and "story-view-reaction-<peer>".

#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_story_posts.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

class AppLocalizations;
class BusyRing;
class Clock;
class ProviderContainer;
class TelegramStoryOps;

// When a story was viewed, as its row says: "Just now", "5 minutes ago",
// "today at 14:05", "yesterday at 09:30", "Mar 03 at 10:00", "03.03.25 at 10:00".
QString storyViewedTime(const AppLocalizations& l10n, const QDateTime& time, const QDateTime& now);

class StoryViewsList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit StoryViewsList(QWidget* parent = nullptr);

    void setViews(std::vector<StoryViewEntry> views, QDateTime now);
    const std::vector<StoryViewEntry>& views() const { return views_; }
    // Row rectangles by key, in content coordinates.
    std::map<QString, QRectF> rowRects() const;
    // Told on each scroll with the distance left to the end.
    std::function<void(int left)> scrolled;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    std::vector<StoryViewEntry> views_;
    QDateTime now_;
};

class StoryViewsSheet : public QDialog {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramStoryOps> stories;
        std::shared_ptr<Clock> clock;
    };

    // Asks for the first page at once.
    StoryViewsSheet(Uses uses, std::optional<QString> account, TelegramStory story, QWidget* parent = nullptr);
    ~StoryViewsSheet() override;

    const std::optional<StoryViewsPage>& page() const { return page_; }
    bool loading() const { return loading_; }
    const std::optional<ChatError>& error() const { return error_; }
    // The header's numbers: the loaded page's, else the story's own summary.
    std::int64_t viewsShown() const;
    std::int64_t reactionsShown() const;
    // The body's text when no viewer is listed ("No views yet" or the
    // error's); empty while the spinner shows or viewers are listed.
    QString emptyText() const;
    StoryViewsList* list() const { return list_; }
    // The next page, unless one is being asked or the list is complete.
    void more();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> next();
    void refresh();

    Uses uses_;
    const std::optional<QString> account_;
    const TelegramStory story_;
    std::optional<StoryViewsPage> page_;
    bool loading_ = false;
    std::optional<ChatError> error_;
    StoryViewsList* list_ = nullptr;
    BusyRing* spinner_ = nullptr;
    TaskScope tasks_;  // last: cancelled first
};

StoryViewsSheet::Uses storyViewsUsesOf(ProviderContainer& container);
// Opens the sheet over from's window and waits until it is closed; the page
// holds its story meanwhile.
QCoro::Task<void> showStoryViewsSheet(QWidget* from, StoryViewsSheet::Uses uses, std::optional<QString> account,
                                      TelegramStory story);

} // namespace tolm
