/*
 * Carries out the chat commands given on chosen chats, and asks or tells the user through the
 * host. run maps a command key to a method; the method ends the selection, asks what it needs,
 * checks limits and packs its writes into a callable for guarded. guarded runs that callable in
 * tasks_ and turns a ChatException into a shown error and false. Folder membership and the pins of
 * plain folders are edits of the folder set through folders_; other writes go through groups_.
 * setPlace and setShown must be kept up to date, because pinning, its limits and removal from a
 * folder read place_ and shown_.
 */
#include "features/chat_list/chat_commands.h"

#include "data/chat_deletion.h"
#include "data/chat_muting.h"
#include "data/folder_texts.h"
#include "data/ops/history_mark_ops.h"
#include "data/ops/mute_ops.h"
#include "data/ops/timeline_ops.h"
#include "widgets/texts/mute_text.h"
#include "widgets/texts/chat_text.h"

#include <algorithm>

namespace tolm {

namespace {

using namespace std::chrono_literals;

// The order of the chats is kept, and the pin commands depend on that. Every pointer must be
// non-null.
std::vector<QString> idsOf(const ChatRowsList& chats) {
    std::vector<QString> out;
    out.reserve(chats.size());
    for (const auto& c : chats) out.push_back(c->id);
    return out;
}

bool listed(const std::vector<QString>& list, const QString& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The folder with this id in the set as it is now, else the given one.
ChatFolder folderIn(const ChatFolders& set, const ChatFolder& fallback) {
    const ChatFolder* now = set.folder(fallback.id);
    return now ? *now : fallback;
}

} // namespace

// The result always holds exactly two marks, whatever the text held before, so each call adds one
// bold stretch and the count of marks in a notice stays even.
QString boldText(QString text) {
    text.remove(kBoldMark);
    return kBoldMark + text + kBoldMark;
}

// Empty pieces are kept, so a text that starts with a bold stretch still has it at index 1, after
// an empty piece 0. "Added ", mark, "Ann", mark, " here" gives three pieces with "Ann" at index 1.
QStringList markedPieces(const QString& text) { return text.split(kBoldMark); }

ChatCommands::Groups ChatCommands::Groups::of(const std::shared_ptr<ChatService>& service) {
    Groups groups;
    groups.folders = groupRef(service, &ChatService::folders);
    groups.mutes = groupRef(service, &ChatService::mutes);
    groups.timeline = groupRef(service, &ChatService::timeline);
    groups.historyMarks = groupRef(service, &ChatService::historyMarks);
    groups.leaving = groupRef(service, &ChatService::leaving);
    groups.groups = groupRef(service, &ChatService::groups);
    return groups;
}

// kind_ is built from the member ids_, as the parameter has been moved from by then. This needs
// ids_ to stay declared before kind_, since members are initialised in declaration order. folders
// and host are kept as references and must outlive this object.
ChatCommands::ChatCommands(Groups groups, FolderChanges& folders, ChatCommandsHost& host, AppLocalizations l10n,
                           ServiceAccountIds ids)
    : groups_(std::move(groups)), folders_(folders), host_(host), l10n_(l10n), ids_(std::move(ids)), kind_(kindsFor(ids_)) {}

// tasks_ is declared last and so is destroyed first, while the members that running commands reach
// through this still exist. A member added after it would be gone before the tasks are.
ChatCommands::~ChatCommands() = default;

// work is taken by value on purpose: a coroutine lambda reads its captures from the callable
// itself, and the copy in this frame keeps them alive until the task ends. Passing it by reference
// would leave the ids dangling once the caller's temporary is gone.
QCoro::Task<bool> ChatCommands::guarded(std::function<QCoro::Task<void>()> work) {
    bool ok = true;
    try {
        auto task = work();
        co_await tasks_.run(std::move(task));
    } catch (const TaskCancelled&) {
        // A cancelled command is no failure to report, so it unwinds through the calling command
        // too and none of its later steps, such as a success notice, run.
        throw;
    } catch (const ChatException& e) {
        ok = false;
        // The screen may have gone while the write was under way; the error is then dropped, but
        // the caller still gets false.
        if (host_.isShown()) host_.showChatError(e);
    }
    co_return ok;
}

// Chooses between the Personal and the Other wording of the folder notices. A direct chat with
// either of the saved flags takes the Other wording.
bool ChatCommands::personal(const ChatSummary& chat) const {
    return chat.isDirect && !chat.isSaved && !chat.isTelegramSaved;
}

// ---- folders

bool ChatCommands::folderHoldsAll(const ChatFolder& folder, const ChatRowsList& chats) const {
    const FolderRule rule(folder, kind_);
    // An empty list gives false, though all_of alone would give true; otherwise addToFolderOf
    // would take an empty choice for one the folder already holds.
    return !chats.empty() && std::all_of(chats.begin(), chats.end(), [&](const ChatSummaryPtr& c) { return rule.includes(*c); });
}

QString ChatCommands::folderNoticeText(const ChatRowsList& chats, const ChatFolder& folder, bool added) const {
    const QString f = boldText(folderName(l10n_, folder));
    // One chat is named by its title, any other number by a count. Names go through boldText
    // before they enter the sentence, so a mark inside a title cannot upset the bold stretches of
    // the whole notice.
    if (chats.size() == 1) {
        const QString t = boldText(chatTitle(l10n_, *chats.front()));
        const bool one = personal(*chats.front());
        const char* key = added ? (one ? "folderAddedPersonal" : "folderAddedOther")
                                : (one ? "folderRemovedPersonal" : "folderRemovedOther");
        return l10n_.textWith(key, {{"chat", t}, {"folder", f}});
    }
    const QString k = boldText(l10n_.chatsCount(static_cast<std::int64_t>(chats.size())));
    return l10n_.textWith(added ? "folderAddedMany" : "folderRemovedMany", {{"chats", k}, {"folder", f}});
}

QCoro::Task<void> ChatCommands::addToFolderOf(ChatRowsList chats) {
    host_.endSelection();
    // This copy feeds the sheet, the right to create a folder and the id of a new one, so the
    // three agree even if the set changes while the sheet is open.
    const ChatFolders set = folders_.current();
    auto ask = host_.chooseFolder(set.canAddFolder(), chats, set);
    const auto choice = co_await tasks_.run(std::move(ask));
    // Waiting for the sheet gives the screen time to close, so both a dismissed sheet and a hidden
    // screen end the command here. The same test follows the other questions below.
    if (!choice || !host_.isShown()) co_return;
    if (!choice->folder) {
        // Nothing is written for a new folder here: the draft with its id and chats goes to the
        // edit screen, and the command ends.
        ChatFolder draft;
        draft.id = set.newFolderId();
        draft.chats = idsOf(chats);
        host_.openNewFolder(draft);
        co_return;
    }
    const ChatFolder folder = *choice->folder;
    // Choosing a folder that already holds every chat works as a toggle and takes them out. If
    // even one of them is not in it, the whole choice is added instead.
    if (folderHoldsAll(folder, chats)) {
        auto remove = removeFromFolder(chats, folder);
        co_await std::move(remove);
        co_return;
    }
    const auto ids = idsOf(chats);
    // Only chats not yet listed count towards the limit. With 3 chats listed and 2 chosen, one of
    // them listed already, the folder would grow to 3 + 1 = 4. A chat that is in by rule but not
    // by list counts as new.
    const auto fresh = std::count_if(ids.begin(), ids.end(), [&](const QString& id) { return !listed(folder.chats, id); });
    if (folder.chats.size() + static_cast<std::size_t>(fresh) > static_cast<std::size_t>(kMaxFolderChats)) {
        auto say = host_.sayLimit(l10n_.text("folderLimitChats"));
        co_await tasks_.run(std::move(say));
        co_return;
    }
    // The edit gets the set it is applied to, and folderIn looks the folder up there, so changes
    // made to the folder since the sheet opened are kept. The captured copy serves only when that
    // set has no such folder.
    FolderEdit edit = [folder, ids](const ChatFolders& s) { return s.withFolder(folderIn(s, folder).addChats(ids)); };
    std::function<QCoro::Task<void>()> work = [this, edit]() { return folders_.change(edit); };
    auto run = guarded(std::move(work));
    const bool ok = co_await std::move(run);
    if (ok && host_.isShown())
        host_.showNotice({QStringLiteral("folder-toast"), folderNoticeText(chats, folder, true)});
}

QCoro::Task<void> ChatCommands::removeFromFolder(ChatRowsList chats, std::optional<ChatFolder> from) {
    host_.endSelection();
    // Without a given folder the one of the shown tab is meant. On a tab that is no folder there
    // is nothing to take the chats out of, and the command ends without a notice.
    if (!from) from = place_.folder;
    if (!from) co_return;
    const ChatFolder folder = *from;
    const auto ids = idsOf(chats);
    // Taking chats out is limited as well, by the list of excluded chats. Each chosen chat not yet
    // excluded counts, whether the folder lists it or holds it by a rule.
    const auto fresh = std::count_if(ids.begin(), ids.end(), [&](const QString& id) { return !listed(folder.excludedChats, id); });
    if (folder.excludedChats.size() + static_cast<std::size_t>(fresh) > static_cast<std::size_t>(kMaxFolderChats)) {
        auto say = host_.sayLimit(l10n_.text("folderLimitExcluded"));
        co_await tasks_.run(std::move(say));
        co_return;
    }
    FolderEdit edit = [folder, ids](const ChatFolders& s) { return s.withFolder(folderIn(s, folder).removeChats(ids)); };
    std::function<QCoro::Task<void>()> work = [this, edit]() { return folders_.change(edit); };
    auto run = guarded(std::move(work));
    const bool ok = co_await std::move(run);
    if (ok && host_.isShown())
        host_.showNotice({QStringLiteral("folder-toast"), folderNoticeText(chats, folder, false)});
}

QCoro::Task<void> ChatCommands::showOnMain(ChatRowsList chats, bool add) {
    host_.endSelection();
    const auto ids = idsOf(chats);
    FolderEdit edit = [ids, add](const ChatFolders& s) { return s.withMainChats(ids, add); };
    std::function<QCoro::Task<void>()> work = [this, edit]() { return folders_.change(edit); };
    auto run = guarded(std::move(work));
    const bool ok = co_await std::move(run);
    if (!ok || !host_.isShown()) co_return;
    ChatNotice notice{QStringLiteral("main-toast"), l10n_.text(add ? "mainChatAdded" : "mainChatRemoved")};
    notice.hideCurrent = false;
    host_.showNotice(notice);
}

// ---- pins and the archive

bool ChatCommands::canArchive(const ChatSummary& chat) const {
    // Asked before archiving only; archiveChats takes a chat back out of the archive without this
    // test.
    return !chat.isSaved && !chat.isTelegramSaved && !chat.isOfficial(ids_);
}

// The order is captured by value, since the write may outlast the caller's list. The result of
// guarded is dropped because there is no notice for success.
QCoro::Task<void> ChatCommands::reorderPinned(std::vector<QString> order) {
    auto write = guarded([this, order] { return groups_.folders->reorderPinned(order); });
    co_await std::move(write);
}

QCoro::Task<void> ChatCommands::pinChats(ChatRowsList chats) {
    host_.endSelection();
    // The archive screen comes first because its pins follow the chats' own isPinned flag and one
    // single limit, not the place and its sections.
    if (archiveScreen_) {
        auto pin = pinOnArchive(std::move(chats));
        co_await std::move(pin);
        co_return;
    }
    if (place_.telegramFolder) {
        auto say = host_.sayLimit(l10n_.text("pinTelegramFolder"));
        co_await tasks_.run(std::move(say));
        co_return;
    }
    if (place_.isUndividedMain()) {
        // On the undivided main list only chats of the app's own network can be pinned. The dialog
        // names the network of the first other chat found, so a choice with WhatsApp and then
        // Telegram chats mentions WhatsApp alone.
        auto bridged = std::find_if(chats.begin(), chats.end(), [](const ChatSummaryPtr& c) { return c->network != ChatNetwork::vantor; });
        if (bridged != chats.end()) {
            const ChatNetwork n = (*bridged)->network;
            const QString name = n == ChatNetwork::whatsapp    ? QStringLiteral("WhatsApp")
                                 : n == ChatNetwork::instagram ? QStringLiteral("Instagram")
                                                               : QStringLiteral("Telegram");
            auto say = host_.sayLimit(l10n_.textWith("pinNetworkTab", {{"network", name}}));
            co_await tasks_.run(std::move(say));
            // Once the dialog is closed the command goes on with the chats that are left, so a
            // mixed choice still pins part of itself.
            std::erase_if(chats, [](const ChatSummaryPtr& c) { return c->network != ChatNetwork::vantor; });
            if (chats.empty()) co_return;
        }
    }
    ChatRowsList unpinned;
    for (const auto& c : chats)
        if (!place_.pins(*c)) unpinned.push_back(c);
    // One unpinned chat is enough to make this a pin command, and then only the unpinned ones are
    // written. With A pinned and B not, B gets pinned and A is left alone; with both pinned, both
    // are unpinned.
    const bool pinning = !unpinned.empty();
    if (pinning) {
        bool over = false;
        // When the main list is divided, each section has its own pin limit, so the chosen chats
        // are counted against the section they stand in. Otherwise one limit covers the whole tab.
        if (place_.sections) {
            for (const auto& section : mainSections(shown_, *place_.sections)) {
                const auto k = std::count_if(unpinned.begin(), unpinned.end(), [&](const ChatSummaryPtr& c) {
                    return std::any_of(section.chats.begin(), section.chats.end(), [&](const ChatSummaryPtr& s) { return s->id == c->id; });
                });
                // Sections without a chosen chat are skipped, so a full one does not block pins
                // elsewhere. One section over its limit refuses the whole command before anything
                // is written, including pins that would fit in other sections.
                if (k > 0 && static_cast<std::size_t>(k) + section.pinned.size() > static_cast<std::size_t>(kMaxFolderPins)) over = true;
            }
        } else {
            over = shown_.pinned.size() + unpinned.size() > static_cast<std::size_t>(kMaxFolderPins);
        }
        if (over) {
            auto say = host_.sayLimit(l10n_.text("pinLimit"));
            co_await tasks_.run(std::move(say));
            co_return;
        }
    }
    // Each pin goes on top: pinning the reversed list leaves them in the chosen order.
    ChatRowsList list = pinning ? ChatRowsList(unpinned.rbegin(), unpinned.rend()) : chats;
    // Choosing A, B, C, all unpinned, gives the ids C, B, A; A is pinned last and ends on top, so
    // the list reads A, B, C. For unpinning the order is left as chosen.
    const auto ids = idsOf(list);
    std::function<QCoro::Task<void>()> work;
    // A folder that folderNetwork ties to no network keeps its pins in the folder set, and the
    // whole choice is one edit there. The main list and network folders are written with
    // setPinned, one call for each chat.
    if (place_.folder && !folderNetwork(*place_.folder)) {
        const ChatFolder folder = *place_.folder;
        FolderEdit edit = [folder, ids, pinning](const ChatFolders& s) {
            // Starts from the folder as it is in the set being edited, then passes each result on
            // to the next pin, so the order of ids decides the final order.
            ChatFolder f = folderIn(s, folder);
            for (const auto& id : ids) f = pinning ? f.pin(id) : f.unpin(id);
            return s.withFolder(f);
        };
        work = [this, edit]() { return folders_.change(edit); };
    } else {
        work = [this, ids, pinning]() -> QCoro::Task<void> {
            // Each call is awaited before the next one starts. Sending them together would leave
            // the order of the pins to chance.
            for (const auto& id : ids) {
                auto pin = groups_.folders->setPinned(id, pinning);
                co_await std::move(pin);
            }
        };
    }
    auto run = guarded(std::move(work));
    co_await std::move(run);
}

QCoro::Task<void> ChatCommands::pinOnArchive(ChatRowsList chats) {
    ChatRowsList unpinned;
    for (const auto& c : chats)
        if (!c->isPinned) unpinned.push_back(c);
    // Same rule as in pinChats: any unpinned chat means pin, and only the unpinned ones are sent;
    // if none is left, the whole choice is unpinned.
    const bool pinning = !unpinned.empty();
    if (pinning && shown_.pinned.size() + unpinned.size() > static_cast<std::size_t>(kMaxFolderPins)) {
        auto say = host_.sayLimit(l10n_.text("pinLimit"));
        co_await tasks_.run(std::move(say));
        co_return;
    }
    // Reversed for the same reason as in pinChats: the first chosen chat must be pinned last to
    // end on top.
    const auto ids = idsOf(pinning ? ChatRowsList(unpinned.rbegin(), unpinned.rend()) : chats);
    std::function<QCoro::Task<void>()> work = [this, ids, pinning]() -> QCoro::Task<void> {
        for (const auto& id : ids) {
            auto pin = groups_.folders->setPinned(id, pinning);
            co_await std::move(pin);
        }
    };
    auto run = guarded(std::move(work));
    co_await std::move(run);
}

QCoro::Task<void> ChatCommands::archiveChats(ChatRowsList chats) {
    host_.endSelection();
    // One archived chat among the chosen turns the whole command into unarchiving, as does
    // standing in the archive.
    const bool unarchive = archiveScreen_ || place_.archive ||
                           std::any_of(chats.begin(), chats.end(), [](const ChatSummaryPtr& c) { return c->isArchived; });
    // Chats the chosen direction does not fit are left out without a word. With A archived and B
    // not, only A is sent, to be unarchived; when archiving, chats refused by canArchive are
    // skipped. The list may end up empty, which setArchived takes as success.
    ChatRowsList list;
    for (const auto& c : chats)
        if (unarchive ? c->isArchived : canArchive(*c)) list.push_back(c);
    auto step = setArchived(std::move(list), !unarchive);
    co_await std::move(step);
}

QCoro::Task<bool> ChatCommands::setArchived(ChatRowsList chats, bool archive) {
    // Returns early so that an empty list neither starts a write nor shows an archived notice with
    // an undo button.
    if (chats.empty()) co_return true;
    const auto ids = idsOf(chats);
    std::function<QCoro::Task<void>()> work = [this, ids, archive]() -> QCoro::Task<void> {
        for (const auto& id : ids) {
            auto step = groups_.folders->setArchived(id, archive);
            co_await std::move(step);
        }
    };
    auto run = guarded(std::move(work));
    const bool ok = co_await std::move(run);
    if (!ok) co_return false;
    if (!archive) co_return true;
    ChatNotice notice{QStringLiteral("archived-toast"), l10n_.text(chats.size() == 1 ? "archivedOne" : "archivedMany"), 5s};
    notice.actionLabel = l10n_.text("archivedUndo").toUpper();
    notice.actionKey = QStringLiteral("archived-undo");
    // The notice outlives this coroutine, so the action holds its own copy of the list. The undo
    // runs in tasks_ and therefore ends with this object.
    notice.action = [this, chats] { tasks_.spawn(undoArchive(chats)); };
    host_.showNotice(notice);
    co_return true;
}

QCoro::Task<void> ChatCommands::undoArchive(ChatRowsList archived) {
    // A failure is swallowed here rather than shown, which is why the undo does not go through
    // guarded. Cancellation is not caught by name.
    try {
        for (const auto& c : archived) {
            auto step = groups_.folders->setArchived(c->id, false);
            co_await tasks_.run(std::move(step));
        }
        // Pins are restored after all chats are out of the archive, from the isPinned flag of the
        // summaries handed in. Going backwards puts the first one on top again: for pinned A and
        // B, B is pinned first and A after it.
        for (auto it = archived.rbegin(); it != archived.rend(); ++it) {
            if (!(*it)->isPinned) continue;
            auto pin = groups_.folders->setPinned((*it)->id, true);
            co_await tasks_.run(std::move(pin));
        }
    } catch (const ChatException&) {
        // The undo stops where it failed; what it did stays.
    }
}

// ---- mute, read marks, clearing and deleting

QString ChatCommands::muteNoticeText(const MuteChoice& choice) const { return muteBulletinText(l10n_, choice); }

QCoro::Task<void> ChatCommands::muteChats(ChatRowsList chats, bool ask) {
    host_.endSelection();
    // One muted chat makes this an unmute command, and no period is asked for then.
    const bool unmute = std::any_of(chats.begin(), chats.end(), [](const ChatSummaryPtr& c) { return c->isMuted; });
    MuteChoice choice{unmute ? MuteChoice::Kind::unmute : MuteChoice::Kind::forever};
    // The sheet handles a single chat, so several chats, or a caller passing ask as false, are
    // muted without an end.
    if (ask && !unmute && chats.size() == 1) {
        auto sheet = host_.askMute(chats.front());
        const auto picked = co_await tasks_.run(std::move(sheet));
        if (!picked || !host_.isShown()) co_return;
        choice = *picked;
    }
    // Holds only chats whose state will change. When A is muted and B is not, the command unmutes
    // and the list is just A; when none is muted, every chosen chat is in it.
    std::vector<MuteTarget> changing;
    for (const auto& c : chats)
        if (c->isMuted == unmute) changing.push_back({c->id, c->isDirect});
    std::function<QCoro::Task<void>()> work = [this, changing, choice]() -> QCoro::Task<void> {
        auto muting = muteEachChat(*groups_.mutes, changing, choice);
        co_await std::move(muting);
    };
    auto run = guarded(std::move(work));
    const bool ok = co_await std::move(run);
    if (ok && host_.isShown()) host_.showNotice({QStringLiteral("mute-toast"), muteNoticeText(choice), 1500ms});
}

QCoro::Task<void> ChatCommands::readChats(ChatRowsList chats) {
    host_.endSelection();
    // A chat can be marked unread with a count of 0, so both are tested. Chats that are already
    // read cost no call.
    std::vector<QString> ids;
    for (const auto& c : chats)
        if (c->unreadCount > 0 || c->markedUnread) ids.push_back(c->id);
    std::function<QCoro::Task<void>()> work = [this, ids]() -> QCoro::Task<void> {
        for (const auto& id : ids) {
            auto step = groups_.timeline->markRead(id);
            co_await std::move(step);
        }
    };
    auto run = guarded(std::move(work));
    co_await std::move(run);
}

QCoro::Task<void> ChatCommands::unreadChats(ChatRowsList chats) {
    host_.endSelection();
    // Takes only chats that are fully read, and leaves out topic rows, which cannot carry the
    // mark.
    std::vector<QString> ids;
    for (const auto& c : chats)
        if (c->unreadCount == 0 && !c->markedUnread && canMarkUnread(*c)) ids.push_back(c->id);
    std::function<QCoro::Task<void>()> work = [this, ids]() -> QCoro::Task<void> {
        for (const auto& id : ids) {
            auto step = groups_.historyMarks->markUnread(id, true);
            co_await std::move(step);
        }
    };
    auto run = guarded(std::move(work));
    co_await std::move(run);
}

QCoro::Task<void> ChatCommands::clearChats(ChatRowsList chats) {
    // The question comes before endSelection, so cancelling leaves the chosen chats selected.
    auto ask = host_.confirmClearHistory(chats);
    const auto forBoth = co_await tasks_.run(std::move(ask));
    if (!forBoth || !host_.isShown()) co_return;
    host_.endSelection();
    const auto ids = idsOf(chats);
    // Shared because the callable is moved into guarded and works on its own captures; a bool
    // captured by value would never change here.
    auto cleared = std::make_shared<bool>(false);
    std::function<QCoro::Task<void>()> work = [this, ids, both = *forBoth, cleared]() -> QCoro::Task<void> {
        for (const auto& id : ids) {
            auto step = groups_.historyMarks->clearHistory(id, both);
            if (co_await std::move(step)) *cleared = true;
        }
    };
    auto run = guarded(std::move(work));
    co_await std::move(run);
    // Looks at the flag, not at the result of guarded: if the first chat was cleared and the
    // second failed, the error is shown and so is this notice.
    if (*cleared && host_.isShown()) {
        ChatNotice notice{QStringLiteral("cleared-toast"), l10n_.text("historyCleared")};
        notice.hideCurrent = false;
        host_.showNotice(notice);
    }
}

QCoro::Task<void> ChatCommands::deleteChats(ChatRowsList chats) {
    if (chats.empty()) co_return;
    // A single chat has its own question, with the choice to delete for both sides. As in
    // clearChats, the selection ends only after the user agreed.
    if (chats.size() == 1) {
        const ChatSummaryPtr chat = chats.front();
        auto ask = host_.confirmDeleteChat(chat);
        const auto forBoth = co_await tasks_.run(std::move(ask));
        if (!forBoth || !host_.isShown()) co_return;
        host_.endSelection();
        std::function<QCoro::Task<void>()> work = [this, chat, both = *forBoth]() {
            return deleteChatAsAgreed(groups_.leaving, groups_.groups, chat, both);
        };
        auto run = guarded(std::move(work));
        co_await std::move(run);
        co_return;
    }
    ConfirmRequest request;
    request.title = l10n_.textWith("deleteChatsTitle", {{"chats", l10n_.chatsCount(static_cast<std::int64_t>(chats.size()))}});
    request.text = l10n_.text("deleteChatsText");
    request.action = l10n_.text("deleteChatsAction");
    request.actionKey = QStringLiteral("delete-chat-confirm");
    request.danger = true;
    request.cancel = l10n_.text("dialogCancel");
    auto ask = host_.confirm(request);
    const bool agreed = co_await tasks_.run(std::move(ask));
    if (!agreed || !host_.isShown()) co_return;
    host_.endSelection();
    // The shared question offers no choice of sides, so each chat is deleted with false for both
    // sides. A failure at the third of five chats leaves the first two deleted and the last two
    // untouched.
    std::function<QCoro::Task<void>()> work = [this, chats]() -> QCoro::Task<void> {
        for (const auto& chat : chats) {
            auto step = deleteChatAsAgreed(groups_.leaving, groups_.groups, chat, false);
            co_await std::move(step);
        }
    };
    auto run = guarded(std::move(work));
    co_await std::move(run);
}

// Not a coroutine itself: it picks a method and hands back that method's task. key is therefore
// read before the return and need not outlive the call.
QCoro::Task<void> ChatCommands::run(const QString& key, ChatRowsList chats, bool allOnMain) {
    if (key == QLatin1String("menu-pin")) return pinChats(std::move(chats));
    if (key == QLatin1String("menu-mute")) return muteChats(std::move(chats));
    if (key == QLatin1String("menu-archive")) return archiveChats(std::move(chats));
    if (key == QLatin1String("menu-delete")) return deleteChats(std::move(chats));
    if (key == QLatin1String("menu-add-to-folder")) return addToFolderOf(std::move(chats));
    if (key == QLatin1String("menu-remove-from-folder")) return removeFromFolder(std::move(chats));
    // The entry is a toggle: when all chosen chats are on the main list they are taken off,
    // otherwise they are added.
    if (key == QLatin1String("menu-to-main")) return showOnMain(std::move(chats), !allOnMain);
    if (key == QLatin1String("menu-read")) return readChats(std::move(chats));
    if (key == QLatin1String("menu-unread")) return unreadChats(std::move(chats));
    if (key == QLatin1String("menu-clear")) return clearChats(std::move(chats));
    // Callers await the result in any case, so an unknown key still needs a real task, one that
    // ends at once.
    return []() -> QCoro::Task<void> { co_return; }();
}

} // namespace tolm
