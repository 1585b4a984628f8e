/*
 * Keeps the edited rights, end time and picked period as page state and draws the whole list from
 * them, so each change goes through a setter that rebuilds. The edited rights stay a subset of the
 * chat's defaults from the constructor on. Saving, banning and picking a duration run as
 * coroutines in one task scope, which the destructor cancels. Saving marks the page busy first,
 * which blocks edits until the call fails or the page closes. The result travels in a shared flag
 * written just before the page is popped.
 */
#include "features/telegram_manage/restrict_screen.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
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
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// These words end the object names of the duration rows, so changing one changes an element key.
const char* restrictPeriodName(RestrictFor period) {
    switch (period) {
    case RestrictFor::forever: return "forever";
    case RestrictFor::day: return "day";
    case RestrictFor::week: return "week";
    case RestrictFor::month: return "month";
    }
    // Reached just for a value outside the enum; without it such a value would run off the end of
    // the function.
    return "forever";
}

// The intersection of both sets: {send, polls} held by a group of {send, media} gives {send}.
TelegramMemberRights heldBy(const TelegramMemberRights& rights, const TelegramMemberRights& group) {
    TelegramMemberRights out;
    for (TelegramMemberRight right : rights)
        if (group.count(right)) out.insert(right);
    return out;
}

} // namespace

// Works on its own copy of the set. Turning polls on in {} gives {polls, send}; turning send off
// in {send, media, links} gives {}. Turning media off leaves send alone.
TelegramMemberRights restrictWithRight(TelegramMemberRights rights, TelegramMemberRight right, bool on) {
    using R = TelegramMemberRight;
    const bool needsSend = right == R::media || right == R::stickers || right == R::polls || right == R::links;
    if (on) {
        rights.insert(right);
        if (needsSend) rights.insert(R::send);
    } else {
        rights.erase(right);
        if (right == R::send)
            for (R tied : {R::media, R::stickers, R::polls, R::links}) rights.erase(tied);
    }
    return rights;
}

QString restrictDurationLabel(const AppLocalizations& l10n, std::optional<RestrictFor> picked,
                              const std::optional<QDateTime>& until, const QDateTime& now) {
    // A picked period wins over the end time, so a fresh choice reads as the period and not as a
    // count of days.
    if (picked) return restrictForLabel(l10n, *picked);
    if (!until) return l10n.text("tgmRestrictForever");
    // Whole days, rounded down: 277200 seconds left is 3 days and 5 hours and gives 3. An end a
    // few hours away or already past gives 1.
    const std::int64_t days = std::max<std::int64_t>(1, now.secsTo(*until) / 86400);
    return tgmDays(l10n, days);
}

TelegramRestrictScreen::Uses telegramRestrictUses(ProviderContainer& container) {
    TelegramRestrictScreen::Uses uses;
    uses.telegramGroups = groupRef<TelegramGroupOps>(container.read(chatServiceProvider), &ChatService::telegramGroups);
    uses.clock = container.read(clockProvider);
    uses.manage = manageUses(container);
    // The container is captured by reference, so it must outlive these uses. The last argument,
    // true, makes the removal a ban.
    uses.ban = [&container](QPointer<QWidget> from, QString chatId, TelegramChatInfo info, TelegramMember member) {
        return removeTelegramMember(std::move(from), container, std::move(chatId), std::move(info), std::move(member),
                                    true);
    };
    return uses;
}

