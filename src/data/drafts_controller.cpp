/*
 * Keeps the started account's drafts in memory and reconciles three parties: the composer through
 * save, the server through fromServer, and the device store through persist. A changed draft is
 * marked unsent and held; releasing it publishes it and starts a send pass, which clears the mark
 * once the server has taken that same draft. Sending waits until a first server batch has arrived,
 * so newer server drafts can win before anything is sent. The document is assembled from encoded
 * pieces, with other accounts' parts carried along as text.
 */
#include "data/drafts_controller.h"

#include "base/json_read.h"
#include "data/draft_codec.h"
#include "data/ops/draft_ops.h"
#include "data/preference_stores.h"

#include <algorithm>
#include <string>

namespace tolm {

namespace {

using OJson = nlohmann::ordered_json;

// Reads one account's part of the document, skipping each entry that is not usable and keeping the
// rest in order. An empty draft is kept only while unsent: it is a clearing the server has yet to
// receive.
std::vector<std::pair<QString, DraftsController::Kept>> keptOf(const std::string& text) {
    std::vector<std::pair<QString, DraftsController::Kept>> out;
    const auto parsed = json::parse(std::string_view(text));
    if (!parsed || !parsed->is_object()) return out;
    const OJson entries(*parsed);
    for (const auto& [key, entry] : entries.items()) {
        if (!entry.is_object()) continue;
        const OJson* stored = json::member(entry, "draft");
        if (!stored || !stored->is_object()) continue;
        auto draft = draftOf(*stored);
        if (!draft) continue;
        const bool unsent = json::boolean(entry, "unsent").value_or(false);
        if (draft->isEmpty() && !unsent) continue;
        out.emplace_back(json::qstr(key), DraftsController::Kept{std::move(*draft), unsent});
    }
    return out;
}

} // namespace

// The newer time wins, and a missing time counts as 0. On a tie the server wins unless the local
// draft is unsent: with both at 1000 an unsent local draft stays, while a server draft at 1001
// replaces it. An empty server draft without a time clears only a draft that has been sent.
bool serverDraftWins(const std::optional<ChatDraft>& local, const ChatDraft& server, bool localUnsent) {
    if (!local) return true;
    const qint64 serverMs = server.time.isValid() ? server.time.toMSecsSinceEpoch() : 0;
    if (server.isEmpty() && serverMs == 0) return !localUnsent;
    const qint64 localMs = local->time.isValid() ? local->time.toMSecsSinceEpoch() : 0;
    if (serverMs != localMs) return serverMs > localMs;
    return !localUnsent;
}

DraftsController::DraftsController(DraftStore& store) : store_(store) {
    if (const auto& text = store_.initial()) {
        if (auto doc = json::parse(*text); doc && doc->is_object()) {
            const OJson document(*doc);
            for (const auto& [account, entries] : document.items()) accounts_.emplace_back(account, entries.dump());
        }
    }
    // Until an account starts there are no drafts to show, and listeners are told so.
    publish();
}

DraftsController::~DraftsController() = default;

// Order matters: the old account's drafts are encoded from kept_ and encoded_ before those are
// cleared, and the old watches and passes end before the new account's state is set up.
void DraftsController::start(std::optional<QString> account, DraftOps* ops, Feed<ConnectionStatus>* connection) {
    // The leaving account's drafts go back into the document as they are now.
    if (account_) {
        const std::string key = account_->toStdString();
        auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const auto& a) { return a.first == key; });
        // An account without drafts loses its entry instead of leaving an empty object in the
        // document.
        if (kept_.empty()) {
            if (it != accounts_.end()) accounts_.erase(it);
        } else if (it != accounts_.end()) {
            it->second = keptText();
        } else {
            accounts_.emplace_back(key, keptText());
        }
    }
    encoded_.clear();
    watches_.clear();
    serverFeed_.reset();
    passes_ = std::make_unique<TaskScope>();
    account_ = std::move(account);
    ops_ = ops;
    held_.clear();
    server_.clear();
    serverSeen_ = false;
    // A cancelled pass leaves this flag set, and sendPending would then refuse every pass for the
    // new account.
    sending_ = false;
    lastConnection_.reset();
    kept_.clear();
    othersText_.clear();
    const std::string started = account_ ? account_->toStdString() : std::string();
    for (const auto& [key, text] : accounts_) {
        if (account_ && key == started) {
            kept_ = keptOf(text);
            continue;
        }
        // Builds members without the outer braces, such as "a":{...},"b":{...}, for documentText
        // to place inside its own.
        if (!othersText_.empty()) othersText_ += ',';
        othersText_ += OJson(key).dump();
        othersText_ += ':';
        othersText_ += text;
    }
    // Stored drafts are shown right away, before any server batch.
    publish();
    if (!account_) return;
    if (ops_) {
        serverFeed_ = ops_->watchDrafts();
        // Stream errors are ignored: the next batch brings the whole map again.
        watches_.push_back(serverFeed_->listen([this](const std::map<QString, ChatDraft>& m) { fromServer(m); },
                                               [](std::exception_ptr) {}));
    }
    if (connection) {
        // Only a return to connected counts. The first status after a start has no predecessor and
        // sends nothing; the first server batch does that through fromServer.
        watches_.push_back(connection->listen([this](const ConnectionStatus& status) {
            const bool turned = status == ConnectionStatus::connected && lastConnection_ &&
                                *lastConnection_ != ConnectionStatus::connected;
            lastConnection_ = status;
            if (turned) sendPending();
        }));
    }
}

