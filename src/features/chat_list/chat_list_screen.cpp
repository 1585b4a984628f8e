/*
 * Draws the chat list and turns input on it into signals and server writes. The chat feed and the
 * folder stream store their latest values in members, and rebuild() derives the tabs, the selected
 * tab's rows, the archive and the header from them. It then calls showPage(), which fills the row
 * view for a failed, searching or normal list and ends in placePages() for the geometry. Most user
 * actions change a member first and then run one of these three. Writes run as coroutines in
 * tasks_, while opening a chat, a forum or the archive leaves the screen as a signal.
 */
#include "features/chat_list/chat_list_screen.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"

#include "base/async_errors.h"
#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/contact_ops.h"
#include "data/ops/folder_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/mute_ops.h"
#include "data/ops/profile_ops.h"
#include "platform/error_log.h"
#include "data/chat_exception.h"
#include "data/folder_changes.h"
#include "data/passcode/passcode_controller.h"
#include "data/chat_muting.h"
#include "data/settings_controller.h"
#include "features/chat_list/archive_entry.h"
#include "features/chat_list/archive_row.h"
#include "features/chat_list/chat_commands.h"
#include "features/chat_list/dialog_host.h"
#include "features/chat_list/selection_bar.h"
#include "features/chat_list/tile_glyphs.h"
#include "features/chat_list/filter_tabs.h"
#include "features/chat_list/found_messages.h"
#include "features/chat_list/list_header.h"
#include "features/chat_list/list_rows.h"
#include "features/chat_list/list_tabs.h"
#include "features/chat_list/selection_actions.h"
#include "features/chat_list/stories_slot.h"
#include "features/chat_list/network_sections.h"
#include "features/passcode/passcode_gate.h"
#include "widgets/chat_pane.h"
#include "widgets/desktop_box.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/avatar.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar_cache.h"
#include "widgets/dialogs.h"
#include "widgets/search_pill.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

// The default is an empty maker, so code that takes one has to test it before the call, as
// showAgentPage() does.
const Provider<AgentPageMaker> agentPageMakerProvider(QStringLiteral("agentPageMakerProvider"),
                                                      [](Ref&) { return AgentPageMaker(); });