TelegramRestrictScreen::TelegramRestrictScreen(Uses uses, QString chatId, TelegramChatInfo info, TelegramMember member,
                                               QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), info_(std::move(info)),
      member_(std::move(member)) {
    setObjectName(QStringLiteral("restrict-screen"));
    // Chat info without permissions counts as a chat that allows every right.
    group_ = info_.permissions.value_or(allMemberRights());
    // A member without rights of their own starts from the chat's defaults. The intersection drops
    // rights the chat doesn't give, so no switch starts on for one of them.
    rights_ = heldBy(member_.memberRights.value_or(group_), group_);
    until_ = member_.until;
    // Set before any row can be tapped; the member is public, so a caller may replace it after
    // construction.
    chooseDuration = [this] { return durationDialog(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("tgmUserPermissions"), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        if (!PageStack::popPageOf(this)) hide();
    });
    auto* save = new GlyphButton(Glyph::check, [](const Theme& theme) { return theme.colors.headerIcon; }, scaffold_);
    save->setObjectName(QStringLiteral("restrict-save"));
    save->setToolTip(AppLocalizations::of(this).text("tgmDone"));
    connect(save, &QToolButton::clicked, this, [this] { this->save(); });
    scaffold_->addAction(save);
    save_ = save;
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    // The first build comes last because rebuild() hands its list to the scaffold.
    rebuild_->now();
}

// The running coroutines use this page's members, so they are cancelled before those go away.
TelegramRestrictScreen::~TelegramRestrictScreen() { tasks_.cancel(); }

QString TelegramRestrictScreen::durationLabel() const {
    return restrictDurationLabel(AppLocalizations::of(this), picked_, until_,
                                 uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime());
}

void TelegramRestrictScreen::setRight(TelegramMemberRight right, bool on) {
    if (busy_ || !group_.count(right)) return;
    // The second intersection matters when a right brings send along: in a chat whose defaults
    // have media but not send, turning media on adds send and heldBy takes it out again.
    rights_ = heldBy(restrictWithRight(rights_, right, on), group_);
    rebuild_->now();
}

void TelegramRestrictScreen::pick(RestrictFor period) {
    picked_ = period;
    // The end is counted from the moment of picking, not from the later save.
    until_ = restrictUntil(period, uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime());
    rebuild_->now();
}

void TelegramRestrictScreen::setBusy(bool busy) {
    busy_ = busy;
    scaffold_->setBusy(busy);
    if (save_) save_->setEnabled(!busy);
    // The rows read busy_ while they are built, so they need a rebuild to be locked or unlocked.
    rebuild_->now();
}

// The flag is written before the pop, so a holder of outcome() finds the result once the page is
// gone.
void TelegramRestrictScreen::closeWith(bool changed) {
    *outcome_ = changed;
    if (!PageStack::popPageOf(this)) hide();
}

void TelegramRestrictScreen::save() {
    if (busy_) return;
    // Marked busy before the coroutine is spawned, so a second tap returns at the check above.
    setBusy(true);
    tasks_.spawn(saving());
}

QCoro::Task<void> TelegramRestrictScreen::saving() {
    // The defaults with no end lift the member's restriction: all nine rights.
    const bool lift = rights_ == group_ && !until_;
    // With defaults {send, media}, the same two rights and no end send the full set; with an end
    // they are sent as they stand, as a timed restriction.
    const TelegramMemberRights rights = lift ? allMemberRights() : rights_;
    TelegramPeerRef peer;
    peer.peer = member_.peer;
    // The request captures copies rather than the page, so its arguments don't depend on the
    // page's fields.
    GroupRef<TelegramGroupOps> groups = uses_.telegramGroups;
    const QString chatId = chatId_;
    const std::optional<QDateTime> until = until_;
    auto running = runManage(this, uses_.manage, chatId_, [groups, chatId, peer, rights, until]() {
        return groups->telegramRestrictMember(chatId, peer, rights, until, std::nullopt);
    });
    const bool done = co_await tasks_.run(std::move(running));
    if (!done) {
        // After a failure the page stays open with the choices kept and can be saved again. On
        // success it stays busy while it closes.
        setBusy(false);
        co_return;
    }
    closeWith(true);
}

void TelegramRestrictScreen::ban() {
    if (busy_ || !uses_.ban) return;
    tasks_.spawn(banning());
}

