/*
 * Lets the user pick kinds and chats for one side of a folder, included or excluded, from a single
 * painted list. The state struct holds the picks and the search text. A tap, a search edit, a new
 * chat list or a new folder set each change one stored value and then call rebuild(), which makes
 * the whole entry list afresh and hands it to the list widget. The widget lays the entries out,
 * paints those in view and reports taps by kind and key, so it never changes a pick itself. Done
 * emits the picks; leaving in another way emits nothing.
 */
#include "features/chat_list/folder_chats_screen.h"

#include "base/registry/registry.h"
#include "data/folder_changes.h"
#include "data/folder_rules.h"
#include "data/folder_texts.h"
#include "data/ops/chat_list_ops.h"
#include "features/chat_list/folder_parts.h"
#include "widgets/chat_pane.h"
#include "widgets/avatar.h"
#include "widgets/search_pill.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm::chatlist {

// ---- state

void FolderPickState::toggleKind(const QString& key) {
    // erase() returns how many keys it removed, so 0 means the kind was not picked and has to be
    // added.
    if (!kinds.erase(key)) kinds.insert(key);
}

void FolderPickState::toggleChat(const QString& id) {
    const auto it = std::find(chats.begin(), chats.end(), id);
    if (it != chats.end()) chats.erase(it);
    else chats.push_back(id);
}

// The order comes from the constant arrays and not from the kinds set, which sorts its keys as
// strings.
std::vector<QString> FolderPickState::kindKeys() const {
    std::vector<QString> out;
    if (included)
        for (FolderChatType t : kFolderChatTypes) out.push_back(QString::fromLatin1(folderChatTypeKey(t)));
    else
        for (FolderExclusion e : kFolderExclusions) out.push_back(QString::fromLatin1(folderExclusionKey(e)));
    return out;
}

// The order of the result is the order on the page: main pinned, main others, archived pinned,
// archived others. The network switches are turned on in a copy, so the caller's folder set keeps
// its own values.
std::vector<ChatSummaryPtr> offeredChats(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                                         const QString& search, const AppLocalizations& l10n) {
    ChatFolders everyNetwork = folders;
    everyNetwork.showTelegramOnMain = everyNetwork.showWhatsAppOnMain = everyNetwork.showInstagramOnMain = true;
    const TabChats main = mainTab(chats, everyNetwork);
    const TabChats archived = archiveTab(chats, true);
    std::vector<ChatSummaryPtr> out;
    // Needle and title are both lowered before the comparison, so "ann" finds "Joanna". A search
    // of spaces alone trims to empty and keeps every chat.
    const QString needle = search.trimmed().toLower();
    for (const auto* part : {&main.pinned, &main.others, &archived.pinned, &archived.others})
        for (const ChatSummaryPtr& c : *part)
            if (needle.isEmpty() || chatTitle(l10n, *c).toLower().contains(needle)) out.push_back(c);
    return out;
}

// ---- the painted list

FolderPickList::FolderPickList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

// relayout() has to run before anything reads the new entries, because entryRect() checks the
// index against entries_ but then reads tops_, so both must have the same length.
void FolderPickList::setEntries(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    relayout();
    viewport()->update();
}

