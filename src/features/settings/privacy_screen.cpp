#include "features/settings/privacy_screen.h"

#include "base/registry/registry.h"
#include "data/chat_service_types.h"
#include "data/ops/blocking_ops.h"
#include "data/ops/privacy_ops.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/passcode/passcode_screens.h"
#include "features/settings/account_texts.h"
#include "features/settings/blocked_users_screen.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"

namespace tolm {

namespace {
constexpr GroupInvites kGroupInviteValues[] = {GroupInvites::everybody, GroupInvites::contacts, GroupInvites::nobody};
}

QString groupInvitesName(const AppLocalizations& l10n, GroupInvites value) {
    switch (value) {
    case GroupInvites::everybody: return accountText(l10n, "privacyEverybody");
    case GroupInvites::contacts: return accountText(l10n, "privacyMyContacts");
    case GroupInvites::nobody: return accountText(l10n, "privacyNobody");
    }
    return {};
}

QString groupInvitesKey(GroupInvites value) {
    switch (value) {
    case GroupInvites::everybody: return QStringLiteral("everybody");
    case GroupInvites::contacts: return QStringLiteral("contacts");
    case GroupInvites::nobody: return QStringLiteral("nobody");
    }
    return {};
}

GroupInvitesWatch::GroupInvitesWatch(const std::shared_ptr<ChatService>& service, std::function<void()> changed) {
    if (!service || !service->offers(ChatGroup::privacy)) return;
    feed_ = service->privacy().watchGroupInvites();
    if (!feed_) return;
    watch_ = feed_->listen(
        [this, changed](const GroupInvites& value) {
            value_ = value;
            if (changed) changed();
        },
        [](std::exception_ptr) {});
}

// ---- summary

PrivacyScreen::PrivacyScreen(ProviderContainer& container, QWidget* parent)
    : AccountPage(container, QStringLiteral("privacy"), parent),
      invites_(container.read(chatServiceOrNoneProvider), [this] { scheduleRebuild(); }) {
    if (service_ && service_->offers(ChatGroup::blocking)) {
        blockedFeed_ = service_->blocking().watchBlockedUsers();
        if (blockedFeed_)
            blockedWatch_ = blockedFeed_->listen(
                [this](const std::set<QString>& ids) {
                    blocked_ = ids;
                    scheduleRebuild();
                },
                [](std::exception_ptr) {});
    }
    settingsWatch_ = container_.listen(
        select(settingsProvider, [](const AppSettings& s) { return s.showOnline; }),
        std::function<void(const bool&)>([this](const bool&) { scheduleRebuild(); }), false);
    passcodeWatch_ = container_.listen(
        select(passcodeProvider, [](const PasscodeState& s) { return s.isSet(); }),
        std::function<void(const bool&)>([this](const bool&) { scheduleRebuild(); }), false);
    rebuild();
}

PrivacyScreen::~PrivacyScreen() = default;

QString PrivacyScreen::title() const { return accountText(this, "privacyTitle"); }

void PrivacyScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    list.add(new SectionGap);
    auto* first = list.add(new SectionCard(21));
    auto* blocked = first->add(new SettingsRow(accountText(l10n, "blockTitle")));
    blocked->setObjectName(QStringLiteral("privacy-blocked"));
    if (blocked_)
        blocked->setValue(blocked_->empty() ? accountText(l10n, "privacyNone") : QString::number(blocked_->size()));
    blocked->setOnTap([this] { openBlockedUsers(this, container_); });
    auto* passcode = first->add(new SettingsRow(accountText(l10n, "privacyPasscode")));
    passcode->setObjectName(QStringLiteral("privacy-passcode"));
    passcode->setValue(accountText(l10n, container_.read(passcodeProvider).isSet() ? "privacyOn" : "privacyOff"));
    passcode->setOnTap([this] { openPasscodeScreen(this, container_); });

    list.add(new SectionGap);
    auto* second = list.add(new SectionCard(21));
    auto* lastSeen = second->add(new SettingsRow(accountText(l10n, "privacyLastSeen")));
    lastSeen->setObjectName(QStringLiteral("privacy-last-seen"));
    lastSeen->setValue(accountText(l10n, container_.read(settingsProvider).showOnline ? "privacyEverybody" : "privacyNobody"));
    lastSeen->setOnTap([this] { openLastSeen(this, container_); });
    auto* groups = second->add(new SettingsRow(accountText(l10n, "privacyGroups")));
    groups->setObjectName(QStringLiteral("privacy-groups"));
    if (invites_.value()) groups->setValue(groupInvitesName(l10n, *invites_.value()));
    groups->setOnTap([this] { openGroupInvites(this, container_); });
}

