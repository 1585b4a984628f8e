#pragma once
// The list column's default screen until the chat list screen is plugged in:
// the folder rail (when the home asks for it and there is more than one tab)
// and the chats of the selected tab as one painted list, each row a title and
// its last message; a click opens the chat. Signing out stays at its foot
// until the main menu holds it. Element keys: "plain-chat-list", "chat-rows",
// "home-sign-out".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "base/registry/watched.h"
#include "widgets/chat_pane.h"

#include <QAbstractScrollArea>
#include <QPushButton>
#include <QWidget>


namespace tolm {

class ChatListHost;
class ProviderContainer;
class FolderBar;

class ChatRowsView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ChatRowsView(QWidget* parent = nullptr);
    void setRows(std::vector<ChatSummaryPtr> rows);
    const std::vector<ChatSummaryPtr>& rows() const { return rows_; }
    void setOpenChat(const std::optional<QString>& roomId);
    // The row at a point of the viewport; -1 for none.
    int rowAt(QPointF point) const;

Q_SIGNALS:
    void rowClicked(const QString& chatId, const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateRange();

    std::vector<ChatSummaryPtr> rows_;
    std::optional<QString> open_;
};

// Signs out when clicked (once); the gate shows the login screen after it.
// Key "home-sign-out".
class SignOutButton final : public QPushButton {
    Q_OBJECT
public:
    // Without a service (nobody signed in) a click does nothing.
    explicit SignOutButton(GroupRef<SessionOps> session, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followScale();
    GroupRef<SessionOps> session_;
    TaskScope tasks_;
};

class PlainChatList : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        Watched<std::optional<OpenChat>> openChat;  // the chat in the pane
        std::function<void(QWidget* from, const QString& id, const QString& title)> open;
    };

    PlainChatList(Uses uses, ChatListHost& host, QWidget* parent = nullptr);
    ~PlainChatList() override;

    ChatRowsView* rowsView() const { return rows_; }
    const QString& selectedTab() const { return selected_; }
    void selectTab(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show();
    void place();

    Uses uses_;
    ChatListHost& host_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    FeedPtr<std::optional<ChatFolders>> foldersFeed_;
    ChatRows chats_;
    ChatFolders folders_ = ChatFolders::defaults();
    QString selected_ = QStringLiteral("all");
    FolderBar* bar_ = nullptr;
    ChatRowsView* rows_ = nullptr;
    SignOutButton* signOut_ = nullptr;
    std::vector<Subscription> watches_;
    TaskScope tasks_;
};

} // namespace tolm
