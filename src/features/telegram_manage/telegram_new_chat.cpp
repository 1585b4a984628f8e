/*
 * Runs the creation flow for a Telegram group or channel, from page to page. The member pick hands
 * its list to the chat page, which collects the photo, name and description and then runs
 * creating(). That coroutine remembers the chats already listed, makes the chat, lets roomOf()
 * find its room, sets the photo, reports missed people and ends by asking to open the chat or
 * close the flow. The pages only emit signals; the functions at the end connect them to the page
 * stack. busy_ and done_ keep one page from creating twice.
 */
#include "features/telegram_manage/telegram_new_chat.h"

#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/contacts/people_search.h"
#include "features/groups/group_fab.h"
#include "features/groups/new_group_screens.h"
#include "features/profile/profile_screen.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_missed.h"
#include "features/telegram_manage/telegram_people_picker.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar_source_sheet.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/sentence_case.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/snack_bar.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {
namespace {

// The colour is changed on a copy of the label's palette and set back, so the other palette roles
// stay as they were.
QLabel* pickCountLabel(QWidget* parent) {
    const Theme& theme = Theme::of(parent);
    auto* label = new QLabel(parent);
    label->setFont(theme.text.rowSubtitle.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.colors.textSecondary);
    label->setPalette(palette);
    label->setContentsMargins(22, 0, 16, 6);
    return label;
}

// An unset account is no wildcard: a chat that has a receiver does not match it.
bool sameLogin(const ChatSummary& chat, const std::optional<QString>& account) { return chat.receiver == account; }

} // namespace

// Runs over the whole chat list each time and keeps no state, so roomOf() can call it again for
// every new list. Null entries are skipped in both searches.
std::optional<ChatSummaryPtr> arrivedChat(const std::set<QString>& known, const std::vector<ChatSummaryPtr>& chats,
                                          const std::optional<QString>& account,
                                          const std::optional<QString>& telegramId, const QString& title) {
    // An id decides alone: known and title are not looked at. If no row has the id yet, the answer
    // is nothing rather than a guess by title, and the caller can go on waiting.
    if (telegramId) {
        for (const ChatSummaryPtr& chat : chats)
            if (chat && chat->telegramChatId == telegramId && chat->network == ChatNetwork::telegram &&
                !chat->forumId && sameLogin(*chat, account))
                return chat;
        return std::nullopt;
    }
    // Both titles are trimmed before they are compared, so a listed "Trip " matches a wanted
    // "Trip". Case still counts.
    const QString wanted = title.trimmed();
    std::optional<ChatSummaryPtr> found;
    for (const ChatSummaryPtr& chat : chats) {
        if (!chat || known.count(chat->id) || chat->network != ChatNetwork::telegram || chat->isDirect ||
            chat->forumId || !sameLogin(*chat, account) || chat->title.trimmed() != wanted)
            continue;
        // With new chats "Trip" and "Trip " under the same login, the second match ends the search
        // with nothing. This is why the loop can't return at the first match.
        if (found) return std::nullopt;  // two alike: neither is surely ours
        found = chat;
    }
    return found;
}

// ---- the member pick

