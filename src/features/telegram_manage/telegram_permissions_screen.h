#pragma once
// What ordinary members of a group may do, and for Telegram supergroups and
// forums the slow mode between two messages of one member. Edits stay on
// the page until "Done", which sends the whole set of rights (rights the
// page does not show keep what the chat had) and the slow mode only when it
// moved; nothing changed closes the page without a request.
// Telegram supergroups and forums also list the exceptions, the members
// with rights of their own (the first 50 restricted), each opening the
// restrict page; a saved restriction loads them again.
// Element keys: "tg-permissions", "permissions-save", "permission-" + the
// right's wire key, "permissions-slow", "permissions-slow-info",
// "permissions-add-exception", "permissions-exceptions".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/telegram/telegram_chat_info.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QSlider;

namespace tolm {

class GroupedScaffold;
class ProviderContainer;
class SectionNote;
class SwitchRow;

// What Done sends: the rights and the slow mode (none: unchanged), or
// nothing at all when neither moved from what the chat has.
struct TelegramPermissionsChange {
    TelegramMemberRights rights;
    std::optional<std::chrono::seconds> slowMode;

    bool operator==(const TelegramPermissionsChange&) const = default;
};
std::optional<TelegramPermissionsChange> telegramPermissionsChange(const TelegramChatInfo& info,
                                                                   const std::optional<TelegramMemberRights>& edited,
                                                                   std::optional<int> step);

class TelegramPermissionsScreen : public QWidget {
    Q_OBJECT
public:
    TelegramPermissionsScreen(ProviderContainer& container, QString chatId, QWidget* parent = nullptr);
    ~TelegramPermissionsScreen() override;

    const std::optional<TelegramChatInfo>& info() const { return info_; }
    void setInfo(std::optional<TelegramChatInfo> info);
    // The rights as the switches show them.
    TelegramMemberRights shownRights() const;
    int shownStep() const;
    void setRight(TelegramMemberRight right, bool on);
    void setStep(int step);
    bool busy() const { return busy_; }
    SwitchRow* switchOf(TelegramMemberRight right) const;
    QSlider* slider() const { return slider_; }
    const std::vector<TelegramMember>& exceptions() const { return exceptions_; }
    void save();

Q_SIGNALS:
    void backRequested();

private:
    void rebuild();
    void close();
    QCoro::Task<void> saving();
    QCoro::Task<void> loadExceptions();
    QCoro::Task<void> addException();
    QCoro::Task<void> openException(TelegramMember member);

    ProviderContainer& container_;
    QString chatId_;
    std::shared_ptr<ChatService> service_;
    std::optional<TelegramChatInfo> info_;
    std::optional<TelegramMemberRights> edited_;
    std::optional<int> step_;
    bool busy_ = false;
    bool closed_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    QWidget* save_ = nullptr;
    std::map<TelegramMemberRight, QPointer<SwitchRow>> switches_;
    QSlider* slider_ = nullptr;
    std::vector<QPointer<QLabel>> stepLabels_;
    SectionNote* slowNote_ = nullptr;
    std::vector<TelegramMember> exceptions_;
    Subscription infoWatch_;
    TaskScope tasks_;
};

} // namespace tolm
