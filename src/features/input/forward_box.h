#pragma once
// The forward box: where forwarded messages go, as a modal box in the middle
// of the window. "Forward to…", a search over every chat, the folder tabs,
// the target chats (or an open forum's topics) with the keyboard's
// highlight, and, once chats are chosen (from a row's menu or by
// Ctrl+click, then by clicks), the comment field and Send. The chosen chats stand as chips before the
// search text in the search field; a click on a chip removes its chat. A
// click on one chat with none chosen finishes at once. The picking rules
// are ForwardPicking's.
// Element keys: "forward-box", "forward-title", "forward-search",
// "forward-tabs", "forward-list", "forward-empty", "forward-comment-bar" (the
// comment's strip), "forward-comment" (its field), "forward-cancel",
// "forward-send-button", "forward-edges", "forward-select" (the search
// field with its chips), "forward-chip-" and the chat id; each row carries "forward-chat-"
// followed by the chat id, or "saved" for the placeholder, in its data.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "data/chat_feeds.h"
#include "data/chat_folders.h"
#include "data/folder_changes.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/settings.h"
#include "features/input/forward_picking.h"
#include "widgets/dialogs.h"

#include <QCoroTask>
#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QListWidgetItem;

namespace tolm {

class AnimationTicker;
class AvatarCache;
class Clock;
class ProviderContainer;

// The folder tabs: one painted strip, 33 high with a divider at its foot,
// of tabs 32 high that scroll sideways under the wheel. The current tab's
// title is in the accent with an accent bar under it, the others in the
// secondary colour.
class ForwardBoxTabs final : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString id;
        QString title;
    };
    explicit ForwardBoxTabs(QWidget* parent = nullptr);

    void setTabs(std::vector<Tab> tabs, const QString& current);
    int tabCount() const { return int(tabs_.size()); }
    const Tab& tab(int i) const { return tabs_[std::size_t(i)]; }
    // The current tab's index, -1 with none.
    int currentTab() const { return current_; }
    // Where tab i stands now, scrolled, in the strip's pixels.
    QRect tabRect(int i) const;
    // The tab under a point, -1 off every tab.
    int tabAt(QPoint at) const;
    QColor titleColor(int i) const;
    int scrollOffset() const { return offset_; }
    int scrollRange() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tabClicked(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentWidth() const;
    std::vector<Tab> tabs_;
    int current_ = -1;
    int offset_ = 0;
};

class ForwardBox : public QDialog {
    Q_OBJECT
public:
    // The chats and folders it offers, and what their rows and keys follow.
    struct Uses {
        GroupRef<ChatListOps> chatList;
        // The folder set as the chat list shows it (the default folders
        // before any is stored, the networks' tabs).
        std::shared_ptr<FolderChanges> folders;
        GroupRef<MediaOps> media;  // the chips' pictures (the shared avatar widget)
        std::shared_ptr<AnimationTicker> ticker;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<AvatarCache> avatars;
        Watched<ServiceAccountIds> serviceAccounts;
        Watched<AsyncValue<std::set<QString>>> verifiedPeople;
        Watched<AppSettings> settings;
    };

    ForwardBox(Uses uses, bool many, QWidget* parent = nullptr);
    ~ForwardBox() override;

    const std::optional<ForwardChoice>& result() const { return result_; }
    const ForwardPicking& picking() const { return picking_; }
    const std::vector<ChatSummaryPtr>& rows() const { return rows_; }
    std::optional<int> highlighted() const { return highlight_; }
    // Whether row i's title wears the verified rosette.
    bool rowVerified(int i) const;
    // How far a row's avatar has moved into its chosen look (0 to 1), by row key.
    double pickedShare(const QString& key) const;
    // The row's data key: "forward-chat-" and the id, or "forward-chat-saved".
    static QString rowKey(const ChatSummary& chat);
    QListWidgetItem* itemOf(const QString& key) const;
    // The chips of the chosen chats, in choice order.
    std::vector<QWidget*> chips() const;
    QLabel* titleLabel() const { return title_; }
    // Whether the comment field is shown, or opening (not closing).
    bool commentShown() const;

    // What the row's menu, a click and the keys run.
    void toggle(const ChatSummaryPtr& chat);
    void tap(const ChatSummaryPtr& chat);
    void selectTab(const QString& id);
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void rebuildChips();
    void placeField();
    void restyleBox();
    void searched(const QString& text);
    void move(int delta);
    void submit();
    void back();
    // Whether a row may join the chosen chats (several may be sent to, outside a forum).
    bool choosable(const ChatSummary& chat) const;
    void rowMenu(const QPoint& at);
    bool handleKey(QKeyEvent* key);
    void fitHeight();
    void movePicked();
    void measureEdges();

    Uses uses_;
    ForwardPicking picking_;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    Subscription chatsSub_;
    Subscription foldersSub_;
    Subscription verifiedWatch_;
    std::set<QString> verified_;  // people who wear the verified rosette
    std::map<QString, std::pair<double, double>> picked_;  // by row key: the chosen look now and its aim
    Subscription pickFrames_;
    std::vector<ChatSummaryPtr> chats_;
    ChatFolders folders_;
    std::vector<ChatSummaryPtr> rows_;
    std::optional<int> highlight_;
    std::set<QString> decodesAsked_;  // avatar addresses decoded for the rows
    std::optional<ForwardChoice> result_;
    bool many_;

    class Comment;
    class Edges;

    QLabel* title_ = nullptr;
    QLineEdit* search_ = nullptr;
    QScrollArea* select_ = nullptr;
    QWidget* flow_ = nullptr;
    std::vector<std::pair<QString, QWidget*>> chips_;  // by row key
    ForwardBoxTabs* tabs_ = nullptr;
    QListWidget* list_ = nullptr;
    Edges* edges_ = nullptr;
    QWidget* empty_ = nullptr;
    Comment* comment_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* sendButton_ = nullptr;
};

// What the box uses, from the app's providers.
ForwardBox::Uses forwardBoxUsesOf(ProviderContainer& container);
// Opens the box over parent and waits for the choice; none when cancelled.
QCoro::Task<std::optional<ForwardChoice>> showForwardBox(QWidget* parent, ForwardBox::Uses uses, bool many = true);

} // namespace tolm