namespace {

// The round new-chat button of the phone list.
class NewChatButton final : public QAbstractButton {
public:
    explicit NewChatButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("new-chat"));
        setToolTip(AppLocalizations::of(this).text("chatListNewMessage"));
        // paintEvent() scales its painter and draws a 48 by 48 circle, so the size set here and
        // the numbers there belong together. The glyph sits centred: 12 + 24 + 12 = 48.
        setScaledFixedSize(this, QSizeF(48, 48));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? theme.colors.accentPressed : theme.colors.accent);
        // Drawn in app pixels: the button is sized at the interface scale.
        const double k = interfaceScaleOf(this);
        p.scale(k, k);
        p.drawEllipse(QRectF(0, 0, 48, 48));
        paintNewChatGlyph(p, QRectF(12, 12, 24, 24), theme.colors.onAccent);
    }
};
// A character typed with no text field to take it: printable, no shortcut
// modifier, and aimed at a widget that edits no text.
bool typedCharacter(const QWidget& receiver, const QKeyEvent& key) {
    // Shift is left out of the test on purpose of capitals: a shifted letter is still typing,
    // while Control, Alt or Meta make it a shortcut.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key.text();
    // Arrow keys and lone modifiers carry no text. Without the emptiness test they would pass,
    // since all_of is true for an empty range. Backspace and Enter carry control characters, which
    // isPrint() refuses.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) return false;
    // Qt sets this attribute on widgets that take text input, so a key aimed at a text field stays
    // there. eventFilter() also relies on it to stop its own re-sent key from being handled twice.
    return !receiver.testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace

// The order of the steps matters. commands_ takes folders_ and host_; selectionUses() and
// archiveUses() hand out commands_.get(); the selection bar copies the header's height; rowUses()
// reads settings_. The chat feed and the folder stream are listened to near the end because their
// callbacks run rebuild(), which uses the widgets made above.
ChatListScreen::ChatListScreen(ChatListUses uses, ChatListOptions options, QWidget* parent)
    : QWidget(parent),
      uses_(std::move(uses)),
      options_(std::move(options)),
      l10n_(AppLocalizations::of(this)),
      contents_(ChatKindOf{}) {
    setObjectName(QStringLiteral("chat-list"));
    folders_ = uses_.folders;
    clock_ = uses_.clock;
    ids_ = uses_.ids;
    kind_ = kindsFor(ids_);
    // The initializer list gives contents_ an empty kind function because ids_ is not set there
    // yet. The real one has to be in place before the first rebuild() calls contents_.update().
    contents_ = TabContents(kind_);
    host_ = std::make_unique<DialogHost>(*this, [this] { endSelection(); }, kind_, uses_.openNewFolder);
    found_ = std::make_unique<FoundMessagesController>(uses_.search, clock_);
    // Results can arrive after the search was closed; then the page shows a tab and must not be
    // filled again for them.
    connect(found_.get(), &FoundMessagesController::changed, this, [this] {
        if (searchOpen_) showPage();
    });
    commands_ = std::make_unique<ChatCommands>(uses_.commands, *folders_, *host_, l10n_, ids_);
    stories_ = std::make_unique<StoriesSlot>(
        StoriesSlot::Uses{uses_.storiesRow, uses_.storiesFlight, clock_, options_.desktop});
    connect(stories_.get(), &StoriesSlot::layoutChanged, this, [this] {
        placePages();
        header_->setStoriesWidth(stories_->miniWidth());
    });
    telegramFolders_ = uses_.telegramFolders;
    settings_ = uses_.settings();
    // This listener is registered before the rows and the archive entry exist, hence the two
    // tests. The row setting goes straight to the views, while the archive's hidden flag takes
    // effect through the rebuild.
    settingsWatch_ = uses_.settings.listen([this](const AppSettings& s) {
        settings_ = s;
        if (pageRows_) pageRows_->setThreeLines(s.chatListThreeLines);
        if (archiveRow_) rebuild();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = std::make_unique<ListHeader>(*this, headerUses());
    search_ = header_->search();
    desktopSearch_ = header_->desktopSearch();
    column->addWidget(header_->widget());
    selection_ = std::make_unique<SelectionActions>(*this, selectionUses());
    selectionBar_ = selection_->bar();
    // showHeader() swaps the header and this bar for each other. With equal heights the rows below
    // keep their place when a selection begins or ends.
    selectionBar_->setFixedHeight(header_->widget()->height());
    column->addWidget(selectionBar_);
    tabStrips_ = std::make_unique<ListTabs>(*this, tabUses());
    tabs_ = tabStrips_->tabs();
    subTabs_ = tabStrips_->subTabs();
    column->addWidget(tabs_);
    column->addWidget(subTabs_);
    pages_ = new QWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // The player bar docks above the rows while something plays.
    column->addWidget(uses_.playerOver ? uses_.playerOver(pages_, this) : pages_, 1);
    // Under the bar the pages are laid out by the bar's own layout, after
    // this screen's resize: they place their rows when they themselves resize.
    pages_->installEventFilter(this);

    pageRows_ = std::make_unique<ListRows>(*pages_, rowUses());
    // There are two row views: current_ shows the selected tab, and target_ shows the neighbouring
    // tab while a slide runs. After a slide current_ is filled with the new tab and target_ is
    // hidden again; the views do not change roles.
    current_ = pageRows_->current();
    target_ = pageRows_->target();
    // While the set of verified people has no value, an empty set is passed on, so no row carries
    // a mark taken from an earlier answer.
    const auto showVerified = [this](const AsyncValue<std::set<QString>>& people) {
        pageRows_->setVerified(people.value().value_or(std::set<QString>{}), ids_);
    };
    verifiedWatch_ = uses_.verified.follow(showVerified);
    BotSearchRow::Uses botUses;
    botUses.groups = uses_.telegramGroups;
    botUses.media = uses_.media;
    botUses.clock = clock_;
    botUses.manageOff = uses_.telegramManageOff;
    botUses.switchOff = uses_.switchOffManage;
    botUses.openBot = uses_.openBot;
    botRow_ = new BotSearchRow(std::move(botUses), pages_);
    botRow_->onShownChange = [this] { showPage(); };
    archiveEntry_ = std::make_unique<ArchiveEntry>(*this, *pages_, archiveUses());
    archiveRow_ = archiveEntry_->row();
    // The shown page pulled past its top reveals a hidden archive first,
    // then unfolds the stories strip.
    current_->setPullable([this] { return archiveEntry_->pulls() || stories_->pulls(); });
    // The view reports widget pixels, while both receivers count in app pixels. At an app scale of
    // 1.5 a pull of 30 is passed on as 20. The archive is asked anew for each amount, so one
    // gesture can go over to the stories once the archive stops pulling.
    connect(current_, &ChatRowsView::pulledPastTop, this, [this](double amount) {
        const double by = amount / Theme::of(this).metrics.appScale();
        if (archiveEntry_->pulls()) archiveEntry_->pulled(by);
        else stories_->pulled(by);
    });
    // Both are told, since a single gesture may have pulled the archive first and the stories
    // after it.
    connect(current_, &ChatRowsView::pullEnded, this, [this] {
        archiveEntry_->pullEnded();
        stories_->pullEnded();
    });
    connect(current_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const double scale = Theme::of(this).metrics.appScale();
        archiveEntry_->scrolled(value / Theme::of(this).metrics.scale);
        // The callback lets the strip move the list, in app pixels, which are turned back into
        // widget pixels: at a scale of 1.5 a step of 10 moves the bar by 15. A changed bar value
        // emits valueChanged again, so this handler also runs for the corrected position.
        stories_->scrolled(value / scale, [this, scale](double by) {
            QScrollBar* bar = current_->verticalScrollBar();
            bar->setValue(bar->value() + static_cast<int>(std::lround(by * scale)));
        });
        // The strip and what follows it scroll with the rows.
        if (stories_->shown()) placePages();
    });
    // Without telegramFolders_ none of the Telegram parts exist: telegramAccount() then answers
    // none, and rebuild() takes the tab's rows as they are. pullRow_ can be null even with it, so
    // its users test it separately.
    if (telegramFolders_) {
        // Bringing in a folder's missing chats needs the bridge's folders.
        if (uses_.telegramFolderLists.offered(ChatGroup::telegramFolderLists)) {
            pullRow_ = new TelegramPullRow(uses_.telegramFolderLists, telegramFolders_, clock_, pages_);
            pullRow_->hide();
        }
        telegramWatch_ = telegramFolders_->changes().listen([this](const QString&) { rebuild(); });
        // Folders changed on the phone meanwhile show when the app comes back.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && telegramFolders_) telegramFolders_->resumed();
        });
        telegramBridge_ = uses_.telegramBridge;
        // showTelegram() works out from the bridge's status and the manage-off set whether chats
        // can be created for the tab's account. A change in either has to run it again through
        // rebuild().
        bridgeWatch_ = telegramBridge_->changes().listen([this](const BridgeView&) { rebuild(); });
        manageOffWatch_ = uses_.telegramManageOff.listen([this](const std::set<QString>&) { rebuild(); });
    }
    // On the desktop newChat_ stays null, which is why the places that show, move or raise the
    // button test it.
    if (!options_.desktop) {
        newChat_ = new NewChatButton(this);
        connect(static_cast<NewChatButton*>(newChat_), &QAbstractButton::clicked, this,
                &ChatListScreen::openNewMessage);
    }
    note_ = new QLabel(pages_);
    note_->setObjectName(QStringLiteral("chat-list-empty"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    // It lies over the whole page: the pull and archive rows above an empty
    // list stay within reach.
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    note_->hide();

    // The feed lives as long as the screen: the service keeps only a weak hold on it.
    chatsFeed_ = uses_.chatList->watchChats();
    chatsWatch_ = chatsFeed_->listenChanges(
        [this](const std::vector<ChatSummaryPtr>& chats, const RowChanges& changes) {
            // This comes before failed_ is cleared, because takeChats() reads failed_. The first
            // rows after a failure must count as a full change: the page was emptied, so there is
            // nothing left to apply single row changes to.
            takeChats(chats, changes);
            loaded_ = true;
            failed_ = false;
            rebuild();
        },
        [this](std::exception_ptr error) {
            // The feed failed: the header and tabs stay usable; the log has why.
            ErrorLog::noteShown(QStringLiteral("the chat list could not be shown: ") + describeError(error),
                                QStringLiteral("chat list"));
            // chats_ keeps the last rows, so the tabs can still be built; only the page is emptied
            // and shows the failure text. The next rows from the feed clear the flag.
            failed_ = true;
            rebuild();
        });
    foldersWatch_ = folders_->shown().listen([this](const ChatFolders& f) { takeFolders(f); });
    // On the application the filter sees keys before the widget they are aimed at, whichever one
    // has the focus. The narrowing to this window is done in eventFilter().
    if (options_.desktop) qApp->installEventFilter(this);
    // Draws the header, tabs and page even if nothing was delivered yet. The text for an empty
    // list waits for loaded_, so a list still loading is not called empty.
    rebuild();
}

// The filter goes before the members are destroyed. Tearing down child widgets can send events,
// and eventFilter() would then read members that are already gone.
ChatListScreen::~ChatListScreen() {
    if (options_.desktop) qApp->removeEventFilter(this);
}

SelectionActions::Uses ChatListScreen::selectionUses() {
    SelectionActions::Uses uses;
    uses.commands = commands_.get();
    uses.chosen = [this] { return chosen(); };
    uses.inputs = [this] { return selectionInputs(); };
    // Hands out the shared pointer instead of chatById()'s raw one, so the caller's chat outlives
    // a feed update that replaces it in chats_. An id that is not in the feed gives null.
    uses.chat = [this](const QString& id) {
        ChatSummaryPtr chat;
        for (const ChatSummaryPtr& c : chats_)
            if (c->id == id) chat = c;
        return chat;
    };
    // rebuild() takes leaving chats out of the rows with withoutLeaving(), so each change to that
    // set needs a new pass to hide or bring back rows.
    uses.onLeaving = [this] { rebuild(); };
    uses.onClose = [this] { endSelection(); };
    return uses;
}

ListTabs::Uses ChatListScreen::tabUses() {
    ListTabs::Uses uses;
    uses.onSelect = [this](const QString& id) {
        if (!searchOpen_ && !selecting()) slideToTab(id);
    };
    uses.onRemove = [this](const QString& id) { deleteFolder(id); };
    uses.onReorder = [this](const std::vector<QString>& ids) { setTabOrder(ids); };
    uses.menu = [this](const QString& tab) { return tabMenu(tab); };
    uses.someLoud = [this](const QString& tab) {
        return tabSomeLoud(tabChatsOf(tab, chats_, shownFolders_, kind_));
    };
    uses.onAction = [this](const QString& tab, const QString& key) { runTabAction(tab, key); };
    uses.onSubSelect = [this](const QString& id) { selectTelegramSubTab(id); };
    uses.onSubReorder = [this](const std::vector<QString>& ids) { setTelegramOrder(ids); };
    uses.onSubOrder = [this] { startTelegramOrder(); };
    return uses;
}

ListRows::Uses ChatListScreen::rowUses() {
    ListRows::Uses uses;
    uses.desktop = options_.desktop;
    uses.clock = clock_;
    uses.chatList = uses_.chatList;
    uses.media = uses_.media;
    uses.avatars = uses_.avatars;
    uses.threeLines = settings_.chatListThreeLines;
    uses.onTap = [this](const QString& id) { tapped(id); };
    uses.onPreview = [this](const QString& id, QPoint at) { previewChat(id, at); };
    uses.onLongPress = [this](const QString& id) { toggleSelected(id); };
    // Only remembered here: desktopKey() uses it to mark the chat under the pointer as read.
    uses.onHover = [this](const std::optional<QString>& id) { hovered_ = id; };
    uses.onReorder = [this](const std::vector<QString>& ids) { reorderPins(ids); };
    uses.onSwipe = [this](const QString& id, RowSwipe swipe) { swiped(id, swipe); };
    // Headers fold only while nothing is selected.
    uses.onSection = [this](const QString& id) {
        if (!selecting()) toggleSection(id);
    };
    uses.onScrolled = [this](std::optional<bool> towardsStart) {
        // No direction means no change: the buttons keep their state. Only a real flip goes on to
        // touch the button, since this can be called for many small scroll steps.
        const bool shown = towardsStart.value_or(buttonsShown_);
        if (shown == buttonsShown_) return;
        buttonsShown_ = shown;
        if (newChat_) newChat_->setVisible(buttonsShown_ && !searchOpen_ && !selecting());
    };
    // Reaching the end of the search results loads the next page of messages.
    uses.onEnd = [this] {
        if (searchOpen_) found_->more();
    };
    uses.storyRings = uses_.storyRings;
    return uses;
}

ArchiveEntry::Uses ChatListScreen::archiveUses() {
    ArchiveEntry::Uses uses;
    uses.commands = commands_.get();
    uses.hidden = [this] { return settings_.archiveHidden; };
    // Only the setting is written. The settings listener in the constructor brings the new value
    // back and rebuilds the page.
    uses.storeHidden = [this](bool hidden) { uses_.settingsChanges->setArchiveHidden(hidden); };
    uses.noFolders = [this] { return shownFolders_.folders.empty(); };
    uses.onOpen = [this] { openArchive(); };
    uses.selecting = [this] { return selecting(); };
    // The last seen state sits behind a shared pointer so that copies of this callback share it,
    // and so that it can change although the lambda is not mutable.
    uses.onPullChanged = [this, shownRevealed = std::make_shared<bool>(false)] {
        // A reveal changes the page; the pull only the band.
        if (archiveEntry_->revealed() != *shownRevealed) {
            *shownRevealed = archiveEntry_->revealed();
            rebuild();
            return;
        }
        // A pull that reveals nothing new changes only heights, so the rows are left alone and
        // just the band and the geometry follow the finger.
        archiveEntry_->show(!searchOpen_ && !failed_);
        placePages();
    };
    return uses;
}

ListHeader::Uses ChatListScreen::headerUses() {
    ListHeader::Uses uses;
    uses.desktop = options_.desktop;
    uses.makeTitle = [this](QWidget* parent) -> QWidget* {
        return uses_.connectionTitle(
            [this] {
                auto* mark = new QLabel(l10n_.text("appTitle"));
                const TextStyle& style = Theme::of(this).text.brandTitle;
                mark->setFont(style.font());
                return mark;
            },
            Theme::of(this).text.headerTitle, parent);
    };
    uses.addLock = [this](QBoxLayout* row, QWidget* parent) { addLockButton(row, parent); };
    // The profile is watched and the callback set together, and only when the app gave a handler
    // and the profile group is offered; otherwise both stay unset.
    if (options_.onProfile && uses_.profile.offered(ChatGroup::profile)) {
        uses.ownProfile = uses_.profile->watchOwnProfile();
        uses.onProfile = [this] { options_.onProfile(); };
    }
    uses.onMainMenu = [this] {
        if (options_.onMainMenu) options_.onMainMenu();
    };
    uses.onNewChat = [this] { openNewMessage(); };
    uses.onOpenSearch = [this] { openSearch(); };
    uses.onCloseSearch = [this] { closeSearch(); };
    uses.onSearchText = [this](const QString& text) { setSearchText(text); };
    // One button ends either kind of ordering. The folder tabs come first, the same order as in
    // back().
    uses.onDone = [this] { ordering() ? endTabOrder() : endTelegramOrder(); };
    uses.moreMenu = [this] { return moreMenu(); };
    uses.savedOpening = [this] { return savedOpening_; };
    uses.onAction = [this](const QString& key) { runHeaderAction(key); };
    uses.onOpenStories = [this] { stories_->openStrip(); };
    return uses;
}

// Brings chats_ up to date and notes for the tabs which row objects left and which came. It draws
// nothing; the rebuild() that follows empties both lists. Removed places and a move's "from" count
// in the old list, while inserted and updated places and a move's "to" count in the new one.
void ChatListScreen::takeChats(const std::vector<ChatSummaryPtr>& chats, const RowChanges& changes) {
    // The tabs take the rows that left (with the old objects of changed
    // rows) and the rows that came, read from the changes alone.
    fromFeed_ = !failed_;
    // No row came, went or moved, so places are the same in both lists and the changed rows can be
    // swapped one by one without copying the whole list.
    if (changes.removed.empty() && changes.inserted.empty() && changes.moved.empty() && chats.size() == chats_.size()) {
        for (std::size_t j : changes.updated) {
            // The exchange puts the new object into chats_ and yields the old one. With only row 2
            // updated, old row 2 goes to leftTabs_ and the new row 2 stands both in chats_ and in
            // cameToTabs_.
            leftTabs_.push_back(std::exchange(chats_[j], chats[j]));
            cameToTabs_.push_back(chats[j]);
        }
        return;
    }
    // Gives for each new place the old one, with SIZE_MAX for a row that was not there. For old
    // rows A, B, C and new rows C, A, D it holds 2, 0, SIZE_MAX.
    const std::vector<std::size_t> oldOf = placesBefore(changes, chats_.size(), chats.size());
    if (oldOf.size() != chats.size()) {
        // Changes that do not fit the rows kept: every row anew.
        leftTabs_ = std::move(chats_);
        cameToTabs_ = chats;
        chats_ = chats;
        return;
    }
    // In that example B is removed, D inserted and C moved to the front: leftTabs_ receives B and
    // then old C, cameToTabs_ receives D and then new C. A kept its order and is in neither. The
    // loops read old rows from chats_, so it is replaced only after them.
    for (std::size_t i : changes.removed) leftTabs_.push_back(chats_[i]);
    for (std::size_t j : changes.inserted) cameToTabs_.push_back(chats[j]);
    // A moved row may tie with others by date: it is placed again.
    std::vector<char> again(chats.size(), 0);
    for (const auto& m : changes.moved) again[m.to] = 1;
    for (std::size_t j : changes.updated) again[j] = 1;
    for (std::size_t j = 0; j < chats.size(); ++j)
        if (again[j] && oldOf[j] != SIZE_MAX) {
            leftTabs_.push_back(chats_[oldOf[j]]);
            cameToTabs_.push_back(chats[j]);
        }
    chats_ = chats;
}

void ChatListScreen::takeFolders(const ChatFolders& folders) {
    shownFolders_ = folders;
    rebuild();
}

std::vector<QString> ChatListScreen::tabIds() const {
    std::vector<QString> ids;
    for (const FolderTab& tab : tabList_) ids.push_back(tab.id);
    return ids;
}

// Returns a pointer into the object held by chats_, or null for an unknown id. It may not be kept
// across a feed update, which can drop that object.
const ChatSummary* ChatListScreen::chatById(const QString& id) const {
    for (const ChatSummaryPtr& c : chats_)
        if (c->id == id) return c.get();
    return nullptr;
}

// Recomputes the whole screen from the members. The steps depend on each other: the tabs' contents
// come first, then the selected tab is checked against the folders, then its place and rows are
// found, and only then do commands, archive, header and page receive them. Whatever changes a
// member used here has to call this afterwards.
void ChatListScreen::rebuild() {
    l10n_ = AppLocalizations::of(this);
    // The flag holds for one pass only. A rebuild caused by something other than the feed, such as
    // a setting or a tab change, therefore takes the full path.
    const bool fromFeed = std::exchange(fromFeed_, false);
    const auto archived = [](const std::vector<ChatSummaryPtr>& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const ChatSummaryPtr& c) { return c->isArchived; });
    };
    // Both lists are searched because a chat taken out of the archive is archived only in its old
    // object, and one just put there only in its new object. This has to be read before the next
    // line empties the lists.
    const bool archiveTouched = !fromFeed || archived(cameToTabs_) || archived(leftTabs_);
    const AllTabs& all = contents_.update(chats_, std::exchange(cameToTabs_, {}), std::exchange(leftTabs_, {}), shownFolders_);
    // A selected folder that went away falls back to "All", silently.
    const QString wasSelected = std::exchange(selectedTab_, shownTab(selectedTab_, shownFolders_));
    // The page takes only the rows the feed's change touched while it shows
    // the tab's rows as they stand.
    const RowChanges* tabChanges = selectedTab_ == kAllTab ? contents_.mainChanges() : contents_.folderChanges(selectedTab_);
    // True when the page shows exactly the tab's own rows. Leaving chats, a pin order still being
    // written and a Telegram account's sub-tabs each make shown_ differ from the tab, and the
    // places in tabChanges would then point at other rows.
    const bool plainTab = selection_->leaving().empty() && !pendingPins_ && !telegramAccount();
    // Single row changes are used only if the page was plain before, is plain now and still shows
    // the same tab. In any other case this stays null and showPage() sets all rows.
    const RowChanges* pageChanges = fromFeed && pagePlain_ && plainTab && wasSelected == selectedTab_ ? tabChanges : nullptr;
    tabList_ = tabList(l10n_, all, shownFolders_, tabOrder_);
    // showTelegram() may later add a Telegram folder to place_ and replace the rows in tab. It
    // therefore runs after this line and before shown_, the commands and the archive read either
    // of them.
    place_ = placeOf(selectedTab_, shownFolders_);
    TabChats tab = all.main;
    if (selectedTab_ != kAllTab)
        for (const AllTabs::Folder& f : all.folders)
            if (f.id == selectedTab_) tab = f.chats;
    showTelegram(chats_, tab);
    // Leaving chats are dropped first, then a pin order the user has just dragged is laid over the
    // stored one until writePins() is done.
    shown_ = withPinOrder(selection_->withoutLeaving(std::move(tab)), pendingPins_);
    // Selected chats that left the feed leave the selection.
    std::erase_if(selectionOrder_, [this](const QString& id) { return !chatById(id); });
    // selected_ is selectionOrder_ as a set, for quick lookup. The order is trimmed first and the
    // set made from it, so the two hold the same ids.
    selected_ = std::set<QString>(selectionOrder_.begin(), selectionOrder_.end());
    commands_->setPlace(place_);
    commands_->setShown(shown_);
    // The archive changes only with an archived row.
    if (archiveTouched || !pageChanges)
        archiveEntry_->setArchive(place_.telegramFolder ? TabChats{}
                                                        : archiveTab(chats_, false,
                                                                     place_.folder ? &*place_.folder : nullptr, kind_));
    showHeader();

    tabs_->setTabs(tabList_);
    tabs_->setSelected(selectedTab_);
    tabs_->setEditing(ordering(), true);
    // While tabs are reordered only "Done" stands in the phone header.
    header_->showOrdering(ordering() || telegramOrder_.has_value());
    // "All" by itself offers no choice, so the strip appears from two tabs on.
    tabs_->setVisible(tabList_.size() >= 2 && !searchOpen_);
    // showPage() is also called on its own, for a selection or for search results. The changes are
    // lent to it for this one call, so those other calls cannot apply them a second time.
    pageChanges_ = pageChanges;
    showPage();
    pageChanges_ = nullptr;
    // showPage() judges only how it set the rows. Whether those rows were the tab's own is known
    // here, and the next feed update needs both.
    pagePlain_ = pagePlain_ && plainTab;
    if (slideTarget_) fillTarget();
}