TelegramNewGroupScreen::TelegramNewGroupScreen(Uses uses, std::optional<QString> account, QWidget* parent)
    : QWidget(parent), account_(std::move(account)) {
    setObjectName(QStringLiteral("tg-new-group"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(AppLocalizations::of(this).text("tgmNewGroup"), this);
    connect(scaffold, &GroupedScaffold::backRequested, this, &TelegramNewGroupScreen::backRequested);
    column->addWidget(scaffold);
    auto* body = new QWidget(scaffold);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    count_ = pickCountLabel(body);
    count_->setObjectName(QStringLiteral("tg-group-count"));
    inner->addWidget(count_);
    // A tap in the picker comes back through toggle(), which changes picked_ and hands the list to
    // the picker again. The picker's marks so follow picked_, also when toggle() is called from
    // elsewhere.
    picker_ = new TelegramPeoplePicker({uses.chatList}, account_, [this](const PickedPerson& p) { toggle(p); }, body);
    inner->addWidget(picker_, 1);
    scaffold->setBody(body);
    // Always on: a group of the user alone can be made too.
    next_ = new GroupFab(AppLocalizations::of(this).text("tgmNext"), Glyph::arrow_forward,
                         [this] { Q_EMIT nextRequested(std::vector<PickedPerson>(picked_)); });
    next_->setObjectName(QStringLiteral("tg-group-next"));
    scaffold->setFab(next_);
    // Must come after count_ and picker_ are made, since refresh() uses both without a null check.
    refresh();
}

TelegramNewGroupScreen::~TelegramNewGroupScreen() = default;

// The limit is handed to togglePicked, so picked_ should be changed only through here to keep
// within kMaxInvitees.
void TelegramNewGroupScreen::toggle(const PickedPerson& person) {
    togglePicked(picked_, person, kMaxInvitees);
    refresh();
}

QString TelegramNewGroupScreen::countText() const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The text for an empty pick names its limit by itself, while the other one is given
    // kMaxInvitees. A changed limit has to be changed in both places.
    if (picked_.empty()) return l10n.text("tgmUpTo200");
    const QString n = QString::number(picked_.size());
    const QString max = QString::number(kMaxInvitees);
    return l10n.textWith("tgmPickedOfMax", {{"count", n}, {"max", max}});
}

void TelegramNewGroupScreen::refresh() {
    count_->setText(countText());
    picker_->setPicked(picked_);
}

// ---- the chat page

TelegramNewChatScreen::TelegramNewChatScreen(Uses uses, TelegramNewChat kind, std::vector<PickedPerson> members,
                                             std::optional<QString> account, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), kind_(kind), members_(std::move(members)), account_(std::move(account)) {
    setObjectName(QStringLiteral("tg-new-chat"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // kind_ is set in the initializer list, so channel() can already be asked here. It decides the
    // title, the placeholder and which section follows the name.
    scaffold_ = new GroupedScaffold(channel() ? l10n.text("tgmNewChannel")
                                              : l10n.text("tgmNewGroup"),
                                    this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &TelegramNewChatScreen::backRequested);
    column->addWidget(scaffold_);
    auto* list = new GroupedList(scaffold_);
    auto* card = list->add(new SectionCard);
    auto* top = card->add(new QWidget);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    photoButton_ = new GroupPhotoButton(top);
    photoButton_->setObjectName(QStringLiteral("tg-new-avatar"));
    connect(photoButton_, &QAbstractButton::clicked, this, &TelegramNewChatScreen::choosePhoto);
    row->addWidget(photoButton_);
    name_ = new QLineEdit(top);
    name_->setObjectName(QStringLiteral("tg-new-name"));
    name_->setPlaceholderText(channel() ? l10n.text("tgmChannelName")
                                        : l10n.text("tgmGroupName"));
    // The field itself stops at kNameLimit, so create() has no length to check, only whether the
    // trimmed name is empty.
    name_->setMaxLength(kNameLimit);
    name_->setFrame(false);
    name_->setFont(Theme::of(this).text.rowTitle.font());
    keepSentenceCase(name_);
    connect(name_, &QLineEdit::textEdited, this, [this] { refresh(); });
    // Return calls create() directly and so passes by the button's hidden or disabled state.
    // create() therefore makes its own checks.
    connect(name_, &QLineEdit::returnPressed, this, &TelegramNewChatScreen::create);
    row->addWidget(name_, 1);
    if (channel()) {
        list->add(new SectionGap);
        auto* aboutCard = list->add(new SectionCard);
        auto* aboutBox = aboutCard->add(new QWidget);
        auto* aboutColumn = new QVBoxLayout(aboutBox);
        aboutColumn->setContentsMargins(12, 6, 12, 6);
        // about_ is made for channels only and stays null for groups, so other code must test it
        // or channel() first.
        about_ = new QPlainTextEdit(aboutBox);
        aboutColumn->addWidget(about_);
        about_->setObjectName(QStringLiteral("tg-new-about"));
        about_->setPlaceholderText(l10n.text("tgmDescription"));
        about_->setFrameShape(QFrame::NoFrame);
        // The card paints the ground, with its rounded corners.
        QPalette clear = about_->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        about_->setPalette(clear);
        about_->viewport()->setAutoFillBackground(false);
        about_->setFont(Theme::of(this).text.rowTitle.font());
        // Room for five lines of the chosen font plus 24 pixels: a line spacing of 20 gives a
        // height of 124. The font has to be set before it is measured.
        const int line = QFontMetrics(about_->font()).lineSpacing();
        about_->setFixedHeight(line * 5 + 24);
        // QPlainTextEdit has no maximum length of its own, so longer text is cut after the change.
        // A paste that makes 300 characters leaves the first 255.
        connect(about_, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = about_->toPlainText();
            if (text.size() <= kAboutLimit) return;
            // setPlainText would send textChanged again and re-enter this handler; the blocker
            // keeps it quiet until the handler returns.
            QSignalBlocker quiet(about_);
            about_->setPlainText(text.left(kAboutLimit));
            // Replacing the text puts the cursor at the start, so it is moved to the end for
            // typing to go on there.
            about_->moveCursor(QTextCursor::End);
        });
        list->add(new SectionNote(l10n.text("tgmYouCanProvideAn")));
    } else {
        // The user counts as a member too: three picked people give 4, and an empty pick gives 1.
        list->add(new SectionHeader(l10n.members(static_cast<std::int64_t>(members_.size()) + 1)));
        if (!members_.empty()) {
            auto* people = new contacts::PersonTiles;
            people->setObjectName(QStringLiteral("tg-new-members"));
            people->setTappable(false);
            people->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            std::vector<contacts::PersonTileRow> rows;
            for (const PickedPerson& person : members_) {
                contacts::PersonTileRow tile;
                // A person without an mxid gets the name as the id, so the tile's person has an id
                // in either case.
                tile.person = Person{person.mxid.value_or(person.name), person.name, person.avatar, {}};
                tile.dot = false;
                rows.push_back(std::move(tile));
            }
            // The scroll bar is off, so the height must hold every row: four members take four row
            // heights plus 16.
            setScaledFixedHeight(people, static_cast<double>(members_.size()) * kContactsMetrics.personRowHeight + 16);
            people->setRows(std::move(rows), QString());
            list->add(people);
        }
    }
    scaffold_->setBody(list);
    create_ = new GroupFab(l10n.text("tgmCreate"), Glyph::check, [this] { create(); });
    create_->setObjectName(QStringLiteral("tg-new-create"));
    scaffold_->setFab(create_);
    // Keeps chats_ at the latest list while the page is open. creating() takes its known ids from
    // it and roomOf() looks there first. Without the chat list group, chats_ stays empty.
    if (uses_.chatList.offered(ChatGroup::chatList)) {
        auto feed = uses_.chatList->watchChats();
        chatsWatch_ = feed->listen([this, feed](const ChatRows& chats) { chats_ = chats; });
    }
    // Comes last because refresh() uses create_, name_ and scaffold_; with the name still empty,
    // it hides the Create button.
    refresh();
}

// Members are destroyed in reverse order of declaration: tasks_ goes first, then chatsWatch_,
// while chats_ and the other fields they use still exist.
TelegramNewChatScreen::~TelegramNewChatScreen() = default;

void TelegramNewChatScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is given at the first showing only, so a page shown again leaves the focus where it
    // was.
    if (!focused_) {
        focused_ = true;
        name_->setFocus();
    }
}

// Brings the widgets in line with the name, busy_ and done_. It has to be called after each change
// of the flags, as nothing watches them. While busy, the fields are read-only and Create is off;
// done_ keeps Create off after busy_ has ended.
void TelegramNewChatScreen::refresh() {
    create_->setVisible(!name_->text().trimmed().isEmpty());
    create_->setBusy(busy_);
    create_->setEnabled(!busy_ && !done_);
    name_->setReadOnly(busy_);
    if (about_) about_->setReadOnly(busy_);
    scaffold_->setBusy(busy_);
}

// The photo is only kept and previewed here. It is sent in creating(), once the chat has a room.
// An empty value clears both the kept photo and the preview.
void TelegramNewChatScreen::setPhoto(std::optional<OutgoingFile> photo) {
    photo_ = std::move(photo);
    photoButton_->setPicture(photo_);
}

void TelegramNewChatScreen::choosePhoto() {
    if (busy_ || !uses_.picking) return;
    tasks_.spawn(choosing());
}

QCoro::Task<void> TelegramNewChatScreen::choosing() {
    auto sheet = tasks_.run(chooseAvatar(this, photo_.has_value(), *uses_.picking));
    std::optional<AvatarChoice> choice = co_await std::move(sheet);
    // A sheet closed without a choice leaves the current photo as it is.
    if (!choice) co_return;
    setPhoto(choice->file);
}

void TelegramNewChatScreen::create() {
    const QString name = name_->text().trimmed();
    if (busy_ || done_ || name.isEmpty() || !uses_.telegramGroups) return;
    // Set before the task starts, so a second Return or click finds it and stops at the check
    // above.
    busy_ = true;
    refresh();
    tasks_.spawn(creating(name));
}

QCoro::Task<void> TelegramNewChatScreen::creating(QString name) {
    // Taken before the request goes out, so a chat that reaches the list while the bridge is still
    // working counts as new.
    std::set<QString> known;
    for (const ChatSummaryPtr& chat : chats_)
        if (chat) known.insert(chat->id);
    std::optional<QString> about;
    if (channel()) {
        // A description of spaces alone is sent as none.
        const QString text = about_->toPlainText().trimmed();
        if (!text.isEmpty()) about = text;
    }
    std::vector<TelegramPeerRef> refs;
    for (const PickedPerson& person : members_) refs.push_back(person.ref);
    TelegramCreated created;
    try {
        auto making =
            tasks_.run(uses_.telegramGroups->telegramCreateChat(kind_, name, about, account_, std::move(refs)));
        created = co_await std::move(making);
    } catch (const ChatException& e) {
        // A failed creation leaves done_ unset, so the page can be used again with its fields as
        // they were and the user can retry.
        busy_ = false;
        refresh();
        showManageError(this, uses_.manage, QString::fromLatin1(kManageOffAll), e);
        // Only a missing route ends the flow. Other errors leave the page open.
        if (e.error() == ChatError::telegramNoRoute) Q_EMIT closeRequested();
        co_return;
    }
    // roomOf takes its arguments by value, so created.missed is still there for the sheet further
    // down.
    auto waiting = tasks_.run(roomOf(created, known, name));
    const std::optional<QString> room = co_await std::move(waiting);
    // The photo needs a room to go to. If none arrived in time, it is not sent.
    if (room && photo_) {
        try {
            auto setting = tasks_.run(uses_.groups->setChatAvatar(*room, photo_));
            co_await std::move(setting);
        } catch (const ChatException& e) {
            // The chat opens all the same.
            showManageError(this, uses_.manage, *room, e);
        }
    }
    if (!created.missed.empty()) {
        // The work is over while the sheet is up, so the busy state ends. done_ takes over in the
        // same step, so that Create does not come back for a chat that already exists.
        busy_ = false;
        done_ = true;
        refresh();
        // Without a room there is no link to ask for, and the sheet shows without its copy button.
        // The flow goes on only after the sheet closes.
        auto telling = tasks_.run(showTelegramMissed(this, uses_.telegramGroups, created.missed, room));
        co_await std::move(telling);
    }
    if (!room) {
        // The window is fetched before the signal, because handling closeRequested takes this page
        // off the stack. The bulletin then shows on the window that stays.
        QWidget* window = this->window();
        Q_EMIT closeRequested();
        manageBulletin(window, AppLocalizations::of(window).text("tgmTheChatWillAppear"));
        co_return;
    }
    // When nobody was missed, busy_ is still set here, so the page stays locked until it is
    // replaced.
    Q_EMIT openRequested(*room, name);
}

QCoro::Task<std::optional<QString>> TelegramNewChatScreen::roomOf(TelegramCreated created, std::set<QString> known,
                                                                 QString title) {
    // The search works on copies of the account, title and known ids instead of on this, because
    // the feed's listener calls it too.
    const std::optional<QString> account = account_;
    auto found = [created, known, title, account](const std::vector<ChatSummaryPtr>& chats) -> std::optional<QString> {
        // A room named by the bridge still has to be in the chat list before it counts. Until then
        // the search goes on, and the title is not tried instead.
        if (created.room) {
            for (const ChatSummaryPtr& chat : chats)
                if (chat && chat->id == *created.room) return chat->id;
            return std::nullopt;
        }
        const auto chat = arrivedChat(known, chats, account, created.id, title);
        if (!chat) return std::nullopt;
        return (*chat)->id;
    };
    // The room may have come in while the request was running; then there is no wait at all.
    if (auto now = found(chats_)) co_return now;
    // Without a chat list nothing could arrive, and without a clock nothing would end the wait, so
    // both are needed to start it.
    if (!uses_.chatList.offered(ChatGroup::chatList) || !uses_.clock) co_return std::nullopt;
    // The first chat list that holds the room ends the wait, else 10 s do;
    // both end with it. Nothing here touches the screen after the wait.
    Completion<std::optional<QString>> arrival;
    auto feed = uses_.chatList->watchChats();
    Subscription watching = feed->listen([arrival, found](const ChatRows& chats) mutable {
        if (auto room = found(chats)) arrival.complete(room);
    });
    // A timeout completes the wait with an empty value, which creating() treats as a chat that
    // will show up later.
    std::unique_ptr<TimerHandle> timer =
        uses_.clock->startTimer(kArrival, [arrival]() mutable { arrival.complete(std::nullopt); });
    auto waiting = arrival.wait();
    std::optional<QString> room = co_await std::move(waiting);
    // Whichever side ended the wait, the other is still running, so both the listener and the
    // timer are stopped.
    watching.cancel();
    timer->cancel();
    co_return room;
}

// ---- opening

TelegramNewGroupScreen::Uses telegramNewGroupUses(ProviderContainer& container) {
    return {groupRef<ChatListOps>(container.read(chatServiceOrNoneProvider), &ChatService::chatList)};
}

TelegramNewChatScreen::Uses telegramNewChatUses(ProviderContainer& container) {
    // The service is read once, so the three groups below come from the same one.
    const std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    TelegramNewChatScreen::Uses uses;
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.groups = groupRef<GroupOps>(service, &ChatService::groups);
    uses.clock = container.read(clockProvider);
    uses.picking = container.read(avatarPickingProvider);
    uses.manage = manageUses(container);
    return uses;
}

namespace {

// Both ways to the chat page use this wiring. Back takes away this page alone, while close returns
// to the first page of the stack. The screen is the context of each connection, so they end with
// it. The container is held by reference and must outlive the screen.
void wireNewChat(TelegramNewChatScreen* screen, ProviderContainer& container) {
    QObject::connect(screen, &TelegramNewChatScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    QObject::connect(screen, &TelegramNewChatScreen::closeRequested, screen, [screen] {
        if (PageStack* pages = PageStack::of(screen)) pages->popToFirst();
    });
    QObject::connect(screen, &TelegramNewChatScreen::openRequested, screen,
                     [screen, &container](const QString& id, const QString& name) {
                         openCreatedChat(screen, container, id, name);
                     });
}

} // namespace

// The builder and the Next handler keep account by value, since they can run after this call has
// returned, but hold the container by reference.
void openTelegramNewGroup(QWidget* from, ProviderContainer& container, const std::optional<QString>& account) {
    openSection(from, container, [&container, account](QWidget* parent) -> QWidget* {
        auto* step = new TelegramNewGroupScreen(telegramNewGroupUses(container), account, parent);
        QObject::connect(step, &TelegramNewGroupScreen::backRequested, step, [step] { PageStack::popPageOf(step); });
        QObject::connect(step, &TelegramNewGroupScreen::nextRequested, step,
                         [step, &container, account](const std::vector<PickedPerson>& members) {
                             PageStack* stack = PageStack::of(step);
                             if (!stack) return;
                             // Each Next builds a new chat page from the picks of that moment and
                             // reads its uses anew, so changed picks never have to be merged into
                             // an older page.
                             auto* next = new TelegramNewChatScreen(telegramNewChatUses(container),
                                                                   TelegramNewChat::group, members, account);
                             wireNewChat(next, container);
                             stack->push(next, QStringLiteral("tg-new-chat"));
                         });
        return step;
    });
}

// A channel has no member step: the chat page is the first page and gets an empty member list.
void openTelegramNewChannel(QWidget* from, ProviderContainer& container, const std::optional<QString>& account) {
    openSection(from, container, [&container, account](QWidget* parent) -> QWidget* {
        auto* screen = new TelegramNewChatScreen(telegramNewChatUses(container), TelegramNewChat::channel, {}, account,
                                                     parent);
        wireNewChat(screen, container);
        return screen;
    });
}

} // namespace tolm
