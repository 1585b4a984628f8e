/*
 * Builds three linked pages: the notification settings, the page of one kind of chat with its
 * exceptions, and the picker that adds an exception. Each page takes its chats from the server's
 * chat list and its rules from the app settings, and builds its rows anew from them. Controls do
 * not change rows directly; they write through the settings controller, and the settings change
 * then rebuilds the two pages that listen for it. Work that waits for a dialog, the system or the
 * server runs as a coroutine spawned on the page's tasks_. The functions at the end gather the
 * dependencies from the container and register the pages, so a kind's page can also be opened
 * directly.
 */
#include "features/settings/notifications_screen.h"
#include "data/ops/chat_list_ops.h"
#include "widgets/scaled_size.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/settings/desktop_settings_screen.h"
#include "features/notifications/system_notifier.h"
#include "features/settings/account_texts.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>

#include <set>

namespace tolm {

namespace {

// The kinds in the order of their rows on the settings page.
constexpr NotifyType kNotifyKinds[] = {NotifyType::private_, NotifyType::groups, NotifyType::channels};

// The key names the row, and with "-switch" added the switch inside it, as in
// "notify-groups-switch". The empty string is reached only by a value outside the three kinds.
QString notifyKindKey(NotifyType kind) {
    switch (kind) {
    case NotifyType::private_: return QStringLiteral("notify-private");
    case NotifyType::groups: return QStringLiteral("notify-groups");
    case NotifyType::channels: return QStringLiteral("notify-channels");
    }
    return {};
}

// The kind row's end: a 1 x 22 separator line, 6 space, the switch.
class NotifyKindSwitch : public QWidget {
public:
    NotifyKindSwitch(bool on, const QString& key, std::function<void(bool)> onChanged, QWidget* parent = nullptr)
        : QWidget(parent) {
        switch_ = new VantorSwitch(on, this);
        // The key goes to the switch and not to this wrapper.
        switch_->setObjectName(key);
        switch_->setOnChanged(std::move(onChanged));
        // The width is the 1 pixel line, the 6 of space and the 48 of the switch.
        setScaledFixedSize(this, QSizeF(7 + 48, 48));
        // At the end, again whenever either changes size (the interface scale
        // resizes the two one after the other).
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->addStretch(1);
        line->addWidget(switch_, 0, Qt::AlignRight | Qt::AlignTop);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Centres the line by the scaled size. At scale 1 and a height of 48 it runs from 13 to
        // 35; its thickness stays 1 at every scale.
        const double k = interfaceScaleOf(this);
        p.fillRect(QRectF(0, (height() - 22 * k) / 2.0, 1, 22 * k), Theme::of(this).colors.divider);
    }

private:
    VantorSwitch* switch_;
};

// Copies the rows the feed holds now. Without a feed, or before its first rows, the result is
// empty.
std::vector<ChatSummaryPtr> serverChatRows(const std::shared_ptr<ChatRowsFeed>& feed) {
    if (!feed || !feed->value()) return {};
    return {feed->value()->begin(), feed->value()->end()};
}

// Listens to the server chat list: while it loads or after an error the
// list before stays.
Subscription followServerChats(const GroupRef<ChatListOps>& chatList, std::shared_ptr<ChatRowsFeed>& feed,
                        std::vector<ChatSummaryPtr>& into, AccountPage* page) {
    // Without the chat list group there is nothing to follow: the vector is left as it is and the
    // subscription is empty.
    if (!chatList.offered(ChatGroup::chatList)) return {};
    feed = chatList->watchChats();
    if (!feed) return {};
    // Rows that have already arrived are taken before listening, so the page's first build can
    // show them.
    into = serverChatRows(feed);
    // The callback holds the page's vector by reference and the page by pointer, so the
    // subscription must end before either of them does.
    return feed->listen(
        [&into, page](const ChatRowsFeed::Rows& rows) {
            into.assign(rows.begin(), rows.end());
            page->scheduleRebuild();
        },
        [](std::exception_ptr) {});
}

} // namespace

// ---- notification settings

NotificationsSettingsScreen::NotificationsSettingsScreen(NotificationsSettingsUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("notifications-settings"), parent), uses_(std::move(uses)) {
    // The chats are filled in before rebuild reads them. The permission is asked for last: the
    // first build can do without it, and the answer schedules another build.
    chatsWatch_ = followServerChats(uses_.kinds.chats.chatList, chatFeed_, chats_, this);
    settingsWatch_ = uses_.settings.settings.listen([this](const AppSettings&) { scheduleRebuild(); });
    rebuild();
    tasks_.spawn(readPermission());
}

NotificationsSettingsScreen::~NotificationsSettingsScreen() = default;

// With this value a page off the desktop shows the stay-connected switch, its note and the battery
// row.
const Provider<PushMode> notifyPushModeProvider(QStringLiteral("notifyPushModeProvider"),
                                               [](Ref&) { return PushMode::unavailable; });

// The unavailable case leaves the switch and shares the final return, so a value outside the enum
// gets the same text.
QString notifyDeliveryText(const AppLocalizations& l10n, PushMode mode) {
    switch (mode) {
    case PushMode::unknown: return l10n.text("notifyDeliveryUnknown");
    case PushMode::push: return l10n.text("notifyDeliveryPush");
    case PushMode::noPlayServices: return l10n.text("notifyDeliveryNoServices");
    case PushMode::unavailable: break;
    }
    return l10n.text("notifyDeliveryUnavailable");
}

QString NotificationsSettingsScreen::title() const { return AppLocalizations::of(this).text("notifyTitle"); }

// Makes all rows from the current settings, chats_ and allowed_. Nothing is updated in place, so a
// value shown here has to come from one of those or from uses_.
void NotificationsSettingsScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const AppSettings settings = uses_.settings.settings();
    auto controller = uses_.settings.control;
    const Theme& theme = Theme::of(this);

