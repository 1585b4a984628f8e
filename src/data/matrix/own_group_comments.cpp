/*
 * Carries the comment calls under a channel post to the Telegram bridge. A call looks up the
 * chat's portal, then builds a bridge request from the portal's room id and login and awaits it in
 * the core's task scope. Listing, joining, sending and reacting run inside guarded and fail with
 * commentsGone for a chat that is no portal. Marking comments as read is handed to
 * mirrorToTelegram instead, returns no task and ignores such a chat.
 */
#include "data/matrix/own_groups.h"

// The comment operations of OwnGroups: every call goes to the Telegram
// bridge for the channel's portal, as the portal's own login.

#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/telegram_comment_routes.h"
#include "data/matrix/core.h"
#include "data/matrix/error_guard.h"
#include "data/matrix/telegram_portal.h"

namespace tolm::matrix_service {

namespace {

// A post of a chat that is no portal has no discussion the bridge knows.
TelegramPortal commentsPortalOf(Core& core, const mx::Client& client, const QString& chatId) {
    auto portal = telegramPortalOf(core, client, chatId);
    // Thrown inside the guarded lambdas, so the failure reaches the caller through the awaited
    // task.
    if (!portal) throw ChatException(ChatError::commentsGone, QStringLiteral("telegram: not a Telegram chat"));
    return std::move(*portal);
}

} // namespace

// This function is no coroutine itself: it returns the task of guarded, and its parameters end
// with that return. The lambda therefore captures copies of them; references would dangle once the
// task resumes.
QCoro::Task<CommentsPage> OwnGroups::telegramComments(QString chatId, QString postId,
                                                         std::optional<std::int64_t> after,
                                                         std::optional<std::int64_t> before) {
    return guarded<CommentsPage>([=, this]() -> QCoro::Task<CommentsPage> {
        const TelegramPortal portal = commentsPortalOf(core, *client_, chatId);
        auto call = telegram_comments::list(core.telegram(), portal.roomId, postId, portal.login, after, before);
        CommentsPage page = co_await core.tasks().run(std::move(call));
        co_return page;
    });
}

QCoro::Task<void> OwnGroups::telegramJoinComments(QString chatId, QString postId) {
    return guarded<void>([=, this]() -> QCoro::Task<void> {
        const TelegramPortal portal = commentsPortalOf(core, *client_, chatId);
        auto call = telegram_comments::join(core.telegram(), portal.roomId, postId, portal.login);
        co_await core.tasks().run(std::move(call));
    });
}

// The caller gets no result and no error to handle, so a chat without a portal is a quiet return
// here.
void OwnGroups::telegramReadComments(QString chatId, QString postId, std::int64_t maxId) {
    const auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) return;
    // The closure takes the core by reference and copies the portal and ids, so it does not depend
    // on this object. The core must outlive it.
    Core& shared = core;
    mirrorToTelegram(core, [&shared, portal = *portal, postId, maxId]() {
        return telegram_comments::read(shared.telegram(), portal.roomId, postId, maxId, portal.login);
    });
}

// The attachment and the replied-to comment are both optional and reach the bridge as given;
// neither is checked here.
QCoro::Task<TelegramComment> OwnGroups::telegramSendComment(QString chatId, QString postId, QString text,
                                                               std::optional<CommentUpload> media,
                                                               std::optional<std::int64_t> replyTo) {
    return guarded<TelegramComment>([=, this]() -> QCoro::Task<TelegramComment> {
        const TelegramPortal portal = commentsPortalOf(core, *client_, chatId);
        auto call =
            telegram_comments::send(core.telegram(), portal.roomId, postId, text, portal.login, media, replyTo);
        TelegramComment made = co_await core.tasks().run(std::move(call));
        co_return made;
    });
}

// Returns the reactions as the bridge answers them, so a caller can replace what it shows instead
// of counting up or down itself. An absent key is passed on as absent.
QCoro::Task<std::vector<Reaction>> OwnGroups::telegramReactComment(QString chatId, QString postId,
                                                                      std::int64_t commentId,
                                                                      std::optional<QString> key) {
    return guarded<std::vector<Reaction>>([=, this]() -> QCoro::Task<std::vector<Reaction>> {
        const TelegramPortal portal = commentsPortalOf(core, *client_, chatId);
        auto call = telegram_comments::react(core.telegram(), portal.roomId, postId, commentId, key, portal.login);
        std::vector<Reaction> reactions = co_await core.tasks().run(std::move(call));
        co_return reactions;
    });
}

} // namespace tolm::matrix_service
