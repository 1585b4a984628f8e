/*
 * Builds the page for editing a chat's title, description and picture, and the way from it to the
 * chat's sub-pages. Two feeds, the chat details and the managed info, each store their value and
 * call rebuild(); the body stays empty until both are there. The text fields are filled once from
 * the first complete pair and then belong to the user, while later values only redraw what is
 * around them. Saving, deleting and changing the picture run as tasks in one scope, and closed_
 * keeps a page that is leaving from closing twice or asking for a refresh.
 */
#include "features/telegram_manage/telegram_edit_screen.h"

#include "base/registry/registry.h"
#include "data/ops/group_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_info.h"
#include "features/telegram_manage/telegram_chat_type_screen.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "features/telegram_manage/telegram_permissions_screen.h"
#include "features/telegram_manage/telegram_admin_lists.h"
#include "features/telegram_manage/telegram_members.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "features/profile/profile_screen.h"
#include "widgets/avatar_source_sheet.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/telegram_manage_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <QVBoxLayout>

namespace tolm {

namespace {

bool editRussian(const QWidget* w) { return AppLocalizations::of(w).isRussian(); }

// The title limit is enforced by the line edit itself. The description limit is enforced in the
// textChanged handler, as QPlainTextEdit has no maximum length. Both count QString units, so an
// emoji outside the basic plane takes two.
constexpr int kEditTitleLimit = 128;
constexpr int kEditAboutLimit = 255;

// The avatar as a button: taps reach it only while it may change.
class EditAvatarButton : public QAbstractButton {
public:
    explicit EditAvatarButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("tg-edit-avatar"));
        setScaledFixedSize(this, QSizeF(kTelegramManageMetrics.edit.avatar, kTelegramManageMetrics.edit.avatar));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        avatar_ = new Avatar(QString(), QString(), kTelegramManageMetrics.edit.avatar, std::nullopt, this);
        avatar_->followScale();
        // The picture covers the whole button and would take the clicks; this lets them through to
        // the button below it.
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(avatar_);
    }
    // A different chat id gets a new Avatar, while the same id only has its name and address
    // updated. The constructor starts with an empty id, so the first call for a real chat replaces
    // that placeholder. Deleting the old widget also removes it from the layout, which leaves room
    // for the new one.
    void showChat(const ChatDetails& details) {
        if (avatar_->id() != details.chatId) {
            delete avatar_;
            avatar_ = new Avatar(details.chatId, details.title, kTelegramManageMetrics.edit.avatar, details.avatar, this);
            avatar_->followScale();
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout()->addWidget(avatar_);
        } else {
            avatar_->setName(details.title);
            avatar_->setAddress(details.avatar);
        }
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it must be defined. It draws nothing
    // because the Avatar child paints itself.
    void paintEvent(QPaintEvent*) override {}

private:
    Avatar* avatar_;
};

QColor editIconTint(const Theme& theme) { return theme.colors.textSecondary; }

// The keys are those telegramEditRows() gives out. The last return serves "tg-edit-blacklist", and
// a new key without a line here would get the same glyph.
Glyph editRowGlyph(const QString& key) {
    if (key == QLatin1String("tg-edit-type")) return Glyph::lock;
    if (key == QLatin1String("tg-edit-link")) return Glyph::link;
    if (key == QLatin1String("tg-edit-permissions")) return Glyph::tune;
    if (key == QLatin1String("tg-edit-admins")) return Glyph::admin_panel_settings;
    if (key == QLatin1String("tg-edit-members")) return Glyph::group;
    return Glyph::block;
}

} // namespace

// One right is enough, and a creator gets the page even with none of them set. A chat with a
// single user is refused before the rights are looked at.
bool telegramEditOffered(const TelegramChatInfo& info) {
    if (info.kind == TelegramChatKind::user) return false;
    return info.can.changeInfo || info.can.inviteLink || info.can.ban || info.can.promote ||
           info.role == TelegramMemberRole::creator;
}

