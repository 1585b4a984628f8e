/*
 * Edits one folder, new or existing, as a draft that is written only when the user confirms with
 * Done or in the leave dialog. Picks, removals and typing change the draft state; all but typing
 * then rebuild the sections under the name field. Saving turns the draft into a function from one
 * folder set to the next, so it applies to the set it is given at the time of the write. Questions
 * and writes run as coroutines through tasks_, and a failed write leaves the screen open with its
 * draft. Deleting a folder skips the draft and takes the folder out of the set by id.
 */
#include "features/chat_list/folder_edit_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_texts.h"
#include "data/ops/chat_list_ops.h"
#include "features/chat_list/folder_parts.h"
#include "widgets/chat_pane.h"
#include "widgets/avatar.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm::chatlist {

namespace {

// Takes copies, so sorting leaves the callers' order alone. Order does not matter but repeats do:
// {a, b} equals {b, a}, while {a, a, b} differs from {a, b}.
bool sameMembers(std::vector<QString> a, std::vector<QString> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

bool holds(const std::vector<QString>& ids, const QString& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The smaller of n and the size bounds the end iterator: n = 3 with two ids gives both, where
// begin() + 3 would run past the end.
std::vector<QString> firstOf(const std::vector<QString>& ids, std::size_t n) {
    return {ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(n, ids.size()))};
}

} // namespace

// ---- state

FolderEditState FolderEditState::open(const std::optional<ChatFolder>& folder, const std::vector<QString>& chats,
                                      const AppLocalizations& l10n) {
    FolderEditState s;
    s.original = folder;
    if (folder) {
        s.include = folder->include;
        s.exclude = folder->exclude;
        s.chats = folder->chats;
        s.excluded = folder->excludedChats;
        // The name as shown, which can differ from the stored one; changed() and storedName()
        // compare with it to tell whether the user renamed the folder.
        s.firstName = folderName(l10n, *folder);
        s.name = s.firstName;
    } else {
        // A new folder starts with archived chats excluded.
        s.exclude = {FolderExclusion::archived};
    }
    // Ids given at opening are all taken, also beyond the limit of a pick.
    for (const QString& id : chats)
        if (!holds(s.chats, id)) s.chats.push_back(id);
    return s;
}

// For a new folder exclude is not looked at, because open() already puts an entry there and an
// untouched draft would count as changed. For an existing folder, ids added at opening differ from
// the original, so the draft counts as changed from the start.
bool FolderEditState::changed() const {
    if (!original)
        return !nameValue().isEmpty() || !include.empty() || !chats.empty() || !excluded.empty();
    return !(nameValue() == firstName && include == original->include && exclude == original->exclude &&
             sameMembers(chats, original->chats) && sameMembers(excluded, original->excludedChats));
}

// The name follows the picked kinds only for a new folder, and only until the user types. After
// that typed stays in the way and the user's text is kept.
void FolderEditState::fillName(const AppLocalizations& l10n) {
    if (creating() && !typed) name = autoFolderName(l10n, include, exclude);
}

// Replaces one side with the pick and takes its chats off the other side, so the newest pick wins.
// Kinds are read by walking the constants, so a key that belongs to none of them is dropped.
void FolderEditState::takePick(bool included, const FolderPick& pick) {
    if (included) {
        include = {};
        for (FolderChatType t : kFolderChatTypes)
            if (pick.kinds.count(QString::fromLatin1(folderChatTypeKey(t)))) include.insert(t);
        // The cut comes before the clean-up of the other side. If the limit were 2, a pick of a,
        // b, c would keep a and b, and c would stay excluded if it was excluded before.
        chats = firstOf(pick.chats, kMaxFolderChats);
        std::erase_if(excluded, [&](const QString& id) { return holds(chats, id); });
    } else {
        exclude = {};
        for (FolderExclusion x : kFolderExclusions)
            if (pick.kinds.count(QString::fromLatin1(folderExclusionKey(x)))) exclude.insert(x);
        excluded = firstOf(pick.chats, kMaxFolderChats);
        std::erase_if(chats, [&](const QString& id) { return holds(excluded, id); });
    }
}

void FolderEditState::removeChat(bool included, const QString& id) {
    std::erase(included ? chats : excluded, id);
}

void FolderEditState::removeKind(bool included, const QString& key) {
    if (included) {
        // A key that names no chat type gives no value and changes nothing.
        if (const auto t = folderChatTypeOfKey(key)) include.erase(*t);
    } else if (const auto x = folderExclusionOfKey(key)) {
        exclude.erase(*x);
    }
}

// A folder stored without a name is shown under the name folderName() gives it. If that text is
// left alone the stored name stays empty, so folderName() goes on supplying it. Shown as "Work"
// and untouched, it stores an empty name; changed to "Job", it stores "Job". creating() is tested
// first because original is dereferenced right after it.
QString FolderEditState::storedName() const {
    if (creating() || !original->name.isEmpty()) return nameValue();
    return nameValue() == firstName ? QString() : nameValue();
}

// The returned function captures copies and not this, so it stays usable after the screen is gone,
// and later changes to the draft do not reach it.
FolderEdit FolderEditState::edit() const {
    ChatFolder draft;
    draft.name = storedName();
    draft.include = include;
    draft.exclude = exclude;
    draft.chats = chats;
    draft.excludedChats = excluded;
    if (creating()) {
        // The id is drawn once; a set that already has it draws again from
        // a fixed sequence, so the edit stays a function of the set.
        draft.id = ChatFolders{}.newFolderId();
        return [draft](const ChatFolders& set) {
            // done() checks the limit against the current set, but this function may be given
            // another one. A set with no room is returned as it was.
            if (!set.canAddFolder()) return set;
            ChatFolder f = draft;
            // A new id must clash neither with a folder in the set nor with a preset.
            if (set.folder(f.id) || folderPresetOfId(f.id)) {
                std::uint32_t n = 0;
                // n starts at 0 in every call, so the same set yields the same draws. The product
                // wraps at 32 bits: the first draw is 2654435761, the second 1013904226.
                f.id = set.newFolderId([&n] { return ++n * 2654435761u; });
            }
            return set.withFolder(f);
        };
    }
    const ChatFolder given = *original;
    return [draft, given](const ChatFolders& set) {
        const ChatFolder* now = set.folder(given.id);
        // Starts from the folder as it is in the given set, so a field that this screen does not
        // edit keeps its newest value. If the folder is no longer there, the one from the opening
        // of the screen is used.
        ChatFolder f = now ? *now : given;
        f.name = draft.name;
        f.include = draft.include;
        f.exclude = draft.exclude;
        f.chats = draft.chats;
        f.excludedChats = draft.excludedChats;
        // A pinned id must also be among the folder's chats: with a and b pinned and chats b and
        // c, only b stays pinned.
        std::erase_if(f.pinned, [&](const QString& id) { return !holds(f.chats, id); });
        return set.withFolder(f);
    };
}

// Seven chats are all shown; eight give five and a row for the other three. The gap between 5 and
// 8 means that row never stands for just one or two chats.
std::size_t shownChatCount(std::size_t count, bool showAll) { return showAll || count < 8 ? count : 5; }

// ---- the screen

FolderEditScreen::FolderEditScreen(Uses uses, std::optional<ChatFolder> folder, std::vector<QString> chats,
                                   QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("folder-edit-screen"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    state_ = FolderEditState::open(folder, chats, l10n);
    folders_ = uses_.folders;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The title does not follow the typed name.
    const DoneBar bar = makeDoneBar(folder ? folderName(l10n, *folder) : l10n.text("folderNewFolder"),
                                    l10n.text("folderEditDone"), theme, this);
    bar.title->setObjectName(QStringLiteral("folder-edit-title"));
    done_ = bar.done;
    done_->setObjectName(QStringLiteral("folder-edit-done"));
    connect(done_, &QToolButton::clicked, this, &FolderEditScreen::done);
    column->addWidget(bar.bar);
    // The busy line under the bar while a save runs.
    busy_ = new QWidget(this);
    busy_->setObjectName(QStringLiteral("folder-edit-busy"));
    busy_->setFixedHeight(2);
    busy_->setAutoFillBackground(true);
    QPalette line = busy_->palette();
    line.setColor(QPalette::Window, theme.colors.progress);
    busy_->setPalette(line);
    busy_->hide();
    column->addWidget(busy_);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 16);
    contentColumn->setSpacing(0);
    contentColumn->addWidget(sectionLabel(l10n.text("folderEditName"), theme.text.sectionHeader,
                                          theme.colors.sectionHeaderText, content));
    name_ = new QLineEdit(content);
    name_->setObjectName(QStringLiteral("folder-edit-name"));
    name_->setPlaceholderText(l10n.text("folderEditName"));
    name_->setFrame(false);
    name_->setMaxLength(kFolderNameLimit);
    name_->setFont(theme.text.fieldText.font());
    name_->setTextMargins(16, 8, 16, 8);
    // Set before textChanged is connected, so filling in the first name does not count as typing.
    name_->setText(state_.name);
    paintWithTheme(name_, theme.colors.inputText);
    QPalette field = name_->palette();
    field.setColor(QPalette::Base, theme.colors.background);
    field.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
    name_->setPalette(field);
    // Runs for typing and for setField() alike; filling_ tells them apart. Emptying the field by
    // hand is typing too, so the automatic name does not return.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.name = text;
        if (!filling_) state_.typed = true;
        done_->setEnabled(state_.valid() && !state_.saving);
    });
    contentColumn->addWidget(name_);
    // rebuild() clears and refills only this widget. The name field lies outside it and so keeps
    // its cursor and focus when the sections change.
    body_ = new QWidget(content);
    sections_ = new QVBoxLayout(body_);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(0);
    contentColumn->addWidget(body_);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    chatsFeed_ = uses_.chatList->watchChats();
    // The rows supply only titles and tell which chats can be shown; which ids belong to the
    // folder is decided by state_ alone.
    chatsWatch_ = chatsFeed_->listen([this](const std::vector<ChatSummaryPtr>& rows) {
        chats_ = rows;
        rebuild();
    });
    rebuild();
}

