/*
 * Lets a manager edit the members' rights and the slow mode of one chat, and lists the members
 * with exceptions. The chat's values stay in info_, while edited_ and step_ hold the user's
 * changes and win over them wherever both exist. rebuild draws the whole body from these fields,
 * exceptions_ and busy_, whereas setRight and setStep update the existing widgets in place. Saving
 * compares the edits with the current info_, locks the page while the request runs, and then
 * either closes the page or unlocks it with the edits kept. Requests and subpages run as
 * coroutines in tasks_, which the destructor cancels.
 */
#include "features/telegram_manage/telegram_permissions_screen.h"

#include "data/ops/telegram_group_ops.h"
#include "features/telegram_manage/telegram_members.h"
#include "features/telegram_manage/member_actions.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_admin_lists.h"
#include "features/telegram_manage/telegram_info.h"
#include "data/telegram/telegram_manage_rules.h"
#include "widgets/settings_slider.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar_cache.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

// A chat whose information has no permissions counts as allowing everything. The display and the
// comparison before saving both use this base, so an untouched page does not look edited.
TelegramMemberRights permissionsBaseRights(const TelegramChatInfo& info) {
    return info.permissions.value_or(allMemberRights());
}

// Keeps an index inside the step table: -1 gives 0, and a number past the end gives the last
// index. The table must not be empty, or the upper bound would fall below the lower one.
std::size_t slowStepIndex(int step) {
    return static_cast<std::size_t>(std::clamp(step, 0, static_cast<int>(kTelegramSlowModeSteps.size()) - 1));
}

} // namespace

// Works from its arguments alone. With a base step of 2, toggling one right and leaving the slider
// gives the new rights and no slow mode; moving just the slider to 3 gives the unchanged rights
// and the third index's duration.
std::optional<TelegramPermissionsChange> telegramPermissionsChange(const TelegramChatInfo& info,
                                                                   const std::optional<TelegramMemberRights>& edited,
                                                                   std::optional<int> step) {
    const TelegramMemberRights base = permissionsBaseRights(info);
    const TelegramMemberRights rights = edited.value_or(base);
    const int baseStep = telegramSlowModeIndex(info.slowMode);
    const int chosen = step.value_or(baseStep);
    // Values are compared, not whether something was touched: a right switched off and on again,
    // or a slider moved back to its start, counts as no change.
    if (rights == base && chosen == baseStep) return std::nullopt;
    TelegramPermissionsChange change{rights, std::nullopt};
    if (chosen != baseStep) change.slowMode = kTelegramSlowModeSteps[slowStepIndex(chosen)];
    return change;
}

// The callbacks keep a reference to container, so it must outlive the page that holds these uses.
TelegramPermissionsScreen::Uses telegramPermissionsUses(ProviderContainer& container, const QString& chatId) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    TelegramPermissionsScreen::Uses uses;
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.avatarCache = container.read(avatarCacheProvider);
    uses.clock = container.read(clockProvider);
    uses.ghostServer = telegramGhostServer(container);
    uses.manage = manageUses(container);
    uses.info = watched(container, managedTelegramInfoProvider(chatId));
    uses.manageOff = watched(container, telegramManageOffProvider);
    uses.blacklist = [&container](const QString& id) -> TelegramManagedList* {
        // Handed out as a plain new pointer; whoever calls blacklist has to pass the page on to an
        // owner, as the tap on the removed users' row does with pushTelegramList.
        return new TelegramBlacklistScreen(telegramManagedListUses(container, id), id);
    };
    uses.pickMember = [&container](QPointer<QWidget> from, QString id) {
        return pickTelegramMember(std::move(from), container, std::move(id));
    };
    uses.restrict = [&container](QPointer<QWidget> from, QString id, TelegramChatInfo info, TelegramMember member) {
        return restrictTelegramMember(std::move(from), container, std::move(id), std::move(info), std::move(member));
    };
    return uses;
}

