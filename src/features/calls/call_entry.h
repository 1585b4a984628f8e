#pragma once
// Where screens start and answer calls: which chats offer a call, placing a
// call (after asking whether to end one that runs in another chat, and
// after the permission step) and answering the ringing call. Every screen
// that starts or answers a call goes through these.

#include "data/call_service.h"
#include "data/models.h"
#include "features/calls/call_slots.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tolm {

class ProviderContainer;

// A question with a no and a yes button; closing it counts as no.
struct CallQuestion {
    QString title;
    QString text;
    QString no;
    QString yes;
    QString yesKey;  // the yes button's element key
    bool operator==(const CallQuestion&) const = default;
};
// Shows the question over context; true only for yes.
using CallAsk = std::function<QCoro::Task<bool>(QWidget* context, CallQuestion question)>;

// The app's themed dialog with the question's buttons.
QCoro::Task<bool> askCallQuestion(QWidget* context, CallQuestion question);

// Whether the summary's chat shows call buttons: a direct chat with a known
// partner, not a saved chat; on the own network not the official account,
// the agent or the rates bot; on Telegram only with telegramCalls, not a bot
// chat, not a channel and not the service account; never on the others.
bool chatCanCall(const ChatSummary& summary, bool isBotChat, bool telegramCalls, const QString& serverName,
                 const ServiceAccountIds& accounts);

// What starting and answering read; copied into each run.
struct CallEntry {
    std::shared_ptr<CallService> calls;  // none or NoCallService: no calls offered
    std::shared_ptr<CallPermissions> permissions;
    bool telegramCalls = false;
    QString serverName;
    ServiceAccountIds accounts;
    CallAsk ask = askCallQuestion;

    // A call service that places calls is bound.
    bool offered() const;
    bool canCall(const ChatSummary& summary, bool isBotChat = false) const;
};

// The entry as the container holds it.
CallEntry callEntryOf(ProviderContainer& container);

// Places a call from chatId; name is the other side's, for the question only.
QCoro::Task<void> startCall(QPointer<QWidget> context, CallEntry entry, QString chatId, QString name, bool video);
// Answers the current call while it rings here and the permissions allow it.
QCoro::Task<void> answerCall(QPointer<QWidget> context, CallEntry entry);
// The permission step: true when calling may go on. Refused for good, it
// offers the system settings while context is shown.
QCoro::Task<bool> callAllowed(QPointer<QWidget> context, CallEntry entry, bool video);

} // namespace tolm
