#pragma once
// A Telegram forum's topics: every topic is a chat of its own in the chat
// list, marked with its forum's id. The screen lists them under the forum's
// header, pinned topics first and then by their latest activity or draft;
// a tap opens the topic as a chat. Without topics it says so. It keeps no
// state: every change of the chat list sorts it again.
// With the forum's rights, "Create topic" makes a topic and a secondary
// press on a topic opens its menu.
// Element keys: "forum-screen", "forum-topics", "topic-<id>" (rows),
// "forum-empty", "forum-new-topic".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "data/telegram/telegram_chat_info.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace tolm {

class ChatHeader;
class Clock;
class DesktopColumnScope;

namespace chatlist {
class ChatRowsView;
}

// The chats of the forum: pinned first, then newest sort date first, those
// without a date last.
std::vector<ChatSummaryPtr> forumTopicsOf(const std::vector<ChatSummaryPtr>& chats, const QString& forumId);

// What the forum's page uses, set by whoever makes it (forumUsesOf).
struct ForumUses {
    GroupRef<ChatListOps> chatList;
    GroupRef<TelegramGroupOps> telegramGroups;  // the forum's rights
    std::shared_ptr<Clock> clock;
    // A topic's menu at a point, and the new topic's dialog.
    std::function<QCoro::Task<void>(QWidget* context, QPoint at, QString forumId, ChatSummaryPtr topic)> topicMenu;
    std::function<QCoro::Task<void>(QWidget* context, QString forumId)> createTopic;
};

class ForumScreen : public QWidget {
    Q_OBJECT
public:
    ForumScreen(ForumUses uses, QString forumId, QString title, QWidget* parent = nullptr);
    ~ForumScreen() override;

    const std::vector<ChatSummaryPtr>& topics() const { return topics_; }
    chatlist::ChatRowsView* rows() const { return rows_; }
    ChatHeader* header() const { return header_; }
    // The forum's Telegram info, once the service answered.
    const std::optional<TelegramChatInfo>& forumInfo() const { return forumInfo_; }
    void setForumInfo(std::optional<TelegramChatInfo> info);
    QWidget* newTopicButton() const { return newTopic_; }
    // While the chat column stands alone, the way back shows.
    void setBackShown(bool shown);

Q_SIGNALS:
    void openTopicRequested(const QString& id, const QString& title);
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hideChatCommands();
    void placeNewTopic();
    void rebuild();
    // The way back shows while the chat column stands alone (always on the phone).
    void followColumns();

    ForumUses uses_;
    QString forumId_;
    QString title_;
    std::optional<TelegramChatInfo> forumInfo_;
    QWidget* newTopic_ = nullptr;
    std::vector<ChatSummaryPtr> chats_;
    std::vector<ChatSummaryPtr> topics_;
    ChatHeader* header_ = nullptr;
    chatlist::ChatRowsView* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    std::shared_ptr<ChatRowsFeed> feed_;
    Subscription sub_;
    QPointer<DesktopColumnScope> columns_;
    QMetaObject::Connection columnsWatch_;
    TaskScope tasks_;
};

} // namespace tolm
