/*
 * Fills the privacy summary and its two single-choice pages from small structs of watched values
 * and callbacks, which the functions near the end gather from the container. Each page builds once
 * in its constructor; after that its subscriptions only ask for a rebuild, and build reads the
 * current values again. Last-seen taps go to the settings controller, group choices to the chat
 * service through a coroutine, and neither tap moves a check mark by itself. The open functions
 * and the page registrations create the pages from the same gathered values.
 */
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
// The order here is the order of the tiles on the group invites page.
constexpr GroupInvites kGroupInviteValues[] = {GroupInvites::everybody, GroupInvites::contacts, GroupInvites::nobody};
}

QString groupInvitesName(const AppLocalizations& l10n, GroupInvites value) {
    switch (value) {
    case GroupInvites::everybody: return l10n.text("privacyEverybody");
    case GroupInvites::contacts: return l10n.text("privacyMyContacts");
    case GroupInvites::nobody: return l10n.text("privacyNobody");
    }
    // Reached only by a value outside the three cases, which gets a null string rather than
    // undefined behaviour.
    return {};
}

// Unlike the name above, this text does not change with the language, so it can be part of an
// element key: contacts gives "group-invites-contacts".
QString groupInvitesKey(GroupInvites value) {
    switch (value) {
    case GroupInvites::everybody: return QStringLiteral("everybody");
    case GroupInvites::contacts: return QStringLiteral("contacts");
    case GroupInvites::nobody: return QStringLiteral("nobody");
    }
    return {};
}

// The listener captures this, so the object must stay where it was constructed; the pages hold it
// as a direct member. The watch is declared last in the class and so is destroyed before the value
// it writes.
GroupInvitesWatch::GroupInvitesWatch(const GroupRef<PrivacyOps>& privacy, std::function<void()> changed) {
    // Without the privacy group the value stays none for good and the callback is never called, so
    // the pages need no check of their own.
    if (!privacy.offered(ChatGroup::privacy)) return;
    feed_ = privacy->watchGroupInvites();
    if (!feed_) return;
    watch_ = feed_->listen(
        [this, changed](const GroupInvites& value) {
            // Stored before the callback runs, so whoever is told of the change already reads the
            // new value. The empty error handler leaves the last value as it was.
            value_ = value;
            if (changed) changed();
        },
        [](std::exception_ptr) {});
}

// ---- summary

PrivacyScreen::PrivacyScreen(PrivacyUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("privacy"), parent), uses_(std::move(uses)),
      invites_(uses_.privacy, [this] { scheduleRebuild(); }) {
    // Follows the same pattern as GroupInvitesWatch: with no blocking group or no feed, blocked_
    // stays none and the row shows no value.
    if (uses_.blocking.offered(ChatGroup::blocking)) {
        blockedFeed_ = uses_.blocking->watchBlockedUsers();
        if (blockedFeed_)
            blockedWatch_ = blockedFeed_->listen(
                [this](const std::set<QString>& ids) {
                    // The feed tells the whole set each time, so it replaces the old one instead
                    // of being merged into it.
                    blocked_ = ids;
                    scheduleRebuild();
                },
                [](std::exception_ptr) {});
    }
    // The bool passed in is ignored here and for the passcode, because build asks the watched
    // value again.
    settingsWatch_ = uses_.showOnline.listen([this](const bool&) { scheduleRebuild(); });
    passcodeWatch_ = uses_.passcodeSet.listen([this](const bool&) { scheduleRebuild(); });
    // Called from this constructor's body, where the overrides of title and build are already in
    // force; during the base constructor they would not be reached.
    rebuild();
}

PrivacyScreen::~PrivacyScreen() = default;

QString PrivacyScreen::title() const { return AppLocalizations::of(this).text("privacyTitle"); }