TelegramPermissionsScreen::TelegramPermissionsScreen(Uses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("tg-permissions"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(l10n.text("tgmPermissions"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        // Inside a page stack the page is popped; elsewhere the signal leaves it to the host to
        // take the page away.
        if (!PageStack::popPageOf(this)) Q_EMIT backRequested();
    });
    column->addWidget(scaffold_);
    auto* done = new GlyphButton(Glyph::check, [](const Theme& theme) { return theme.colors.headerIcon; }, scaffold_);
    done->setObjectName(QStringLiteral("permissions-save"));
    done->setToolTip(l10n.text("tgmDone"));
    connect(done, &QToolButton::clicked, this, &TelegramPermissionsScreen::save);
    scaffold_->addAction(done);
    save_ = done;
    // Followed after scaffold_ and save_ are set, because setInfo rebuilds the page and uses both.
    if (uses_.info) {
        const auto onInfo = [this](const std::optional<TelegramChatInfo>& info) { setInfo(info); };
        infoWatch_ = uses_.info.follow(onInfo);
    }
    closeWhenUnmanaged(this, uses_.manageOff, chatId_);
    // Draws the page before the exceptions arrive; without info_ this is an empty body with the
    // save button hidden.
    rebuild();
    tasks_.spawn(loadExceptions());
}

TelegramPermissionsScreen::~TelegramPermissionsScreen() {
    // Set before the tasks are cancelled, so that a close() reached during destruction returns at
    // once and neither pops a page nor emits a signal.
    closed_ = true;
    tasks_.cancel();
}

// Replaces the chat's values but leaves edited_ and step_ alone, so an update arriving while the
// user edits does not undo the edits. With none the page goes empty, and the edits show again when
// information returns.
void TelegramPermissionsScreen::setInfo(std::optional<TelegramChatInfo> info) {
    info_ = std::move(info);
    rebuild();
}

// The user's set comes first, then the chat's, then all rights while nothing is known. edited_ is
// a whole set and not a difference, so after the first edit later changes to the chat's rights do
// not show in the switches.
TelegramMemberRights TelegramPermissionsScreen::shownRights() const {
    if (edited_) return *edited_;
    return info_ ? permissionsBaseRights(*info_) : allMemberRights();
}

int TelegramPermissionsScreen::shownStep() const {
    if (step_) return *step_;
    return info_ ? telegramSlowModeIndex(info_->slowMode) : 0;
}

// Null when the page has no switch for this right, for example before the information arrives, or
// when the row's widget has been destroyed.
SwitchRow* TelegramPermissionsScreen::switchOf(TelegramMemberRight right) const {
    const auto it = switches_.find(right);
    return it == switches_.end() ? nullptr : it->second.data();
}

void TelegramPermissionsScreen::setRight(TelegramMemberRight right, bool on) {
    // Without info_ an edit would start from the full set of rights instead of the chat's own, and
    // while busy it would differ from what is being sent.
    if (busy_ || !info_) return;
    // Starting from the shown set makes edits add up and carries along the rights that have no
    // switch.
    edited_ = withMemberRight(shownRights(), right, on);
    const TelegramMemberRights shown = *edited_;
    // All switches are written, not just the one touched, so the page follows whatever set
    // withMemberRight gives back.
    for (const auto& [r, row] : switches_)
        if (row) row->setValue(shown.count(r) > 0);
}

// Reached both from the slider's signal and from direct calls. It changes the widgets in place
// because a rebuild would replace the slider under the user's finger.
void TelegramPermissionsScreen::setStep(int step) {
    if (busy_ || !info_) return;
    step_ = std::clamp(step, 0, static_cast<int>(kTelegramSlowModeSteps.size()) - 1);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // A direct setStep(3) moves the slider, whose signal calls setStep(3) again; by then the
    // values agree and the second call stops here.
    if (slider_ && slider_->value() != *step_) slider_->setValue(*step_);
    for (std::size_t i = 0; i < stepLabels_.size(); ++i) {
        // The labels are held by QPointer, so a label destroyed with its page body reads as null.
        if (!stepLabels_[i]) continue;
        QPalette palette = stepLabels_[i]->palette();
        palette.setColor(QPalette::WindowText,
                         static_cast<int>(i) == *step_ ? theme.colors.accentText : theme.colors.textSecondary);
        stepLabels_[i]->setPalette(palette);
    }
    if (slowNote_) slowNote_->setText(slowModeInfo(l10n, kTelegramSlowModeSteps[slowStepIndex(*step_)]));
}

// Builds a new body from the current fields. It must run after changes to info_, exceptions_ or
// busy_, which nothing else brings to the screen.
void TelegramPermissionsScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // The pointers into the old body are dropped before it is replaced. slider_ and slowNote_ are
    // plain pointers that do not turn null by themselves, and they stay null when the new body has
    // no slow mode section.
    switches_.clear();
    slider_ = nullptr;
    stepLabels_.clear();
    slowNote_ = nullptr;
    if (!info_) {
        save_->hide();
        scaffold_->setBusy(false);
        scaffold_->setBody(new GroupedList);
        return;
    }
    const TelegramChatInfo& info = *info_;
    save_->show();
    // While a save runs, the button and the slider are disabled and the switches get no change
    // callback, so the page cannot drift from the rights that were sent.
    save_->setEnabled(!busy_);
    scaffold_->setBusy(busy_);
    const TelegramMemberRights shown = shownRights();

    auto* list = new GroupedList;
    list->add(new SectionHeader(l10n.text("tgmWhatCanMembersOf")));
    auto* card = list->add(new SectionCard(64));
    for (TelegramMemberRight right : memberRightsOf(info.kind, info.own)) {
        auto* row = card->add(new SwitchRow(memberRightLabel(l10n, right), std::nullopt, shown.count(right) > 0));
        row->setObjectName(QStringLiteral("permission-") + QLatin1String(memberRightKey(right)));
        if (!busy_) row->setOnChanged([this, right](bool on) { setRight(right, on); });
        switches_[right] = row;
    }

    // Slow mode and the exceptions need a chat that is neither a basic group nor an own one. An
    // own supergroup therefore shows its switches and the removed users, but not these two
    // sections.
    if (info.kind != TelegramChatKind::group && !info.own) {
        const int step = shownStep();
        list->add(new SectionHeader(l10n.text("tgmSlowMode")));
        auto* slowCard = list->add(new SectionCard(64));
        auto* box = slowCard->add(new QWidget);
        auto* boxColumn = new QVBoxLayout(box);
        setScaledMargins(box, boxColumn, QMarginsF(16, 12, 16, 12));
        setScaledSpacing(box, boxColumn, 4);
        auto* slider = new SettingsSlider(0, static_cast<int>(kTelegramSlowModeSteps.size()) - 1, 8, 18, box);
        slider->setObjectName(QStringLiteral("permissions-slow"));
        // Set before valueChanged is connected. The other way round, showing the chat's step would
        // run setStep and store it as the user's choice, which would then hide later updates of
        // the slow mode.
        slider->setValue(step);
        slider->setEnabled(!busy_);
        slider->setMinimumHeight(scaledPixels(this, 36));
        // Moving it changes the labels in place, so a drag goes on.
        connect(slider, &QSlider::valueChanged, this, [this](int value) { setStep(value); });
        slider_ = slider;
        boxColumn->addWidget(slider);
        auto* labels = new QWidget(box);
        auto* labelRow = new QHBoxLayout(labels);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(0);
        // One label per step, pushed in table order, since setStep takes the position in
        // stepLabels_ as the step's number. Equal stretch gives the labels equal shares of the
        // width.
        for (std::size_t i = 0; i < kTelegramSlowModeSteps.size(); ++i) {
            auto* label = new QLabel(slowModeShort(l10n, kTelegramSlowModeSteps[i]), labels);
            QFont font = theme.text.sectionNote.font();
            font.setPixelSize(scaledPixels(this, 13));
            label->setFont(font);
            label->setAlignment(Qt::AlignCenter);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, static_cast<int>(i) == step ? theme.colors.accentText
                                                                                 : theme.colors.textSecondary);
            label->setPalette(palette);
            labelRow->addWidget(label, 1);
            stepLabels_.push_back(label);
        }
        boxColumn->addWidget(labels);
        slowNote_ = list->add(new SectionNote(slowModeInfo(l10n, kTelegramSlowModeSteps[slowStepIndex(step)])));
        slowNote_->setObjectName(QStringLiteral("permissions-slow-info"));
    }
    // Removed users, own groups too; a basic group has none.
    if (info.kind != TelegramChatKind::group) {
        list->add(new SectionGap);
        auto* bans = list->add(new SectionCard(64));
        auto* row = bans->add(new SettingsRow(l10n.text("tgmRemovedUsers")));
        row->setObjectName(QStringLiteral("permissions-blacklist"));
        row->setLeading(new RowGlyph(Glyph::block, [](const Theme& t) { return t.colors.textSecondary; }, row));
        row->setOnTap([this] {
            // The page is made on the tap, not during the rebuild, so no unused list is created.
            if (uses_.blacklist)
                pushTelegramList(this, uses_.blacklist(chatId_), QStringLiteral("tg-blacklist"), chatId_);
        });
    }
    if (info.kind != TelegramChatKind::group && !info.own) {
        list->add(new SectionHeader(l10n.text("tgmExceptions")));
        auto* exceptionsCard = list->add(new SectionCard(72));
        auto* add = exceptionsCard->add(new SettingsRow(l10n.text("tgmAddException")));
        add->setObjectName(QStringLiteral("permissions-add-exception"));
        add->setLeading(new RowGlyph(Glyph::person_add, [](const Theme& t) { return t.colors.accent; }, add));
        add->setTitleColor(theme.colors.accent);
        add->setOnTap([this] { tasks_.spawn(addException()); });
        // Before the first answer, and when nobody is restricted, the card holds just the row for
        // adding an exception.
        if (!exceptions_.empty()) {
            auto* rows = exceptionsCard->add(new TelegramMemberRows(false, exceptionsCard));
            rows->setObjectName(QStringLiteral("permissions-exceptions"));
            if (auto cache = uses_.avatarCache)
                rows->setAvatars(cache, contacts::serviceAvatarFetch(uses_.media, cache, tasks_));
            const QString ghosts = uses_.ghostServer;
            const std::shared_ptr<Clock> clock = uses_.clock;
            // Taken once, so the statuses of all rows are measured from the same moment; system
            // time stands in when no clock was given.
            const QDateTime now = clock ? clock->now() : QDateTime::currentDateTime();
            std::vector<contacts::PersonTileRow> painted;
            for (const TelegramMember& member : exceptions_)
                painted.push_back(telegramMemberRow(l10n, member, now, std::nullopt, std::nullopt, ghosts));
            // The members and their painted rows go in together and must have the same order and
            // length; both come from exceptions_ in one pass.
            rows->setRows(exceptions_, std::move(painted), QString());
            connect(rows, &TelegramMemberRows::tapped, this,
                    [this](const TelegramMember& member) { tasks_.spawn(openException(member)); });
        }
    }
    scaffold_->setBody(list);
}