    if (uses_.desktop && uses_.desktop())
        for (QWidget* w : desktopNotificationRows(uses_.settings, &list)) list.add(w);

    list.add(new SectionHeader(l10n.text("notifyForChats")));
    auto* kinds = list.add(new SectionCard(21));
    for (const NotifyType kind : kNotifyKinds) {
        // The count is fixed at build time and handed to the switch's callback. A change of chats
        // or settings schedules a new build, which renews it.
        const int n = static_cast<int>(notifyExceptions(kind, chats_, settings.notify).size());
        const bool on = settings.notify.ofType(kind).enabled;
        // Without exceptions the subtitle is a hint to tap. With two exceptions and the kind on,
        // it joins the "on" text, a comma and the count text for 2.
        const QString subtitle = n == 0 ? l10n.text("notifyTapToChange")
                                        : l10n.text(on ? "notifyOn" : "notifyOff") + QStringLiteral(", ")
                                              + exceptionCount(l10n, n);
        auto* row = kinds->add(new SettingsRowFrame(notifyTypeName(l10n, kind), subtitle, 14.5));
        row->setObjectName(notifyKindKey(kind));
        // The switch changes the kind in place, while a tap on the row opens the kind's page.
        row->setTrailing(new NotifyKindSwitch(on, notifyKindKey(kind) + QStringLiteral("-switch"),
                                        [this, kind, n](bool value) { switchKind(kind, value, n); }));
        row->setOnTap([this, kind] { openKind(kind); });
    }

    list.add(new SectionHeader(l10n.text("notifyInApp")));
    auto* inApp = list.add(new SectionCard(21));
    auto* sound = inApp->add(new SwitchRow(l10n.text("notifyInAppSound"), std::nullopt, settings.inAppSound));
    sound->setObjectName(QStringLiteral("inapp-sound"));
    // The callback captures the controller and not the page; the changed setting comes back
    // through the settings listener.
    sound->setOnChanged([controller](bool v) { controller->setInAppSound(v); });
    auto* preview =
        inApp->add(new SwitchRow(l10n.text("notifyInAppPreview"), std::nullopt, settings.inAppPreview));
    preview->setObjectName(QStringLiteral("inapp-preview"));
    preview->setOnChanged([controller](bool v) { controller->setInAppPreview(v); });
    list.add(new SectionGap);