FolderEditScreen::~FolderEditScreen() = default;

// textChanged is emitted inside setText(), so the flag has to be up around the call. Without it an
// automatic name would mark the draft as typed and stop later automatic names.
void FolderEditScreen::setField(const QString& text) {
    filling_ = true;
    name_->setText(text);
    filling_ = false;
}

// Adds the chat rows of one side and, where some are held back, a row that shows the rest. The
// limit counts ids and not rows: with ten ids the first five are looked up, and if one of them is
// missing from chats_ four rows appear while the last row still stands for five.
void FolderEditScreen::addChatRows(QVBoxLayout* card, bool included) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const std::vector<QString>& ids = included ? state_.chats : state_.excluded;
    const bool showAll = included ? state_.showAllIncluded : state_.showAllExcluded;
    const std::size_t shown = shownChatCount(ids.size(), showAll);
    const QString side = included ? QStringLiteral("in") : QStringLiteral("out");
    for (std::size_t i = 0; i < shown; ++i) {
        // A chat the list lacks has no row, yet stays and counts.
        const auto it = std::find_if(chats_.begin(), chats_.end(), [&](const ChatSummaryPtr& c) { return c->id == ids[i]; });
        if (it == chats_.end()) continue;
        const QString title = chatTitle(l10n, **it);
        auto* row = new FolderRowButton(title, {}, body_);
        row->setObjectName(QStringLiteral("folder-edit-%1-%2").arg(side, ids[i]));
        row->setPicture([id = ids[i], title](QPainter& p, const QRectF& box, const Theme& theme) {
            paintAvatar(p, box, theme, id, title, QImage());
        });
        // The click handler needs its own copy, because ids refers to a vector in state_ that a
        // removal or a pick changes.
        const QString id = ids[i];
        connect(row, &QPushButton::clicked, this, [this, included, id, title] { remove(included, id, title, false); });
        card->addWidget(row);
    }
    if (shown < ids.size()) {
        auto* more = new FolderRowButton(l10n.folderShowMore(static_cast<std::int64_t>(ids.size() - shown)),
                                         [](QPainter& p, const QRectF& b, const QColor& c) { paintChevronGlyph(p, b, c, true); },
                                         body_);
        more->setObjectName(QStringLiteral("folder-edit-more-") + (included ? QStringLiteral("included") : QStringLiteral("excluded")));
        more->setAccent(true);
        // The flag lives in state_ and not in the row, so the side stays open when a later
        // rebuild() replaces the rows.
        connect(more, &QPushButton::clicked, this, [this, included] {
            (included ? state_.showAllIncluded : state_.showAllExcluded) = true;
            rebuild();
        });
        card->addWidget(more);
    }
}