// Fills current_ for one of three states: failed (no rows), search (chats and then messages) or
// the selected tab. After that it settles the parts around the rows, whose visibility depends on
// the state, and places them last.
void ChatListScreen::showPage() {
    current_->setObjectName(QStringLiteral("page-") + selectedTab_);
    current_->setSelected(selected_);
    current_->setOpenChat(openChat_);
    current_->setLocalizations(l10n_);
    QString empty;
    pagePlain_ = false;
    if (failed_ || searchOpen_) current_->setSections({});
    if (failed_) {
        empty = l10n_.text("chatListFailed");
        current_->setEntries({});
    } else if (searchOpen_) {
        const auto found = searchChats(l10n_, chats_, query_);
        TabChats results;
        results.others = found;
        current_->setShowDraft(false);
        current_->setHighlight(found_->query());
        std::vector<RowEntry> rows = pageRows(results, place_, false, false);
        // Then the messages found in all chats, each as its chat's row.
        foundRows_.clear();
        // An index by id, so that each found message need not walk through all chats to find its
        // own.
        std::unordered_map<QString, ChatSummaryPtr> byId;
        for (const ChatSummaryPtr& c : chats_) byId.emplace(c->id, c);
        for (const auto& [chatId, message] : found_->results()) {
            const auto it = byId.find(chatId);
            // A message whose chat is not in the feed has no row to borrow a name and avatar from,
            // so it is left out.
            if (it == byId.end() || !message) continue;
            ChatSummary row = *foundRowOf(*it->second, *message, found_->query());
            // Keyed by chat and message; the avatar keeps the chat's colour.
            row.id = QStringLiteral("found-%1-%2").arg(chatId, message->id);
            if (!row.partnerId) row.partnerId = chatId;
            // Message 7 in chat a becomes row found-a-7. Two hits in one chat thus get two rows
            // with ids of their own.
            foundRows_[row.id] = {chatId, message->id};
            RowEntry e;
            e.chat = std::make_shared<const ChatSummary>(std::move(row));
            e.menu = false;
            e.highlight = true;
            rows.push_back(std::move(e));
        }
        current_->setEntries(std::move(rows));
        // A bot whose user name the text is stands above the rows.
        if (botRow_) botRow_->setSearch(query_, telegramTab_ ? telegramTab_->loginId : std::nullopt);
        if (current_->entries().empty() && !found_->loading() && !(botRow_ && botRow_->found()))
            empty = l10n_.text("chatListNothingFound");
    } else {
        current_->setShowDraft(true);
        const ChatSwipe swipe = settings_.chatSwipe;
        const auto canArchive = [this](const ChatSummary& c) { return commands_->canArchive(c); };
        if (place_.sections && selectedTab_ == kAllTab) {
            // The main list divided by network: each section under its header.
            SectionedRows sectioned = sectionedRows(shown_, *place_.sections, place_, selecting(), swipe, canArchive);
            current_->setSectioned(std::move(sectioned.rows), std::move(sectioned.heads));
        } else if (pageChanges_ && !selecting() && current_->sections().empty()) {
            // Only the touched rows are built, by the callback, which receives a row's place in
            // shown_. This relies on the view holding the tab's previous rows, which rebuild()
            // made sure of before it passed on the changes.
            current_->applyChanges(pinIndicesToo(*pageChanges_), [&](std::size_t j) {
                return pageRow(shown_, place_, swipe, canArchive, j);
            });
            pagePlain_ = true;
        } else {
            current_->setSections({});
            current_->setEntries(pageRows(shown_, place_, selecting(), swipe, canArchive));
            // While chats are selected the entries are built in another form, so the page does not
            // count as plain and the first update after the selection sets all rows again.
            pagePlain_ = !selecting();
        }
        // With no chats at all the text invites the user to start one; with chats that are merely
        // in other tabs it says there are none here.
        if (shown_.isEmpty() && loaded_)
            empty = l10n_.text(chats_.empty() ? "chatListStartFirst" : "chatListNoChatsHere");
    }
    if (botRow_ && (!searchOpen_ || failed_)) botRow_->setSearch(QString(), std::nullopt);
    showStories();
    const bool archiveShown = archiveEntry_->show(!searchOpen_ && !failed_);
    // A visible archive row means the page is not empty, so the text for an empty tab is dropped.
    // The texts for a failure or an empty account stay.
    if (archiveShown && empty == l10n_.text("chatListNoChatsHere")) empty.clear();
    note_->setText(empty);
    note_->setVisible(!empty.isEmpty());
    // Comes after the note was set, because the agent page hides it again.
    showAgentPage();
    // Comes last, since the placing asks which of the rows set above are visible.
    placePages();
}

