/*
 * Shows the topics of one forum as chat rows under a chat header. Two inputs drive the screen: the
 * chat feed, which replaces chats_, and the answer about the forum's rights, which sets
 * forumInfo_. Both end in rebuild(), which derives the header, the rows and the empty text afresh,
 * so neither has to arrive first. Menus, the new topic dialog and the rights request run as
 * coroutines in tasks_.
 */
#include "features/chat_list/forum_screen.h"

#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "features/chat_list/chat_rows_view.h"
#include "features/conversation/chat_header.h"
#include "features/groups/group_fab.h"
#include "l10n/app_localizations.h"
#include "widgets/desktop_column_scope.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

std::vector<ChatSummaryPtr> forumTopicsOf(const std::vector<ChatSummaryPtr>& chats, const QString& forumId) {
    std::vector<ChatSummaryPtr> out;
    for (const ChatSummaryPtr& c : chats)
        if (c && c->forumId == forumId) out.push_back(c);
    // A pinned topic without a date still comes before an unpinned one from today. Two topics
    // without dates compare as equal, and the stable sort then keeps them in the chat list's
    // order.
    std::stable_sort(out.begin(), out.end(), [](const ChatSummaryPtr& a, const ChatSummaryPtr& b) {
        if (a->isPinned != b->isPinned) return a->isPinned;
        const auto da = a->sortDate();
        const auto db = b->sortDate();
        if (da && db) return *da > *db;
        return da.has_value() && !db.has_value();
    });
    return out;
}