// Builds two cards, blocked users with passcode and last seen with groups. The rows only show a
// summary; a change is made on the page that a tap opens.
void PrivacyScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    list.add(new SectionGap);
    auto* first = list.add(new SectionCard(21));
    auto* blocked = first->add(new SettingsRow(l10n.text("blockTitle")));
    blocked->setObjectName(QStringLiteral("privacy-blocked"));
    // Not yet known and nobody blocked are kept apart: none leaves the value out, an empty set
    // shows the "privacyNone" text, and a set of three ids shows "3".
    if (blocked_)
        blocked->setValue(blocked_->empty() ? l10n.text("privacyNone") : QString::number(blocked_->size()));
    // The callbacks may be left empty in PrivacyUses. Calling an empty std::function would throw,
    // so each tap handler tests its own first.
    blocked->setOnTap([this] {
        if (uses_.openBlocked) uses_.openBlocked(this);
    });
    auto* passcode = first->add(new SettingsRow(l10n.text("privacyPasscode")));
    passcode->setObjectName(QStringLiteral("privacy-passcode"));
    // A watched value that was not supplied is not called and counts as off.
    passcode->setValue(l10n.text(uses_.passcodeSet && uses_.passcodeSet() ? "privacyOn" : "privacyOff"));
    passcode->setOnTap([this] {
        if (uses_.openPasscode) uses_.openPasscode(this);
    });

    list.add(new SectionGap);
    auto* second = list.add(new SectionCard(21));
    auto* lastSeen = second->add(new SettingsRow(l10n.text("privacyLastSeen")));
    lastSeen->setObjectName(QStringLiteral("privacy-last-seen"));
    // The setting is a plain bool, so this row has just two texts; there is no contacts level as
    // there is for groups.
    lastSeen->setValue(
        l10n.text(uses_.showOnline && uses_.showOnline() ? "privacyEverybody" : "privacyNobody"));
    lastSeen->setOnTap([this] {
        if (uses_.openLastSeen) uses_.openLastSeen(this);
    });
    auto* groups = second->add(new SettingsRow(l10n.text("privacyGroups")));
    groups->setObjectName(QStringLiteral("privacy-groups"));
    // Until the service has told a choice the row stands without a value instead of guessing one.
    if (invites_.value()) groups->setValue(groupInvitesName(l10n, *invites_.value()));
    groups->setOnTap([this] {
        if (uses_.openGroupInvites) uses_.openGroupInvites(this);
    });
}

// ---- last seen

LastSeenScreen::LastSeenScreen(LastSeenUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("last-seen"), parent), uses_(std::move(uses)) {
    settingsWatch_ = uses_.showOnline.listen([this](const bool&) { scheduleRebuild(); });
    rebuild();
}

LastSeenScreen::~LastSeenScreen() = default;

QString LastSeenScreen::title() const { return AppLocalizations::of(this).text("privacyLastSeen"); }

// Both tiles are drawn from one bool, so exactly one is marked; with no watched value that is
// "Nobody". A tap only calls the controller, and the mark follows when showOnline reports the
// change and the constructor's listener schedules a rebuild.
void LastSeenScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool on = uses_.showOnline && uses_.showOnline();
    // The tap handlers copy this shared pointer, so they hold the controller themselves and do not
    // reach back into the page.
    auto controller = uses_.control;
    list.add(new SectionHeader(l10n.text("privacyLastSeenAsk")));
    auto* card = list.add(new SectionCard(21));
    auto* everybody = card->add(new ChoiceTile(l10n.text("privacyEverybody"), on));
    everybody->setObjectName(QStringLiteral("last-seen-everybody"));
    everybody->setCheckKey(QStringLiteral("chosen"));
    // The same value again is stored and reported again.
    everybody->setOnTap([controller] {
        if (controller) controller->setShowOnline(true);
    });
    auto* nobody = card->add(new ChoiceTile(l10n.text("privacyNobody"), !on));
    nobody->setObjectName(QStringLiteral("last-seen-nobody"));
    nobody->setCheckKey(QStringLiteral("chosen"));
    nobody->setOnTap([controller] {
        if (controller) controller->setShowOnline(false);
    });
    list.add(new SectionNote(l10n.text("privacyLastSeenNote")));
}

// ---- group invites

GroupInvitesScreen::GroupInvitesScreen(GroupRef<PrivacyOps> privacy, QWidget* parent)
    : AccountPage(QStringLiteral("group-invites"), parent), privacy_(std::move(privacy)),
      invites_(privacy_, [this] { scheduleRebuild(); }) {
    // The watch was made from the member privacy_, since the parameter had already been moved
    // from. That needs privacy_ to stay declared before invites_ in the class.
    rebuild();
}

GroupInvitesScreen::~GroupInvitesScreen() = default;

QString GroupInvitesScreen::title() const { return AppLocalizations::of(this).text("privacyGroups"); }

void GroupInvitesScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Keeps what this build marks, so that choose compares a tap with what the user sees and not
    // with a value that has arrived since.
    shown_ = invites_.value();
    list.add(new SectionHeader(l10n.text("privacyGroupsAsk")));
    auto* card = list.add(new SectionCard(21));
    for (const GroupInvites value : kGroupInviteValues) {
        // An optional without a value equals no choice, so no tile is marked while the choice is
        // unknown.
        auto* tile = card->add(new ChoiceTile(groupInvitesName(l10n, value), shown_ == value));
        tile->setObjectName(QStringLiteral("group-invites-") + groupInvitesKey(value));
        tile->setCheckKey(QStringLiteral("chosen"));
        tile->setOnTap([this, value] { choose(value); });
    }
    list.add(new SectionNote(l10n.text("privacyGroupsNote")));
}

// Does nothing without the privacy group or when the marked choice is tapped again. With contacts
// shown, tapping contacts sends nothing and tapping nobody starts a write; while none is shown,
// each of the three starts one.
void GroupInvitesScreen::choose(GroupInvites value) {
    if (!privacy_ || shown_ == value) return;
    tasks_.spawn(write(value));
}

// The choice is a by-value parameter, so the coroutine keeps its own copy across the wait, after
// the tap handler has returned. It does not touch shown_.
QCoro::Task<void> GroupInvitesScreen::write(GroupInvites value) {
    // The mark moves when the service tells the stored choice, not before.
    auto writing = run(privacy_->setGroupInvites(value));
    co_await std::move(writing);
    // The rebuild takes the mark from invites_ again, so it moves only if the feed has told
    // another choice by then.
    scheduleRebuild();
}

// The service is read once here, so both groups come from the same one, while the last-seen and
// passcode states are watched and can change under the open page.
PrivacyUses privacyUsesOf(ProviderContainer& container) {
    const auto service = container.read(chatServiceOrNoneProvider);
    PrivacyUses uses;
    uses.blocking = groupRef(service, &ChatService::blocking);
    uses.privacy = groupRef(service, &ChatService::privacy);
    uses.showOnline = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.showOnline; }));
    uses.passcodeSet = watched(container, select(passcodeProvider, [](const PasscodeState& s) { return s.isSet(); }));
    // These four callbacks hold the container by reference, so it must outlive the page that keeps
    // them.
    uses.openBlocked = [&container](QWidget* from) { openBlockedUsers(from, container); };
    uses.openPasscode = [&container](QWidget* from) { openPasscodeScreen(from, container); };
    uses.openLastSeen = [&container](QWidget* from) { openLastSeen(from, container); };
    uses.openGroupInvites = [&container](QWidget* from) { openGroupInvites(from, container); };
    return uses;
}

LastSeenUses lastSeenUsesOf(ProviderContainer& container) {
    LastSeenUses uses;
    uses.showOnline = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.showOnline; }));
    // Taken from the same provider that showOnline watches, so a change written through the
    // controller is one the page can see.
    uses.control = container.notifier(settingsProvider);
    return uses;
}

GroupRef<PrivacyOps> privacyGroupOf(ProviderContainer& container) {
    return groupRef(container.read(chatServiceOrNoneProvider), &ChatService::privacy);
}

// The values are gathered inside the factory, when the page is made. The factory refers to the
// container, which must still exist then.
void openPrivacy(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container, [&container](QWidget* parent) { return new PrivacyScreen(privacyUsesOf(container), parent); },
        QStringLiteral("privacy"));
}

void openLastSeen(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container,
        [&container](QWidget* parent) { return new LastSeenScreen(lastSeenUsesOf(container), parent); },
        QStringLiteral("last-seen"));
}

void openGroupInvites(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container,
        [&container](QWidget* parent) { return new GroupInvitesScreen(privacyGroupOf(container), parent); },
        QStringLiteral("group-invites"));
}

namespace {
// These let the pages be made by their SettingsPage value, without a widget to open them from.
// Each maker gets the container as an argument, so nothing is captured.
const SettingsPageRegistration kSettingsPrivacyPage{
    SettingsPage::privacy,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new PrivacyScreen(privacyUsesOf(c), parent); }};
const SettingsPageRegistration kSettingsLastSeenPage{
    SettingsPage::lastSeen,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new LastSeenScreen(lastSeenUsesOf(c), parent); }};
const SettingsPageRegistration kSettingsGroupInvitesPage{
    SettingsPage::groupInvites,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new GroupInvitesScreen(privacyGroupOf(c), parent);
    }};
} // namespace

} // namespace tolm
