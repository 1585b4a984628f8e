/*
 * Builds the page of one tab's archived chats and keeps it in step with the chat, folder, settings
 * and verified feeds. Changes to chats, folders, the swipe setting, the selection, the pins or a
 * swiped row end in rebuild(), which works out the shown chats from chats_, shownFolders_,
 * leaving_ and pendingPins_ and hands the rows to the list. Chat commands go through commands_ in
 * coroutines spawned on tasks_, and a drag or swipe shows its result before its write ends. The
 * constructor makes the widgets before it subscribes to the chats and folders, because rebuild()
 * touches them all.
 */
#include "features/chat_list/archive_screen.h"

#include "widgets/glyphs.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_changes.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/folder_ops.h"
#include "features/chat_list/telegram_tabs.h"
#include "features/stories/stories_row.h"
#include "data/settings_controller.h"
#include "features/chat_list/chat_commands.h"
#include "features/chat_list/archive_help_sheet.h"
#include "features/chat_list/chat_rows_view.h"
#include "features/chat_list/dialog_host.h"
#include "features/chat_list/selection_bar.h"
#include "widgets/chat_pane.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm::chatlist {

ArchiveScreen::ArchiveScreen(ArchiveUses uses, std::optional<QString> folderId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), folderId_(std::move(folderId)) {
    setObjectName(QStringLiteral("archive-screen"));
    folders_ = uses_.folders;
    ids_ = uses_.ids;
    kind_ = kindsFor(ids_);
    const AppLocalizations l10n = AppLocalizations::of(this);
    // commands_ is built on *host_, so the host comes first. Being declared earlier in the class,
    // it is also destroyed after commands_.
    host_ = std::make_unique<DialogHost>(*this, [this] { endSelection(); }, kind_, uses_.openNewFolder);
    commands_ = std::make_unique<ChatCommands>(uses_.commands, *folders_, *host_, l10n, ids_);
    commands_->setArchiveScreen(true);
    ChatListPlace place;
    place.archive = true;
    commands_->setPlace(place);
    swipe_ = uses_.settings().chatSwipe;
    settingsWatch_ = uses_.settings.listen([this](const AppSettings& s) {
        swipe_ = s.chatSwipe;
        // rows_ stays null until the list is made further down, and rebuild() uses it unchecked,
        // so a call before that only stores the swipe.
        if (rows_) rebuild();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QWidget(this);
    header_->setFixedHeight(Theme::of(this).desktop ? 54 : 56);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 0, 5, 0);
    auto* title = new QLabel(l10n.text(Theme::of(this).desktop ? "archiveNameDesktop" : "archiveName"), header_);
    title->setFont(Theme::of(this).text.headerTitle.font());
    row->addWidget(title, 1);
    auto* more = new GlyphButton(Glyph::more_vert, [](const Theme& t) { return t.colors.headerIcon; }, header_);
    more->setObjectName(QStringLiteral("archive-more"));
    more->setToolTip(l10n.text("selectionMore"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->setMinimumWidth(196);
    QAction* settings = menu->addAction(l10n.text("archiveSettings"));
    settings->setObjectName(QStringLiteral("archive-settings"));
    connect(settings, &QAction::triggered, this, &ArchiveScreen::openSettings);
    QAction* help = menu->addAction(l10n.text("archiveHelp"));
    help->setObjectName(QStringLiteral("archive-help"));
    connect(help, &QAction::triggered, this, &ArchiveScreen::openHelp);
    more->setMenu(menu);
    row->addWidget(more);
    column->addWidget(header_);
    bar_ = new SelectionBar(this);
    // The bar and the header share one height and showHeader() shows just one of them, so the list
    // does not jump when a selection starts or ends.
    bar_->setFixedHeight(header_->height());
    bar_->hide();
    connect(bar_, &SelectionBar::closeRequested, this, &ArchiveScreen::endSelection);
    connect(bar_, &SelectionBar::commandChosen, this, &ArchiveScreen::runCommand);
    column->addWidget(bar_);

    rows_ = new ChatRowsView(this);
    rows_->setObjectName(QStringLiteral("archive-list"));
    rows_->setClock(uses_.clock);
    // While the feed holds no value the list gets an empty set. The lambda uses rows_ unchecked,
    // so it may only be followed once the list exists.
    const auto showVerified = [this](const AsyncValue<std::set<QString>>& people) {
        rows_->setVerified(people.value().value_or(std::set<QString>{}), ids_);
    };
    verifiedWatch_ = uses_.verified.follow(showVerified);
    // A Telegram account's archive first shows the stories the user hid.
    if (const ChatFolder* folder = folderId_ ? folders_->current().folder(*folderId_) : nullptr;
        folder && uses_.hiddenStoriesRow)
        if (const auto account = telegramAccountOf(*folder)) {
            // An empty account means the default login, which the factory expects as none. The
            // factory may return null, and then the page has no such row.
            hiddenStories_ = uses_.hiddenStoriesRow(account->isEmpty() ? std::nullopt : account, this);
            if (hiddenStories_) {
                column->addWidget(hiddenStories_);
                const auto follow = [this] {
                    hiddenStories_->setFixedHeight(hiddenStories_->sizeHint().height());
                    hiddenStories_->setVisible(hiddenStories_->shown());
                };
                connect(hiddenStories_, &StoriesRow::contentChanged, this, follow);
                // contentChanged only tells of later changes, so the first height and visibility
                // are set by hand.
                follow();
            }
        }
    column->addWidget(rows_, 1);
    connect(rows_, &ChatRowsView::tapped, this, [this](const QString& id) {
        // While anything is selected a tap adds or removes the chat instead of opening it.
        if (!selected_.empty()) {
            toggleSelected(id);
            return;
        }
        for (const ChatSummaryPtr& c : *chats_)
            if (c->id == id) Q_EMIT openChatRequested(id, chatTitle(AppLocalizations::of(this), *c));
    });
    connect(rows_, &ChatRowsView::longPressed, this, [this](const QString& id, QPoint) { toggleSelected(id); });
    connect(rows_, &ChatRowsView::reordered, this, [this](const std::vector<QString>& ids) { reorderPins(ids); });
    connect(rows_, &ChatRowsView::swiped, this, [this](const QString& id, RowSwipe swipe) {
        if (swipe != RowSwipe::unarchive) return;
        ChatSummaryPtr chat;
        for (const ChatSummaryPtr& c : *chats_)
            if (c->id == id) chat = c;
        // The id may have left the feed since the row was painted; then there is nothing to
        // unarchive.
        if (!chat) return;
        // The row leaves at once and comes back only when the step fails.
        leaving_.insert(id);
        rebuild();
        tasks_.spawn(unarchiveSwiped(chat));
    });

    // The feed lives as long as the screen: the service keeps only a weak hold on it.
    chatsFeed_ = uses_.chatList->watchChats();
    chatsWatch_ = chatsFeed_->listen([this](const std::vector<ChatSummaryPtr>& chats) {
        chats_ = std::make_shared<const std::vector<ChatSummaryPtr>>(chats);
        rebuild();
    });
    foldersWatch_ = folders_->shown().listen([this](const ChatFolders& f) {
        shownFolders_ = f;
        rebuild();
    });
}

// Defined here because host_ is a unique_ptr to a class the header only declares, and deleting it
// needs the full type. Members go in reverse order, so tasks_ and the subscriptions end before
// commands_ and host_; the child widgets go last, with the QWidget base.
ArchiveScreen::~ArchiveScreen() = default;

void ArchiveScreen::rebuild() {
    // A folder that went away leaves the main list's archive.
    const ChatFolder* folder = folderId_ ? shownFolders_.folder(*folderId_) : nullptr;
    TabChats archive = archiveTab(*chats_, false, folder, kind_);
    // Two local layers lie over the feed's state: swiped-out chats are dropped first, then a
    // dragged pin order still being written is applied. Without them a rebuild during a write
    // would bring back the old rows or order.
    shown_ = withPinOrder(withoutLeaving(std::move(archive), leaving_), pendingPins_);
    // A chat gone from the feed also leaves the selection, so the bar does not count it and
    // commands do not get it.
    std::erase_if(selectionOrder_, [this](const QString& id) {
        return std::none_of(chats_->begin(), chats_->end(), [&](const ChatSummaryPtr& c) { return c->id == id; });
    });
    // selectionOrder_ is the source here: the set is made anew from it so that both hold the same
    // ids.
    selected_ = std::set<QString>(selectionOrder_.begin(), selectionOrder_.end());
    commands_->setShown(shown_);
    ChatListPlace place;
    place.archive = true;
    rows_->setSelected(selected_);
    rows_->setEntries(pageRows(shown_, place, !selected_.empty(), swipe_, {}));
    showHeader();
    // hadChats_ still holds the result of the previous rebuild: going from 1 chat to 0 asks to
    // close, while 0 at opening and 0 again does not. closing_ is never reset, so the request is
    // made once.
    if (shown_.isEmpty() && hadChats_ && !closing_) {
        closing_ = true;
        // Posted to the event loop, so a receiver that deletes the page does not do so inside this
        // rebuild or the feed call that led to it. With this as context, the call is dropped if
        // the page goes first.
        QTimer::singleShot(0, this, [this] { Q_EMIT closeRequested(); });
    }
    hadChats_ = !shown_.isEmpty();
}

std::vector<ChatSummaryPtr> ArchiveScreen::chosen() const { return chosenOf(*chats_, selectionOrder_); }

void ArchiveScreen::showHeader() {
    const bool selecting = !selected_.empty();
    if (selecting) {
        SelectionInputs in;
        in.archiveScreen = true;
        in.folders = &shownFolders_;
        in.shownCount = shown_.length();
        const auto chats = chosen();
        bar_->show(chats.size(), selectionOffers(chats, in));
    }
    bar_->setVisible(selecting);
    header_->setVisible(!selecting);
}

void ArchiveScreen::toggleSelected(const QString& id) {
    // erase() returns how many ids it removed: 1 means the chat was selected and must leave the
    // order too, 0 means it is added to both. The vector keeps the order of picking: A, B, then A
    // again leaves B.
    if (selected_.erase(id)) std::erase(selectionOrder_, id);
    else selected_.insert(id), selectionOrder_.push_back(id);
    rebuild();
}

void ArchiveScreen::endSelection() {
    // Without a selection there is nothing to redraw, so repeated calls cost no rebuild.
    if (selected_.empty()) return;
    selected_.clear();
    selectionOrder_.clear();
    rebuild();
}

std::vector<QString> ArchiveScreen::moreMenu() const {
    std::vector<QString> keys;
    // The button is found by the object name given in the constructor, and the entries' object
    // names serve as their keys. Renaming either changes what this returns.
    if (auto* more = findChild<QToolButton*>(QStringLiteral("archive-more")); more && more->menu())
        for (QAction* action : more->menu()->actions()) keys.push_back(action->objectName());
    return keys;
}

void ArchiveScreen::openSettings() {
    if (uses_.openSettings) uses_.openSettings(this);
}

void ArchiveScreen::openHelp() { tasks_.spawn(helping()); }

QCoro::Task<void> ArchiveScreen::helping() {
    auto shown = tasks_.run(showArchiveHelp(this, folders_));
    // The sheet's result is true when the user chose to go on to the settings; any other close
    // ends here.
    if (co_await std::move(shown)) openSettings();
}

bool ArchiveScreen::back() {
    if (selected_.empty()) return false;
    endSelection();
    return true;
}

void ArchiveScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The first Escape ends a selection, and only one pressed without a selection pops the
        // page.
        if (!back()) PageStack::popPageOf(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ArchiveScreen::runCommand(const QString& key) {
    const auto chats = chosen();
    if (chats.empty()) return;
    SelectionInputs in;
    in.archiveScreen = true;
    in.folders = &shownFolders_;
    // Worked out again from the current chats, since they may have changed after the bar was last
    // filled.
    const SelectionOffers offers = selectionOffers(chats, in);
    tasks_.spawn(commands_->run(key, chats, offers.allOnMain));
}

void ArchiveScreen::reorderPins(std::vector<QString> ids) {
    // Copied before ids is moved into the write below; rebuild() needs it to show the new order at
    // once.
    pendingPins_ = ids;
    rebuild();
    tasks_.spawn(writePins(std::move(ids)));
}

QCoro::Task<void> ArchiveScreen::writePins(std::vector<QString> order) {
    // order is passed on but not moved away, because the comparison after the wait still needs it.
    auto write = tasks_.run(commands_->reorderPinned(order));
    co_await std::move(write);
    // A second drag during the write replaces pendingPins_. If A, B, C is being written and the
    // user drags to C, A, B, the end of the first write finds a different order and leaves the
    // newer one in place.
    if (pendingPins_ == order) {
        pendingPins_.reset();
        rebuild();
    }
}

// The chat is taken by value, so the coroutine keeps its own hold on it when the feed replaces the
// list during the wait.
QCoro::Task<void> ArchiveScreen::unarchiveSwiped(ChatSummaryPtr chat) {
    auto step = tasks_.run(commands_->setArchived({chat}, false));
    if (co_await std::move(step)) co_return;
    leaving_.erase(chat->id);
    rebuild();
}

} // namespace tolm::chatlist