void FolderEditScreen::rebuild() {
    if (!sections_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // Everything below is appended, so without clearing first each rebuild would add a second set
    // of sections.
    clearColumn(sections_);
    auto card = [&](bool included) {
        sections_->addWidget(sectionLabel(l10n.text(included ? "folderEditIncluded" : "folderEditExcluded"),
                                          theme.text.sectionHeader, theme.colors.sectionHeaderText, body_));
        auto* add = new FolderRowButton(l10n.text(included ? "folderEditAddChats" : "folderEditRemoveChats"),
                                        paintAddCircleGlyph, body_);
        add->setObjectName(included ? QStringLiteral("folder-edit-add-included") : QStringLiteral("folder-edit-add-excluded"));
        add->setAccent(true);
        connect(add, &QPushButton::clicked, this, [this, included] { pick(included); });
        sections_->addWidget(add);
        const QString side = included ? QStringLiteral("in") : QStringLiteral("out");
        // The key given to remove() must be the one removeKind() can look up again. The true at
        // the end marks it as a kind; chat rows pass false.
        auto kindRow = [&](const QString& key, const QString& name, const KindLook& kind) {
            auto* row = new FolderRowButton(name, {}, body_);
            row->setPicture([kind](QPainter& p, const QRectF& box, const Theme& look) {
                paintKindAvatar(p, box, look, kind.slot, kind.icon);
            });
            row->setObjectName(QStringLiteral("folder-edit-%1-%2").arg(side, key));
            connect(row, &QPushButton::clicked, this, [this, included, key, name] { remove(included, key, name, true); });
            sections_->addWidget(row);
        };
        if (included) {
            for (FolderChatType t : kFolderChatTypes)
                if (state_.include.has(t))
                    kindRow(QString::fromLatin1(folderChatTypeKey(t)), chatTypeName(l10n, t), chatTypeLook(t));
        } else {
            for (FolderExclusion x : kFolderExclusions)
                if (state_.exclude.has(x))
                    kindRow(QString::fromLatin1(folderExclusionKey(x)), exclusionName(l10n, x), exclusionLook(x));
        }
        addChatRows(sections_, included);
        sections_->addWidget(sectionLabel(l10n.text(included ? "folderEditIncludedNote" : "folderEditExcludedNote"),
                                          theme.text.sectionNote, theme.colors.textSecondary, body_));
    };
    card(true);
    card(false);
    // A new folder has nothing stored that could be deleted, and deleteFolder() needs the
    // original's id.
    if (!state_.creating()) {
        auto* remove = new FolderRowButton(l10n.text("folderEditDeleteFolder"), {}, body_);
        remove->setObjectName(QStringLiteral("folder-edit-delete"));
        remove->setDanger(true);
        connect(remove, &QPushButton::clicked, this, &FolderEditScreen::deleteFolder);
        sections_->addWidget(remove);
    }
    // A rebuild can run in the middle of a save when the chat list changes, so saving is checked
    // here as well, or the button would come back too early.
    done_->setEnabled(state_.valid() && !state_.saving);
}

// Gives true only when the write went through. The saving flag is set before the first wait, so a
// second call in the meantime returns false and starts no second write.
QCoro::Task<bool> FolderEditScreen::save() {
    if (!state_.valid() || state_.saving) co_return false;
    state_.saving = true;
    done_->setEnabled(false);
    busy_->show();
    const auto ended = [this] {
        state_.saving = false;
        busy_->hide();
        done_->setEnabled(state_.valid());
    };
    // Held here: a write once started reaches the server even when the screen goes.
    std::shared_ptr<FolderChanges> folders = folders_;
    try {
        // edit() is evaluated here, so what the user changes while the write runs is not part of
        // it.
        auto write = tasks_.run(folders->change(state_.edit()));
        co_await std::move(write);
    } catch (const TaskCancelled&) {
        // A cancellation is passed on without a message and without ended(), which would touch
        // this screen's widgets.
        throw;
    } catch (const ChatException& e) {
        // The draft is untouched by the failure, so after ended() the user can press Done again.
        showChatError(this, e.error(), e.retryAfter());
        ended();
        co_return false;
    } catch (...) {
        ended();
        // Other failures are not handled here; the screen is made usable again first and the
        // exception goes on to the caller.
        throw;
    }
    ended();
    co_return true;
}

// Reached from the bar's button and from the leave dialog. The dialog does not look at whether the
// button is enabled, so validity and a running save are checked here again. A full folder set is
// reported at once, before any write.
void FolderEditScreen::done() {
    if (state_.creating() && !folders_->current().canAddFolder()) {
        showSnack(this, AppLocalizations::of(this).text("folderLimitFolders"));
        return;
    }
    if (!state_.valid() || state_.saving) return;
    tasks_.spawn(saveAndFinish());
}

QCoro::Task<void> FolderEditScreen::saveAndFinish() {
    auto saving = tasks_.run(save());
    // A save that returned false leaves the screen open.
    if (co_await std::move(saving)) finish();
}

void FolderEditScreen::finish() { Q_EMIT closeRequested(); }

void FolderEditScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

// An unchanged draft closes at once; otherwise the dialog decides, and leaving() acts on its
// answer.
void FolderEditScreen::back() {
    if (!state_.changed()) {
        finish();
        return;
    }
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool creating = state_.creating();
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("folder-leave-dialog"));
    dialog->setTitle(l10n.text(creating ? "folderLeaveCreateTitle" : "folderLeaveEditTitle"));
    auto* body = new QLabel(l10n.text(creating ? "folderLeaveCreateText" : "folderLeaveEditText"));
    body->setWordWrap(true);
    dialog->setContent(body);
    auto* discard = new DialogButton(l10n.text("folderLeaveDiscard"));
    discard->setObjectName(QStringLiteral("folder-leave-discard"));
    auto* apply = new DialogButton(l10n.text(creating ? "folderLeaveCreate" : "folderLeaveApply"));
    apply->setObjectName(QStringLiteral("folder-leave-apply"));
    // 1: discard, 2: create or apply; rejecting keeps the screen.
    connect(discard, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    connect(apply, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    dialog->addAction(discard);
    dialog->addAction(apply);
    tasks_.spawn(leaving(dialog));
}

// Any answer but 1 or 2 matches neither branch, so screen and draft stay as they are. Applying
// goes through done() and so meets the same checks as the button.
QCoro::Task<void> FolderEditScreen::leaving(ThemedDialog* asking) {
    auto answer = tasks_.run(openAndWait(asking, [](ThemedDialog& d) { return d.result(); }, 0));
    const int chosen = co_await std::move(answer);
    if (chosen == 1) finish();
    else if (chosen == 2) done();
}

// The picker gets copies of one side's kinds and chats, so nothing here changes until it emits
// picked.
void FolderEditScreen::pick(bool included) {
    std::set<QString> kinds;
    if (included) {
        for (FolderChatType t : kFolderChatTypes)
            if (state_.include.has(t)) kinds.insert(QString::fromLatin1(folderChatTypeKey(t)));
    } else {
        for (FolderExclusion x : kFolderExclusions)
            if (state_.exclude.has(x)) kinds.insert(QString::fromLatin1(folderExclusionKey(x)));
    }
    auto* picker = new FolderChatsScreen({uses_.chatList, uses_.folders}, included, kinds, included ? state_.chats : state_.excluded);
    connect(picker, &FolderChatsScreen::picked, this, [this, picker, included](const FolderPick& chosen) {
        takePick(included, chosen);
        // With no page to pop, the picker stands alone and is deleted here. It is still emitting
        // its signal at this point, so the deletion has to wait for the event loop.
        if (!PageStack::popPageOf(picker)) picker->deleteLater();
    });
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(picker, QStringLiteral("folder-chats"));
    } else {
        // Without a page stack the picker is shown by itself with no parent to free it; closing it
        // without a pick deletes it this way.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->show();
    }
}

// The state comes first, since both the automatic name and the sections are derived from it.
void FolderEditScreen::takePick(bool included, const FolderPick& chosen) {
    state_.takePick(included, chosen);
    state_.fillName(AppLocalizations::of(this));
    // Setting even the same text would move the cursor to the end and drop the selection, so the
    // field is touched only when the name differs.
    if (name_->text() != state_.name) setField(state_.name);
    rebuild();
}

// keyOrId is a kind key when kind is true and a chat id otherwise; title serves only the question.
void FolderEditScreen::remove(bool included, const QString& keyOrId, const QString& title, bool kind) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString text = l10n.textWith(included ? "folderRemoveIncluded" : "folderRemoveExcluded", {{"title", title}});
    tasks_.spawn(removing(included, keyOrId, kind, text));
}

