#pragma once
// The commands of a Telegram chat's bots while "/" is typed or the bot menu
// is open: the painted list over the bottom of the chat and the controller
// that picks its rows. A group's bots come from the bridge (asked once per
// opened chat), a bot chat's from the bot-chat store. A picked row clears
// the field and goes as a plain text message.
// Element keys: "chat-commands" (the panel), "command-<text without />"
// (its rows, rectangles through rowRect).

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/telegram/bot_chat_store.h"
#include "data/telegram/bot_chat_commands.h"
#include "data/models.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar_cache.h"
#include "widgets/scrolled_rows.h"

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QKeyEvent;

namespace tolm {

class CommandPanel : public ScrolledRows {
    Q_OBJECT
public:
    CommandPanel(bool desktop, QWidget* parent = nullptr);

    static int rowHeight(bool desktop);
    // At most 4.5 rows on the desktop, 3.5 elsewhere.
    static int panelHeight(bool desktop, std::size_t rows);
    static QString keyOf(const BotCommandRow& row);

    void setRows(std::vector<BotCommandRow> rows, int highlighted);
    // Where the bots' pictures come from: the shared cache, and a loader that
    // puts a picture's bytes there and then calls done.
    void setAvatars(std::shared_ptr<AvatarCache> cache, AvatarFetch fetch);
    // The bot's picture at side pixels when it is decoded; else a null image
    // for now, and the picture is asked for.
    QImage avatarOf(const ChatBot& bot, int side);
    const std::vector<BotCommandRow>& rows() const { return rows_; }
    int highlighted() const { return highlighted_; }

    std::function<void(const BotCommandRow&)> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    int rowCount() const override { return int(rows_.size()); }
    int rowPixels() const override { return rowHeight(desktop_); }
    void pickRow(int row) override;

private:
    bool desktop_;
    std::vector<BotCommandRow> rows_;
    int highlighted_ = 0;
    std::shared_ptr<AvatarCache> avatars_;
    AvatarFetch fetch_;
    std::set<QString> asked_;
};

// The pill that opens the bot's command list: a menu sign (a close sign
// while the list is open) and, while the field is empty, the bot's label.
// Element keys: "bot-menu-button", "bot-menu-sign" / "bot-menu-close"
// (its sign, through signName()).
// Showing and hiding the label moves the pill's width over 200 ms while the
// pill is shown.
class BotMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kLabelMs = 200;

    explicit BotMenuButton(QWidget* parent = nullptr);
    void setState(bool open, bool fieldEmpty, std::optional<QString> label);
    QString signName() const;
    QString shownLabel() const;
    // How much of the label the pill holds now: 0 (none) to 1 (all).
    double labelShare() const { return share_; }
    bool moving() const { return moving_.active(); }
    // The ticker the width moves on; none: the nearest scope's.
    void setTicker(AnimationTicker* ticker) { ticker_ = ticker; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step(double elapsedMs);
    int labelWidth() const;

    bool open_ = false;
    bool labelShown_ = true;
    QString label_;
    double share_ = 1;
    double from_ = 1;
    double elapsed_ = 0;
    AnimationTicker* ticker_ = nullptr;
    Subscription moving_;
};

// The "/" box in the composer's room that writes "/" into an empty field.
// Element key: "bot-commands-button".
class BotFieldButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BotFieldButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ConversationCommands {
public:
    struct Uses {
        std::shared_ptr<BotChatCommands> commands;  // none: groups offer none
        BotChatsRef bots;                        // empty: bot chats offer none
        // Sends the picked row's text; the field is already empty.
        std::function<void(QString text)> send;
        std::function<void()> clearField;
        // Writes "/" into the empty field, the caret after it, and focuses it.
        std::function<void()> startCommand;
        // The menu of a bot whose button opens its web app (none: nothing).
        std::function<void()> webAppMenu;
        // The bots' pictures: the shared cache and the loader into it.
        std::shared_ptr<AvatarCache> avatars;
        AvatarFetch loadAvatar;
    };

    // The panel is a child of screen, placed by place().
    ConversationCommands(Uses uses, QWidget* screen);
    ~ConversationCommands();

    // The chat's row; a new Telegram group asks its bots once.
    void setChat(const ChatSummaryPtr& chat);
    // The field's text and caret; writable false (search, no right) hides the panel.
    void fieldChanged(const QString& text, std::optional<int> caret, bool writable);
    // Whether the user can write now (the composer shows); false hides it all.
    void setWritable(bool writable);
    // The bot menu: open, all commands show without "/".
    void setMenuOpen(bool open);
    bool menuOpen() const { return menuOpen_; }
    // The chat's bots now: a group's from the bridge, a bot chat's one.
    std::vector<ChatBot> bots() const;
    bool shown() const;
    CommandPanel* panel() const { return panel_; }
    BotMenuButton* menuButton() const { return menuButton_; }
    BotFieldButton* fieldButton() const { return fieldButton_; }
    // A tap on the menu button: the web app, else the list opens or closes.
    void tapMenu();
    // Lays the panel out with its bottom at the composer's top.
    void place(const QRect& composer);
    // Up, Down, Tab and Enter while the panel shows on the desktop.
    bool key(QKeyEvent* event);
    // Refreshes the panel (after place or a change of the bots).
    void refresh();

    // Told when the panel shows or hides, for the screen to place it.
    std::function<void()> onShownChange;
    // Told when the chat comes to have bot commands or loses them.
    std::function<void(bool has)> onHasCommands;

private:
    void pick(const BotCommandRow& row);
    std::optional<ChatBot> directBot() const;

    Uses uses_;
    CommandPanel* panel_ = nullptr;
    BotMenuButton* menuButton_ = nullptr;
    BotFieldButton* fieldButton_ = nullptr;
    bool fieldEmpty_ = true;
    ChatSummaryPtr chat_;
    QString askedFor_;
    std::vector<ChatBot> groupBots_;
    std::optional<QString> query_;
    bool writable_ = false;
    bool menuOpen_ = false;
    bool hasCommands_ = false;
    int highlighted_ = 0;
    QRect composer_;
    Subscription botsSub_;
    TaskScope tasks_;
};

} // namespace tolm