void ChatListScreen::showAgentPage() {
    // The page is made on the first visit to the tab and then kept, so leaving the tab only hides
    // it. The search hides it too, as its results need the space.
    const bool agent = selectedTab_ == QLatin1String("agent") && !searchOpen_ && uses_.agentPage;
    if (agent && !agentSlot_.page) {
        // On the phone the floating button stands over the list's end.
        const int bottom = options_.desktop ? 0 : kAgentPageBottom;
        agentSlot_ = uses_.agentPage(0, bottom, pages_);
    }
    if (!agentSlot_.page) return;
    agentSlot_.page->setVisible(agent);
    if (agent) {
        note_->hide();
        agentSlot_.page->raise();
    }
}

RowChanges ChatListScreen::pinIndicesToo(const RowChanges& changes) const {
    // A pinned row's entry holds its place among the pinned rows: when
    // pinned rows come, go or move, the pinned rows that stay change too.
    const auto& rows = current_->entries();
    // current_ still holds the old rows here, so this is the number of pinned rows before the
    // change, while shown_ already has the new number. Old places are compared with the former and
    // new places with the latter.
    std::size_t wasPinned = 0;
    while (wasPinned < rows.size() && rows[wasPinned].pinned) ++wasPinned;
    const std::size_t pinned = shown_.pinned.size();
    bool shifted = false;
    for (std::size_t i : changes.removed) shifted = shifted || i < wasPinned;
    for (std::size_t j : changes.inserted) shifted = shifted || j < pinned;
    for (const auto& m : changes.moved) shifted = shifted || m.from < wasPinned || m.to < pinned;
    if (!shifted) return changes;
    RowChanges out = changes;
    // If the first of three pinned rows goes, the two that stay move up, so rows 0 and 1 are added
    // to the updated ones. Inserted rows are skipped because they are built anew anyway; the
    // binary search needs their places in ascending order.
    for (std::size_t j = 0; j < pinned; ++j)
        if (!std::binary_search(changes.inserted.begin(), changes.inserted.end(), j)) out.updated.push_back(j);
    std::sort(out.updated.begin(), out.updated.end());
    // A pinned row may have been listed as updated already. Sorting first puts equal places side
    // by side, which unique() needs.
    out.updated.erase(std::unique(out.updated.begin(), out.updated.end()), out.updated.end());
    return out;
}

// Fills the page that slides in with the tab's plain rows, without selection, stories or a chosen
// Telegram sub-tab. selectTab() builds the complete page when the slide is done. It runs again on
// each rebuild, so the incoming page follows the feed too.
void ChatListScreen::fillTarget() {
    if (!slideTarget_) return;
    const QString id = shownTab(*slideTarget_, shownFolders_);
    const ChatListPlace place = placeOf(id, shownFolders_);
    target_->setObjectName(QStringLiteral("page-") + id);
    target_->setSelected({});
    target_->setOpenChat(openChat_);
    target_->setLocalizations(l10n_);
    target_->setEntries(pageRows(tabChatsOf(id, chats_, shownFolders_, kind_), place, false));
}

// telegramAccountOf() has three outcomes: none for a folder that is no Telegram account's, which
// leaves tab unset; an empty id, passed on as no account; and an id, passed on as it is.
void ChatListScreen::showStories() {
    std::optional<StoriesTab> tab;
    if (const ChatFolder* folder = shownFolders_.folder(selectedTab_); folder && !searchOpen_ && !selecting() && !failed_)
        if (const auto account = telegramAccountOf(*folder))
            tab = StoriesTab{selectedTab_, account->isEmpty() ? std::nullopt : account};
    stories_->show(std::move(tab), current_->viewport(), this);
    header_->setStoriesWidth(stories_->miniWidth());
}