// Runs at the start and again after a saved restriction. The answer replaces the list as a whole,
// and the rebuild keeps unsaved edits because they live in edited_ and step_.
QCoro::Task<void> TelegramPermissionsScreen::loadExceptions() {
    std::optional<TelegramMembers> page;
    try {
        auto asking = uses_.telegramGroups->telegramChatMembers(chatId_, 50, TelegramMemberFilter::restricted, 0,
                                                                std::nullopt, std::nullopt);
        auto guarded = tasks_.run(std::move(asking));
        page = co_await std::move(guarded);
    } catch (const ChatException&) {
        // Not shown: the section stays as it was.
        co_return;
    }
    // An answer without a page empties the list, unlike a failed request, which leaves the earlier
    // members in place.
    exceptions_ = page ? page->members : std::vector<TelegramMember>{};
    rebuild();
}

QCoro::Task<void> TelegramPermissionsScreen::addException() {
    if (!uses_.pickMember) co_return;
    auto picking = uses_.pickMember(this, chatId_);
    auto guarded = tasks_.run(std::move(picking));
    const std::optional<TelegramMember> picked = co_await std::move(guarded);
    // The user went back without choosing, so there is nothing to restrict.
    if (!picked) co_return;
    auto opening = openException(*picked);
    co_await std::move(opening);
}

