#pragma once
// The questions the open chat asks: deleting messages (with the offer to
// delete for everyone), clearing a chat's history and deleting the chat (with
// what each network keeps, and the choice to do it for the other person too),
// and the day to jump to.

#include "data/models.h"
#include "features/conversation/jump_to_date.h"
#include "widgets/dialogs.h"

#include <QCoroTask>
#include <QDate>

#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace tolm {

class WheelPicker;

struct DeleteChoice {
    bool forEveryone = false;
};

// Keys: "delete-messages-dialog", "delete-for-all", "delete-confirm".
class DeleteMessagesDialog : public ThemedDialog {
    Q_OBJECT
public:
    // offer: the check row for everyone; peer: the direct chat's first name.
    DeleteMessagesDialog(int count, bool offer, const std::optional<QString>& peer, QWidget* parent = nullptr);
    QCheckBox* forAll() const { return forAll_; }
    DialogButton* deleteButton() const { return delete_; }
    DeleteChoice choice() const;

private:
    QCheckBox* forAll_ = nullptr;
    DialogButton* delete_ = nullptr;
};

QCoro::Task<std::optional<DeleteChoice>> askDeleteMessages(QWidget* parent, int count, bool offer,
                                                          std::optional<QString> peer);

// ---- clearing the history

struct HistoryClearing {
    bool forAll = false;  // the other person's copy too (Telegram direct chats)
    bool operator==(const HistoryClearing&) const = default;
};

class AppLocalizations;
class ChatService;

// A forum shown as one chat and a forum's topic are not cleared.
bool canClearChatHistory(const ChatSummary& chat);
// A Telegram direct chat but the saved messages: the partner's copy may go too.
bool offersClearForAll(const ChatSummary& chat);
QString clearHistoryQuestion(const AppLocalizations& l10n, const ChatSummary& chat);
// How far the clearing reaches on the chat's network; none where it reaches everywhere.
std::optional<QString> clearHistoryNote(const AppLocalizations& l10n, const ChatSummary& chat);

// Keys: "clear-history-dialog", "clear-history-note", "clear-history-also",
// "clear-history-confirm".
class ClearHistoryDialog : public ThemedDialog {
    Q_OBJECT
public:
    ClearHistoryDialog(const QString& question, const std::optional<QString>& note,
                       const std::optional<QString>& alsoLabel, QWidget* parent = nullptr);
    QCheckBox* also() const { return also_; }
    DialogButton* confirmButton() const { return confirm_; }
    HistoryClearing choice() const;

private:
    QCheckBox* also_ = nullptr;
    DialogButton* confirm_ = nullptr;
};

// One chat or several; none when the user backs out.
ClearHistoryDialog* makeClearHistoryDialog(QWidget* parent, const std::vector<ChatSummaryPtr>& chats);
QCoro::Task<std::optional<HistoryClearing>> confirmClearHistory(QWidget* parent, std::vector<ChatSummaryPtr> chats);

// ---- deleting the chat

struct ChatDeletion {
    bool forBoth = false;  // the other person's side too (bridged direct chats)
    bool operator==(const ChatDeletion&) const = default;
};

// "Delete chat" for a direct chat, "Delete and leave" for any other.
QString deleteChatLabel(const AppLocalizations& l10n, const ChatSummary& chat);

// The question for a bridged direct chat, with the box for both sides.
// Keys: "telegram-delete-dialog", "telegram-delete-also", "delete-chat-confirm".
class BridgedDeleteDialog : public ThemedDialog {
    Q_OBJECT
public:
    BridgedDeleteDialog(const QString& title, QWidget* parent = nullptr);
    QCheckBox* also() const { return also_; }
    DialogButton* confirmButton() const { return confirm_; }
    ChatDeletion choice() const;

private:
    QCheckBox* also_ = nullptr;
    DialogButton* confirm_ = nullptr;
};

// The dialog that asks before deleting this chat: the bridged direct chat's
// own, else the confirmation worded for the chat (confirm key
// "delete-chat-confirm").
ThemedDialog* makeDeleteChatDialog(QWidget* parent, const ChatSummary& chat);
QCoro::Task<std::optional<ChatDeletion>> confirmDeleteChat(QWidget* parent, ChatSummaryPtr chat);

// ---- a message the bridge did not deliver

// Titled with where it was not sent; "Delete" (destructive) and "Retry".
// Keys: "not-sent-dialog", "failed-delete", "failed-retry".
ThemedDialog* makeNotSentDialog(QWidget* parent, const QString& title);
// True to retry, false to delete; none when dismissed.
QCoro::Task<std::optional<bool>> askNotSent(QWidget* parent, QString title);

// A bottom sheet with day, month and year wheels from the first day of the
// calendar up to today, and "Jump to Date".
// Keys: "jump-to-date-sheet", "jump-day", "jump-month", "jump-year", "jump-to-date".
class JumpToDateSheet : public QDialog {
    Q_OBJECT
public:
    JumpToDateSheet(QDate today, QWidget* parent = nullptr);
    const JumpToDate& model() const { return model_; }
    WheelPicker* day() const { return day_; }
    WheelPicker* month() const { return month_; }
    WheelPicker* year() const { return year_; }
    QPushButton* goButton() const { return go_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    JumpToDate model_;
    WheelPicker* day_;
    WheelPicker* month_;
    WheelPicker* year_;
    QPushButton* go_;
};

QCoro::Task<std::optional<QDate>> askJumpDate(QWidget* parent, QDate today);

} // namespace tolm