// Sets the geometry from the slide offset, the scroll position and the visibility of the rows
// above the list. It fills no rows, so it can run on each animation step and scroll.
void ChatListScreen::placePages() {
    const int w = pages_->width(), h = pages_->height();
    const double ratio = devicePixelRatioF();
    const double snapped = std::round(slider_ * ratio) / ratio;
    int top = 0;
    // With the stories strip, it and the rows after it stand first in the
    // list and scroll with it; without, those rows stand over the list.
    const bool inList = stories_->shown();
    const int scroll = inList ? current_->verticalScrollBar()->value() : 0;
    const double scale = Theme::of(this).metrics.appScale();
    if (inList) top = static_cast<int>(std::lround(stories_->height() * scale));
    // Each call moves top down by the row's height, so the order of the calls below is the order
    // on screen. With a strip of 80, an archive row of 60 and a scroll of 30, the archive lands at
    // 80 - 30 = 50 and top ends at 140.
    const auto stack = [&](QWidget* row, int height) {
        row->setGeometry(static_cast<int>(snapped), top - scroll, w, height);
        top += height;
    };
    if (pullRow_ && pullRow_->isVisibleTo(pages_)) stack(pullRow_, pullRow_->sizeHint().height());
    if (QWidget* hint = archiveEntry_->hint(); hint->isVisibleTo(pages_)) stack(hint, hint->height());
    if (archiveRow_->isVisibleTo(pages_)) stack(archiveRow_, archiveRow_->height());
    if (botRow_ && botRow_->isVisibleTo(pages_)) stack(botRow_, botRow_->sizeHint().height());
    if (inList) {
        // With the strip the view fills the page and keeps its first top pixels free as a lead,
        // over which the strip and rows lie. In the example above that lead is 140.
        current_->setGeometry(static_cast<int>(snapped), 0, w, h);
        current_->setLead(top, stories_->scrollsAway());
        // In the list's viewport, at its width (a scroll bar may take some).
        stories_->place(0, current_->viewport()->width(), scale, pages_->mapTo(this, QPoint(0, 0)).y(),
                        current_->verticalScrollBar()->value());
    } else {
        // Without the strip the rows above the list stand still and the view begins below them.
        // The lead has to go back to 0, or the gap from a tab with stories would remain.
        current_->setLead(0);
        current_->setGeometry(static_cast<int>(snapped), top, w, h - top);
        stories_->place(0, w, 1, 0);
    }
    note_->setGeometry(static_cast<int>(snapped) + 24, 0, std::max(0, w - 48), h);
    if (agentSlot_.page) agentSlot_.page->setGeometry(static_cast<int>(snapped), 0, w, h);
    if (slideTarget_) {
        const auto ids = tabIds();
        const auto from = std::find(ids.begin(), ids.end(), selectedTab_);
        const auto to = std::find(ids.begin(), ids.end(), *slideTarget_);
        const bool after = to > from;
        // The incoming page is joined to the edge of the current one. At a width of 400 and an
        // offset of -100 a tab to the right starts at x = 300.
        target_->setGeometry(static_cast<int>(snapped + (after ? w : -w)), 0, w, h);
        target_->show();
    } else {
        target_->hide();
    }
    double progress = 0;
    // The share of the way covered, from 0 to 1, lets the tab strip move with the pages: an offset
    // of -100 at a width of 400 gives 0.25. A width of 0 is kept out of the division.
    if (slideTarget_ && w > 0) progress = std::clamp(std::abs(slider_) / w, 0.0, 1.0);
    tabs_->setSlide(slideTarget_, progress);
}

void ChatListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (newChat_) newChat_->move(width() - 20 - 48, height() - 78 - 48);
    // The collapsed desktop column keeps only its menu button.
    header_->setNarrow(width() < 100);
    if (options_.desktop)
        if (auto* lock = header_->widget()->findChild<PasscodeLockButton*>(QStringLiteral("header-lock")))
            lock->setCrowded(width() < 100);
    placePages();
}

void ChatListScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) rebuild();
    QWidget::changeEvent(event);
}

// Kept as a member as well, because showPage() sets it again and the desktop keys step from this
// chat.
void ChatListScreen::setOpenChat(std::optional<QString> id) {
    openChat_ = std::move(id);
    pageRows_->setOpenChat(openChat_);
}

// Choosing the tab that is already selected scrolls it to the top. This changes tabs at once;
// slideToTab() and the finger's slide end here through slid().
void ChatListScreen::selectTab(const QString& id) {
    if (id == selectedTab_) {
        current_->verticalScrollBar()->setValue(0);
        return;
    }
    selectedTab_ = id;
    // A pin order waiting for its write belongs to the tab being left. Kept, it would be laid over
    // the pins of the new one.
    pendingPins_.reset();
    archiveEntry_->forgetReveal();
    if (id == QLatin1String("agent") && uses_.refreshAgentTab) uses_.refreshAgentTab();
    rebuild();
    // After the rebuild, when the bar belongs to the new rows; the old tab's position means
    // nothing for them.
    current_->verticalScrollBar()->setValue(0);
    stories_->tabChanged();
    // A Telegram account's tab asks for its folders and the contact book.
    if (const ChatFolder* folder = shownFolders_.folder(id)) {
        if (const auto account = telegramAccountOf(*folder)) {
            if (telegramFolders_) telegramFolders_->refresh(*account);
            // The lambda captures nothing and takes the contacts as a parameter. Parameters are
            // copied into the coroutine's frame, while captures would go with the lambda object,
            // which is gone before the coroutine ends.
            tasks_.spawn([](GroupRef<ContactOps> contacts) -> QCoro::Task<> {
                auto refresh = contacts->refreshTelegramContacts();
                co_await std::move(refresh);
            }(uses_.contacts));
        }
    }
}

// Animates the change where a slide is possible and otherwise jumps there. An id that is not among
// the tabs is ignored, and a call during a running slide is dropped.
void ChatListScreen::slideToTab(const QString& id) {
    if (slideTarget_) return;
    const auto ids = tabIds();
    const bool known = std::find(ids.begin(), ids.end(), id) != ids.end();
    if (id == selectedTab_ || searchOpen_ || selecting() || ordering() || !known) {
        if (known || id == selectedTab_) selectTab(id);
        return;
    }
    slideTarget_ = id;
    // Marks a slide started by a tap: slideDown(), slideBy() and slideEnd() leave it alone until
    // slid() clears the flag.
    autoSlide_ = true;
    fillTarget();
    slider_ = 0;
    const bool after = std::find(ids.begin(), ids.end(), id) > std::find(ids.begin(), ids.end(), selectedTab_);
    const double w = pages_->width();
    // For a tab to the right the current page leaves to the left, so the offset runs to minus the
    // width.
    animateSlider(after ? -w : w, kSlideMs, [this, id] { slid(id, true); });
}

// Moves slider_ from where it stands to the given offset, placing the pages at each tick, and
// calls done at the end. A duration of 0 reaches the end at the first tick, as the share is then
// taken as 1.
void ChatListScreen::animateSlider(double to, double durationMs, std::function<void()> done) {
    const double from = slider_;
    // The time so far is shared, since the tick callback can be copied and must change it between
    // calls.
    auto elapsed = std::make_shared<double>(0);
    sliderRunning_ = true;
    sliderRun_ = AnimationTicker::of(this).listen([this, from, to, durationMs, elapsed, done](double ms) {
        *elapsed = std::min(durationMs, *elapsed + ms);
        slider_ = from + (to - from) * quinticOut(durationMs > 0 ? *elapsed / durationMs : 1);
        placePages();
        if (*elapsed >= durationMs) {
            sliderRunning_ = false;
            sliderRun_.cancel();
            done();
        }
    });
}

// Ends a slide. The offset and the target are cleared before selectTab(), whose rebuild would
// otherwise fill and show the incoming page once more. With select false only the placing at the
// end is left to do, which puts the old page back.
void ChatListScreen::slid(const QString& id, bool select) {
    // An animation's end counts only for the target it was started for; if another tab became the
    // target meanwhile, it changes nothing.
    if (slideTarget_ != id) return;
    slider_ = 0;
    slideTarget_.reset();
    autoSlide_ = false;
    caughtSlide_ = false;
    if (select) selectTab(id);
    placePages();
}

// A finger put down on a page that is still settling stops it there, so the drag goes on from that
// offset. Slides started by a tap are not caught.
void ChatListScreen::slideDown() {
    if (!slideTarget_ || autoSlide_ || !sliderRunning_) return;
    const double v = std::abs(slider_);
    // Less than a pixel from either end counts as arrived. At a width of 400 an offset of -399.5
    // is left to finish, while -200 is caught.
    if (v >= 1 && pages_->width() - v >= 1) {
        sliderRun_.cancel();
        sliderRunning_ = false;
        caughtSlide_ = true;
    }
}

