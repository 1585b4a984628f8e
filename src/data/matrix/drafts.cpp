#include "data/matrix/drafts.h"

#include "base/json_read.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/matrix/core.h"
#include "data/matrix/telegram_portal.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/sync_update.h"

#include <QTimeZone>

namespace tolm {

nlohmann::json draftContent(const ChatDraft& draft) {
    nlohmann::json content = nlohmann::json::object();
    if (!draft.text.isEmpty()) content["text"] = draft.text.toStdString();
    if (draft.replyTo) content["reply_to"] = draft.replyTo->toStdString();
    if (draft.time.isValid()) content["ts"] = draft.time.toMSecsSinceEpoch();
    return content;
}

std::optional<ChatDraft> draftOf(const nlohmann::json& content) {
    if (!content.is_object()) return std::nullopt;
    ChatDraft draft;
    bool any = false;
    if (auto text = json::text(content, "text")) {
        draft.text = *text;
        any = true;
    }
    if (auto reply = json::text(content, "reply_to"); reply && !reply->isEmpty()) {
        draft.replyTo = *reply;
        any = true;
    }
    if (const auto* ts = json::member(content, "ts")) {
        if (auto ms = json::checked<qint64>(*ts); ms && *ms >= 0) {
            draft.time = QDateTime::fromMSecsSinceEpoch(*ms);
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return draft;
}

} // namespace tolm

namespace tolm::matrix_service {

namespace {

std::map<QString, ChatDraft> draftsIn(const mx::Client& client) {
    std::map<QString, ChatDraft> out;
    const QString type = QString::fromLatin1(kDraftType);
    for (const auto& room : client.rooms()) {
        if (!room || room->membership() != mx::Membership::join) continue;
        auto data = room->accountData(type);
        if (!data) continue;
        if (auto draft = draftOf(data->content())) out.emplace(room->id(), std::move(*draft));
    }
    return out;
}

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

std::map<QString, ChatDraft> Drafts::currentDrafts() const { return draftsIn(*core.client); }

FeedPtr<std::map<QString, ChatDraft>> Drafts::watchDrafts() {
    auto feed = std::make_shared<DraftsFeed>();
    std::weak_ptr<DraftsFeed> weak = feed;
    Core* c = &core;
    auto emit = [weak, c, token = core.tasks().token()] {
        auto f = weak.lock();
        if (!f || token.cancelled() || !c->loginRun.chatsKnown()) return;
        f->emitted = true;
        f->emit(draftsIn(*c->client));
    };
    emit();
    feed->watches.push_back(core.client->syncs().listen([weak, emit](const mx::SyncUpdatePtr& update) {
        auto f = weak.lock();
        if (!f) return;
        if (!f->emitted || (update && carriesDraft(*update))) emit();
    }));
    feed->watches.push_back(core.chatsChanged().stream().listen([weak, emit](const std::optional<QString>&) {
        auto f = weak.lock();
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
    if (core.client->userId().isEmpty()) throw ChatException(ChatError::unknown, QStringLiteral("drafts: signed out"));
    const QString type = QString::fromLatin1(kDraftType);
    nlohmann::json content = draftContent(draft);
    auto put = room->setAccountData(type, content);
    co_await core.tasks().run(std::move(put));
    room->setAccountDataLocally(type, std::move(content));

    // The user's other Telegram apps show the draft too.
    if (core.telegramRouteMissing.draft) co_return;
    auto portal = telegramPortalOf(core, *room);
    if (!portal) co_return;
    Core* shared = &core;
    mirrorToTelegram(core, [shared, portal = *portal, draft]() -> QCoro::Task<void> {
        auto call = shared->telegram().saveDraft(portal.roomId, portal.login, draft.replyTo, draft.text,
                                                 draft.time.toMSecsSinceEpoch());
        const bool done = co_await shared->tasks().run(std::move(call));
        if (!done) shared->telegramRouteMissing.draft = true;
    });
}

} // namespace tolm::matrix_service
