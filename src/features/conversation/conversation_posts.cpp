/*
 * Feeds view counts to the message list for the posts on screen of a Telegram broadcast channel.
 * setChat() creates the counters controller, the row watch tells it which posts are visible, and
 * each of its notifications hands the list a lookup into it. The lookup holds a bare pointer to
 * the controller, so the two must be dropped together.
 */
#include "features/conversation/conversation_posts.h"

#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "features/chat/bubble_list_view.h"
#include "features/conversation/post_counters.h"

namespace tolm {

namespace {

// A post of the channel as the counters count it: not a service line,
// neither on its way nor failed.
bool countedPost(const ChatMessage& m) {
    return m.kind != MessageKind::telegramService && m.status != MessageStatus::sending &&
           m.status != MessageStatus::error && m.status != MessageStatus::failed;
}

} // namespace

ConversationPosts::ConversationPosts(bubble::BubbleListView& list, GroupRef<TelegramGroupOps> telegram,
                                     QString chatId, std::shared_ptr<Clock> clock, std::function<bool()> looking,
                                     QObject* parent)
    : QObject(parent), list_(list), telegram_(std::move(telegram)), chatId_(std::move(chatId)),
      clock_(std::move(clock)), looking_(looking ? std::move(looking) : VisibleRowsWatch::listInView(list)),
      watch_(list, {.active = [this] { return controller_ != nullptr; },
                    // An album's comments may stand on any of its messages.
                    .pick = [](const bubble::MessageRow& row, std::set<QString>& into) {
                        // An album of three sent messages registers three ids; one that is still
                        // sending is left out until a later look at the rows.
                        for (const ChatMessage& item : row.items())
                            if (countedPost(item)) into.insert(item.id);
                    },
                    .show = [this](const QString& id) { controller_->show(id); },
                    .hide = [this](const QString& id) { controller_->hide(id); },
                    .back = [this] { resume(); }}) {}

ConversationPosts::~ConversationPosts() { drop(); }

void ConversationPosts::drop() {
    changed_.cancel();
    watch_.forget();
    if (controller_) {
        controller_.reset();
        // Replaces the lookup that points at the controller just destroyed, before the list gets
        // to draw again.
        list_.setPostViews({});
    }
    receiver_.reset();
}

void ConversationPosts::setChat(const ChatSummaryPtr& chat) {
    const bool channel = chat && chat->isBroadcast && chat->network == ChatNetwork::telegram &&
                         telegram_.offered(ChatGroup::telegramGroups);
    if (!channel) {
        drop();
        return;
    }
    // The outer optional tells whether a login was recorded, the inner one may be an empty
    // receiver. Summary updates for the same login keep the counters already fetched.
    if (controller_ && receiver_ && *receiver_ == chat->receiver) return;
    // Another login sees other counters: a fresh controller, empty.
    drop();
    receiver_ = chat->receiver;
    auto telegram = telegram_;
    const QString chatId = chatId_;
    controller_ = std::make_unique<PostCountersController>(
        clock_, looking_, [telegram, chatId](std::vector<QString> ids) {
            return telegram->telegramPostCounters(chatId, std::move(ids));
        });
    changed_ = controller_->listen([this] { pushViews(); });
    pushViews();
    rowsMoved();
}

// Runs on every change although the lookup reads live values: setting it again is how the list
// hears that counts have changed.
void ConversationPosts::pushViews() {
    PostCountersController* controller = controller_.get();
    if (!controller) return;
    list_.setPostViews([controller](const QString& eventId) -> std::optional<std::int64_t> {
        const std::optional<PostCounters> counters = controller->of(eventId);
        // Counters that are missing and counters without a view number both give no value, which
        // is distinct from a count of 0.
        return counters ? counters->views : std::nullopt;
    });
}

void ConversationPosts::rowsMoved() { watch_.rowsMoved(); }

void ConversationPosts::resume() {
    if (controller_) controller_->resume();
}

} // namespace tolm