// Each top is the sum of the heights before it, so tops_ ascends and can be searched by bisection.
// With a label of 30 and rows of 60 the tops are 0, 30, 90. Heights here must match those in
// entryRect(), or hits and painting drift apart.
void FolderPickList::relayout() {
    tops_.clear();
    int y = 0;
    for (const Entry& e : entries_) {
        tops_.push_back(y);
        y += e.kind == Entry::Kind::label ? kChatListMetrics.folderChats.labelHeight : kChatListMetrics.folderChats.rowHeight;
    }
    // The system's bottom inset is none on the desktop: 8 pixels below.
    total_ = y + 8;
    // A list shorter than the viewport gets the range 0 to 0. Setting the range keeps a scroll
    // position that still fits, so a toggle does not throw the user back to the top.
    verticalScrollBar()->setRange(0, std::max(0, total_ - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kChatListMetrics.folderChats.rowHeight);
}

// The scroll offset is not applied here; paintEvent() subtracts it and entryAt() adds it to the
// point. An index past the end gives a null rectangle.
QRect FolderPickList::entryRect(std::size_t index) const {
    if (index >= entries_.size()) return {};
    const int h = entries_[index].kind == Entry::Kind::label ? kChatListMetrics.folderChats.labelHeight : kChatListMetrics.folderChats.rowHeight;
    return QRect(0, tops_[index], viewport()->width(), h);
}

// upper_bound finds the first top below the point, and the entry before it is the candidate. With
// tops 0, 30, 90 and y = 50 it stops at 90, index 2, so the answer is 1. A negative y, or an empty
// list, stops at the beginning and gives no entry.
std::optional<std::size_t> FolderPickList::entryAt(QPoint point) const {
    const int y = point.y() + verticalScrollBar()->value();
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    if (it == tops_.begin()) return std::nullopt;
    const auto index = static_cast<std::size_t>(it - tops_.begin() - 1);
    // The last entry is the candidate for any y beneath it, so this check turns away the bottom
    // margin and the empty area under a short list.
    if (!entryRect(index).contains(QPoint(point.x(), y))) return std::nullopt;
    return index;
}

// The scroll range and page step depend on the viewport height, so they are worked out again on
// every resize.
void FolderPickList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void FolderPickList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto index = entryAt(event->position().toPoint());
    if (!index || entries_[*index].kind == Entry::Kind::label) return;
    // The key is passed as a reference into entries_. The page's handler ends in rebuild(), which
    // replaces entries_, so a slot must not use the key after that.
    Q_EMIT tapped(entries_[*index].kind, entries_[*index].key);
}

void FolderPickList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Only the entries in view.
    auto first = std::upper_bound(tops_.begin(), tops_.end(), scroll);
    // The same search as in entryAt(), with the scroll offset as the point: it starts at the entry
    // that covers the top edge, even if that one is partly scrolled out.
    std::size_t i = first == tops_.begin() ? 0 : static_cast<std::size_t>(first - tops_.begin() - 1);
    for (; i < entries_.size(); ++i) {
        const QRect r = entryRect(i).translated(0, -scroll);
        if (r.top() > height) break;
        const Entry& e = entries_[i];
        if (e.kind == Entry::Kind::label) {
            const TextStyle& style = theme.text.sectionHeader;
            p.setFont(style.font());
            p.setPen(style.colorOr(theme.colors.sectionHeaderText));
            p.drawText(r.adjusted(16, 0, -16, -6), Qt::AlignLeft | Qt::AlignBottom, e.title);
            continue;
        }
        const QRectF picture(16, r.top() + (kChatListMetrics.folderChats.rowHeight - kChatListMetrics.folderChats.picture) / 2.0, kChatListMetrics.folderChats.picture, kChatListMetrics.folderChats.picture);
        if (e.kind == Entry::Kind::kind) {
            paintKindAvatar(p, picture, theme, e.slot, e.icon);
        } else if (e.chat) {
            paintAvatar(p, picture, theme, e.chat->id, e.title, QImage());
        }
        // Drawn after the picture so that the mark lies on top of it.
        if (e.picked) paintPickedMark(p, picture, theme);
        const TextStyle& style = theme.text.contactName;
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.text));
        // The title starts 14 pixels after the picture and ends 16 before the right edge. With a
        // picture of 40 and a width of 300, left is 70 and w is 214. The font is set beforehand
        // because fontMetrics(), which decides where the text is cut, reads the painter's current
        // font.
        const int left = 16 + kChatListMetrics.folderChats.picture + 14;
        const int w = r.width() - left - 16;
        p.drawText(QRect(left, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(e.title, Qt::ElideRight, w));
    }
}

// ---- the page