    auto* system = list.add(new SectionCard(64));
    // The permission has three states: not yet known shows no caption, allowed a plain one, and
    // blocked one in the danger colour.
    std::optional<QString> caption;
    if (allowed_) caption = l10n.text(*allowed_ ? "notifyAllowed" : "notifyBlocked");
    auto* permission = system->add(new TintedInfoRow(l10n.text("notifyPermission"), caption, false));
    permission->setObjectName(QStringLiteral("notif-permission"));
    if (allowed_ && !*allowed_) permission->setCaptionColor(theme.colors.danger);
    permission->setOnTap([this] { tasks_.spawn(openSystemSettings()); });

    // The desktop has its own rows at the top instead of this section about the background.
    if (!(uses_.desktop && uses_.desktop())) {
        // How messages come while the app is in the background.
        const PushMode mode = uses_.pushMode ? uses_.pushMode() : PushMode::unavailable;
        list.add(new SectionHeader(l10n.text("notifyBackground")));
        auto* background = list.add(new SectionCard(21));
        auto* delivery = background->add(new InfoRow(l10n.text("notifyDelivery"), notifyDeliveryText(l10n, mode)));
        delivery->setObjectName(QStringLiteral("delivery"));
        // When messages arrive by push there is no need to stay connected, so the switch, its note
        // and the battery row are left out.
        if (mode != PushMode::push) {
            auto* stay = background->add(
                new SwitchRow(l10n.text("notifyStayConnected"), std::nullopt, settings.stayConnected));
            stay->setObjectName(QStringLiteral("stay-connected"));
            stay->setOnChanged([controller](bool v) { controller->setStayConnected(v); });
            list.add(new SectionNote(l10n.text("notifyStayNote")))->setObjectName(QStringLiteral("stay-connected-note"));
            // This platform's background keeper is the do-nothing one: nothing
            // restricts the app, so the row only says so and offers nothing.
            auto* batteryCard = list.add(new SectionCard(64));
            auto* battery = batteryCard->add(
                new InfoRow(l10n.text("notifyBattery"), l10n.text("notifyBatteryExempt")));
            battery->setObjectName(QStringLiteral("battery"));
        }
    }

    list.add(new SectionHeader(l10n.text("notifyReset")));
    auto* resetCard = list.add(new SectionCard(64));
    auto* resetRow =
        resetCard->add(new InfoRow(l10n.text("notifyResetAll"), l10n.text("notifyResetNote")));
    resetRow->setObjectName(QStringLiteral("notify-reset"));
    resetRow->setCaptionMaxLines(2);
    // The chats are copied when the row is tapped, so a list that changes while the question is
    // open does not alter what the reset works on.
    resetRow->setOnTap([this] { tasks_.spawn(reset(chats_)); });
}

// The new page gets its own copy of uses_.kinds, so it does not depend on this page's members
// later.
void NotificationsSettingsScreen::openKind(NotifyType kind) {
    pushAccountPage(
        this, uses_.kinds.elsewhere,
        [this, kind](QWidget* parent) { return new NotifyTypeScreen(uses_.kinds, kind, parent); },
        QStringLiteral("notify-type"));
}

// Without exceptions the change is written at once. Otherwise the user is asked first, and
// askSwitch calls back with a count of 0 so the same question does not come up again.
void NotificationsSettingsScreen::switchKind(NotifyType kind, bool on, int exceptions) {
    if (exceptions == 0) {
        auto controller = uses_.settings.control;
        // Starts from the controller's state and not from the values at build time, so the preview
        // and sound settings of the kind keep their latest values.
        NotifyTypeSettings next = controller->state().notify.ofType(kind);
        next.enabled = on;
        controller->setNotifyType(kind, next);
        return;
    }
    tasks_.spawn(askSwitch(kind, on, exceptions));
}

// Asks what to do when the kind has exceptions: look at them or switch anyway. Only the second
// answer changes the setting.
QCoro::Task<void> NotificationsSettingsScreen::askSwitch(NotifyType kind, bool on, int exceptions) {
    // The switch moved under the finger; it shows the setting again until an answer changes it.
    scheduleRebuild();
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("notify-exceptions-dialog"));
    dialog->setTitle(l10n.text("notifyExceptions"));
    auto* text = new QLabel(exceptionNotice(l10n, kind, exceptions));
    text->setObjectName(QStringLiteral("notify-exceptions-notice"));
    text->setWordWrap(true);
    dialog->setContent(text);
    auto* view = new DialogButton(l10n.text("notifyViewExceptions"));
    view->setObjectName(QStringLiteral("notify-view-exceptions"));
    auto* ok = new DialogButton(l10n.text("notifyOk"));
    ok->setObjectName(QStringLiteral("notify-switch-ok"));
    // The result codes are read below: 1 opens the exceptions, 2 switches the kind, and anything
    // else, such as a dismissed dialog, leaves the setting alone.
    QObject::connect(view, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    dialog->addAction(view);
    dialog->addAction(ok);
    auto asking = openAndWait(dialog, [](ThemedDialog& d) { return d.result(); }, 0);
    // The dialog can stay open for any length of time, and the page may be left or covered
    // meanwhile, hence the visibility check before acting on the answer.
    const int answer = co_await tasks_.run(std::move(asking));
    if (!isVisible()) co_return;
    if (answer == 1) openKind(kind);
    else if (answer == 2) switchKind(kind, on, 0);
}

// Takes the chats by value because a coroutine's reference parameters could dangle once it has
// been suspended.
QCoro::Task<void> NotificationsSettingsScreen::reset(std::vector<ChatSummaryPtr> chats) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.destructive = true;
    options.detail = l10n.text("notifyResetAsk");
    auto asking = confirm(this, l10n.text("notifyReset"), l10n.text("notifyResetAll"), options);
    if (!co_await tasks_.run(std::move(asking))) co_return;
    // The settings hold the rules, but a mute belongs to a chat, so the muted chats are gathered
    // and passed along. Null entries and chats that are not muted are skipped.
    std::vector<MuteTarget> muted;
    for (const auto& chat : chats)
        if (chat && chat->isMuted) muted.push_back({chat->id, chat->isDirect});
    auto controller = uses_.settings.control;
    auto resetting = run(controller->resetNotifications(std::move(muted)));
    // The confirmation appears only when run yields true.
    if (co_await std::move(resetting)) showSnack(this, l10n.text("notifyResetDone"));
}

// Fills allowed_ once and rebuilds to show the caption. Without a notifier it stays unknown.
QCoro::Task<void> NotificationsSettingsScreen::readPermission() {
    auto notifier = uses_.notifier;
    if (!notifier) co_return;
    try {
        auto asking = notifier->isAllowed();
        allowed_ = co_await tasks_.run(std::move(asking));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // The last answer stays; unknown shows no caption.
        co_return;
    }
    scheduleRebuild();
}

// Without a notifier the tap on the permission row does nothing.
QCoro::Task<void> NotificationsSettingsScreen::openSystemSettings() {
    auto notifier = uses_.notifier;
    if (!notifier) co_return;
    auto opening = notifier->openSettings();
    co_await tasks_.run(std::move(opening));
}

// ---- one kind

NotifyTypeScreen::NotifyTypeScreen(NotifyTypeUses uses, NotifyType kind, QWidget* parent)
    : AccountPage(QStringLiteral("notify-type"), parent), uses_(std::move(uses)), kind_(kind) {
    // The chats come first because rebuild lists the exceptions among them.
    chatsWatch_ = followServerChats(uses_.chats.chatList, chatFeed_, chats_, this);
    // Only the rules: other settings changes do not rebuild the page.
    settingsWatch_ = uses_.chats.rules.listen([this](const NotifyRules&) { scheduleRebuild(); });
    rebuild();
}

NotifyTypeScreen::~NotifyTypeScreen() = default;

QString NotifyTypeScreen::title() const { return notifyTypeName(AppLocalizations::of(this), kind_); }

// Worked out anew on each call from the current chats and rules, so there is no second list to
// keep in step.
std::vector<NotifyException> NotifyTypeScreen::exceptions() const {
    return notifyExceptions(kind_, chats_, uses_.chats.rules());
}

void NotifyTypeScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const NotifyTypeSettings current = uses_.chats.rules().ofType(kind_);
    auto controller = uses_.control;
    const Theme& theme = Theme::of(this);
    const NotifyType kind = kind_;
    // Makes the callback for one switch from a pointer to the field it sets.
    // change(&NotifyTypeSettings::sound) called with false copies the kind's current settings,
    // clears sound and writes the copy back, so the other two fields keep their values. It
    // captures the controller and the kind, not the page.
    auto change = [controller, kind](auto field) {
        return [controller, kind, field](bool v) {
            NotifyTypeSettings next = controller->state().notify.ofType(kind);
            next.*field = v;
            controller->setNotifyType(kind, next);
        };
    };

    list.add(new SectionHeader(l10n.text("notifyMeAbout")));
    auto* enabledCard = list.add(new SectionCard(64));
    const char* enabledKey = kind == NotifyType::private_ ? "notifyEnabledPrivate"
                             : kind == NotifyType::groups ? "notifyEnabledGroups"
                                                          : "notifyEnabledChannels";
    auto* enabled = enabledCard->add(new SwitchRow(l10n.text(enabledKey), std::nullopt, current.enabled));
    enabled->setObjectName(QStringLiteral("notify-enabled"));
    enabled->setOnChanged(change(&NotifyTypeSettings::enabled));

    list.add(new SectionHeader(l10n.text("notifySettings")));
    auto* settingsCard = list.add(new SectionCard(21));
    auto* preview = settingsCard->add(new SwitchRow(l10n.text("notifyPreview"), std::nullopt, current.preview));
    preview->setObjectName(QStringLiteral("notify-preview"));
    preview->setOnChanged(change(&NotifyTypeSettings::preview));
    auto* sound = settingsCard->add(new SwitchRow(l10n.text("notifySound"), std::nullopt, current.sound));
    sound->setObjectName(QStringLiteral("notify-sound"));
    sound->setOnChanged(change(&NotifyTypeSettings::sound));

    list.add(new SectionGap);
    auto* exceptionsCard = list.add(new SectionCard(72));
    auto* addRow = exceptionsCard->add(new SettingsRowFrame(l10n.text("notifyAdd"), std::nullopt, 16));
    addRow->setObjectName(QStringLiteral("notify-add-exception"));
    setScaledFixedHeight(addRow, 58);
    addRow->setLeading(new RowGlyph(Glyph::person_add, [](const Theme& t) { return t.colors.accent; }));
    addRow->setTitleColor(theme.colors.accent);
    addRow->setOnTap([this] { add(); });
    // One snapshot serves both the rows and the delete button, so "delete all" acts on the
    // exceptions the page was showing.
    const std::vector<NotifyException> rows = exceptions();
    for (const NotifyException& exception : rows) {
        if (!exception.chat) continue;
        auto* line = exceptionsCard->add(new ChatLine(*exception.chat, chatTitle(l10n, *exception.chat),
                                                      l10n.text(exception.enabled ? "notifyUnmuted" : "notifyMuted"),
                                                      uses_.chats.media, uses_.chats.profile));
        line->setObjectName(QStringLiteral("notify-exception-") + exception.chat->id);
        // The exception is captured by value, so the tap does not refer into the local list, which
        // is gone after the build.
        line->setOnTap([this, exception] { tasks_.spawn(options(exception)); });
    }
    if (!rows.empty()) {
        list.add(new SectionGap);
        auto* deleteCard = list.add(new SectionCard(64));
        auto* all = deleteCard->add(new SettingsRow(l10n.text("notifyDeleteAll")));
        all->setObjectName(QStringLiteral("notify-delete-exceptions"));
        all->setTitleColor(theme.colors.danger);
        all->setOnTap([this, rows] { tasks_.spawn(deleteAll(rows)); });
    }
}

void NotifyTypeScreen::add() {
    // The picker calls back after it has left, when this page may be gone too; the guarded pointer
    // is then null and the choice is dropped.
    QPointer<NotifyTypeScreen> self = this;
    pushAccountPage(
        this, uses_.elsewhere,
        [this, self](QWidget* parent) {
            return new ExceptionPicker(uses_.chats, kind_,
                                       [self](ChatSummaryPtr chat) {
                                           if (self) self->added(std::move(chat));
                                       },
                                       parent);
        },
        QStringLiteral("exception-picker"));
}

// An exception is the opposite of its kind's setting. With groups on, picking a group calls mute
// with true; with groups off it calls it with false, which lets that one group notify.
void NotifyTypeScreen::added(ChatSummaryPtr chat) {
    if (!chat) return;
    // With the kind on the new exception mutes the chat; with it off it lets the chat notify.
    const bool enabled = uses_.chats.rules().ofType(kind_).enabled;
    tasks_.spawn(mute(chat->id, chat->isDirect, enabled));
}