// The member is taken by value because the coroutine outlives the tap that started it, and
// exceptions_ can be replaced in the meantime.
QCoro::Task<void> TelegramPermissionsScreen::openException(TelegramMember member) {
    // Checked here and not just in the caller: the information can go away while addException
    // waits for the pick.
    if (!info_ || !uses_.restrict) co_return;
    auto restricting = uses_.restrict(this, chatId_, *info_, std::move(member));
    auto guarded = tasks_.run(std::move(restricting));
    const bool saved = co_await std::move(guarded);
    // Nothing was saved, so the list on screen still holds and no request is made.
    if (!saved) co_return;
    auto loading = loadExceptions();
    co_await std::move(loading);
}

void TelegramPermissionsScreen::close() {
    // Makes closing happen once, as a second call could pop another page or emit backRequested
    // twice.
    if (closed_) return;
    closed_ = true;
    if (!PageStack::popPageOf(this)) Q_EMIT backRequested();
}

void TelegramPermissionsScreen::save() {
    // save() is public, so the disabled button is not enough to keep a second request from
    // starting while one runs.
    if (busy_ || !info_) return;
    tasks_.spawn(saving());
}

QCoro::Task<void> TelegramPermissionsScreen::saving() {
    const std::optional<TelegramPermissionsChange> change = telegramPermissionsChange(*info_, edited_, step_);
    if (!change) {
        // With nothing to send, Done acts like going back.
        close();
        co_return;
    }
    // Set after the change is worked out; the rebuild that follows locks the controls.
    busy_ = true;
    rebuild();
    GroupRef<TelegramGroupOps> groups = uses_.telegramGroups;
    const QString chatId = chatId_;
    const TelegramPermissionsChange sent = *change;
    // The action holds copies and not this, so sending the request reads no field of the page.
    auto action = [groups, chatId, sent]() -> QCoro::Task<void> {
        auto setting = groups->telegramSetPermissions(chatId, sent.rights, sent.slowMode, std::nullopt);
        co_await std::move(setting);
    };
    auto running = tasks_.run(runManage(this, uses_.manage, chatId_, std::move(action)));
    const bool done = co_await std::move(running);
    if (done) {
        close();
        co_return;
    }
    // Reached when the change was not made. edited_ and step_ are untouched, so the user finds the
    // same edits and can press Done again.
    busy_ = false;
    rebuild();
}

} // namespace tolm
