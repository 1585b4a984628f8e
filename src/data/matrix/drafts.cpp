/*
 * Reads message drafts from the account data of joined rooms, streams them as a map by room id,
 * and stores new ones there with a copy sent to Telegram where the chat has a portal. The stream
 * sends the full map each time, first once the chats are known and then after a sync that carries
 * a draft. setDraft runs write under the core's guard, and write stores the draft in Matrix before
 * it turns to Telegram.
 */
#include "data/matrix/drafts.h"

#include "base/json_read.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/matrix/core.h"
#include "data/matrix/telegram_portal.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"

#include <QTimeZone>

namespace tolm::matrix_service {

namespace {

std::map<QString, ChatDraft> draftsIn(const mx::Client& client) {
    std::map<QString, ChatDraft> out;
    const QString type = QString::fromLatin1(kDraftType);
    for (const auto& room : client.rooms()) {
        if (!room || room->membership() != mx::Membership::join) continue;
        auto data = room->accountData(type);
        if (!data) continue;
        // Content that holds none of the draft's keys is no draft (not even a cleared one).
        const auto& content = data->content();
        if (!content.is_object() || !(content.contains("text") || content.contains("reply_to") || content.contains("ts")))
            continue;
        if (auto draft = draftOf(content)) out.emplace(room->id(), std::move(*draft));
    }
    return out;
}

// The feed owns its subscriptions, so they last as long as it does. emitted tells whether a first
// map has gone out.
struct DraftsFeed final : Feed<std::map<QString, ChatDraft>> {
    bool emitted = false;
    std::vector<Subscription> watches;
};

bool carriesDraft(const mx::SyncUpdate& update) {
    const QString type = QString::fromLatin1(kDraftType);
    for (const auto& room : update.join)
        for (const auto& e : room.accountData)
            if (e && e->type() == type) return true;
    return false;
}

} // namespace

std::map<QString, ChatDraft> Drafts::currentDrafts() const { return draftsIn(*client_); }

FeedPtr<std::map<QString, ChatDraft>> Drafts::watchDrafts() {
    auto feed = std::make_shared<DraftsFeed>();
    std::weak_ptr<DraftsFeed> weak = feed;
    Core* c = &core;
    // emit is stored in callbacks that the feed owns, so it holds the feed weakly to avoid a
    // cycle. The token is checked before the raw core and client pointers are used.
    auto emit = [weak, c, client = client_.get(), token = core.tasks().token()] {
        auto f = weak.lock();
        if (!f || token.cancelled() || !c->loginRun().chatsKnown()) return;
        f->emitted = true;
        f->emit(draftsIn(*client));
    };
    emit();
    feed->watches.push_back(client_->syncs().listen([weak, emit](const mx::SyncUpdatePtr& update) {
        auto f = weak.lock();
        if (!f) return;
        // Until the first map is out each sync tries again, as the chats may have become known;
        // after that only a sync with a draft in it is worth reading the rooms for.
        if (!f->emitted || (update && carriesDraft(*update))) emit();
    }));
    feed->watches.push_back(core.chatsChanged().stream().listen([weak, emit](const std::optional<QString>&) {
        auto f = weak.lock();
        // Chat changes serve only to get the first map out.
        if (f && !f->emitted) emit();
    }));
    return feed;
}

QCoro::Task<void> Drafts::setDraft(QString chatId, ChatDraft draft) {
    auto action = [this, chatId, draft]() { return write(chatId, draft); };
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await core.tasks().run(std::move(guarded));
}

QCoro::Task<void> Drafts::write(QString chatId, ChatDraft draft) {
    auto room = core.room(chatId);
    if (client_->userId().isEmpty()) throw ChatException(ChatError::unknown, QStringLiteral("drafts: signed out"));
    const QString type = QString::fromLatin1(kDraftType);
    nlohmann::json content(draftContent(draft));
    auto put = room->setAccountData(type, content);
    // The local copy is set only after the upload, so a put that throws leaves the room's data as
    // it was. content is copied into the put and can be moved afterwards.
    co_await core.tasks().run(std::move(put));
    room->setAccountDataLocally(type, std::move(content));

    // The user's other Telegram apps show the draft too.
    if (core.telegramRouteMissing(TelegramRoute::draft)) co_return;
    auto portal = telegramPortalOf(core, *room);
    if (!portal) co_return;
    Core* shared = &core;
    mirrorToTelegram(core, [shared, portal = *portal, draft]() -> QCoro::Task<void> {
        auto call = shared->telegram().saveDraft(portal.roomId, portal.login, draft.replyTo, draft.text,
                                                 draft.time.toMSecsSinceEpoch());
        const bool done = co_await shared->tasks().run(std::move(call));
        // Noted so that the check above can end later writes before they look for a portal.
        if (!done) shared->noteTelegramRouteMissing(TelegramRoute::draft);
    });
}

} // namespace tolm::matrix_service
