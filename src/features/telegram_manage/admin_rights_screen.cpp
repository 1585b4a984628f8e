/*
 * Edits one member's admin rights and custom title in a Telegram chat, or takes the admin role
 * away. The choices live in rights_ and rankText_, and rebuild() makes the whole body anew from
 * them, after first reading back what was typed in the title field. Saving and dismissing both
 * reach telegramSetAdmin through runManage, the one with a set of rights and the other with none.
 * busy_ locks switches, title and both actions while a call runs; success closes the page and
 * failure unlocks it.
 */
#include "features/telegram_manage/admin_rights_screen.h"

#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/run_manage.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/page_rebuild.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// The title field cuts longer text to this length, a stored rank included, and the cut text is
// what save() then reads.
constexpr int kAdminTitleMax = 16;

} // namespace

std::vector<TelegramAdminRight> telegramAdminRightsOf(TelegramChatKind kind) {
    using R = TelegramAdminRight;
    // The order here is the order of the switches on the page. A channel has 8 rights, a forum 10
    // and the other kinds 9, topics being the forum's extra one.
    if (kind == TelegramChatKind::channel)
        return {R::changeInfo, R::post, R::edit, R::deleteMessages, R::stories, R::invite, R::calls, R::promote};
    std::vector<R> out{R::changeInfo, R::deleteMessages, R::ban, R::invite, R::pin, R::stories, R::calls};
    if (kind == TelegramChatKind::forum) out.push_back(R::topics);
    out.push_back(R::anonymous);
    out.push_back(R::promote);
    return out;
}

TelegramAdminRights telegramDefaultAdminRights(TelegramChatKind kind) {
    TelegramAdminRights out;
    // Anonymity and the right to promote must be switched on by hand. A new forum admin thus
    // starts with 8 of the 10 rights, a channel admin with 7 of the 8.
    for (TelegramAdminRight right : telegramAdminRightsOf(kind))
        if (right != TelegramAdminRight::anonymous && right != TelegramAdminRight::promote) out.insert(right);
    return out;
}

std::vector<TelegramAdminRight> adminRightsListed(const TelegramChatInfo& info) {
    using R = TelegramAdminRight;
    if (info.own) return {R::changeInfo, R::deleteMessages, R::ban, R::invite, R::pin, R::promote};
    return telegramAdminRightsOf(info.kind);
}

TelegramAdminRights adminRightsToStart(const TelegramChatInfo& info, const TelegramMember& member) {
    using R = TelegramAdminRight;
    // Stored rights win even when the set is empty. One that has no switch on the page stays in
    // the set and is sent again on saving.
    if (member.adminRights) return *member.adminRights;
    if (info.own) return {R::changeInfo, R::deleteMessages, R::ban, R::invite, R::pin};
    return telegramDefaultAdminRights(info.kind);
}

TelegramAdminRightsScreen::Uses telegramAdminRightsUses(ProviderContainer& container) {
    TelegramAdminRightsScreen::Uses uses;
    uses.telegramGroups = groupRef<TelegramGroupOps>(container.read(chatServiceProvider), &ChatService::telegramGroups);
    uses.manage = manageUses(container);
    return uses;
}

TelegramAdminRightsScreen::TelegramAdminRightsScreen(Uses uses, QString chatId, TelegramChatInfo info,
                                                     TelegramMember member, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), info_(std::move(info)),
      member_(std::move(member)) {
    setObjectName(QStringLiteral("admin-rights-screen"));
    // Rights and title must be filled before the first rebuild below, which reads both.
    rights_ = adminRightsToStart(info_, member_);
    rankText_ = member_.rank.value_or(QString());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("tgmAdminRights"), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        // Off a page stack there is nothing to pop, so the screen just hides. Going back this way
        // leaves outcome_ as it was.
        if (!PageStack::popPageOf(this)) hide();
    });
    auto* save = new GlyphButton(Glyph::check, [](const Theme& theme) { return theme.colors.headerIcon; }, scaffold_);
    save->setObjectName(QStringLiteral("admin-save"));
    save->setToolTip(AppLocalizations::of(this).text("tgmDone"));
    // The local button is also named save, so the method needs this-> to be found.
    connect(save, &QToolButton::clicked, this, [this] { this->save(); });
    scaffold_->addAction(save);
    save_ = save;
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    rebuild_->now();
}