// Leaves unsaved switches and duration unsent. A false answer keeps the page as it was.
QCoro::Task<void> TelegramRestrictScreen::banning() {
    auto removing = uses_.ban(QPointer<QWidget>(this), chatId_, info_, member_);
    const bool done = co_await tasks_.run(std::move(removing));
    if (done) closeWith(true);
}

QCoro::Task<void> TelegramRestrictScreen::picking() {
    auto choosing = chooseDuration();
    const std::optional<RestrictFor> chosen = co_await tasks_.run(std::move(choosing));
    // A dismissed choice leaves the earlier period and end time untouched.
    if (chosen) pick(*chosen);
}

QCoro::Task<std::optional<RestrictFor>> TelegramRestrictScreen::durationDialog() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("restrict-duration-dialog"));
    dialog->setTitle(AppLocalizations::of(this).text("tgmDuration"));
    auto* box = new QWidget(dialog);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Shared by the row handlers and the reader of the answer; it stays empty when the dialog
    // closes without a tap on a row.
    auto chosen = std::make_shared<std::optional<RestrictFor>>();
    for (RestrictFor period : kRestrictPeriods) {
        auto* row = new SettingsRow(restrictForLabel(l10n, period), std::nullopt, box);
        row->setObjectName(QStringLiteral("restrict-for-") + QLatin1String(restrictPeriodName(period)));
        row->setOnTap([dialog, chosen, period] {
            *chosen = period;
            dialog->accept();
        });
        column->addWidget(row);
    }
    dialog->setContent(box);
    auto waiting = openAndWait(dialog, [chosen](ThemedDialog&) { return *chosen; });
    std::optional<RestrictFor> answer = co_await std::move(waiting);
    co_return answer;
}

// Builds a fresh list from the current state each time, so no row has to be updated in place.
void TelegramRestrictScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* list = new GroupedList;

    auto* who = list->add(new SectionCard(72.0));
    who->add(managedMemberRow(member_, l10n, who));

    list->add(new SectionHeader(AppLocalizations::of(this).text("tgmWhatCanThisUser")));
    auto* card = list->add(new SectionCard(64.0));
    for (TelegramMemberRight right : memberRightsOf(info_.kind)) {
        auto* row = card->add(new SwitchRow(memberRightLabel(l10n, right), std::nullopt, rights_.count(right) > 0));
        row->setObjectName(QStringLiteral("restrict-right-") + QLatin1String(memberRightKey(right)));
        // A right outside the chat's defaults gets no handler and shows as off, since rights_
        // never holds it. The same goes for handlers while busy, though the switches then keep
        // their state.
        if (!busy_ && group_.count(right)) row->setOnChanged([this, right](bool on) { setRight(right, on); });
    }

    list->add(new SectionGap);
    auto* durationCard = list->add(new SectionCard(64.0));
    auto* duration = durationCard->add(new SettingsRow(AppLocalizations::of(this).text("tgmDuration")));
    duration->setObjectName(QStringLiteral("restrict-duration"));
    duration->setValue(durationLabel());
    duration->setEnabled(!busy_);
    duration->setOnTap([this] {
        if (!busy_) tasks_.spawn(picking());
    });

    list->add(new SectionGap);
    auto* banCard = list->add(new SectionCard(64.0));
    auto* banRow = banCard->add(new SettingsRow(
        info_.kind == TelegramChatKind::channel
            ? AppLocalizations::of(this).text("tgmBanFromChannel")
            : AppLocalizations::of(this).text("tgmBanFromGroup")));
    banRow->setObjectName(QStringLiteral("restrict-ban"));
    banRow->setTitleColor(Theme::of(this).colors.danger);
    banRow->setEnabled(!busy_);
    banRow->setOnTap([this] { ban(); });
    auto* bottom = list->add(new QWidget);
    bottom->setFixedHeight(16);
    // Handed over once complete, with all rows in place.
    scaffold_->setBody(list);
}

} // namespace tolm