auto DraftsController::find(const QString& chatId) -> std::vector<std::pair<QString, Kept>>::iterator {
    return std::find_if(kept_.begin(), kept_.end(), [&](const auto& e) { return e.first == chatId; });
}

auto DraftsController::find(const QString& chatId) const -> std::vector<std::pair<QString, Kept>>::const_iterator {
    return std::find_if(kept_.begin(), kept_.end(), [&](const auto& e) { return e.first == chatId; });
}

// A change is judged without the time, so saving equal content keeps the old time and mark. Typing
// "hi" with now false stores and holds it; saving "hi" again with now true changes nothing but
// still releases, publishes and sends it. Emptying a known draft keeps an empty unsent entry, so
// that the clearing reaches the server too.
void DraftsController::save(const QString& chatId, const ChatDraft& draft, bool now) {
    if (!account_) return;
    auto it = find(chatId);
    const bool changed = it != kept_.end() ? !it->second.draft.sameAs(draft) : !draft.isEmpty();
    if (changed) {
        if (it != kept_.end()) it->second = Kept{draft, true};
        else kept_.emplace_back(chatId, Kept{draft, true});
        held_.insert(chatId);
        persist();
    }
    if (now && held_.erase(chatId) > 0) {
        publish();
        sendPending();
    }
}

std::optional<ChatDraft> DraftsController::of(const QString& chatId) const {
    auto it = find(chatId);
    if (it == kept_.end() || it->second.draft.isEmpty()) return std::nullopt;
    return it->second.draft;
}

std::map<QString, ChatDraft> DraftsController::shownMap() const {
    std::map<QString, ChatDraft> out;
    for (const auto& [chat, kept] : kept_)
        if (!kept.draft.isEmpty() && !held_.count(chat)) out.emplace(chat, kept.draft);
    return out;
}

void DraftsController::publish() { shown_.emitIfChanged(shownMap()); }

const std::string& DraftsController::entryText(const QString& chatId, const Kept& kept) const {
    auto it = encoded_.find(chatId);
    // The comparison covers the time and the unsent mark as well, since both are part of the
    // encoded entry. The returned reference holds until this chat's entry is encoded again or
    // removed.
    if (it == encoded_.end() || !(it->second.first == kept)) {
        OJson entry = {{"draft", draftContent(kept.draft)}};
        if (kept.unsent) entry["unsent"] = true;
        it = encoded_.insert_or_assign(chatId, std::pair(kept, entry.dump())).first;
    }
    return it->second.second;
}

std::string DraftsController::keptText() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [chat, kept] : kept_) {
        if (!std::exchange(first, false)) out += ',';
        out += OJson(chat.toStdString()).dump();
        out += ':';
        out += entryText(chat, kept);
    }
    out += '}';
    return out;
}

QString DraftsController::documentText() const {
    // Only a changed draft is encoded again; the rest are pieces of text.
    std::string out = "{";
    out += othersText_;
    // The separating comma is needed only when both sides have members. With no drafts at all the
    // result is "{}".
    if (account_ && !kept_.empty()) {
        if (!othersText_.empty()) out += ',';
        out += OJson(account_->toStdString()).dump();
        out += ':';
        out += keptText();
    }
    out += '}';
    return QString::fromStdString(out);
}