// The arguments are taken by value because the coroutine goes on after remove() has returned, when
// references to its locals would no longer hold.
QCoro::Task<void> FolderEditScreen::removing(bool included, QString keyOrId, bool kind, QString question) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto ask = tasks_.run(confirm(this, l10n.text("folderRemoveAction"), l10n.text("folderRemoveTitle"),
                                  {QStringLiteral("folder-remove-confirm"), false, question}));
    if (!co_await std::move(ask)) co_return;
    // Only the draft loses the entry; the stored folder changes with the next save.
    if (kind) state_.removeKind(included, keyOrId);
    else state_.removeChat(included, keyOrId);
    state_.fillName(AppLocalizations::of(this));
    if (name_->text() != state_.name) setField(state_.name);
    rebuild();
}

void FolderEditScreen::deleteFolder() {
    // original is empty for a new folder, so this check has to come before its id is read.
    if (state_.creating()) return;
    tasks_.spawn(deleting(state_.original->id));
}

// Asks first, then writes, and closes the screen only after the write succeeded. The id is a copy,
// so it does not depend on state_ during the waits.
QCoro::Task<void> FolderEditScreen::deleting(QString id) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto ask = tasks_.run(confirm(this, l10n.text("folderDeleteAction"), l10n.text("folderDeleteTitle"),
                                  {QStringLiteral("folder-delete-confirm"), true, l10n.text("folderDeleteText")}));
    if (!co_await std::move(ask)) co_return;
    // Held here: a write once started reaches the server even when the screen goes.
    std::shared_ptr<FolderChanges> folders = folders_;
    try {
        // The folder is taken out of the set given at the time of the write, so other folders keep
        // whatever state they have there.
        auto write = tasks_.run(folders->change([id](const ChatFolders& set) { return set.without(id); }));
        co_await std::move(write);
    } catch (const ChatException& e) {
        // After an error the screen stays open with the draft, so finish() is skipped.
        showChatError(this, e.error(), e.retryAfter());
        co_return;
    }
    finish();
}

} // namespace tolm::chatlist
