#pragma once
// The body of the chat list's agent tab: a strip of project tabs over the
// user's agent conversations (one painted list), with the menus to pin,
// rename, move and delete conversations and to make, rename and delete
// projects. Opening a conversation opens the agent chat through Uses.
// Element keys: "agent-tab", "agent-projects" (the strip, tabs
// "filter-" + id), "agent-new-project", "agent-chats" (the list, rows
// "agent-chat-" + id), "agent-empty", "agent-empty-invite".

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/agent_records.h"
#include "data/agent_tab.h"
#include "features/agent/agent_rows.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace tolm {

class LongPress;

namespace chatlist {
class FilterTabs;
struct FolderTab;
}

// The conversations as painted rows; a tap opens, a right click or a long
// press asks for the menu at a screen position.
class AgentChatList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit AgentChatList(QWidget* parent = nullptr);
    ~AgentChatList() override;
    void setRows(std::vector<AgentChatRowView> rows);
    const std::vector<AgentChatRowView>& rows() const { return rows_; }
    void setBottomInset(int inset);
    // A row's box in viewport coordinates.
    std::optional<QRect> rowRect(const QString& chatId) const;

Q_SIGNALS:
    void opened(const QString& chatId);
    void menuAsked(const QString& chatId, QPoint globalAt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::optional<std::size_t> rowAt(QPoint at) const;
    void place();

    std::vector<AgentChatRowView> rows_;
    int bottomInset_ = 0;
    std::optional<std::size_t> hovered_;
    std::optional<std::size_t> pressed_;
    QPoint lastPress_;
    std::unique_ptr<LongPress> longPress_;
};

class AgentTabPage : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        Watched<AgentTabState> tab;
        // A reload; forced ones always ask the service.
        std::function<void(bool force)> refresh;
        // Each runs the operation and then reloads the tab, whatever the outcome.
        std::function<QCoro::Task<AgentChat>(std::optional<QString> projectId)> createChat;
        std::function<QCoro::Task<void>(QString chatId)> pinChat;
        std::function<QCoro::Task<void>(QString chatId, QString name)> renameChat;
        std::function<QCoro::Task<void>(QString chatId, QString projectId)> moveChat;
        std::function<QCoro::Task<void>(QString chatId)> deleteChat;
        std::function<QCoro::Task<AgentProject>(QString name)> createProject;
        std::function<QCoro::Task<void>(QString projectId, QString name)> renameProject;
        std::function<QCoro::Task<void>(QString projectId)> deleteProject;
        std::function<void(QWidget* from, const QString& chatId, const QString& name)> openChat;
        std::shared_ptr<Clock> clock;
    };

    static inline const QString kAllTab = QStringLiteral("agent-all");

    AgentTabPage(Uses uses, int topInset, int bottomInset, QWidget* parent = nullptr);
    ~AgentTabPage() override;

    const QString& selectedTab() const { return selectedTab_; }
    void selectTab(const QString& id);
    // The project of the selected tab; none on "All".
    std::optional<QString> projectId() const;
    // The compose button while this tab is selected: a new conversation in
    // the selected project, then opened.
    void newChat();
    void newProject();
    // The menus' flows (also what the menus run).
    void chatMenu(const QString& chatId, QPoint globalAt);
    void projectMenu(const QString& projectId, QRect globalBounds);
    void pin(const QString& chatId);
    void rename(const QString& chatId);
    void move(const QString& chatId);
    void remove(const QString& chatId);
    void renameProject(const QString& projectId);
    void removeProject(const QString& projectId);
    void open(const QString& chatId);

    chatlist::FilterTabs* tabs() const { return tabs_; }
    AgentChatList* list() const { return list_; }
    QLabel* emptyText() const { return empty_; }
    QLabel* inviteText() const { return invite_; }

private:
    void show(const AgentTabState& state);
    QCoro::Task<void> runTask(QCoro::Task<void> action);
    QCoro::Task<void> newChatFlow();
    QCoro::Task<void> newProjectFlow();
    QCoro::Task<void> renameFlow(AgentChat chat);
    QCoro::Task<void> moveFlow(AgentChat chat);
    QCoro::Task<void> removeFlow(QString chatId);
    QCoro::Task<void> renameProjectFlow(AgentProject project);
    QCoro::Task<void> removeProjectFlow(QString projectId);
    std::optional<AgentChat> chatOf(const QString& id) const;
    std::optional<AgentProject> projectOf(const QString& id) const;

    Uses uses_;
    AgentTabState state_;
    QString selectedTab_ = kAllTab;
    chatlist::FilterTabs* tabs_ = nullptr;
    QToolButton* add_ = nullptr;
    AgentChatList* list_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* invite_ = nullptr;
    Subscription watch_;
    TaskScope tasks_;
};

} // namespace tolm