void DraftsController::persist() {
    if (!account_) return;
    // Cached text of chats no longer kept is pruned once the cache outgrows kept_. Leftovers until
    // then are harmless to the document, because keptText walks kept_.
    if (encoded_.size() > kept_.size()) {
        std::set<QString> chats;
        for (const auto& entry : kept_) chats.insert(entry.first);
        std::erase_if(encoded_, [&](const auto& e) { return !chats.count(e.first); });
    }
    // The in-memory drafts stay authoritative: a failed write is dropped. The
    // store writes on its own thread; this only hands it the text.
    writes_.spawn([](DraftStore& store, QString text) -> QCoro::Task<> {
        // The store and the text come in as parameters, which live on in the coroutine frame;
        // captures would end with the temporary lambda while the write still waits.
        try {
            co_await store.save(std::move(text));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
    }(store_, documentText()));
}

// Merges a batch chat by chat; a chat missing from the batch keeps its local draft.
void DraftsController::fromServer(const std::map<QString, ChatDraft>& serverDrafts) {
    serverSeen_ = true;
    bool changed = false;
    for (const auto& [chat, server] : serverDrafts) {
        auto known = server_.find(chat);
        // A draft already seen is not weighed again, so a repeated batch does not touch what was
        // saved since.
        if (known != server_.end() && known->second == server) continue;
        server_[chat] = server;
        auto it = find(chat);
        // The server holds exactly the local draft, time included, so there is nothing left to
        // send.
        if (it != kept_.end() && it->second.draft.time == server.time && it->second.draft.sameAs(server)) {
            if (it->second.unsent) {
                it->second.unsent = false;
                changed = true;
            }
            continue;
        }
        const std::optional<ChatDraft> local = it != kept_.end() ? std::optional(it->second.draft) : std::nullopt;
        const bool localUnsent = it != kept_.end() && it->second.unsent;
        if (!serverDraftWins(local, server, localUnsent)) continue;
        if (!server.isEmpty()) {
            if (it != kept_.end()) it->second = Kept{server, false};
            else kept_.emplace_back(chat, Kept{server, false});
            changed = true;
        } else if (it != kept_.end()) {
            kept_.erase(it);
            changed = true;
        }
        // The held local draft has been replaced or cleared; left in held_, the chat would stay
        // hidden from shownMap.
        if (held_.erase(chat) > 0) changed = true;
    }
    if (changed) {
        persist();
        publish();
    }
    // Runs even when nothing changed: this batch may be the first, which is what lets local drafts
    // go out.
    sendPending();
}

void DraftsController::sendPending() {
    if (sending_ || !serverSeen_ || !account_ || !ops_ || !passes_) return;
    passes_->spawn(sendPass());
}

// Sends unsent, released drafts one at a time and searches from the start after each, because
// kept_ can change during the wait. For the same reason the chat and draft are copied before it,
// and found again after it.
QCoro::Task<> DraftsController::sendPass() {
    const QString account = *account_;
    DraftOps* ops = ops_;
    TaskScope& scope = *passes_;
    sending_ = true;
    try {
        for (;;) {
            if (account_ != account) break;
            auto next = std::find_if(kept_.begin(), kept_.end(),
                                     [&](const auto& e) { return e.second.unsent && !held_.count(e.first); });
            if (next == kept_.end()) break;
            const QString chat = next->first;
            const ChatDraft sent = next->second.draft;
            co_await scope.run(ops->setDraft(chat, sent));
            if (account_ != account) break;
            // Recorded so that the server's echo of this draft is skipped in fromServer.
            server_[chat] = sent;
            auto it = find(chat);
            // A draft edited during the send stays unsent and is picked up by a later turn or
            // pass. A delivered clearing has done its work and is removed. Nothing is published,
            // as the shown map contains neither empty drafts nor the unsent mark.
            if (it != kept_.end() && it->second.draft.time == sent.time && it->second.draft.sameAs(sent)) {
                if (sent.isEmpty()) kept_.erase(it);
                else it->second.unsent = false;
                persist();
            }
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A failure ends the pass with the draft still unsent, so the next sendPending tries it
        // again.
        sending_ = false;
        throw;
    }
    sending_ = false;
}

} // namespace tolm