// Decides which rows the page shows, in display order, from the chat info and the two flags alone.
// Each key does three jobs: it is the row's object name, picks its glyph in editRowGlyph() and its
// target in openRow(), so a new row needs an entry in both. rebuild() leaves the members and
// blacklist flags at their defaults.
std::vector<TelegramEditRow> telegramEditRows(const TelegramChatInfo& info, bool russian, bool members,
                                              bool blacklist) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    const bool channel = info.kind == TelegramChatKind::channel;
    std::vector<TelegramEditRow> rows;
    // Only the creator can change the type, and a basic group or an own chat has no such row. The
    // value shown depends on whether a username is set.
    if (info.role == TelegramMemberRole::creator && info.kind != TelegramChatKind::group && !info.own) {
        const bool open = info.username.has_value();
        const QString value = channel ? (open ? l10n.text("tgmPublicChannel")
                                              : l10n.text("tgmPrivateChannel"))
                                      : (open ? l10n.text("tgmPublicGroup")
                                              : l10n.text("tgmPrivateGroup"));
        rows.push_back({QStringLiteral("tg-edit-type"),
                        channel ? l10n.text("tgmChannelType")
                                : l10n.text("tgmGroupType"),
                        value});
    }
    if (info.can.inviteLink)
        rows.push_back({QStringLiteral("tg-edit-link"), l10n.text("tgmInviteLink"), {}});
    const bool groupKind = info.kind == TelegramChatKind::group || info.kind == TelegramChatKind::supergroup ||
                           info.kind == TelegramChatKind::forum;
    // The right that opens this row differs: promote for an own chat, ban for the others. Without
    // known permissions there is no row, and the dereferences below rely on that.
    if (groupKind && (info.own ? info.can.promote : info.can.ban) && info.permissions) {
        QString value;
        if (info.own) {
            // Only these four rights count for an own chat, whatever else the set holds: with
            // send, pin and one right outside the list, held ends at 2 and the row reads "2/4".
            int held = 0;
            for (TelegramMemberRight r : {TelegramMemberRight::send, TelegramMemberRight::invite,
                                          TelegramMemberRight::pin, TelegramMemberRight::changeInfo})
                held += info.permissions->count(r) ? 1 : 0;
            value = QString::number(held) + QStringLiteral("/4");
        } else {
            // Here the size of the whole set is the count, so seven granted rights read "7/9".
            value = QString::number(info.permissions->size()) + QStringLiteral("/9");
        }
        rows.push_back({QStringLiteral("tg-edit-permissions"), l10n.text("tgmPermissions"), value});
    }
    if (members)
        rows.push_back({QStringLiteral("tg-edit-admins"), l10n.text("tgmAdministrators"), {}});
    // A hidden member list still shows to those who may ban. If the number of members isn't known,
    // the row appears without a value.
    if (members && (!info.membersHidden || info.can.ban)) {
        std::optional<QString> count;
        if (info.memberCount) count = telegramSpacedNumber(*info.memberCount);
        rows.push_back({QStringLiteral("tg-edit-members"),
                        channel ? l10n.text("tgmSubscribers")
                                : l10n.text("tgmMembers"),
                        count});
    }
    if (members && blacklist && info.can.ban && info.kind != TelegramChatKind::group)
        rows.push_back({QStringLiteral("tg-edit-blacklist"), l10n.text("tgmRemovedUsers"), {}});
    return rows;
}

// Collects what the screen needs, so the screen itself never sees the container. The page makers
// below capture the container by reference and run only when a row is tapped, so the container
// must outlive every screen that holds these uses.
TelegramEditScreen::Uses telegramEditUses(ProviderContainer& container, const QString& chatId) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    TelegramEditScreen::Uses uses;
    uses.groups = groupRef<GroupOps>(service, &ChatService::groups);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.picking = container.read(avatarPickingProvider);
    uses.manage = manageUses(container);
    uses.info = watched(container, managedTelegramInfoProvider(chatId));
    uses.manageOff = watched(container, telegramManageOffProvider);
    uses.typePage = [&container](const QString& id, const TelegramChatInfo& info) -> QWidget* {
        return new TelegramChatTypeScreen(telegramChatTypeUses(container), id, info);
    };
    uses.linkPage = [&container](const QString& id, bool channel) -> QWidget* {
        return new TelegramInviteLinkScreen(telegramInviteLinkUses(container), id, channel);
    };
    uses.permissionsPage = [&container](const QString& id) -> QWidget* {
        return new TelegramPermissionsScreen(telegramPermissionsUses(container, id), id);
    };
    uses.admins = [&container](const QString& id) -> TelegramManagedList* {
        return new TelegramAdminsScreen(telegramManagedListUses(container, id), id);
    };
    uses.members = [&container](const QString& id, TelegramMembersOptions options) {
        return new TelegramMembersScreen(telegramMembersUses(container), id, std::move(options));
    };
    uses.blacklist = [&container](const QString& id) -> TelegramManagedList* {
        return new TelegramBlacklistScreen(telegramManagedListUses(container, id), id);
    };
    return uses;
}

