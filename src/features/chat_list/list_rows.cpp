/*
 * Decides what a tapped row opens, and builds and wires the two row views. Both views come from
 * makeRows, so they behave alike; their signals are passed on to the callbacks in uses_, and unset
 * callbacks are skipped. Reports about the end of the list and the chats in view are taken from
 * the current page alone. Avatar bytes are loaded by coroutines held in tasks_ and reach the views
 * through the shared cache. The setters write to both pages, so a slide does not bring in a page
 * with older settings.
 */
#include "features/chat_list/list_rows.h"

#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "features/chat_list/chat_rows_view.h"
#include "widgets/avatar_cache.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/texts/chat_text.h"

#include <QScrollBar>

namespace tolm::chatlist {

// Found rows are looked up first, so an id present in both places opens the message. When a topic
// stands in for its forum, the result has the topic's id but the forum's title.
std::optional<ChatOpening> openingOf(const QString& id, const std::vector<ChatSummaryPtr>& chats,
                                     const FoundRows& found, bool forumOpens, const AppLocalizations& l10n) {
    const auto chatById = [&chats](const QString& chatId) -> const ChatSummary* {
        for (const ChatSummaryPtr& c : chats)
            if (c->id == chatId) return c.get();
        return nullptr;
    };
    using Kind = ChatOpening::Kind;
    if (const auto it = found.find(id); it != found.end()) {
        if (const ChatSummary* chat = chatById(it->second.first))
            return ChatOpening{Kind::found, it->second.first, chatTitle(l10n, *chat), it->second.second};
        // A found row whose chat has gone opens nothing; its id is not tried as a chat id.
        return std::nullopt;
    }
    const ChatSummary* chat = chatById(id);
    if (!chat) return std::nullopt;
    if (!chat->isForum) return ChatOpening{Kind::chat, id, chatTitle(l10n, *chat), {}};
    if (forumOpens) return ChatOpening{Kind::forum, id, chatTitle(l10n, *chat), {}};
    // The forum's topics have no screen yet: its general topic opens, or
    // its newest topic when it has no general one.
    const ChatSummary* topic = nullptr;
    for (const ChatSummaryPtr& c : chats) {
        if (!c || c->forumId != id) continue;
        // The general topic ends the search wherever it stands in the list, even when a newer
        // topic was already picked.
        if (c->isGeneralTopic) {
            topic = c.get();
            break;
        }
        // The first topic is taken even without a time, and is replaced only by a strictly later
        // one. With activities none, 5, 3 and 5 the second topic wins: it beats the one without a
        // time, and the last is merely equal.
        if (!topic || (c->lastActivity && (!topic->lastActivity || *c->lastActivity > *topic->lastActivity)))
            topic = c.get();
    }
    if (topic) return ChatOpening{Kind::chat, topic->id, chatTitle(l10n, *chat), {}};
    return std::nullopt;
}

// The rings must be made before the pages, because makeRows connects story taps only when rings_
// is set.
ListRows::ListRows(QWidget& pages, Uses uses) : pages_(pages), uses_(std::move(uses)) {
    if (uses_.storyRings.container) {
        rings_ = std::make_unique<ChatStoryRings>(uses_.storyRings);
        rings_->setChanged([this] {
            // The pointers are read when the callback runs. They are null until the pages below
            // are made, hence the test.
            for (ChatRowsView* view : {current_, target_})
                if (view) view->viewport()->update();
        });
    }
    current_ = makeRows();
    target_ = makeRows();
    // Reaching the end of the shown page (the search results load their next page).
    QObject::connect(current_->verticalScrollBar(), &QScrollBar::valueChanged, &context_, [this](int value) {
        // Runs on each scroll change that lands on the maximum, so onEnd can be called more than
        // once for the same list and its receiver has to cope with that.
        if (value >= current_->verticalScrollBar()->maximum() && uses_.onEnd) uses_.onEnd();
    });
    target_->hide();
}

ChatRowsView* ListRows::makeRows() {
    auto* view = new ChatRowsView(&pages_);
    view->setClock(uses_.clock);
    // A phone list scrolls by touch; only the desktop shows a bar.
    if (!uses_.desktop) view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!uses_.desktop) view->setEndSpace(kChatListMetrics.phoneListEnd);
    // The floating buttons step aside while the list scrolls towards its end
    // and come back when it scrolls back or reaches its start.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, &context_,
                     [this, last = std::make_shared<int>(0)](int value) {
                         // Each page has its own last position. From 100, moving to 80 gives true,
                         // to 130 false, and staying at 100 none. Zero or less is always true, so
                         // the start counts even without a move back.
                         const std::optional<bool> towardsStart = value <= 0 || value < *last ? std::optional(true)
                                                                  : value > *last ? std::optional(false)
                                                                                  : std::nullopt;
                         *last = value;
                         if (uses_.onScrolled) uses_.onScrolled(towardsStart);
                     });
    view->setThreeLines(uses_.threeLines);
    auto cache = uses_.avatars;
    view->setAvatars(cache, [this, cache](const QString& address, std::function<void()> done) {
        // The coroutine lambda captures nothing and takes its values as parameters. Parameters
        // live in the coroutine's frame across the wait, whereas captures would belong to a
        // temporary lambda that is gone by then.
        tasks_.spawn([](GroupRef<MediaOps> media, std::shared_ptr<AvatarCache> c, QString a,
                        std::function<void()> then) -> QCoro::Task<> {
            if (!media) co_return;
            try {
                auto load = media->loadAvatar(a);
                auto bytes = co_await std::move(load);
                // Empty or absent bytes are not cached, but the view is still told that the load
                // ended. The cache is filled before that call, so the picture is there when the
                // view looks for it.
                if (bytes && !bytes->isEmpty()) c->put(a, *bytes);
            } catch (const ChatException&) {
                // After a failure neither the cache nor the done callback is touched.
                co_return;  // the initials stay
            }
            then();
        }(uses_.media, cache, address, std::move(done)));
    });
    QObject::connect(view, &ChatRowsView::tapped, &context_, [this](const QString& id) {
        if (uses_.onTap) uses_.onTap(id);
    });
    if (rings_) {
        view->setStoryRings(rings_.get());
        QObject::connect(view, &ChatRowsView::storyTapped, &context_, [this, view](const QString& id) {
            // The signal carries just the id, while opening the stories needs the chat itself, so
            // it is looked up among the view's present entries. An id no longer there is ignored.
            for (const RowEntry& e : view->entries())
                if (e.chat && e.chat->id == id) {
                    rings_->open(view, *e.chat);
                    return;
                }
        });
    }
    // The desktop looks into a chat without opening it (Alt-press, or a hold on the picture).
    if (uses_.desktop && uses_.onPreview)
        view->setPreviewAction([this](const QString& id, QPoint at) { uses_.onPreview(id, at); });
    QObject::connect(view, &ChatRowsView::longPressed, &context_, [this](const QString& id, QPoint) {
        if (uses_.onLongPress) uses_.onLongPress(id);
    });
    QObject::connect(view, &ChatRowsView::hoveredChanged, &context_, [this](const std::optional<QString>& id) {
        if (uses_.onHover) uses_.onHover(id);
    });
    QObject::connect(view, &ChatRowsView::reordered, &context_, [this](const std::vector<QString>& ids) {
        if (uses_.onReorder) uses_.onReorder(ids);
    });
    QObject::connect(view, &ChatRowsView::swiped, &context_, [this](const QString& id, RowSwipe swipe) {
        if (uses_.onSwipe) uses_.onSwipe(id, swipe);
    });
    // The page shown tells the service which chats the user sees.
    QObject::connect(view, &ChatRowsView::rowsInViewChanged, &context_, [this, view](const std::vector<QString>& ids) {
        // Both pages send this signal; the one waiting for a slide is ignored, so the service does
        // not take its chats for visible ones.
        if (view == current_ && uses_.chatList) uses_.chatList->chatsInView(ids);
    });
    QObject::connect(view, &ChatRowsView::sectionTapped, &context_, [this](const QString& id) {
        if (uses_.onSection) uses_.onSection(id);
    });
    return view;
}

void ListRows::setThreeLines(bool threeLines) {
    uses_.threeLines = threeLines;
    current_->setThreeLines(threeLines);
    target_->setThreeLines(threeLines);
}

void ListRows::setVerified(const std::set<QString>& people, const ServiceAccountIds& ids) {
    current_->setVerified(people, ids);
    target_->setVerified(people, ids);
}

void ListRows::setOpenChat(const std::optional<QString>& id) {
    current_->setOpenChat(id);
    target_->setOpenChat(id);
}

} // namespace tolm::chatlist