FolderChatsScreen::FolderChatsScreen(Uses uses, bool included, std::set<QString> kinds,
                                     std::vector<QString> chats, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("folder-chats-screen"));
    state_.included = included;
    state_.kinds = std::move(kinds);
    state_.chats = std::move(chats);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const DoneBar bar = makeDoneBar(l10n.text(included ? "folderPickIncludeTitle" : "folderPickExcludeTitle"),
                                    l10n.text("folderEditDone"), theme, this);
    bar.title->setObjectName(QStringLiteral("folder-chats-title"));
    bar.done->setObjectName(QStringLiteral("folder-chats-done"));
    connect(bar.done, &QToolButton::clicked, this, &FolderChatsScreen::done);
    column->addWidget(bar.bar);
    search_ = new SearchPill(l10n.text("folderPickSearch"), nullptr, this);
    search_->setObjectName(QStringLiteral("folder-chats-search"));
    search_->setOnChanged([this](const QString& text) {
        state_.setSearch(text);
        rebuild();
    });
    auto* pillRow = new QHBoxLayout;
    pillRow->setContentsMargins(16, 4, 16, 4);
    pillRow->addWidget(search_);
    column->addLayout(pillRow);
    // The list exists before the feeds are listened to below, since both listeners call rebuild(),
    // which fills it.
    list_ = new FolderPickList(this);
    list_->setObjectName(QStringLiteral("folder-chats-list"));
    connect(list_, &FolderPickList::tapped, this, [this](FolderPickList::Entry::Kind kind, const QString& key) {
        if (kind == FolderPickList::Entry::Kind::kind) toggleKind(key);
        else toggleChat(key);
    });
    column->addWidget(list_, 1);

    folders_ = uses.folders;
    // The feed lives as long as the page: the service keeps only a weak hold on it.
    chatsFeed_ = uses.chatList->watchChats();
    chatsWatch_ = chatsFeed_->listen([this](const std::vector<ChatSummaryPtr>& rows) {
        chats_ = rows;
        rebuild();
    });
    foldersWatch_ = folders_->shown().listen([this](const ChatFolders& f) {
        shown_ = f;
        rebuild();
    });
    // Fills the page once by itself, so the labels and kinds show even while chats_ is still
    // empty.
    rebuild();
}

// Members are destroyed in reverse order of declaration, so both subscriptions go before the feed,
// the folder set and the chats that their listeners write.
FolderChatsScreen::~FolderChatsScreen() = default;

void FolderChatsScreen::toggleKind(const QString& key) {
    state_.toggleKind(key);
    rebuild();
}

void FolderChatsScreen::toggleChat(const QString& id) {
    state_.toggleChat(id);
    rebuild();
}

// Only reports the pick; whoever receives the signal closes the page.
void FolderChatsScreen::done() { Q_EMIT picked(state_.pick()); }

void FolderChatsScreen::keyPressEvent(QKeyEvent* event) {
    // Leaving without Done gives no pick.
    if (event->key() == Qt::Key_Escape && PageStack::popPageOf(this)) return;
    QWidget::keyPressEvent(event);
}

// Reads state_, chats_ and shown_ and changes none of them. A picked chat that the search hides,
// or that the feed does not carry, therefore stays in state_.chats and is still part of the pick.
void FolderChatsScreen::rebuild() {
    if (!list_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    using Entry = FolderPickList::Entry;
    std::vector<Entry> entries;
    // A search covers chats alone: the kinds and their label are left out, yet their picks are
    // kept and show again once the search is empty.
    if (state_.search.isEmpty()) {
        entries.push_back({Entry::Kind::label, {}, l10n.text("folderPickTypes")});
        if (state_.included) {
            for (FolderChatType t : kFolderChatTypes) {
                const QString key = QString::fromLatin1(folderChatTypeKey(t));
                const KindLook look = chatTypeLook(t);
                entries.push_back({Entry::Kind::kind, key, chatTypeName(l10n, t), look.icon, look.slot, nullptr,
                                   state_.kinds.count(key) > 0});
            }
        } else {
            for (FolderExclusion x : kFolderExclusions) {
                const QString key = QString::fromLatin1(folderExclusionKey(x));
                const KindLook look = exclusionLook(x);
                entries.push_back({Entry::Kind::kind, key, exclusionName(l10n, x), look.icon, look.slot, nullptr,
                                   state_.kinds.count(key) > 0});
            }
        }
    }
    entries.push_back({Entry::Kind::label, {}, l10n.text("folderPickChats")});
    // A set copy of the picks, so each offered chat is looked up without walking the whole vector.
    const std::set<QString> picked(state_.chats.begin(), state_.chats.end());
    for (const ChatSummaryPtr& c : offeredChats(chats_, shown_, state_.search, l10n))
        entries.push_back({Entry::Kind::chat, c->id, chatTitle(l10n, *c), {}, 0, c, picked.count(c->id) > 0});
    list_->setEntries(std::move(entries));
}

} // namespace tolm::chatlist