void ChatListScreen::slideBy(double dx) {
    if (autoSlide_) return;
    if (!slideBound(searchOpen_, selecting(), ordering(), tabList_.size(), settings_.chatSwipe, selectedTab_)) return;
    const double value = slider_ + dx;
    // The sum of the old offset and the step decides which side's tab is coming in. Dragging back
    // across the start therefore changes the neighbour, and its rows are filled only at that
    // change.
    const auto neighbour = slideNeighbour(tabIds(), selectedTab_, value);
    const double w = pages_->width();
    if (neighbour) {
        if (slideTarget_ != neighbour) {
            slideTarget_ = neighbour;
            fillTarget();
        }
        slider_ = std::clamp(value, -w, w);
    } else {
        // There is no tab on that side, so the page stays put instead of showing an empty edge.
        slider_ = 0;
        slideTarget_.reset();
    }
    placePages();
}

void ChatListScreen::slideEnd(double velocity) {
    if (!slideTarget_ || autoSlide_) return;
    // Read and cleared at once: slideRelease() is told that this slide had been caught, and the
    // next one starts without the mark.
    const bool caught = caughtSlide_;
    caughtSlide_ = false;
    const SlideRelease release = slideRelease(pages_->width(), slider_, velocity, devicePixelRatioF(), caught);
    const QString id = *slideTarget_;
    animateSlider(release.target, release.durationMs,
                  [this, id, complete = release.complete] { slid(id, complete); });
}

void ChatListScreen::slideCancel() {
    // A caught slide whose touch is cancelled would stay between two tabs, as its animation was
    // stopped. It is released with no speed instead.
    if (caughtSlide_ && !sliderRunning_) slideEnd(0);
}

void ChatListScreen::openSearch() {
    // Selection and search exclude each other: the selection bar would cover the header that holds
    // the search field, and toggleSelected() does nothing during a search.
    endSelection();
    searchOpen_ = true;
    query_.clear();
    header_->showSearchBar();
    rebuild();
}

void ChatListScreen::closeSearch() {
    search_->field()->clear();
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    // Cleared before found_ is told to forget the text, so that a change it reports in answer does
    // not redraw the page.
    searchOpen_ = false;
    buttonsShown_ = true;  // the floating buttons come back with the list
    query_.clear();
    found_->search(QString());
    header_->hideSearchBar();
    rebuild();
}

void ChatListScreen::setSearchText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (options_.desktop) {
        // Any character opens the desktop search, spaces too.
        if (!trimmed.isEmpty() && !searchOpen_) endSelection();
        // An emptied field closes the desktop search. On the phone only openSearch() and
        // closeSearch() change this, so an empty field there leaves the search open.
        searchOpen_ = !text.isEmpty();
    }
    // The chats are matched against the trimmed text, while the message search receives it as
    // typed.
    query_ = trimmed;
    found_->search(text);
    rebuild();
}

void ChatListScreen::toggleSelected(const QString& id) {
    if (searchOpen_) return;
    // erase() returns how many ids it removed, so one call both tests and removes. Set and order
    // are changed together; the order decides the sequence in which chosen() returns the chats.
    if (selected_.erase(id)) std::erase(selectionOrder_, id);
    else selected_.insert(id), selectionOrder_.push_back(id);
    showHeader();
    // A selection changes how rows look and not which rows there are, so the page is filled again
    // without a rebuild.
    showPage();
}

void ChatListScreen::endSelection() {
    // Many paths call this as a precaution, so it costs nothing when no chat is selected.
    if (selected_.empty()) return;
    selected_.clear();
    selectionOrder_.clear();
    showHeader();
    showPage();
}

void ChatListScreen::previewChat(const QString& id, QPoint at) {
    ChatSummaryPtr summary;
    for (const ChatSummaryPtr& c : chats_)
        if (c && c->id == id) summary = c;
    // A row for a found message has a made-up id that is in no chat, so it gets no preview.
    if (!summary) return;
    const QString title = chatTitle(l10n_, *summary);
    tasks_.spawn(uses_.preview(this, summary, at, [this, id, title](const QString& eventId) {
        Q_EMIT openFoundRequested(id, title, eventId);
    }));
}

void ChatListScreen::tapped(const QString& id) {
    if (selecting() && !searchOpen_) {
        toggleSelected(id);
        return;
    }
    openChat(id);
}

void ChatListScreen::openChat(const QString& id) {
    // The id may be a chat's or a found message's row. openingOf() tells them apart and says what
    // to open; with no answer, nothing happens.
    const auto opening = openingOf(id, chats_, foundRows_, forumOpens_, l10n_);
    if (!opening) return;
    switch (opening->kind) {
    case ChatOpening::Kind::found:
        Q_EMIT openFoundRequested(opening->chatId, opening->title, opening->messageId);
        return;
    case ChatOpening::Kind::forum: Q_EMIT openForumRequested(opening->chatId, opening->title); return;
    case ChatOpening::Kind::chat: Q_EMIT openChatRequested(opening->chatId, opening->title); return;
    }
}

// Undoes one layer per call, the topmost first: selection, ordering, search, then the tab. False
// means nothing was left to undo, and the caller may leave the screen.
bool ChatListScreen::back() {
    if (selecting()) {
        endSelection();
        return true;
    }
    if (ordering()) {
        endTabOrder();
        return true;
    }
    if (telegramOrder_) {
        endTelegramOrder();
        return true;
    }
    if (searchOpen_) {
        closeSearch();
        return true;
    }
    if (selectedTab_ != kAllTab) {
        slideToTab(kAllTab);
        return true;
    }
    return false;
}

void ChatListScreen::reorderPins(std::vector<QString> ids) {
    if (place_.telegramFolder) return;
    // The new order shows at once, before the server has it. writePins() takes it away again when
    // its write is over.
    pendingPins_ = ids;
    rebuild();
    tasks_.spawn(writePins(std::move(ids), place_));
}

// The place comes by value, so a change of tab during the write cannot send the order to another
// folder.
QCoro::Task<void> ChatListScreen::writePins(std::vector<QString> order, ChatListPlace place) {
    if (place.folder && !place.ownPins()) {
        const QString folderId = place.folder->id;
        const ChatFolder shownFolder = *place.folder;
        auto write = writeFolders([folderId, shownFolder, order](const ChatFolders& f) {
            // The edit is applied to the folder set as it is when the write happens. A folder
            // found there keeps its other changes; one that is shown but not in that set is added
            // from the shown copy.
            const ChatFolder* now = f.folder(folderId);
            return f.withFolder((now ? *now : shownFolder).withPinnedOrder(order));
        });
        co_await std::move(write);
    } else {
        auto write = tasks_.run(commands_->reorderPinned(order));
        co_await std::move(write);
    }
    // A second drag during the write leaves a newer order in pendingPins_, which must stay until
    // its own write is over. Only the same order is cleared, and the rebuild then shows the
    // folders' own pins.
    if (pendingPins_ == order) {
        pendingPins_.reset();
        rebuild();
    }
}

QCoro::Task<void> ChatListScreen::writeFolders(FolderEdit edit) {
    // Held here: a write once started reaches the server even when the screen goes.
    std::shared_ptr<FolderChanges> folders = folders_;
    try {
        auto write = tasks_.run(folders->change(std::move(edit)));
        co_await std::move(write);
    } catch (const ChatException& e) {
        showChatError(this, e.error());
    }
}

std::vector<QString> ChatListScreen::tabMenu(const QString& tab) const {
    if (selecting()) return {};
    return tabMenuEntries(tab, shownFolders_, tabChatsOf(tab, chats_, shownFolders_, kind_));
}

// Also begins the ordering: the tab menu calls it with the stored order, and each drag with the
// new one. Nothing is written before endTabOrder().
void ChatListScreen::setTabOrder(std::vector<QString> ids) {
    tabOrder_ = std::move(ids);
    rebuild();
}

void ChatListScreen::endTabOrder() {
    if (!tabOrder_) return;
    const std::vector<QString> order = *tabOrder_;
    tabOrder_.reset();
    rebuild();
    std::vector<QString> stored;
    for (const ChatFolder& f : shownFolders_.folders) stored.push_back(f.id);
    if (order == stored) return;  // nothing moved: nothing written
    tasks_.spawn(writeFolders([order](const ChatFolders& f) { return f.reordered(order); }));
}

void ChatListScreen::deleteFolder(const QString& id) { tasks_.spawn(deletingFolder(id)); }

QCoro::Task<void> ChatListScreen::deletingFolder(QString folderId) {
    ConfirmOptions options{QStringLiteral("folder-delete-confirm"), true, l10n_.text("folderDeleteText")};
    auto ask = tasks_.run(confirm(this, l10n_.text("folderDeleteAction"), l10n_.text("folderDeleteTitle"), options));
    // Nothing has been changed up to here, so a refusal needs no undoing.
    if (!co_await std::move(ask)) co_return;
    // An ordering that is still open must lose the folder too, or endTabOrder() would send its id
    // along.
    if (tabOrder_) std::erase(*tabOrder_, folderId);
    if (selectedTab_ == folderId) selectedTab_ = kAllTab;
    rebuild();
    auto write = writeFolders([folderId](const ChatFolders& f) { return f.without(folderId); });
    co_await std::move(write);
}

