#pragma once
// The message menu of an open chat: what it offers for the pressed message
// (or, on the desktop, for the chosen ones), its strip of reactions and who
// has seen the message, the menu itself over the window, and what the
// chosen entry does. The conversation screen owns it and gives it what it
// needs of the screen; the entries that change the screen (reply, edit,
// forward, pin, delete, select, ...) are handed back through Acts.

#include "base/task_scope.h"
#include "data/models.h"
#include "features/chat/row_target.h"
#include "features/conversation/message_actions.h"
#include "features/conversation/message_menu.h"

#include <QCoroTask>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class MessageMenuFlow {
public:
    // The desktop text selection the menu opened over.
    struct Selected {
        QString words;  // what a quote takes
        QString copy;   // what the copy puts on the clipboard
    };
    // What the entries do that belongs to the screen.
    struct Acts {
        std::function<void(const ChatMessagePtr& message, const QString& key)> react;
        std::function<void(const ChatMessagePtr& message)> reply;
        std::function<void(ChatMessagePtr message, QString words)> quote;
        std::function<void(const ChatMessagePtr& message)> copy;
        std::function<void(std::vector<ChatMessagePtr> messages)> forward;
        std::function<void(ChatMessagePtr message, bool pin)> pin;
        std::function<void(const ChatMessagePtr& message)> edit;
        std::function<void(std::vector<ChatMessagePtr> messages)> remove;
        std::function<void(const QString& eventId)> select;
        std::function<void(ChatMessagePtr message)> translate;
        std::function<void(const QString& eventId)> cancelDownload;
        std::function<void(ChatMessagePtr message)> saveAs;
        std::function<void(ChatMessagePtr message)> copyImage;
        std::function<void(ChatMessagePtr message)> showInFolder;
        std::function<void(ChatMessagePtr message)> save;
        // The chosen messages as copied text; empty: nothing to copy.
        std::function<QString()> chosenCopy;
        std::function<void()> clearChosen;
        std::function<void(const StickerRef& sticker, bool favorite)> faveSticker;
        // Takes the user's vote in the message's poll back.
        std::function<void(ChatMessagePtr message)> retractVote;
    };
    struct Uses {
        // The screen; the menu covers its window.
        QWidget* host = nullptr;
        bool desktop = false;
        // The chat's row as the list last gave it; none until it came.
        std::function<ChatSummaryPtr()> summary;
        // Who has seen a message, as the service tells.
        std::function<QCoro::Task<std::vector<Person>>(QString eventId)> readers;
        // Asks which entry: ask() by default, a test's answer instead; none: dismissed.
        std::function<QCoro::Task<std::optional<MenuChoice>>(const std::vector<MessageAction>& actions, QPoint at)>
            question;
        // The strip's reactions where the user may react.
        std::function<std::vector<QString>()> reactions;
        std::function<bool(const QString& eventId)> downloading;
        std::function<bool()> canPin;
        // The message is among the pins the bar stands for.
        std::function<bool(const QString& eventId)> pinned;
        std::function<bool()> canTranslate;
        // Whether the user's vote in the message's poll can be taken back.
        std::function<bool(const ChatMessage& message)> canRetractVote;
        // Whether the message's sticker is a favourite; none: no sticker groups.
        std::function<std::optional<bool>(const ChatMessagePtr& message)> stickerFavorite;
        // The message is among the chosen ones, and all of them, oldest first.
        std::function<bool(const QString& eventId)> isChosen;
        std::function<std::vector<ChatMessagePtr>()> chosen;
        // The album a message belongs to (the message alone outside one).
        std::function<std::vector<ChatMessagePtr>(const ChatMessagePtr& message)> album;
        // The desktop text selection in this message under the pointer; none elsewhere.
        std::function<std::optional<Selected>(const QString& eventId, QPointF pointer)> selectionUnder;
        // What the list has under the pointer (its viewport's coordinates).
        std::function<std::optional<bubble::RowTarget>(QPointF pointer)> targetAt;
        // Where the list's viewport sits in the window, and the keyboard's inset.
        std::function<QPointF()> listOffset;
        std::function<double()> bottomInset;
        // The pictures of readers and picture reactions; none: empty squares.
        std::shared_ptr<AvatarCache> avatars;
        GroupRef<MediaOps> media;
        Acts acts;
    };

    explicit MessageMenuFlow(Uses uses);
    ~MessageMenuFlow();
    MessageMenuFlow(const MessageMenuFlow&) = delete;
    MessageMenuFlow& operator=(const MessageMenuFlow&) = delete;

    // Opens the menu of a message; at: where it opens, pointer: where the
    // pointer was in the list's viewport (none: a tap), for the link and the
    // selection under it; outline: the bubble in the list's viewport, which
    // the menu leaves unveiled.
    void open(const ChatMessagePtr& message, QPoint at, std::optional<QPointF> pointer = std::nullopt,
              QPainterPath outline = {});
    // The menu over the window with the strip and the rows open() prepared.
    QCoro::Task<std::optional<MenuChoice>> ask(std::vector<MessageAction> actions);
    // Carries out the chosen entry.
    void act(const ChatMessagePtr& message, MenuChoice choice);
    // The open menu is closed with its chat.
    void close();

    const std::vector<QString>& reactions() const { return reactions_; }
    const std::optional<LinkUnder>& link() const { return link_; }
    const std::vector<Person>& readers() const { return readers_; }
    bool isGroup() const { return isGroup_; }
    MessageMenu* opened() const { return opened_; }

private:
    QCoro::Task<void> learnReaders(int asked, QString eventId);
    QCoro::Task<void> askAndAct(ChatMessagePtr message, std::vector<MessageAction> offered, QPoint at);

    Uses uses_;
    std::vector<QString> reactions_;
    std::optional<LinkUnder> link_;
    ChatMessagePtr message_;
    std::vector<Person> readers_;
    bool isGroup_ = false;
    QPainterPath outline_;
    std::optional<QPointF> pointer_;
    // The desktop text selection the menu opened over, in this message.
    bool overSelection_ = false;
    Selected selected_;
    // Answers of an older menu's readers are dropped.
    int generation_ = 0;
    QPointer<MessageMenu> opened_;
    TaskScope tasks_;
};

} // namespace tolm