TelegramEditScreen::TelegramEditScreen(Uses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("tg-edit"));
    picking_ = uses_.picking;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations l10n = AppLocalizations::of(this);
    scaffold_ = new GroupedScaffold(l10n.text("tgmEdit"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &TelegramEditScreen::backRequested);
    column->addWidget(scaffold_);
    auto* done = new GlyphButton(Glyph::check, [](const Theme& theme) { return theme.colors.headerIcon; }, scaffold_);
    done->setObjectName(QStringLiteral("tg-edit-save"));
    done->setToolTip(l10n.text("tgmDone"));
    connect(done, &QToolButton::clicked, this, &TelegramEditScreen::save);
    scaffold_->addAction(done);
    save_ = done;

    // Both fields are made once, hidden, with the screen as parent. rebuild() moves them into each
    // new body and takes them back before the next one.
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("tg-edit-title"));
    title_->setMaxLength(kEditTitleLimit);
    title_->setFrame(false);
    title_->setFont(Theme::of(this).text.rowTitle.font());
    title_->hide();
    about_ = new QPlainTextEdit(this);
    about_->setObjectName(QStringLiteral("tg-edit-about"));
    about_->setPlaceholderText(l10n.text("tgmDescriptionOptional"));
    about_->setFrameShape(QFrame::NoFrame);
    about_->setFont(Theme::of(this).text.rowTitle.font());
    about_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    about_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    about_->hide();
    // No more than the limit, and one to six lines high as it grows.
    connect(about_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = about_->toPlainText();
        if (text.size() > kEditAboutLimit) {
            QTextCursor cursor = about_->textCursor();
            // setPlainText() sends the cursor to the start, so its place is kept here and put
            // back. After a paste that ends at 300, the text is cut to 255 and the cursor lands at
            // 255; with the cursor at 10, it stays at 10 and the end of the text is lost.
            const int at = std::min(cursor.position(), kEditAboutLimit);
            // This emits textChanged again, so the handler runs once more inside itself. The text
            // now fits the limit, so the inner run skips this branch and only sets the height.
            about_->setPlainText(text.left(kEditAboutLimit));
            cursor = about_->textCursor();
            cursor.setPosition(at);
            about_->setTextCursor(cursor);
        }
        fitAbout();
    });
    // An empty field has not emitted anything yet, so the handler is run by hand to give it its
    // first height.
    Q_EMIT about_->textChanged();

    // The feeds start only after the fields and save_ exist, as each value leads to rebuild().
    // Without group operations, or without a feed from them, details_ stays empty and so does the
    // page.
    if (uses_.groups) {
        detailsFeed_ = uses_.groups->watchChatDetails(chatId_);
        if (detailsFeed_)
            detailsWatch_ = detailsFeed_->listen([this](const std::optional<ChatDetails>& details) {
                details_ = details;
                rebuild();
            });
    }
    infoWatch_ = uses_.info.follow([this](const std::optional<TelegramChatInfo>& info) { setInfo(info); });
    closeWhenUnmanaged(this, uses_.manageOff, chatId_);
    rebuild();
}

// closed_ is set before the tasks are cancelled, so neither close() nor the refresh in push() does
// anything from then on.
TelegramEditScreen::~TelegramEditScreen() {
    closed_ = true;
    tasks_.cancel();
}

// An empty info blanks the page again, but the fields and filled_ stay as they are, so typed text
// is back when the info returns.
void TelegramEditScreen::setInfo(std::optional<TelegramChatInfo> info) {
    info_ = std::move(info);
    rebuild();
}

void TelegramEditScreen::setBusy(bool busy) {
    busy_ = busy;
    rebuild();
}

// Runs from rebuild() but takes effect once, when both values are there for the first time. A
// later title from the feed must not overwrite what the user is typing. The filled texts are kept
// as the baseline that saving() compares with.
void TelegramEditScreen::fill() {
    if (filled_ || !details_ || !info_) return;
    filled_ = true;
    filledTitle_ = details_->title;
    filledAbout_ = info_->about.value_or(QString());
    title_->setText(filledTitle_);
    about_->setPlainText(filledAbout_);
}

