/*
 * Turns the folder data the bridge gives for a Telegram account into the sub-tabs, counters and
 * chat lists of the chat list, and keeps that data up to date. Raw entries pass through
 * telegramFolderList, whose filtered list feeds the tab builder and the lookups by id.
 * TelegramFoldersHub fetches and stores the folders per account and emits the account when they
 * change. TelegramPullRow asks for a folder's missing chats, then leads the hub through a series
 * of forced refreshes, so the new counts arrive through the hub and not through the row.
 */
#include "features/chat_list/telegram_tabs.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/telegram_folder_ops.h"
#include "data/providers.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace tolm::chatlist {

bool isTelegramFolderId(const QString& id) {
    // The end anchor is \z because $ would also accept a trailing newline. Eighteen digits at most
    // keep the number within a signed 64-bit integer. "tg-12" matches, "tg-all" does not, so a
    // bridge folder can't take the id of the "All Chats" tab.
    static const QRegularExpression pattern(QStringLiteral("^tg-[0-9]{1,18}\\z"));
    return pattern.match(id).hasMatch();
}

std::vector<ChatFolder> telegramFolderList(const TelegramFolders& folders) {
    std::vector<ChatFolder> out;
    for (const nlohmann::json& entry : folders.folders) {
        if (!entry.is_object()) continue;
        // The entry is const and belongs to the caller, so the renaming is done on a copy. The
        // title iterator points into the entry and is not affected by the erase on the copy.
        nlohmann::json copy = entry;
        // The bridge names a folder by its title.
        if (const auto title = entry.find("title"); title != entry.end() && title->is_string()) {
            copy["name"] = *title;
            copy.erase("title");
        }
        auto folder = ChatFolder::tryParse(copy);
        if (!folder || !isTelegramFolderId(folder->id)) continue;
        // The first entry with an id wins and later ones are dropped. Tabs are matched by id later
        // on, so ids must be unique in this list.
        if (std::any_of(out.begin(), out.end(), [&](const ChatFolder& f) { return f.id == folder->id; })) continue;
        out.push_back(std::move(*folder));
    }
    return out;
}

std::optional<ChatFolder> telegramFolderById(const TelegramFolders& folders, const QString& id) {
    // Parses every folder again on each call; the overload that takes a list avoids this when
    // several lookups are made.
    return telegramFolderById(telegramFolderList(folders), id);
}

std::optional<ChatFolder> telegramFolderById(const std::vector<ChatFolder>& list, const QString& id) {
    for (const ChatFolder& f : list)
        if (f.id == id) return f;
    return std::nullopt;
}

int missingIn(const TelegramFolders& folders, const QString& id) {
    const auto it = folders.missing.find(id);
    // A negative count from the bridge is read as 0, so callers can treat the result as a plain
    // amount.
    return it == folders.missing.end() ? 0 : std::max(0, it->second);
}

ChatKindOf telegramKindOf(const TelegramFolders& folders) {
    // The contacts are copied into a shared set, so the returned function stays valid after
    // folders is gone, and copies of it share the one set.
    auto contacts = std::make_shared<const std::set<QString>>(folders.contacts.begin(), folders.contacts.end());
    return [contacts](const ChatSummary& chat) {
        // Saved chats are tested first: one that is not marked direct would otherwise be counted
        // as a group.
        if (chat.isSaved || chat.isTelegramSaved) return FolderChatType::contacts;
        if (!chat.isDirect) return FolderChatType::groups;
        return contacts->count(chat.id) ? FolderChatType::contacts : FolderChatType::nonContacts;
    };
}

std::optional<QString> telegramAccountOf(const ChatFolder& folder) {
    if (folderNetwork(folder) != ChatNetwork::telegram) return std::nullopt;
    return folder.account.value_or(QString());
}

std::vector<ChatSummaryPtr> ofAccount(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder) {
    if (!folder.account) return chats;
    std::vector<ChatSummaryPtr> out;
    // With the account "a", chats received by "a" and chats without a receiver stay, and one
    // received by "b" goes. The order of the input is kept.
    for (const ChatSummaryPtr& c : chats)
        if (!c->receiver || *c->receiver == *folder.account) out.push_back(c);
    return out;
}

namespace {

std::vector<ChatSummaryPtr> telegramOnly(const std::vector<ChatSummaryPtr>& chats) {
    std::vector<ChatSummaryPtr> out;
    for (const ChatSummaryPtr& c : chats)
        if (c->network == ChatNetwork::telegram) out.push_back(c);
    return out;
}

} // namespace

TabChats telegramFolderChats(const std::vector<ChatSummaryPtr>& accountChats, const TelegramFolders& folders,
                     const ChatFolder& telegramFolder) {
    // Narrows by network but not by account: the caller passes chats that ofAccount has already
    // filtered.
    return folderTab(telegramOnly(accountChats), telegramFolder, telegramKindOf(folders));
}

