#include "features/conversation/conversation_posts.h"

#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "features/chat/bubble_list_view.h"
#include "features/conversation/post_counters.h"

#include <QGuiApplication>
#include <QScrollBar>

#include <algorithm>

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
      clock_(std::move(clock)), looking_(std::move(looking)) {
    if (!looking_)
        looking_ = [this] {
            return list_.isVisible() && list_.isActiveWindow();
        };
    connect(list_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { rowsMoved(); });
    connect(list_.verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { rowsMoved(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) resume();
    });
    list_.installEventFilter(this);
    // Rows that come or change without moving the scroll range are seen
    // as they are painted.
    list_.viewport()->installEventFilter(this);
}

ConversationPosts::~ConversationPosts() {
    list_.viewport()->removeEventFilter(this);
    list_.removeEventFilter(this);
    drop();
}

void ConversationPosts::drop() {
    changed_.cancel();
    shown_.clear();
    if (controller_) {
        controller_.reset();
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

void ConversationPosts::pushViews() {
    PostCountersController* controller = controller_.get();
    if (!controller) return;
    list_.setPostViews([controller](const QString& eventId) -> std::optional<std::int64_t> {
        const std::optional<PostCounters> counters = controller->of(eventId);
        return counters ? counters->views : std::nullopt;
    });
}

void ConversationPosts::rowsMoved() {
    if (!controller_) return;
    list_.contentHeight();  // the rows' tops at the present width
    const double top = list_.verticalScrollBar()->value();
    const double bottom = top + list_.viewport()->height();
    std::set<QString> now;
    const std::size_t count = list_.rowCount();
    // Rows stand in order: the first one that ends below the top onwards.
    std::size_t first = 0, last = count;
    while (first < last) {
        const std::size_t mid = (first + last) / 2;
        if (list_.rowTop(mid + 1) <= top) first = mid + 1;
        else last = mid;
    }
    for (std::size_t i = first; i < count && list_.rowTop(i) < bottom; ++i) {
        const bubble::MessageRow* row = list_.messageRowAt(i);
        if (!row) continue;
        // An album's comments may stand on any of its messages.
        for (const ChatMessage& item : row->items())
            if (countedPost(item)) now.insert(item.id);
    }
    for (const QString& id : shown_)
        if (now.count(id) == 0) controller_->hide(id);
    for (const QString& id : now)
        if (shown_.count(id) == 0) controller_->show(id);
    shown_ = std::move(now);
}

void ConversationPosts::resume() {
    if (controller_) controller_->resume();
}

bool ConversationPosts::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &list_) {
        if (event->type() == QEvent::Show) resume();
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) rowsMoved();
    } else if (watched == list_.viewport() && event->type() == QEvent::Paint) {
        rowsMoved();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolm
