/*
 * Lists the account's sessions and lets the user rename this device, end another session or log
 * out everywhere. A load stores its answer in devices_ or its failure in error_ and schedules a
 * rebuild, in which build chooses between ring, error text and rows. The actions are coroutines on
 * the page's task scope: each asks in a dialog first and goes on only if the page is still
 * visible, and a successful rename or ending loads the list again. When the server answers that a
 * session did not end, a flag kept in the container is switched, and the other sessions' rows then
 * take no tap.
 */
#include "features/settings/devices_screen.h"

#include "data/models.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/providers.h"
#include "features/settings/account_texts.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QLabel>

namespace tolm {

// The state belongs to the container and not to a page, so device pages made from the same
// container share it.
const NotifierProvider<SessionEndingOff> sessionEndingOffProvider(
    QStringLiteral("sessionEndingOffProvider"), [](Ref&) { return std::make_shared<SessionEndingOff>(); });

DevicesScreen::DevicesScreen(DevicesUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("devices"), parent), uses_(std::move(uses)),
      pull_(std::make_unique<PullRefresh>(uses_.clock, [this] { load(); })) {
    offWatch_ = uses_.endingOff.listen([this](const bool&) { scheduleRebuild(); });
    // Puts the loading ring up before the first request, as there is neither a list nor an error
    // yet.
    rebuild();
    load();
}

DevicesScreen::~DevicesScreen() = default;

QString DevicesScreen::title() const { return AppLocalizations::of(this).text("devicesTitle"); }

void DevicesScreen::load() { tasks_.spawn(loading()); }

QCoro::Task<void> DevicesScreen::loading() {
    // Without the profile group nothing is asked and the page keeps what it shows, but a pull
    // under way must still be ended.
    if (!uses_.profile.offered(ChatGroup::profile)) {
        pull_->done();
        co_return;
    }
    try {
        auto asking = uses_.profile->getDevices();
        devices_ = co_await tasks_.run(std::move(asking));
        // Cleared only once an answer is in, so an earlier error text stays up while a new attempt
        // runs.
        error_.reset();
    } catch (const ChatException& failure) {
        // The list shown before stays.
        error_ = failure.error();
    }
    pull_->done();
    scheduleRebuild();
}

void DevicesScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // Only a loaded list refreshes by a pull.
    pull_->attach(devices_ ? &list : nullptr);
    if (!devices_) {
        if (error_) {
            auto* text = list.add(pageLabel(chatErrorText(l10n, *error_), theme.text.rowSubtitle,
                                            theme.colors.textSecondary, Qt::AlignCenter, QMargins(24, 24, 24, 24)));
            text->setObjectName(QStringLiteral("devices-error"));
        } else {
            auto* ring = list.add(new BusyRing);
            ring->setObjectName(QStringLiteral("devices-loading"));
        }
        return;
    }
    const bool endingOff = uses_.endingOff && uses_.endingOff();
    // These pointers lead into devices_ and hold only during this build.
    const DeviceSession* current = nullptr;
    std::vector<const DeviceSession*> others;
    for (const DeviceSession& d : *devices_) {
        // Only the first session marked as current gets the top card; any further one goes to the
        // others.
        if (d.isCurrent && !current) current = &d;
        else others.push_back(&d);
    }
    auto rowOf = [&](SectionCard* card, const DeviceSession& d) {
        const QString name = d.displayName.isEmpty() ? l10n.text("devicesUnnamed") : d.displayName;
        QString caption;
        // The caption falls back in steps: online for this device, else the last activity in local
        // time, else the device id.
        if (d.isCurrent) caption = l10n.text("devicesOnline");
        else if (d.lastSeen)
            caption = l10n.text("devicesLastActive") + d.lastSeen->toLocalTime().toString(QStringLiteral("dd.MM.yy HH:mm"));
        else caption = d.deviceId;
        auto* row = card->add(new TintedInfoRow(name, caption, true));
        row->setObjectName(QStringLiteral("device-") + d.deviceId);
        row->setLeading(new IconSquare(d.isCurrent ? kSmartphoneGlyph : kDevicesGlyph, d.isCurrent ? 4 : 5));
        // The tap handlers need a copy of their own, since d refers into devices_, which the next
        // load replaces.
        const DeviceSession session = d;
        if (d.isCurrent) {
            row->setCaptionColor(theme.colors.online);
            row->setTrailing(new TrailingGlyph(Glyph::edit));
            row->setOnTap([this, session] { tasks_.spawn(rename(session)); });
        } else if (!endingOff) {
            row->setOnTap([this, session] { tasks_.spawn(end(session)); });
        }
    };

    list.add(new SectionHeader(l10n.text("devicesThis")));
    if (current) rowOf(list.add(new SectionCard(64)), *current);
    if (!others.empty()) {
        list.add(new SectionHeader(l10n.text("devicesOther")));
        auto* card = list.add(new SectionCard(64));
        for (const DeviceSession* d : others) rowOf(card, *d);
        if (!endingOff) list.add(new SectionNote(l10n.text("devicesTapNote")))->setObjectName(QStringLiteral("devices-tap-note"));
    }
    list.add(new SectionGap);
    auto* logoutCard = list.add(new SectionCard(64));
    auto* logout = logoutCard->add(new SettingsRow(l10n.text("devicesLogoutAll")));
    logout->setObjectName(QStringLiteral("devices-logout-all"));
    logout->setTitleColor(theme.colors.danger);
    logout->setOnTap([this] { tasks_.spawn(logoutEverywhere()); });
    // The exact opposite of the tap note's condition, so one of the two notes is always shown.
    // With another session listed and ending possible it is the tap note; with this device alone,
    // or with ending off, it is this one.
    if (endingOff || others.empty())
        list.add(new SectionNote(l10n.text("devicesUnknownNote")))->setObjectName(QStringLiteral("devices-unknown-note"));
}

QCoro::Task<void> DevicesScreen::rename(DeviceSession session) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    PromptOptions options;
    options.initial = session.displayName;
    auto asking = promptText(this, l10n.text("devicesName"), options);
    const std::optional<QString> answer = co_await tasks_.run(std::move(asking));
    // A dismissed prompt, an unchanged name or a page hidden meanwhile ends here without a
    // request.
    if (!answer || *answer == session.displayName || !isVisible()) co_return;
    auto renaming = run(uses_.profile->renameDevice(session.deviceId, *answer));
    if (co_await std::move(renaming)) load();
}

QCoro::Task<void> DevicesScreen::end(DeviceSession session) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (session.isBridge()) {
        // Clears the snacks still showing or waiting, so that repeated taps on a bridge do not
        // queue the same message behind them.
        if (SnackHost* host = SnackHost::of(this)) {
            while (host->current()) host->next();
        }
        showSnack(this, l10n.text("devicesBridge"));
        co_return;
    }
    ConfirmOptions options;
    options.destructive = true;
    options.detail = l10n.text("devicesEndAsk");
    auto asking = confirm(this, l10n.text("devicesTerminate"), l10n.text("devicesEndTitle"), options);
    if (!co_await tasks_.run(std::move(asking)) || !isVisible()) co_return;
    // Three outcomes: empty when no answer came, false when the server did not end the session,
    // true when it did.
    std::optional<bool> ended;
    // Passes the server's answer out through into, since the result of run only tells whether the
    // call went through. The lambda captures nothing, as captures would not live in the
    // coroutine's frame; the id is passed by value, and ended stays alive while this coroutine
    // waits.
    auto ending = [](ProfileOps& profile, QString id, std::optional<bool>& into) -> QCoro::Task<void> {
        auto endingNow = profile.endDevice(std::move(id));
        into = co_await std::move(endingNow);
    };
    auto running = run(ending(*uses_.profile, session.deviceId, ended));
    if (!co_await std::move(running) || !ended) co_return;
    // Only the server's answer tells: a session that did not end stays listed.
    if (!*ended) {
        // No load here: the list has not changed. The page listens to this flag and rebuilds
        // without the taps.
        if (uses_.switchEndingOff) uses_.switchEndingOff->switchOff();
    }
    else load();
}

QCoro::Task<void> DevicesScreen::logoutEverywhere() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.destructive = true;
    auto asking = confirm(this, l10n.text("devicesLogoutConfirm"), l10n.text("devicesLogoutAsk"), options);
    if (!co_await tasks_.run(std::move(asking)) || !isVisible()) co_return;
    // A local copy, so the call does not rest on the page's uses_ while it runs.
    auto session = uses_.session;
    auto leaving = session->logoutEverywhere();
    co_await tasks_.run(std::move(leaving));
}

DevicesUses devicesUsesOf(ProviderContainer& container) {
    // Read once, so that profile and session come from the same service.
    const auto service = container.read(chatServiceOrNoneProvider);
    DevicesUses uses;
    uses.profile = groupRef(service, &ChatService::profile);
    uses.session = groupRef(service, &ChatService::session);
    uses.clock = container.read(clockProvider);
    uses.endingOff = watched(container, sessionEndingOffProvider);
    uses.switchEndingOff = container.notifier(sessionEndingOffProvider);
    return uses;
}

void openDevices(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container, [&container](QWidget* parent) { return new DevicesScreen(devicesUsesOf(container), parent); },
        QStringLiteral("devices"));
}

namespace {
// Lets the page be made by its SettingsPage value, with the same uses as in openDevices.
const SettingsPageRegistration kSettingsDevicesPage{
    SettingsPage::devices,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new DevicesScreen(devicesUsesOf(c), parent); }};
} // namespace

} // namespace tolm
