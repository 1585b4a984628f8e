#pragma once
// The desktop folder rail on the left of the chat-list column: the main-menu
// button, one button per folder tab with icon, name and unread counter, and
// "Edit" last. Element keys: "folder-bar", "desktop-menu", "folder-<tab id>",
// "folder-edit", "folder-badge" (a button's counter pill).

#include "data/chat_folders.h"
#include "data/folder_rules.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QVBoxLayout;

namespace tolm {

class AppLocalizations;

// The bar's width in window pixels under the widget's interface scale.
int folderBarWidth(const QWidget* widget);

// One tab of the chat list; the tab "all" is the list of all chats.
struct FolderTab {
    QString id;
    QString title;
    int unread = 0;
    bool counterMuted = false;
    bool operator==(const FolderTab&) const = default;
};

enum class FolderGlyph { forum, folder, unreadChat, bell, person, group, robot, paperPlane, speechBubble, camera, tune, menu };

struct FolderIcon {
    FolderGlyph glyph = FolderGlyph::folder;
    bool filled = false;
    bool operator==(const FolderIcon&) const = default;
};

// The glyph of a folder button: filled when selected, outlined otherwise.
FolderIcon folderIcon(const ChatFolder* folder, bool selected);
void paintFolderGlyph(QPainter& painter, const QRectF& box, FolderIcon icon, const QColor& color);

// The tabs as the chat list shows them: "all", then one per folder, with
// their unread counters.
std::vector<FolderTab> folderTabsOf(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                                    const ChatKindOf& kind, const AppLocalizations& l10n);

// A counter pill's text ("120"); the pill's size follows it.
QSizeF folderBadgeSize(const QString& text, const QFont& font);

class FolderButton : public QWidget {
    Q_OBJECT
public:
    FolderButton(QString label, FolderIcon icon, int count, bool muted, bool selected, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    FolderIcon icon() const { return icon_; }
    int count() const { return count_; }
    bool selected() const { return selected_; }
    // The counter pill's box; empty when the count is 0.
    QRectF badgeRect() const;
    void setSecondaryEnabled(bool enabled) { secondary_ = enabled; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void tapped();
    void secondaryClicked(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    FolderIcon icon_;
    int count_;
    bool muted_;
    bool selected_;
    bool secondary_ = true;
};

class FolderBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& tabId)> select;
        std::function<void()> menu;
        std::function<void()> edit;
        std::function<void(const FolderTab& tab, QPoint globalPos)> tabMenu;
    };

    FolderBar(std::vector<FolderTab> tabs, ChatFolders folders, QString selectedId, Actions actions,
              QWidget* parent = nullptr);

    void setTabs(std::vector<FolderTab> tabs, ChatFolders folders, QString selectedId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::vector<FolderTab> tabs_;
    ChatFolders folders_;
    QString selectedId_;
    Actions actions_;
    QVBoxLayout* buttons_ = nullptr;
};

} // namespace tolm
