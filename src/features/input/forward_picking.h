#pragma once
// Choosing where forwarded messages go: a tap on one chat finishes at once,
// a long press starts choosing several, which go with an optional comment;
// forums open to list their topics.

#include "base/task_scope.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>


namespace tolm {

struct ForwardChoice {
    std::vector<ChatSummaryPtr> chats;  // in the order chosen, each with a real id
    QString comment;                    // trimmed
    bool sendNow = false;               // false: leave a pending forward in the one chat
};

class ForwardPicking {
public:
    // savedId finds or makes the own saved messages chat (for the placeholder row).
    ForwardPicking(bool many, std::function<QCoro::Task<QString>()> savedId);

    QString tab = QStringLiteral("all");
    QString searchText;
    std::vector<ChatSummaryPtr> chosen;
    ChatSummaryPtr forum;
    bool finishing = false;

    bool choosing() const { return !chosen.empty(); }
    bool isChosen(const ChatSummary& chat) const;

    void tapped(const ChatSummaryPtr& chat);
    void toggle(const ChatSummaryPtr& chat);
    // Answers whether the text changed.
    bool search(const QString& text);
    // Answers whether the tab changed.
    bool selectTab(const QString& id);
    void openForum(const ChatSummaryPtr& chat);
    void leaveForum();
    void send(const QString& comment);
    void finish(std::vector<ChatSummaryPtr> chats, bool sendNow, QString comment = {});

    std::function<void(ForwardChoice)> onFinished;
    std::function<void(std::exception_ptr)> onError;  // a failed lookup of saved messages, a refused target
    std::function<void()> onChanged;

private:
    // An encrypted target is told through onError and not taken.
    bool refused(const ChatSummary& chat);
    QCoro::Task<> runFinish(std::vector<ChatSummaryPtr> chats, bool sendNow, QString comment);
    void changed() {
        if (onChanged) onChanged();
    }

    bool many_;
    std::function<QCoro::Task<QString>()> savedId_;
    TaskScope tasks_;
};

} // namespace tolm