void TelegramEditScreen::rebuild() {
    const bool russian = editRussian(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The fields outlive each rebuild: what the user typed stays.
    title_->setParent(this);
    title_->hide();
    about_->setParent(this);
    about_->hide();
    // This exit comes after the fields have been taken back: the old body is replaced here too,
    // and a field left inside it could be deleted along with it.
    if (!details_ || !info_) {
        save_->hide();
        scaffold_->setBusy(false);
        scaffold_->setBody(new GroupedList);
        return;
    }
    // Must come after the check above and before the fields are shown, so they first appear with
    // their texts in them.
    fill();
    const ChatDetails& details = *details_;
    const TelegramChatInfo& info = *info_;
    const bool channel = info.kind == TelegramChatKind::channel;
    save_->show();
    save_->setEnabled(!busy_);
    scaffold_->setBusy(busy_);

    auto* list = new GroupedList;
    auto* header = list->add(new SectionCard(21));
    auto* top = header->add(new QWidget);
    auto* line = new QHBoxLayout(top);
    const auto& m = kTelegramManageMetrics.edit;
    setScaledMargins(top, line, QMarginsF(m.headerSide, m.headerTop, m.headerSide, m.headerTop));
    setScaledSpacing(top, line, 16);
    auto* avatar = new EditAvatarButton(top);
    avatar->showChat(details);
    // The avatar stays visible without the right or while busy, but as a disabled button with a
    // plain cursor it emits no clicks.
    const bool mayChangeAvatar = details.canChangeAvatar && !busy_;
    avatar->setEnabled(mayChangeAvatar);
    avatar->setCursor(mayChangeAvatar ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(avatar, &QAbstractButton::clicked, this, &TelegramEditScreen::changeAvatar);
    line->addWidget(avatar);
    title_->setParent(top);
    title_->setPlaceholderText(channel ? l10n.text("tgmChannelName")
                                       : l10n.text("tgmGroupName"));
    title_->setEnabled(details.canRename && !busy_);
    // Qt hides a widget when its parent changes, so each rebuild has to show the field again.
    title_->show();
    line->addWidget(title_, 1);
    // Without this right the description stays hidden under the screen, still holding its filled
    // text, and saving() tests the right again before sending it.
    if (info.can.changeInfo) {
        auto* aboutBox = header->add(new QWidget);
        auto* aboutLine = new QHBoxLayout(aboutBox);
        setScaledMargins(aboutBox, aboutLine, QMarginsF(12, 4, 16, 8));
        about_->setParent(aboutBox);
        about_->setEnabled(!busy_);
        about_->show();
        aboutLine->addWidget(about_);
    }

    const std::vector<TelegramEditRow> rows = telegramEditRows(info, russian);
    if (!rows.empty()) {
        list->add(new SectionGap);
        auto* card = list->add(new SectionCard(64));
        for (const TelegramEditRow& r : rows) {
            auto* row = card->add(new SettingsRow(r.title));
            row->setObjectName(r.key);
            row->setLeading(new RowGlyph(editRowGlyph(r.key), editIconTint));
            row->setValue(r.value);
            // The tap handler outlives the rows vector that r refers to, so it gets its own copy
            // of the key.
            const QString key = r.key;
            row->setOnTap([this, key] { openRow(key); });
        }
    }
    // Deleting is offered to the creator only, and not for an own chat. It is kept out of
    // telegramEditRows(), so it has its own card, and its tap goes to deleteChat() and not to
    // openRow().
    if (info.role == TelegramMemberRole::creator && !info.own) {
        list->add(new SectionGap);
        auto* card = list->add(new SectionCard(64));
        auto* row = card->add(new SettingsRow(channel ? l10n.text("tgmDeleteChannel")
                                                      : l10n.text("tgmDeleteGroup")));
        row->setObjectName(QStringLiteral("tg-edit-delete"));
        row->setTitleColor(Theme::of(this).colors.danger);
        row->setEnabled(!busy_);
        row->setOnTap([this] { deleteChat(); });
    }
    scaffold_->setBody(list);
}

// The first call wins. With no stack to pop from, the signal tells the owner to remove the page.
void TelegramEditScreen::close() {
    if (closed_) return;
    closed_ = true;
    if (!PageStack::popPageOf(this)) Q_EMIT backRequested();
}

// Takes over the page: it goes to the stack or, when there is none, is deleted here. Callers must
// therefore finish their connections before the call and not touch the page after it.
void TelegramEditScreen::push(QWidget* page, const QString& name) {
    PageStack* stack = PageStack::of(this);
    if (!stack) {
        delete page;
        return;
    }
    // Coming back shows the chat as the sub-page left it.
    QPointer<TelegramEditScreen> self = this;
    // The refresh hangs on the sub-page's destruction, so it runs however that page was left. A
    // screen that is already closed asks for nothing, as when the whole stack is emptied after a
    // delete.
    connect(page, &QObject::destroyed, this, [self] {
        if (self && !self->closed_ && self->uses_.manage.refreshInfo) self->uses_.manage.refreshInfo(self->chatId_);
    });
    stack->push(page, name, chatId_);
}

// Turns a row key into its page. A maker that isn't set, or a key without a branch, makes the tap
// do nothing.
void TelegramEditScreen::openRow(const QString& key) {
    if (!info_) return;
    const bool channel = info_->kind == TelegramChatKind::channel;
    if (key == QLatin1String("tg-edit-type")) {
        // The type page gets the info as it is at the tap.
        if (uses_.typePage) push(uses_.typePage(chatId_, *info_), QStringLiteral("tg-type"));
    } else if (key == QLatin1String("tg-edit-link")) {
        if (uses_.linkPage) push(uses_.linkPage(chatId_, channel), QStringLiteral("tg-link-screen"));
    } else if (key == QLatin1String("tg-edit-permissions")) {
        if (uses_.permissionsPage) push(uses_.permissionsPage(chatId_), QStringLiteral("tg-permissions"));
    } else if (key == QLatin1String("tg-edit-admins")) {
        if (!uses_.admins) return;
        auto* page = uses_.admins(chatId_);
        // The list pages only emit a signal for back, so it is tied to the stack here. The page
        // itself is the context object, which ends the connection with it.
        connect(page, &TelegramManagedList::backRequested, page, [page] { PageStack::popPageOf(page); });
        push(page, QStringLiteral("tg-admins"));
    } else if (key == QLatin1String("tg-edit-members")) {
        if (!uses_.members) return;
        TelegramMembersOptions options;
        options.channel = channel;
        options.info = info_;
        auto* page = uses_.members(chatId_, std::move(options));
        connect(page, &TelegramMembersScreen::backRequested, page, [page] { PageStack::popPageOf(page); });
        push(page, QStringLiteral("tg-members"));
    } else if (key == QLatin1String("tg-edit-blacklist")) {
        if (!uses_.blacklist) return;
        auto* page = uses_.blacklist(chatId_);
        connect(page, &TelegramManagedList::backRequested, page, [page] { PageStack::popPageOf(page); });
        push(page, QStringLiteral("tg-blacklist"));
    }
}

void TelegramEditScreen::save() {
    // saving() reads info_ without a check, so it must not start before both values are there. The
    // busy test keeps a second tap from sending the same edit twice.
    if (busy_ || !details_ || !info_) return;
    tasks_.spawn(saving());
}

QCoro::Task<void> TelegramEditScreen::saving() {
    const QString title = title_->text().trimmed();
    const QString about = about_->toPlainText().trimmed();
    // An emptied title isn't sent: with the title cleared and the description changed, only the
    // description goes out. If the title alone was cleared, nothing is left to send and the page
    // just closes.
    const bool rename = !title.isEmpty() && title != filledTitle_;
    // An emptied description does count as a change, unlike the title, and is sent as an empty
    // text.
    const bool describe = about != filledAbout_ && info_->can.changeInfo;
    if (!rename && !describe) {
        close();
        co_return;
    }
    setBusy(true);
    // These copies let the action run without reaching into the screen's members.
    const QString chatId = chatId_;
    const GroupRef<GroupOps> groups = uses_.groups;
    const GroupRef<TelegramGroupOps> telegramGroups = uses_.telegramGroups;
    // Renaming and describing are separate calls, made in this order and each only if needed. An
    // error from the first leaves the action at once, so the description isn't sent after a failed
    // rename.
    auto action = [groups, telegramGroups, chatId, rename, title, describe, about]() -> QCoro::Task<void> {
        if (rename) {
            auto renaming = groups->renameChat(chatId, title);
            co_await std::move(renaming);
        }
        if (describe) {
            auto editing = telegramGroups->telegramEditChat(chatId, about, std::nullopt, std::nullopt);
            co_await std::move(editing);
        }
    };
    auto running = tasks_.run(runManage(this, uses_.manage, chatId_, std::move(action)));
    // False means the action did not go through: the page is unlocked with the typed text still in
    // the fields. On success busy_ stays set while the page closes.
    const bool done = co_await std::move(running);
    if (done) {
        close();
        co_return;
    }
    setBusy(false);
}

void TelegramEditScreen::deleteChat() {
    if (busy_ || !info_) return;
    tasks_.spawn(deleting());
}

// Asks first and locks the page only after a yes, so a refusal ends the task with nothing to undo.
QCoro::Task<void> TelegramEditScreen::deleting() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool channel = info_->kind == TelegramChatKind::channel;
    const QString action = channel ? l10n.text("tgmDeleteChannel")
                                   : l10n.text("tgmDeleteGroup");
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("tg-delete-confirm");
    options.destructive = true;
    options.detail =
        channel ? l10n.text("tgmWaitDeletingThisChannel")
                : l10n.text("tgmWaitDeletingThisGroup");
    auto asking = tasks_.run(confirm(this, action, action, options));
    if (!co_await std::move(asking)) co_return;
    setBusy(true);
    try {
        auto removing = tasks_.run(uses_.groups->deleteTelegramChat(chatId_, true));
        co_await std::move(removing);
    } catch (const ChatException& e) {
        // The page is unlocked before the error shows, so the user can try again or leave.
        setBusy(false);
        showChatError(this, e);
        co_return;
    }
    // Set by hand because close() would pop this page alone, while the pages of a deleted chat all
    // have to go. It also stops push() from asking for news of a chat that is gone.
    closed_ = true;
    if (PageStack* stack = PageStack::of(this)) stack->popToFirst();
}

void TelegramEditScreen::changeAvatar() {
    // changingAvatar() reads details_ and picking_ without a check, so both are tested here. The
    // right is tested again because it can change after the button was drawn.
    if (busy_ || !details_ || !details_->canChangeAvatar || !picking_) return;
    tasks_.spawn(changingAvatar());
}

// Unlike saving and deleting, this doesn't lock the page. The chooser is told whether the chat has
// a picture now, and no choice ends the task without a call. Nothing is redrawn here either: the
// button changes when the details feed brings a new value.
QCoro::Task<void> TelegramEditScreen::changingAvatar() {
    auto choosing = tasks_.run(chooseAvatar(this, details_->avatar.has_value(), *picking_));
    std::optional<AvatarChoice> choice = co_await std::move(choosing);
    if (!choice) co_return;
    try {
        auto setting = tasks_.run(uses_.groups->setChatAvatar(chatId_, choice->file));
        co_await std::move(setting);
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
}

// The stack is looked up first, so nothing is created when there is nowhere to show the screen.
// The back signal is tied to the stack before the push.
void openTelegramEdit(QWidget* from, ProviderContainer& container, const QString& chatId) {
    PageStack* stack = PageStack::of(from);
    if (!stack) return;
    auto* screen = new TelegramEditScreen(telegramEditUses(container, chatId), chatId);
    QObject::connect(screen, &TelegramEditScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    stack->push(screen, QStringLiteral("tg-edit"), chatId);
}

void TelegramEditScreen::fitAbout() {
    const QFontMetrics metrics(about_->font());
    // Counts one line per paragraph plus one for every full 48 characters, held between 1 and 6.
    // An empty field gives 1, a single paragraph of 100 characters gives 1 + 2 = 3, and a single
    // one at the limit of 255 gives 1 + 5 = 6. Taller text scrolls.
    const int lines = std::clamp(about_->document()->blockCount() + static_cast<int>(about_->toPlainText().size()) / 48,
                                 1, 6);
    about_->setFixedHeight(lines * metrics.lineSpacing() + scaledPixels(about_, kTelegramManageMetrics.edit.aboutRoom));
}

// The screen is made before it sits under its theme, and the scale can change
// while it shows.
void TelegramEditScreen::showEvent(QShowEvent* event) {
    fitAbout();
    QWidget::showEvent(event);
}

void TelegramEditScreen::changeEvent(QEvent* event) {
    // The fixed height is in pixels, worked out from the font and the scale of that moment, so it
    // has to be worked out again when they change; other change events leave it alone.
    if (event->type() == QEvent::StyleChange) fitAbout();
    QWidget::changeEvent(event);
}

} // namespace tolm