// Shared by a newly picked chat and the toggle in the options sheet. The room id is taken by value
// so it lives in the coroutine's frame.
QCoro::Task<void> NotifyTypeScreen::mute(QString roomId, bool direct, bool muted) {
    auto controller = uses_.control;
    auto muting = run(controller->setChatMuted(std::move(roomId), direct, muted));
    co_await std::move(muting);
}

// Offers two actions for one exception: turn it the other way, or remove it so the chat follows
// its kind again.
QCoro::Task<void> NotifyTypeScreen::options(NotifyException exception) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The order matters, as the answer is an index: 0 is the toggle and 1 the deletion. The
    // toggle's label and icon name the state it leads to.
    std::vector<SheetAction> actions{
        exception.enabled ? SheetAction{Glyph::notifications_off, l10n.text("notifyMute"),
                                        QStringLiteral("exception-toggle")}
                          : SheetAction{Glyph::notifications, l10n.text("notifyUnmute"),
                                        QStringLiteral("exception-toggle")},
        SheetAction{Glyph::delete_outline, l10n.text("notifyDeleteOne"), QStringLiteral("exception-delete"),
                    true},
    };
    auto choosing = showActionSheet(this, std::move(actions));
    const std::optional<int> chosen = co_await tasks_.run(std::move(choosing));
    // No answer means the sheet was closed without a choice. The page may also have been left
    // while it was open.
    if (!chosen || !isVisible()) co_return;
    auto controller = uses_.control;
    const QString id = exception.chat->id;
    if (*chosen == 1) {
        auto clearing = run(controller->clearChatException(id, exception.chat->isDirect));
        co_await std::move(clearing);
    } else {
        // The current enabled state is passed as the new muted state: an exception that notifies
        // becomes muted, and a muted one notifies again.
        auto toggling = mute(id, exception.chat->isDirect, exception.enabled);
        co_await std::move(toggling);
    }
}

// Owns its copy of the exceptions, since clearing them changes the rules and rebuilds the page
// while the loop is still running.
QCoro::Task<void> NotifyTypeScreen::deleteAll(std::vector<NotifyException> exceptions) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.destructive = true;
    options.detail = l10n.text("notifyDeleteAllAsk");
    auto asking = confirm(this, l10n.text("notifyDelete"), l10n.text("notifyDeleteAll"), options);
    if (!co_await tasks_.run(std::move(asking)) || !isVisible()) co_return;
    auto controller = uses_.control;
    // Cleared one after the other: each request has to finish before the next one starts.
    for (const NotifyException& exception : exceptions) {
        auto clearing = run(controller->clearChatException(exception.chat->id, exception.chat->isDirect));
        // The first failure ends the loop; those cleared stay cleared.
        if (!co_await std::move(clearing)) co_return;
    }
}

// ---- picker

std::vector<ChatSummaryPtr> exceptionCandidates(NotifyType kind, const std::vector<ChatSummaryPtr>& chats,
                                                const NotifyRules& rules) {
    // Chats that already have an exception of this kind are collected by id, so they are not
    // offered a second time.
    std::set<QString> taken;
    for (const NotifyException& e : notifyExceptions(kind, chats, rules))
        if (e.chat) taken.insert(e.chat->id);
    std::vector<ChatSummaryPtr> out;
    for (const auto& chat : chats) {
        // The saved-messages chats are left out along with null entries and those already taken.
        if (!chat || chat->isSaved || chat->isTelegramSaved || taken.count(chat->id)) continue;
        // Sorts a chat into exactly one kind, direct first, then broadcast. A chat that is neither
        // counts as a group.
        const NotifyType of = chat->isDirect ? NotifyType::private_
                              : chat->isBroadcast ? NotifyType::channels
                                                  : NotifyType::groups;
        if (of == kind) out.push_back(chat);
    }
    return out;
}

ExceptionPicker::ExceptionPicker(NotifyChatsUses uses, NotifyType kind, std::function<void(ChatSummaryPtr)> onPicked,
                                 QWidget* parent)
    : AccountPage(QStringLiteral("exception-picker"), parent), uses_(std::move(uses)), kind_(kind),
      onPicked_(std::move(onPicked)) {
    // Only the chats are followed here; the rules are read at each build.
    chatsWatch_ = followServerChats(uses_.chatList, chatFeed_, chats_, this);
    rebuild();
}

ExceptionPicker::~ExceptionPicker() = default;

QString ExceptionPicker::title() const { return AppLocalizations::of(this).text("notifyAdd"); }

void ExceptionPicker::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const auto candidates = exceptionCandidates(kind_, chats_, uses_.rules());
    // With no chat left to add, or none loaded yet, a centred note takes the place of the list.
    // Rows that arrive later schedule a new build.
    if (candidates.empty()) {
        const Theme& theme = Theme::of(this);
        auto* none = list.add(pageLabel(l10n.text("notifyNoChats"), theme.text.rowSubtitle,
                                        theme.colors.textSecondary, Qt::AlignCenter, QMargins(24, 48, 24, 24)));
        none->setObjectName(QStringLiteral("notify-pick-none"));
        return;
    }
    auto* card = list.add(new SectionCard(72));
    for (const auto& chat : candidates) {
        auto* line = card->add(new ChatLine(*chat, chatTitle(l10n, *chat), std::nullopt, uses_.media, uses_.profile));
        line->setObjectName(QStringLiteral("notify-pick-") + chat->id);
        line->setOnTap([this, chat] {
            // The callback is copied before the page is left, so the call afterwards does not read
            // the picker's member. Leaving first means the choice is handled with the picker
            // already closed.
            auto picked = onPicked_;
            leaveAccountPage(this);
            if (picked) picked(chat);
        });
    }
}

// Gathers what the kind's page and its picker need. The service is read once, and the three groups
// all come from that same instance.
NotifyTypeUses notifyTypeUsesOf(ProviderContainer& container) {
    const auto service = container.read(chatServiceOrNoneProvider);
    NotifyTypeUses uses;
    uses.chats.chatList = groupRef(service, &ChatService::chatList);
    uses.chats.media = groupRef(service, &ChatService::media);
    uses.chats.profile = groupRef(service, &ChatService::profile);
    // Narrowed to the notify part, so listeners of the rules are not woken by unrelated settings
    // such as the text size.
    uses.chats.rules = watched(container, select(settingsProvider, [](const AppSettings& s) { return s.notify; }));
    uses.control = container.notifier(settingsProvider);
    uses.elsewhere = accountSectionOpener(container);
    return uses;
}

// Includes the uses of the kind's page, so openKind can create that page without the container.
NotificationsSettingsUses notificationsSettingsUsesOf(ProviderContainer& container) {
    NotificationsSettingsUses uses;
    uses.settings = appSettingsUses(container);
    uses.kinds = notifyTypeUsesOf(container);
    uses.desktop = watched(container, desktopProvider);
    uses.pushMode = watched(container, notifyPushModeProvider);
    uses.notifier = container.read(systemNotifierProvider);
    return uses;
}

// The container is captured by reference and used when the page is created, so it has to be alive
// at that point.
void openNotificationSettings(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container,
        [&container](QWidget* parent) {
            return new NotificationsSettingsScreen(notificationsSettingsUsesOf(container), parent);
        },
        QStringLiteral("notifications-settings"));
}

namespace {
// The factory gathers the dependencies only when it is called, so registering the page does not
// need a container.
const SettingsPageRegistration kSettingsNotificationsPage{
    SettingsPage::notifications,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new NotificationsSettingsScreen(notificationsSettingsUsesOf(c), parent);
    }};
// This and the next two register the same screen with a fixed kind, which lets each kind be opened
// without going through the settings page.
const SettingsPageRegistration kSettingsNotifyPrivatePage{
    SettingsPage::notifyPrivate,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new NotifyTypeScreen(notifyTypeUsesOf(c), NotifyType::private_, parent);
    }};
const SettingsPageRegistration kSettingsNotifyGroupsPage{
    SettingsPage::notifyGroups,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new NotifyTypeScreen(notifyTypeUsesOf(c), NotifyType::groups, parent);
    }};
const SettingsPageRegistration kSettingsNotifyChannelsPage{
    SettingsPage::notifyChannels,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new NotifyTypeScreen(notifyTypeUsesOf(c), NotifyType::channels, parent);
    }};
} // namespace

} // namespace tolm
