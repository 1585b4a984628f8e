#pragma once
// The last section of a chat's info page and of the Telegram person page:
// what was shared in the chat under tabs (a Telegram peer's pinned stories,
// media in a three-column grid, files, links, voice). It reads the chat's
// history backwards through the chat service, a few pages by itself when the
// first ones hold little, then only while the page's list nears its end (the
// stories tab then asks for its next page). It has no scroll view of its own:
// it listens to the page's list.
// Element keys: "shared-media-section", "shared-tab-" + stories / media /
// files / links / voice, "shared-content" (one painted widget; its tiles "shared-media-" +
// message id and rows "shared-row-" + message id are rectangles of its
// layout), "shared-progress".

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/shared_media.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace tolm {

class Clock;
class MessagePictures;
class ProfileStoriesGrid;
class SharedMediaOps;

// One backwards cursor over the history; the media reading keeps media,
// files and voice, the links reading links.
struct SharedReading {
    std::vector<ChatMessagePtr> items;  // newest first, as the pages gave them
    std::optional<QString> next;
    bool loading = false;
    bool done = false;
    int extraReadsLeft = 3;

    static constexpr std::size_t kThinStart = 12;
};

const char* sharedTabName(SharedKind kind);

// The content of the selected tab, painted: a grid of square tiles (three a
// row, 2 px apart) or rows of link, file or voice messages with their times.
class SharedContent : public QWidget {
    Q_OBJECT
public:
    explicit SharedContent(QWidget* parent = nullptr);

    void setItems(SharedKind kind, std::vector<ChatMessagePtr> items, QDateTime now);
    void setPictures(MessagePictures* pictures);
    SharedKind kind() const { return kind_; }
    const std::vector<ChatMessagePtr>& items() const { return items_; }
    // The rectangle of a tile or row by its element key ("shared-media-" /
    // "shared-row-" + message id), in this widget's coordinates.
    std::optional<QRectF> rectOf(const QString& key) const;
    std::vector<QString> keys() const;
    // The link a link row opens, the rest text under it.
    static QString linkOf(const ChatMessage& message);
    static QString restOf(const ChatMessage& message);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    std::function<void(const ChatMessagePtr&)> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        QString key;
        QRectF rect;
    };
    void relayout();
    double rowHeight() const;
    std::vector<Row> layoutFor(int width) const;
    SharedKind kind_ = SharedKind::media;
    std::vector<ChatMessagePtr> items_;
    std::vector<Row> rows_;
    QDateTime now_;
    MessagePictures* pictures_ = nullptr;
};

class SharedMediaSection : public QWidget {
    Q_OBJECT
public:
    // chatId: none on a page without a chat; sharedMedia empty without a
    // service (either way nothing is read). list: the page's scrolling list,
    // read from near its end.
    SharedMediaSection(GroupRef<SharedMediaOps> sharedMedia, std::shared_ptr<Clock> clock,
                       std::optional<QString> chatId, QScrollArea* list, QWidget* parent = nullptr);
    ~SharedMediaSection() override;

    // Starts both readings (the first time the section is made).
    void start();
    // The pinned stories of the chat's Telegram peer, as the stories tab
    // (the section takes it); offered while its list says there are some.
    void setStories(ProfileStoriesGrid* grid);
    ProfileStoriesGrid* stories() const { return stories_; }
    bool storiesOffered() const;
    bool storiesSelected() const { return storiesSelected_; }
    void selectStories();
    // The offered tabs of shared messages in their order: media, files,
    // links, voice (the stories tab, when offered, stands before them).
    std::vector<SharedKind> tabs() const;
    std::optional<SharedKind> selected() const { return storiesSelected_ ? std::nullopt : selected_; }
    void select(SharedKind kind);
    // The items of a kind, in reading order.
    std::vector<ChatMessagePtr> itemsOf(SharedKind kind) const;
    const SharedReading& mediaReading() const { return media_; }
    const SharedReading& linksReading() const { return links_; }
    SharedContent* content() const { return content_; }
    // Reads on when the list is within 400 px of its end.
    void onScroll();
    // The tile's picture source (the page's, for the chat).
    void setPictures(MessagePictures* pictures);

    std::function<void(const ChatMessagePtr&)> onOpenMedia;
    std::function<void(const ChatMessagePtr&)> onOpenFile;
    std::function<void(const QString& link)> onOpenLink;

private:
    QCoro::Task<void> read(bool links);
    void rebuild();
    void tapped(const ChatMessagePtr& message);

    GroupRef<SharedMediaOps> sharedMedia_;
    std::shared_ptr<Clock> clock_;
    std::optional<QString> chatId_;
    QPointer<QScrollArea> list_;
    SharedReading media_;
    SharedReading links_;
    std::optional<SharedKind> selected_;
    QWidget* strip_ = nullptr;
    QHBoxLayout* chips_ = nullptr;
    SharedContent* content_ = nullptr;
    QWidget* storiesFrame_ = nullptr;
    ProfileStoriesGrid* stories_ = nullptr;
    bool storiesSelected_ = false;
    QWidget* progress_ = nullptr;
    QWidget* topGap_ = nullptr;
    QWidget* midGap_ = nullptr;
    TaskScope tasks_;
};

} // namespace tolm