ForumScreen::ForumScreen(ForumUses uses, QString forumId, QString title, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), forumId_(std::move(forumId)), title_(std::move(title)) {
    setObjectName(QStringLiteral("forum-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new ChatHeader(this);
    connect(header_, &ChatHeader::backClicked, this, &ForumScreen::backRequested);
    // The forum's header carries no commands of a chat.
    hideChatCommands();
    header_->setBackShown(true);
    header_->restyle();
    column->addWidget(header_);

    rows_ = new chatlist::ChatRowsView(this);
    rows_->setObjectName(QStringLiteral("forum-topics"));
    rows_->setClock(uses_.clock);
    rows_->setShowDraft(true);
    // A row reports just its id, so the title is looked up in topics_ at the time of the tap; an
    // id no longer there opens nothing.
    connect(rows_, &chatlist::ChatRowsView::tapped, this, [this](const QString& id) {
        for (const ChatSummaryPtr& t : topics_)
            if (t->id == id) Q_EMIT openTopicRequested(id, chatTitle(AppLocalizations::of(this), *t));
    });
    column->addWidget(rows_, 1);
    connect(rows_, &chatlist::ChatRowsView::longPressed, this, [this](const QString& id, QPoint at) {
        // Until the rights are known the press does nothing. The menu gets its own shared pointer
        // to the topic, which stays valid when rebuild() replaces topics_ while the menu is open.
        if (!forumInfo_ || !forumInfo_->can.topics) return;
        for (const ChatSummaryPtr& t : topics_)
            if (t->id == id) tasks_.spawn(uses_.topicMenu(this, at, forumId_, t));
    });

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("forum-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(24, 24, 24, 24);
    empty_->setFont(Theme::of(this).text.body.font());
    column->addWidget(empty_, 1);

    auto* fab = new GroupFab(AppLocalizations::of(this).text("forumCreateTopic"),
                             Glyph::edit, [this] { tasks_.spawn(uses_.createTopic(this, forumId_)); },
                             this);
    fab->setObjectName(QStringLiteral("forum-new-topic"));
    // Stays hidden until setForumInfo() brings the right to create topics.
    fab->hide();
    newTopic_ = fab;
    // The forum's rights decide the topic controls.
    if (uses_.telegramGroups.offered(ChatGroup::telegramGroups))
        tasks_.spawn([](ForumScreen* self) -> QCoro::Task<void> {
            // The lambda takes self as a parameter and captures nothing: parameters are copied
            // into the coroutine's frame, while captures would go with the temporary lambda at the
            // first suspension.
            try {
                auto asking = self->uses_.telegramGroups->telegramChatInfo(self->forumId_, std::nullopt);
                std::optional<TelegramChatInfo> info = co_await self->tasks_.run(std::move(asking));
                self->setForumInfo(std::move(info));
            } catch (const ChatException&) {
                // No rights known: no topic controls.
            }
        }(this));

    feed_ = uses_.chatList->watchChats();
    if (feed_)
        sub_ = feed_->listen([this](const std::vector<ChatSummaryPtr>& chats) {
            chats_ = chats;
            rebuild();
        });
    // Fills the header and the empty text even when there is no feed.
    rebuild();
}

// The tasks hold raw pointers to this screen, so they are cancelled while its members still exist.
ForumScreen::~ForumScreen() { tasks_.cancel(); }

// The button follows can.createTopics and the row menus follow can.topics, so one may be there
// without the other. Empty info turns both off.
void ForumScreen::setForumInfo(std::optional<TelegramChatInfo> info) {
    forumInfo_ = std::move(info);
    newTopic_->setVisible(forumInfo_ && forumInfo_->can.createTopics);
    placeNewTopic();
    rebuild();
}

void ForumScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNewTopic();
}

// The button is in no layout, so it is placed by hand, 16 pixels from the right and bottom edges:
// in a screen 400 wide, a button 56 wide starts at x = 328. Raising it keeps it above the rows.
void ForumScreen::placeNewTopic() {
    const QSize size = newTopic_->sizeHint();
    newTopic_->resize(size);
    newTopic_->move(width() - size.width() - 16, height() - size.height() - 16);
    newTopic_->raise();
}

// Holds until the next show or column change, when followColumns() decides again.
void ForumScreen::setBackShown(bool shown) { header_->setBackShown(shown); }

void ForumScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followColumns();
}

void ForumScreen::followColumns() {
    DesktopColumnScope* scope = DesktopColumnScope::maybeOf(this);
    // With the same scope the connection stays, so repeated shows don't add a second one. With
    // another scope, or none, the old connection goes first.
    if (scope != columns_) {
        columns_ = scope;
        disconnect(columnsWatch_);
        if (scope) columnsWatch_ = connect(scope, &DesktopColumnScope::changed, this, [this] { followColumns(); });
    }
    header_->setBackShown(DesktopColumnScope::oneColumnOf(this));
}

void ForumScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Borrowed from chats_ for this call alone. It stays null when the list lacks the forum
    // itself, and the header then has title_ to go by.
    const ChatSummary* forum = nullptr;
    for (const ChatSummaryPtr& c : chats_)
        if (c && c->id == forumId_) forum = c.get();
    header_->showChat(forum, title_);
    // Repeated after each showChat(), so the commands stay hidden whatever that call does to the
    // header's buttons.
    hideChatCommands();
    topics_ = forumTopicsOf(chats_, forumId_);
    std::vector<chatlist::RowEntry> entries;
    for (const ChatSummaryPtr& t : topics_) {
        chatlist::RowEntry e;
        e.chat = t;
        e.pinned = t->isPinned;
        // The same condition as in the long press handler; the two must agree.
        e.menu = forumInfo_ && forumInfo_->can.topics;
        entries.push_back(std::move(e));
    }
    rows_->setEntries(std::move(entries));
    // Rows and empty text share the space below the header, and exactly one of them is visible.
    rows_->setVisible(!topics_.empty());
    empty_->setText(l10n.text("forumEmpty"));
    empty_->setVisible(topics_.empty());
}

void ForumScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) rebuild();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) header_->restyle();
}

void ForumScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::of(this).colors.chatBackground);
}

// The forum's header carries no commands of a chat: its menu and search
// act on a conversation, which the forum is not.
void ForumScreen::hideChatCommands() {
    // The keys are object names, searched among all the header's descendants; one that isn't found
    // is skipped.
    for (const char* key : {"chat-more", "chat-search", "chat-call"})
        if (auto* b = header_->findChild<QWidget*>(QLatin1String(key))) b->setVisible(false);
}

} // namespace tolm