// Stops saving() and dismissing() first, since both use members after their waits.
TelegramAdminRightsScreen::~TelegramAdminRightsScreen() { tasks_.cancel(); }

void TelegramAdminRightsScreen::setRight(TelegramAdminRight right, bool on) {
    // The same rule as in rebuild(), which gives a locked switch no handler: nothing changes
    // during a call, and when info_.own is set only promote may change.
    if (busy_ || (info_.own && right != TelegramAdminRight::promote)) return;
    if (on) rights_.insert(right);
    else rights_.erase(right);
    rebuild_->now();
}

// Each path that sets busy must clear it on failure, or the page stays locked. The rebuild is
// needed because the rows and the title field take their enabled state from busy_ when they are
// made.
void TelegramAdminRightsScreen::setBusy(bool busy) {
    busy_ = busy;
    scaffold_->setBusy(busy);
    if (save_) save_->setEnabled(!busy);
    rebuild_->now();
}

// The outcome is written before the page is popped, while the screen is surely still there.
void TelegramAdminRightsScreen::closeWith(bool changed) {
    *outcome_ = changed;
    if (!PageStack::popPageOf(this)) hide();
}

void TelegramAdminRightsScreen::save() {
    if (busy_) return;
    // Typing in the field does not update rankText_, so the text is fetched before saving() reads
    // it.
    if (rank_) rankText_ = rank_->text();
    setBusy(true);
    tasks_.spawn(saving());
}

QCoro::Task<void> TelegramAdminRightsScreen::saving() {
    const QString title = rankText_.trimmed();
    // Kept from before the call, to tell a promotion from a change to an existing admin.
    const bool wasAdmin = member_.role == TelegramMemberRole::admin;
    TelegramPeerRef peer;
    peer.peer = member_.peer;
    // A channel sends no title at all. Elsewhere an empty field is sent as an empty string, not as
    // none.
    const std::optional<QString> rank =
        info_.kind == TelegramChatKind::channel ? std::nullopt : std::optional<QString>(title);
    GroupRef<TelegramGroupOps> groups = uses_.telegramGroups;
    const QString chatId = chatId_;
    const TelegramAdminRights rights = rights_;
    // The call captures copies and not this, so it depends on no member of the screen and sends
    // the choices as they were when saving began.
    auto running = runManage(this, uses_.manage, chatId_, [groups, chatId, peer, rights, rank]() {
        return groups->telegramSetAdmin(chatId, peer, rights, rank, std::nullopt);
    });
    const bool done = co_await tasks_.run(std::move(running));
    if (!done) {
        setBusy(false);
        co_return;
    }
    // Only a newly made admin is announced, and before closeWith(), as the bulletin is given this
    // screen.
    if (!wasAdmin) manageBulletin(this, memberPromotedBulletin(AppLocalizations::of(this), member_.name));
    closeWith(true);
}

void TelegramAdminRightsScreen::dismiss() {
    if (busy_) return;
    tasks_.spawn(dismissing());
}