void ChatListScreen::runTabAction(const QString& tab, const QString& key) {
    const TabChats chats = tabChatsOf(tab, chats_, shownFolders_, kind_);
    if (key == QLatin1String("tab-menu-reorder")) {
        std::vector<QString> ids;
        for (const ChatFolder& f : shownFolders_.folders) ids.push_back(f.id);
        setTabOrder(std::move(ids));
    } else if (key == QLatin1String("tab-menu-edit")) {
        Q_EMIT editFoldersRequested(tab == kAllTab ? std::nullopt : std::optional<QString>(tab));
    } else if (key == QLatin1String("tab-menu-read")) {
        std::vector<ChatSummaryPtr> unread;
        for (const ChatSummaryPtr& c : chats.all())
            if (isUnread(*c)) unread.push_back(c);
        tasks_.spawn(commands_->readChats(std::move(unread)));
    } else if (key == QLatin1String("tab-menu-delete")) {
        deleteFolder(tab);
    } else if (key == QLatin1String("tab-menu-mute")) {
        // The answer of tabSomeLoud() is used as the target: true mutes the tab's chats, false
        // unmutes them.
        tasks_.spawn(muteTab(chats.all(), tabSomeLoud(chats)));
    }
}

namespace {

// What muteEach() reports. The count is set only when the run completes, so with an error it stays
// 0.
struct MutedChats {
    int changed = 0;
    std::optional<ChatError> error;
};

// One chat after the other; the first failure stops the rest. It goes on
// when the screen that asked goes.
QCoro::Task<MutedChats> muteEach(GroupRef<MuteOps> mutes, std::vector<ChatSummaryPtr> all, bool target) {
    MutedChats done;
    const MuteChoice choice{target ? MuteChoice::Kind::forever : MuteChoice::Kind::unmute};
    // Only chats not yet in the wanted state are changed. Of five chats with two muted already,
    // muting the tab handles three, and three is the number reported.
    std::vector<MuteTarget> changing;
    for (const ChatSummaryPtr& c : all)
        if (c->isMuted != target) changing.push_back({c->id, c->isDirect});
    try {
        auto muting = muteEachChat(*mutes, std::move(changing), choice);
        done.changed = co_await std::move(muting);
    } catch (const ChatException& e) {
        done.error = e.error();
    }
    co_return done;
}

} // namespace

QCoro::Task<void> ChatListScreen::muteTab(std::vector<ChatSummaryPtr> all, bool target) {
    auto muting = tasks_.run(muteEach(uses_.commands.mutes, std::move(all), target));
    const MutedChats done = co_await std::move(muting);
    // The error goes first. A run that had nothing to change ends without a message.
    if (done.error) showChatError(this, *done.error);
    else if (done.changed > 0)
        showSnack(this, target ? l10n_.mutedHintChats(done.changed) : l10n_.unmutedHintChats(done.changed));
}

std::vector<QString> ChatListScreen::archiveMenu() const { return archiveEntry_->menu(); }

void ChatListScreen::runArchiveAction(const QString& key) { archiveEntry_->run(key); }

const TabChats& ChatListScreen::archiveChats() const { return archiveEntry_->archive(); }

std::optional<QString> ChatListScreen::archiveFolder() const {
    if (selectedTab_ == kAllTab) return std::nullopt;
    return selectedTab_;
}

void ChatListScreen::openArchive() {
    endSelection();
    Q_EMIT openArchiveRequested(archiveFolder());
}

void ChatListScreen::setArchiveHidden(bool hidden) { archiveEntry_->setHidden(hidden); }

const std::set<QString>& ChatListScreen::leavingIds() const { return selection_->leaving(); }

std::vector<ChatSummaryPtr> ChatListScreen::chosen() const { return chosenOf(chats_, selectionOrder_); }

SelectionInputs ChatListScreen::selectionInputs() const {
    SelectionInputs in;
    in.place = place_;
    // A pointer into this screen: it sees later folder changes and is gone when the screen is.
    in.folders = &shownFolders_;
    in.tabsShown = tabList_.size() >= 2;
    in.shownCount = shown_.length();
    in.canArchive = [this](const ChatSummary& c) { return commands_->canArchive(c); };
    return in;
}

// Shows either the header or the selection bar, never both. The floating button gives way to a
// selection and to the search.
void ChatListScreen::showHeader() {
    if (!selectionBar_) return;
    const bool bar = selecting();
    selection_->show(bar);
    header_->widget()->setVisible(!bar);
    if (newChat_) {
        newChat_->setVisible(buttonsShown_ && !searchOpen_ && !bar);
        newChat_->raise();
    }
}

void ChatListScreen::runCommand(const QString& key) { selection_->run(key); }

void ChatListScreen::swiped(const QString& id, RowSwipe swipe) { selection_->swiped(id, swipe); }

// Runs a desktop shortcut and returns whether the key is used up. False lets eventFilter() try the
// key as typing, and then the widget it was aimed at.
bool ChatListScreen::desktopKey(const KeyPress& press) {
    const KeyAction action = keyAction(press);
    using K = KeyAction::Kind;
    switch (action.kind) {
    case K::none: return false;
    case K::step:
        if (const auto id = steppedChat(shown_, openChat_, action.value)) openChat(*id);
        return true;
    case K::tab: {
        const auto ids = tabIds();
        const auto it = std::find(ids.begin(), ids.end(), selectedTab_);
        const auto index = (it - ids.begin()) + action.value;
        // Stepping past the first or last tab does not wrap around, and the key is left for
        // others.
        if (it == ids.end() || index < 0 || index >= static_cast<std::ptrdiff_t>(ids.size())) return false;
        selectTab(ids[static_cast<std::size_t>(index)]);
        return true;
    }
    case K::read: {
        if (!hovered_) return false;
        const ChatSummary* chat = chatById(*hovered_);
        if (chat && isUnread(*chat))
            for (const ChatSummaryPtr& c : chats_)
                if (c->id == *hovered_) tasks_.spawn(commands_->readChats({c}));
        return true;
    }
    case K::contacts:
        uses_.openContacts(this);
        return true;
    case K::lock: {
        const auto& passcode = uses_.passcode;
        // With no passcode set, or with the app locked already, there is nothing to lock and the
        // key passes on.
        if (!passcode->state().isSet() || passcode->locked()) return false;
        passcode->lockNow();
        return true;
    }
    case K::saved:
        for (const ChatSummaryPtr& c : chats_)
            if (c->isSaved) {
                openChat(c->id);
                break;
            }
        return true;
    case K::tabAt: {
        const auto ids = tabIds();
        if (ids.size() >= 2) {
            // The value counts from 1, except that 8 means the last tab: with five tabs, 3 selects
            // the third and 8 the fifth. With fewer than two tabs the same keys open pinned chats,
            // and there 8 is simply the eighth.
            const std::size_t at = action.value == 8 ? ids.size() : static_cast<std::size_t>(action.value);
            if (at >= 1 && at <= ids.size()) selectTab(ids[at - 1]);
        } else {
            const auto at = static_cast<std::size_t>(action.value);
            if (at >= 1 && at <= shown_.pinned.size()) openChat(shown_.pinned[at - 1]->id);
        }
        return true;
    }
    case K::archive:
        if (!archiveChats().isEmpty()) openArchive();
        return true;
    }
    return false;
}