bool offersTelegramChats(const std::set<QString>& manageOff, const std::optional<BridgeStatus>& status,
                         const QString& account) {
    if (manageOff.count(QStringLiteral("*"))) return false;
    // The status is tested before it is dereferenced, so a missing status answers false.
    return status && loginFor(*status, account).has_value();
}

std::vector<FolderTab> telegramTabs(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                                    const ChatFolder& folder, const TelegramFolders& folders, const ChatKindOf& kind,
                                    const std::optional<std::vector<QString>>& order) {
    return telegramTabs(l10n, chats, folder, folders, telegramFolderList(folders), kind, order);
}

std::vector<FolderTab> telegramTabs(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                                    const ChatFolder& folder, const TelegramFolders& folders,
                                    const std::vector<ChatFolder>& list, const ChatKindOf& kind,
                                    const std::optional<std::vector<QString>>& order) {
    // Two sets of chats are counted: the bridge's folders see the account's Telegram chats with
    // the kinds from its contact list, while "All Chats" sees every chat of the account with the
    // caller's kind function.
    const std::vector<ChatSummaryPtr> accountChats = ofAccount(chats, folder);
    const std::vector<ChatSummaryPtr> telegram = telegramOnly(accountChats);
    const ChatKindOf tgKind = telegramKindOf(folders);
    std::vector<FolderTab> tabs;
    for (const ChatFolder& f : list)
        tabs.push_back({f.id, f.name, unreadInFolder(telegram, f, tgKind), unreadOnlyMuted(telegram, f, tgKind)});
    FolderTab all{kTelegramAllTab, l10n.text("telegramAllChatsTab"), unreadInFolder(accountChats, folder, kind),
                  unreadOnlyMuted(accountChats, folder, kind)};
    // Keeps the place within the list, as an insert past the end is undefined. With three folders,
    // 7 becomes 3 (last) and -1 becomes 0 (first).
    const auto at = std::clamp<std::int64_t>(folders.allAt, 0, static_cast<std::int64_t>(tabs.size()));
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(at), std::move(all));
    std::vector<QString> ids;
    for (const FolderTab& t : tabs) ids.push_back(t.id);
    std::vector<FolderTab> arranged;
    // The kept order works on ids alone, so each id is looked up again to get its tab. This relies
    // on unique ids: the inner loop doesn't stop at the first match, and a repeated id would add
    // its tabs more than once.
    for (const QString& id : inKeptOrder(ids, order))
        for (const FolderTab& t : tabs)
            if (t.id == id) arranged.push_back(t);
    return arranged;
}

const NotifierProvider<TelegramTabNotifier> telegramTabProvider(
    QStringLiteral("telegramTabProvider"), [](Ref&) { return std::make_shared<TelegramTabNotifier>(); });

// ---- folders of each account

TelegramFoldersHub::TelegramFoldersHub(std::shared_ptr<ChatService> service, std::shared_ptr<Clock> clock)
    : service_(std::move(service)), clock_(std::move(clock)) {}

TelegramFoldersHub::~TelegramFoldersHub() = default;

const TelegramFolders& TelegramFoldersHub::of(const QString& account) const {
    // One shared empty value stands in for unknown accounts, so a reference can be returned
    // without adding an entry to the map.
    static const TelegramFolders none;
    const auto it = folders_.find(account);
    return it == folders_.end() ? none : it->second;
}

// Returns without waiting for the answer. tasks_ is the last member declared and so the first
// destroyed, before the maps and the service that the coroutine uses.
void TelegramFoldersHub::refresh(const QString& account, bool now) { tasks_.spawn(refreshed(account, now)); }

void TelegramFoldersHub::resumed() {
    std::vector<QString> accounts;
    // The accounts are copied out first, so the loop doesn't walk askedAt_ while refreshed may be
    // writing to it.
    for (const auto& [account, at] : askedAt_) accounts.push_back(account);
    for (const QString& account : accounts) refresh(account);
}

// The account is taken by value because the coroutine still needs it after it has been suspended,
// when a caller's reference may be gone.
QCoro::Task<void> TelegramFoldersHub::refreshed(QString account, bool now) {
    // No folders where the service does not fetch them.
    if (!service_->offers(ChatGroup::telegramFolderLists)) co_return;
    const QDateTime at = clock_->now();
    if (!now) {
        const auto it = askedAt_.find(account);
        // After an ask at 12:00:00, one at 12:00:59 is skipped (59000 < 60000 ms) and one at
        // 12:01:00 goes out.
        if (it != askedAt_.end() && it->second.msecsTo(at) < std::chrono::milliseconds(kAgain).count()) co_return;
    }
    // Stamped before the request, so an unforced call during the fetch is skipped. A failed ask
    // counts too, and a forced one starts the minute anew.
    askedAt_[account] = at;
    TelegramFolders fresh;
    try {
        auto ask = tasks_.run(service_->telegramFolderLists().telegramFolders(account));
        fresh = co_await std::move(ask);
    } catch (const ChatException& e) {
        // For an unknown account control goes on with fresh still empty, which replaces the stored
        // folders below. Any other chat error leaves them as they are.
        if (e.error() != ChatError::telegramNoAccount) co_return;
        // The bridge has no such account: its folders are gone.
    }
    // No change, no event. An account without stored folders compares as empty, so a first answer
    // that is empty stores and emits nothing.
    if (of(account) == fresh) co_return;
    // Stored before the event, so a listener that calls of(account) gets the new folders.
    folders_[account] = std::move(fresh);
    changes_.emit(account);
}