QCoro::Task<void> TelegramAdminRightsScreen::dismissing() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("admin-dismiss-confirm");
    options.destructive = true;
    auto asking = confirm(this, AppLocalizations::of(this).text("tgmDismissAdmin"), adminDismissQuestion(l10n, member_.name),
                          options);
    const bool yes = co_await tasks_.run(std::move(asking));
    // The page is not busy while the question is open, so busy_ is tested again in case a save has
    // started since.
    if (!yes || busy_) co_return;
    setBusy(true);
    TelegramPeerRef peer;
    peer.peer = member_.peer;
    GroupRef<TelegramGroupOps> groups = uses_.telegramGroups;
    const QString chatId = chatId_;
    auto running = runManage(this, uses_.manage, chatId_, [groups, chatId, peer]() {
        // No rights at all means dismissal. This differs from an empty set, which saving() sends
        // when every switch is off and which still names the member an admin.
        return groups->telegramSetAdmin(chatId, peer, std::nullopt, std::nullopt, std::nullopt);
    });
    const bool done = co_await tasks_.run(std::move(running));
    if (!done) {
        setBusy(false);
        co_return;
    }
    closeWith(true);
}

void TelegramAdminRightsScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool channel = info_.kind == TelegramChatKind::channel;
    // The typed title would be lost with the old field, so it is saved first; rank_ is then
    // cleared so that it does not point into the old body. In a channel it stays null.
    if (rank_) rankText_ = rank_->text();
    rank_ = nullptr;
    auto* list = new GroupedList;

    auto* who = list->add(new SectionCard(72.0));
    who->add(managedMemberRow(member_, AppLocalizations::of(this), who));

    list->add(new SectionHeader(AppLocalizations::of(this).text("tgmWhatCanThisAdmin")));
    auto* card = list->add(new SectionCard(64.0));
    for (TelegramAdminRight right : adminRightsListed(info_)) {
        auto* row = card->add(new SwitchRow(adminRightLabel(l10n, right, channel), std::nullopt, rights_.count(right) > 0));
        row->setObjectName(QStringLiteral("admin-right-") + QLatin1String(adminRightKey(right)));
        // Without a handler a row still shows its state from rights_, but a click on it changes
        // nothing there.
        if (!busy_ && (!info_.own || right == TelegramAdminRight::promote))
            row->setOnChanged([this, right](bool on) { setRight(right, on); });
    }
    if (info_.own) {
        auto* note = list->add(new SectionNote(
            AppLocalizations::of(this).text("tgmEveryAdminOfThe")));
        note->setObjectName(QStringLiteral("own-admin-info"));
    }
    if (!channel) {
        list->add(new SectionHeader(AppLocalizations::of(this).text("tgmCustomTitle")));
        auto* titleCard = list->add(new SectionCard(64.0));
        auto* field = new QLineEdit(titleCard);
        field->setObjectName(QStringLiteral("admin-rank"));
        field->setMaxLength(kAdminTitleMax);
        field->setFrame(false);
        field->setPlaceholderText(AppLocalizations::of(this).text("tgmAdmin"));
        field->setText(rankText_);
        field->setEnabled(!busy_);
        field->setMinimumHeight(scaledPixels(this, 48));
        field->setTextMargins(scaledPixels(this, 16), 0, scaledPixels(this, 16), 0);
        titleCard->add(field);
        rank_ = field;
        list->add(new SectionNote(l10n.text("tgmCustomTitleNote")));
    }
    if (member_.promotedBy) {
        auto* note = list->add(new SectionNote(l10n.textWith("tgmPromotedBy", {{"name", *member_.promotedBy}})));
        note->setObjectName(QStringLiteral("admin-promoted-by"));
    }
    // Someone only now being promoted has no role to lose, so the dismiss row is for current
    // admins.
    if (member_.role == TelegramMemberRole::admin) {
        list->add(new SectionGap);
        auto* dismissCard = list->add(new SectionCard(64.0));
        auto* row = dismissCard->add(new SettingsRow(AppLocalizations::of(this).text("tgmDismissAdmin")));
        row->setObjectName(QStringLiteral("admin-dismiss"));
        row->setTitleColor(Theme::of(this).colors.danger);
        row->setEnabled(!busy_);
        row->setOnTap([this] { dismiss(); });
    }
    auto* bottom = list->add(new QWidget);
    bottom->setFixedHeight(16);
    // The new list is handed over only once complete, taking the place of the earlier body.
    scaffold_->setBody(list);
}

} // namespace tolm
