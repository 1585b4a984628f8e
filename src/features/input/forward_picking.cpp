/*
 * Holds a chat picker's state (selection, search text, tab, open forum) and ends it through
 * finish(), which both a single tap and send() reach. finish() starts a task that puts a real id
 * on a row without one, then hands the choice to onFinished. Changes to the selection, search, tab
 * and forum are told through onChanged, and the finishing flag turns away a second finish while
 * the first still runs.
 */
#include "features/input/forward_picking.h"

#include "data/chat_exception.h"

#include <algorithm>

namespace tolm {

ForwardPicking::ForwardPicking(bool many, std::function<QCoro::Task<QString>()> savedId)
    : many_(many), savedId_(std::move(savedId)) {}

bool ForwardPicking::isChosen(const ChatSummary& chat) const {
    return std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) { return c->id == chat.id; });
}

void ForwardPicking::tapped(const ChatSummaryPtr& chat) {
    if (!chat) return;
    if (chat->isForum) {
        if (!choosing()) openForum(chat);
        return;
    }
    if (refused(*chat)) return;
    if (choosing()) {
        toggle(chat);
        return;
    }
    // Saved messages are sent to at once; another chat gets sendNow false, so the forward waits
    // there.
    finish({chat}, chat->isSaved || chat->isTelegramSaved);
}

void ForwardPicking::toggle(const ChatSummaryPtr& chat) {
    if (!many_ || !chat || chat->isForum || forum) return;
    auto it = std::find_if(chosen.begin(), chosen.end(), [&](const auto& c) { return c->id == chat->id; });
    // Removal comes before the encryption check, so a chat already chosen can be dropped without
    // an error.
    if (it != chosen.end()) chosen.erase(it);
    else if (refused(*chat)) return;
    else chosen.push_back(chat);
    changed();
}

bool ForwardPicking::refused(const ChatSummary& chat) {
    // The app cannot encrypt: forwarding there would put the messages into it as plaintext.
    if (!chat.isEncrypted) return false;
    if (onError) onError(std::make_exception_ptr(ChatException(ChatError::encryptedChat)));
    return true;
}

bool ForwardPicking::search(const QString& text) {
    if (text == searchText) return false;
    searchText = text;
    changed();
    return true;
}

bool ForwardPicking::selectTab(const QString& id) {
    if (id == tab) return false;
    tab = id;
    changed();
    return true;
}

void ForwardPicking::openForum(const ChatSummaryPtr& chat) {
    forum = chat;
    searchText.clear();
    changed();
}

void ForwardPicking::leaveForum() {
    forum.reset();
    searchText.clear();
    changed();
}

void ForwardPicking::send(const QString& comment) { finish(chosen, true, comment); }

void ForwardPicking::finish(std::vector<ChatSummaryPtr> chats, bool sendNow, QString comment) {
    if (finishing || chats.empty()) return;
    finishing = true;
    tasks_.spawn(runFinish(std::move(chats), sendNow, std::move(comment)));
}

QCoro::Task<> ForwardPicking::runFinish(std::vector<ChatSummaryPtr> chats, bool sendNow, QString comment) {
    try {
        for (auto& c : chats) {
            if (!c->id.isEmpty()) continue;
            const QString id = co_await tasks_.run(savedId_());
            // The summary is shared with other holders of the pointer, so the id goes into a copy.
            auto saved = std::make_shared<ChatSummary>(*c);
            saved->id = id;
            c = saved;
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        finishing = false;
        if (onError) onError(std::current_exception());
        co_return;
    } catch (...) {
        finishing = false;
        throw;
    }
    // Cleared before the callback, so a listener sees the work as done; no member is touched after
    // the call.
    finishing = false;
    if (onFinished) onFinished(ForwardChoice{std::move(chats), trimmedText(comment), sendNow});
}

} // namespace tolm