const Provider<std::shared_ptr<TelegramFoldersHub>> telegramFoldersProvider(
    QStringLiteral("telegramFoldersProvider"), [](Ref& ref) {
        watchLogin(ref);
        return std::make_shared<TelegramFoldersHub>(ref.watch(chatServiceProvider), ref.watch(clockProvider));
    });

// ---- the pull row

TelegramPullRow::TelegramPullRow(GroupRef<TelegramFolderOps> folderLists, std::shared_ptr<TelegramFoldersHub> hub,
                                 std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), folderLists_(std::move(folderLists)), hub_(std::move(hub)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("telegram-pull-row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("telegram-pull"));
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    connect(button_, &QPushButton::clicked, this, &TelegramPullRow::pull);
    row->addWidget(button_);
    // Fills in texts, colours and button state; it is not QWidget::show and does not make the row
    // visible.
    show_();
}

TelegramPullRow::~TelegramPullRow() = default;

void TelegramPullRow::setTarget(const QString& folderId, int missing, const QString& account) {
    // Compared before the new values are assigned. When just the count changes, the timers and the
    // pending note stay, so a refresh during a pull doesn't end it.
    if (folderId != folderId_ || account != account_) {
        timers_.clear();
        ++generation_;  // an answer still on its way is for the old folder
        busy_ = false;
        pending_ = false;
    }
    folderId_ = folderId;
    account_ = account;
    missing_ = missing;
    show_();
}

QString TelegramPullRow::text() const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    return pending_ ? l10n.text("telegramPullPending") : l10n.telegramFolderMissing(missing_);
}

void TelegramPullRow::show_() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    label_->setFont(theme.text.chatPreview.font());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, theme.colors.textSecondary);
    label_->setPalette(palette);
    label_->setText(text());
    button_->setText(l10n.text("telegramPull"));
    QPalette buttonPalette = button_->palette();
    buttonPalette.setColor(QPalette::ButtonText, theme.colors.accentText);
    button_->setPalette(buttonPalette);
    // A pending pull hides the button, while one whose answer is still awaited leaves it visible
    // but disabled.
    button_->setVisible(!pending_);
    button_->setEnabled(!busy_);
}

void TelegramPullRow::changeEvent(QEvent* event) {
    // show_ sets palettes on the label and the button, not on the row, so it doesn't send the row
    // another palette change.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange) show_();
    QWidget::changeEvent(event);
}

void TelegramPullRow::pull() {
    // An empty folder id means no target was set yet. busy_ is raised before the task starts, so a
    // second click does nothing.
    if (busy_ || folderId_.isEmpty()) return;
    busy_ = true;
    show_();
    tasks_.spawn(pulling(folderId_, account_, generation_));
}

// The arguments are a snapshot of the target at the click. If the pull starts at generation 2 and
// setTarget moves on to 3, the late answer is dropped without touching busy_, which by then
// belongs to the new folder.
QCoro::Task<void> TelegramPullRow::pulling(QString folderId, QString account, int generation) {
    try {
        auto ask = tasks_.run(folderLists_->telegramPullFolder(folderId, account));
        const TelegramFolderPull answer = co_await std::move(ask);
        if (generation != generation_) co_return;
        // Nothing was started, so there is nothing to wait for: the folders are asked for at once
        // to correct the count, and the button is usable again.
        if (answer.started <= 0) {
            hub_->refresh(account, true);
            busy_ = false;
            show_();
            co_return;
        }
        pending_ = true;
        // The checks must be forced: they lie less than the hub's 60 seconds apart, and unforced
        // ones would be skipped.
        for (const auto at : kChecks)
            timers_.push_back(clock_->startTimer(at, [this, account] { hub_->refresh(account, true); }));
        timers_.push_back(clock_->startTimer(kPendingEnd, [this] {
            pending_ = false;
            show_();
        }));
        busy_ = false;
        show_();
    } catch (const TaskCancelled&) {
        throw;  // the row is gone
    } catch (const ChatException& e) {
        // An error for a folder that is no longer shown is dropped without a message.
        if (generation != generation_) co_return;
        busy_ = false;
        show_();
        showChatError(this, e.error());
    } catch (...) {
        // Other exceptions are passed on, but first the button is released, or the row would stay
        // busy for this folder.
        if (generation == generation_) {
            busy_ = false;
            show_();
        }
        throw;
    }
}

} // namespace tolm::chatlist