// ---- last seen

LastSeenScreen::LastSeenScreen(ProviderContainer& container, QWidget* parent)
    : AccountPage(container, QStringLiteral("last-seen"), parent) {
    settingsWatch_ = container_.listen(
        select(settingsProvider, [](const AppSettings& s) { return s.showOnline; }),
        std::function<void(const bool&)>([this](const bool&) { scheduleRebuild(); }), false);
    rebuild();
}

LastSeenScreen::~LastSeenScreen() = default;

QString LastSeenScreen::title() const { return accountText(this, "privacyLastSeen"); }

void LastSeenScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool on = container_.read(settingsProvider).showOnline;
    auto controller = container_.notifier(settingsProvider);
    list.add(new SectionHeader(accountText(l10n, "privacyLastSeenAsk")));
    auto* card = list.add(new SectionCard(21));
    auto* everybody = card->add(new ChoiceTile(accountText(l10n, "privacyEverybody"), on));
    everybody->setObjectName(QStringLiteral("last-seen-everybody"));
    everybody->setCheckKey(QStringLiteral("chosen"));
    // The same value again is stored and reported again.
    everybody->setOnTap([controller] { controller->setShowOnline(true); });
    auto* nobody = card->add(new ChoiceTile(accountText(l10n, "privacyNobody"), !on));
    nobody->setObjectName(QStringLiteral("last-seen-nobody"));
    nobody->setCheckKey(QStringLiteral("chosen"));
    nobody->setOnTap([controller] { controller->setShowOnline(false); });
    list.add(new SectionNote(accountText(l10n, "privacyLastSeenNote")));
}

// ---- group invites

GroupInvitesScreen::GroupInvitesScreen(ProviderContainer& container, QWidget* parent)
    : AccountPage(container, QStringLiteral("group-invites"), parent),
      invites_(container.read(chatServiceOrNoneProvider), [this] { scheduleRebuild(); }) {
    rebuild();
}

GroupInvitesScreen::~GroupInvitesScreen() = default;

QString GroupInvitesScreen::title() const { return accountText(this, "privacyGroups"); }

void GroupInvitesScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    shown_ = invites_.value();
    list.add(new SectionHeader(accountText(l10n, "privacyGroupsAsk")));
    auto* card = list.add(new SectionCard(21));
    for (const GroupInvites value : kGroupInviteValues) {
        auto* tile = card->add(new ChoiceTile(groupInvitesName(l10n, value), shown_ == value));
        tile->setObjectName(QStringLiteral("group-invites-") + groupInvitesKey(value));
        tile->setCheckKey(QStringLiteral("chosen"));
        tile->setOnTap([this, value] { choose(value); });
    }
    list.add(new SectionNote(accountText(l10n, "privacyGroupsNote")));
}

void GroupInvitesScreen::choose(GroupInvites value) {
    if (!service_ || shown_ == value) return;
    tasks_.spawn(write(value));
}

QCoro::Task<void> GroupInvitesScreen::write(GroupInvites value) {
    // The mark moves when the service tells the stored choice, not before.
    auto writing = run(service_->privacy().setGroupInvites(value));
    co_await std::move(writing);
    scheduleRebuild();
}

void openPrivacy(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container, [&container](QWidget* parent) { return new PrivacyScreen(container, parent); },
        QStringLiteral("privacy"));
}

void openLastSeen(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container, [&container](QWidget* parent) { return new LastSeenScreen(container, parent); },
        QStringLiteral("last-seen"));
}

void openGroupInvites(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container, [&container](QWidget* parent) { return new GroupInvitesScreen(container, parent); },
        QStringLiteral("group-invites"));
}

namespace {
const SettingsPageRegistration kSettingsPrivacyPage{
    SettingsPage::privacy, [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new PrivacyScreen(c, parent); }};
const SettingsPageRegistration kSettingsLastSeenPage{
    SettingsPage::lastSeen, [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new LastSeenScreen(c, parent); }};
const SettingsPageRegistration kSettingsGroupInvitesPage{
    SettingsPage::groupInvites,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new GroupInvitesScreen(c, parent); }};
} // namespace

} // namespace tolm