bool ChatListScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pages_ && event->type() == QEvent::Resize) {
        // The event is only observed: returning false lets pages_ handle its own resize.
        placePages();
        return false;
    }
    // On the desktop this filter sees the events of the whole application, so the cheap tests that
    // drop nearly all of them come first.
    if (event->type() != QEvent::KeyPress || !isVisible()) return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys of this window only, and not while a dialog or a box covers it.
    if (!widget || widget->window() != window() || QApplication::activeModalWidget() || DesktopBox::openOver(window()))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape in the desktop search field closes the search.
    if (key->key() == Qt::Key_Escape && desktopSearch_ && watched == desktopSearch_ &&
        (searchOpen_ || !desktopSearch_->text().isEmpty())) {
        closeSearch();
        return true;
    }
    KeyPress press;
    press.key = key->key();
    // Command is the platform's Control key here; Option is Alt.
    press.command = key->modifiers() & Qt::ControlModifier;
    press.option = key->modifiers() & Qt::AltModifier;
    press.shift = key->modifiers() & Qt::ShiftModifier;
    press.repeat = key->isAutoRepeat();
    // Shortcuts go before typing, so a key that desktopKey() takes does not reach the search
    // field.
    if (desktopKey(press)) return true;
    // Typing on the list, or on a window where nothing holds the focus,
    // types into the search field.
    if (desktopSearch_ && desktopSearch_->isVisible() && desktopSearch_->isEnabled() &&
        (isAncestorOf(widget) || (widget == window() && !QApplication::focusWidget())) &&
        typedCharacter(*widget, *key)) {
        // The focus moves first, so the characters after this one go to the field by themselves.
        desktopSearch_->setFocus(Qt::OtherFocusReason);
        QKeyEvent typed(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        static_cast<quint16>(key->count()));
        // The copy passes through this filter again, now aimed at the field. As the field takes
        // text input, typedCharacter() refuses it there and it is delivered instead of being sent
        // in a circle. Returning true then keeps the original from its first target.
        QCoreApplication::sendEvent(desktopSearch_, &typed);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<QString> ChatListScreen::moreMenu() const {
    std::vector<QString> keys;
    // On a Telegram tab a new group or channel is made by its account.
    keys.push_back(QStringLiteral("menu-new-group"));
    if (telegramTab_) keys.push_back(QStringLiteral("menu-new-channel"));
    keys.push_back(QStringLiteral("menu-saved"));
    // The archive is reached here while its row is hidden.
    if (!archiveChats().isEmpty() && settings_.archiveHidden) keys.push_back(QStringLiteral("menu-archive-open"));
    keys.push_back(QStringLiteral("menu-theme"));
    return keys;
}

void ChatListScreen::runHeaderAction(const QString& key) {
    if (key == QLatin1String("menu-saved")) {
        openSaved();
    } else if (key == QLatin1String("menu-archive-open")) {
        openArchive();
    } else if (key == QLatin1String("menu-new-group")) {
        if (telegramTab_)
            uses_.openSection(this, sectionNaming(SectionKind::telegramNewGroup, telegramTab_->loginId));
        else
            uses_.openSection(this, Section{SectionKind::newGroup});
    } else if (key == QLatin1String("menu-new-channel")) {
        if (telegramTab_)
            uses_.openSection(this, sectionNaming(SectionKind::telegramNewChannel, telegramTab_->loginId));
    } else if (key == QLatin1String("menu-theme")) {
        // Decides by the theme now drawn, so the choice is the opposite of what the user sees.
        uses_.settingsChanges->setThemeMode(Theme::of(this).isDark() ? AppThemeMode::light : AppThemeMode::dark);
    }
}

void ChatListScreen::openNewMessage() {
    // On the agent tab the button starts a conversation with the agent.
    if (selectedTab_ == QLatin1String("agent")) {
        // On this tab the button does nothing until the agent page exists and offers a way to
        // start a conversation.
        if (agentSlot_.page && agentSlot_.newChat) agentSlot_.newChat();
        return;
    }
    uses_.openNewMessage(this);
}

void ChatListScreen::addLockButton(QBoxLayout* row, QWidget* parent) {
    // No settings page leads to the passcode yet: the lock leads there.
    row->addWidget(uses_.lockButton(parent, [this] { uses_.openPasscode(this); }));
}

void ChatListScreen::openSaved() {
    // A second tap while the first is under way is ignored; the header reads the same flag through
    // savedOpening.
    if (savedOpening_) return;
    savedOpening_ = true;
    tasks_.spawn(openingSaved());
}

QCoro::Task<void> ChatListScreen::openingSaved() {
    const QString title = l10n_.text("menuSaved");
    std::optional<QString> id;
    try {
        auto open = tasks_.run(uses_.chatList->openSavedMessages());
        id = co_await std::move(open);
    } catch (const ChatException& e) {
        showChatError(this, e.error());
    }
    // Reached after success and after a ChatException alike, so the menu entry can be used again
    // in both cases.
    savedOpening_ = false;
    // Last: whoever opens the chat may take this screen down.
    if (id) Q_EMIT openChatRequested(*id, title);
}

// None for "All", for a tab that is no account's and for an app without Telegram folders. When it
// does answer, telegramFolders_ and the selected folder both exist, which showTelegram() relies
// on.
std::optional<QString> ChatListScreen::telegramAccount() const {
    if (!telegramFolders_ || selectedTab_ == kAllTab) return std::nullopt;
    const ChatFolder* folder = shownFolders_.folder(selectedTab_);
    if (!folder) return std::nullopt;
    return telegramAccountOf(*folder);
}

QString ChatListScreen::telegramSubTabOf(const QString& account) const {
    const auto it = telegramSubTabs_.find(account);
    return it == telegramSubTabs_.end() ? kTelegramAllTab : it->second;
}

// Updates the sub-tabs, the pull row and the offer to create chats for the selected tab. With a
// Telegram folder chosen it also replaces the rows in tab and notes the folder in place_. Without
// an account or its folders it hides the sub-tabs and leaves tab as it was.
void ChatListScreen::showTelegram(const std::vector<ChatSummaryPtr>& all, TabChats& tab) {
    const auto account = telegramAccount();
    // Creating Telegram chats is offered for the selected account's tab.
    std::optional<TelegramTab> told;
    if (account && telegramBridge_ &&
        offersTelegramChats(uses_.telegramManageOff(), telegramBridge_->view().status, *account)) {
        // The account can be known while no login matches it; the tab is still offered, just
        // without a login id.
        const auto login = loginFor(*telegramBridge_->view().status, *account);
        told = TelegramTab{*account, login ? std::optional<QString>(login->id) : std::nullopt};
    }
    if (told != telegramTab_) {
        telegramTab_ = told;
        // Told on the next turn of the event loop, so that listeners do not run in the middle of a
        // rebuild. It reads telegramTab_ only then, so after several changes the latest counts,
        // and the timer is dropped if the screen goes first.
        QTimer::singleShot(0, this, [this] {
            uses_.telegramTab->show(telegramTab_);
        });
    }
    const TelegramFolders* folders = account ? &telegramFolders_->of(*account) : nullptr;
    if (!folders || folders->isEmpty()) {
        subTabs_->hide();
        if (pullRow_) pullRow_->hide();
        return;
    }
    const ChatFolder& folder = *shownFolders_.folder(selectedTab_);
    const std::vector<ChatFolder> tgList = telegramFolderList(*folders);
    // A chosen sub-tab whose folder went away falls back to "All Chats".
    if (const auto it = telegramSubTabs_.find(*account);
        it != telegramSubTabs_.end() && !telegramFolderById(tgList, it->second))
        telegramSubTabs_.erase(it);
    // An order being dragged is shown only on the account it was started for; other accounts keep
    // their stored one.
    const auto order = telegramOrder_ && telegramOrderAccount_ == *account ? telegramOrder_
                                                                          : shownFolders_.telegramOrder(*account);
    subTabs_->setTabs(telegramTabs(l10n_, all, folder, *folders, tgList, kind_, order));
    const QString chosen = telegramSubTabOf(*account);
    subTabs_->setSelected(chosen);
    subTabs_->setEditing(telegramOrder_ && telegramOrderAccount_ == *account, false);
    subTabs_->setVisible(!searchOpen_);
    // Touches wait while the search is open or chats are selected.
    subTabs_->setAttribute(Qt::WA_TransparentForMouseEvents, searchOpen_ || selecting());
    const auto tgFolder = telegramFolderById(tgList, chosen);
    const int missing = tgFolder ? missingIn(*folders, tgFolder->id) : 0;
    if (pullRow_) {
        pullRow_->setTarget(tgFolder ? tgFolder->id : QString(), missing, *account);
        pullRow_->setVisible(missing >= 1 && !searchOpen_);
    }
    // The sub-tab for all chats has no folder behind it, so the account's rows stay as rebuild()
    // chose them.
    if (!tgFolder) return;
    place_.telegramFolder = *tgFolder;
    tab = telegramFolderChats(ofAccount(all, folder), *folders, *tgFolder);
}

void ChatListScreen::toggleSection(const QString& id) {
    // The wanted state is fixed here from what the user sees. The edit sets that state instead of
    // flipping whatever is stored, so applying it to a newer folder set gives the same result.
    const bool folded = shownFolders_.isMainSectionFolded(id);
    tasks_.spawn(
        writeFolders([id, fold = !folded](const ChatFolders& f) { return f.withMainSectionFolded(id, fold); }));
}

void ChatListScreen::selectTelegramSubTab(const QString& id) {
    const auto account = telegramAccount();
    if (!account || searchOpen_ || selecting()) return;
    // Kept per account, so going to another tab and back finds the same sub-tab again.
    telegramSubTabs_[*account] = id;
    pendingPins_.reset();
    rebuild();
    current_->verticalScrollBar()->setValue(0);
}

void ChatListScreen::startTelegramOrder() {
    const auto account = telegramAccount();
    if (!account || ordering() || searchOpen_ || selecting()) return;
    std::vector<QString> ids;
    for (const FolderTab& t : subTabs_->tabs()) ids.push_back(t.id);
    telegramOrderAccount_ = *account;
    telegramOrder_ = std::move(ids);
    rebuild();
}

void ChatListScreen::setTelegramOrder(std::vector<QString> ids) {
    if (!telegramOrder_) return;
    telegramOrder_ = std::move(ids);
    rebuild();
}

void ChatListScreen::endTelegramOrder() {
    const auto order = std::move(telegramOrder_);
    const QString account = telegramOrderAccount_;
    // Moving out of an optional leaves it holding a moved-from value, so it is this reset that
    // ends the ordering for the rebuild below.
    telegramOrder_.reset();
    telegramOrderAccount_.clear();
    rebuild();
    if (!order) return;
    tasks_.spawn(
        writeFolders([account, ids = *order](const ChatFolders& f) { return f.withTelegramOrder(account, ids); }));
}

} // namespace tolm::chatlist
