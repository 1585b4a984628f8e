/*
 * Checks the notification settings from the outside: each test fills the in-memory service and the
 * settings, opens a page, clicks, and then compares the shown texts with the stored rules and the
 * mute calls sent. NotifyRig adds a notifier with a fixed answer to the common rig,
 * LayoutNotifyRig also fixes the layout and push mode, and TypeRig goes on to the page of a single
 * kind. The tests rest on one idea: a chat that departs from its kind's setting, by being muted or
 * by being on the always-notify list, is an exception. Chats and rules are mostly set before the
 * page opens, and later changes need settle() before the page is read.
 */
#include "features/settings/notifications_screen.h"

#include "features/notifications/system_notifier.h"
#include "features/settings/account_page.h"
#include "features/settings/account_texts.h"
#include "features/settings/account_rig.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/sheet_row.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tolm::account_test {
namespace {

// Stands in for the system's notifications. Both permission calls answer from the same flag, and
// every call finishes without waiting, so one settle() is enough for a page to have its answer.
class AnsweringNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification) override { co_return; }
    QCoro::Task<void> cancel(QString) override { co_return; }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return allowed; }
    QCoro::Task<bool> isAllowed() override { co_return allowed; }
    QCoro::Task<void> openSettings() override {
        ++opened;
        co_return;
    }
    EventStream<QString>& taps() override { return taps_; }
    bool allowed = true;
    // Counts the requests to open the system settings, as nothing visible happens here.
    int opened = 0;

private:
    EventStream<QString> taps_;
};

// The ids say nothing about the kind of chat to the code under test; that comes from the flags
// each test passes to chat(). By habit here, kGroupA to kGroupC are groups, kAnn is a direct chat
// and kNews a broadcast.
const QString kGroupA = QStringLiteral("!a:vantor.chat");
const QString kGroupB = QStringLiteral("!b:vantor.chat");
const QString kGroupC = QStringLiteral("!c:vantor.chat");
const QString kAnn = QStringLiteral("!ann:vantor.chat");
const QString kSaved = QStringLiteral("!saved:vantor.chat");
const QString kNews = QStringLiteral("!news:vantor.chat");

// First, so the notifier is there when the rig's providers are made.
struct NotifierHolder {
    std::shared_ptr<AnsweringNotifier> notifier = std::make_shared<AnsweringNotifier>();
};

// Bases are destroyed in reverse order too, so the holder keeps the notifier until the rig and its
// pages are gone.
struct NotifyRig : NotifierHolder, Rig {
    NotifyRig() : Rig({systemNotifierProvider.overrideWithValue(std::shared_ptr<SystemNotifier>(notifier))}) {}
    NotificationsSettingsScreen* open() {
        return push(new NotificationsSettingsScreen(notificationsSettingsUsesOf(container())));
    }
    // Gives the same marker for a missing row and for a row without a subtitle, so a failed
    // comparison prints a readable word instead of crashing on null.
    QString subtitleOf(const char* key) {
        auto* row = find<SettingsRowFrame>(QString::fromLatin1(key));
        return row && row->subtitle() ? *row->subtitle() : QStringLiteral("<none>");
    }
    // The switch has its own key beside that of its row: "notify-groups" is the row and
    // "notify-groups-switch" the switch in it.
    VantorSwitch* kindSwitch(const char* key) { return find<VantorSwitch>(QString::fromLatin1(key) + "-switch"); }
    void flip(VantorSwitch* s) {
        ASSERT_NE(s, nullptr);
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 2, s->height() / 2));
        settle();
    }
};

// A kind without exceptions shows the hint; otherwise the subtitle gives the state and the count.
// Muted groups A and B with groups on give "On, 2 exceptions", and the unmuted Ann adds nothing to
// private chats. A muted group still counts when its kind is off. The Russian rows use 2 and 5
// because those take different plural forms.
TEST(NotificationSettings, KindRowsCountExceptionsOfTheirKindInBothLanguages) {
    struct Case {
        const char* what;
        std::vector<ChatSummaryPtr> chats;
        bool groupsOn;
        bool russian;
        const char* groups;
        const char* privates;
    };
    const Case cases[] = {
        {"no chats", {}, true, false, "Tap to change", "Tap to change"},
        {"two muted groups, on",
         {chat(kGroupA, "A", false, true), chat(kGroupB, "B", false, true), chat(kAnn, "Ann", true)},
         true, false, "On, 2 exceptions", "Tap to change"},
        {"one muted group, off", {chat(kGroupA, "A", false, true)}, false, false, "Off, 1 exception", "Tap to change"},
        {"russian few", {chat(kGroupA, "A", false, true), chat(kGroupB, "B", false, true)}, true, true,
         "Включены, 2 исключения", "Нажмите для изменения"},
        {"russian many",
         {chat(kGroupA, "A", false, true), chat(kGroupB, "B", false, true), chat(kGroupC, "C", false, true),
          chat("!d:x", "D", false, true), chat("!e:x", "E", false, true)},
         false, true, "Отключены, 5 исключений", "Нажмите для изменения"},
        {"muted saved messages never count",
         {chat(kSaved, "Saved", true, true, false, true), chat(kAnn, "Ann", true, true)}, true, false, "Tap to change",
         "On, 1 exception"},
        {"a muted channel is not a group", {chat(kNews, "News", false, true, true)}, true, false, "Tap to change",
         "Tap to change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotifyRig rig;
        // Language, chats and rules are all in place before the page is opened, so its first texts
        // are already the ones compared.
        if (c.russian) rig.scope->setLocale(QLocale(QLocale::Russian));
        rig.service->setChats(c.chats);
        // The three values are enabled, preview and sound, in that order. Only the first varies
        // between the cases.
        rig.controller().setNotifyType(NotifyType::groups, {c.groupsOn, true, true});
        rig.open();
        EXPECT_EQ(rig.subtitleOf("notify-groups"), QString::fromUtf8(c.groups));
        EXPECT_EQ(rig.subtitleOf("notify-private"), QString::fromUtf8(c.privates));
        EXPECT_EQ(rig.kindSwitch("notify-groups")->value(), c.groupsOn);
    }
}

// The chat list is the empty one the service starts with, so there is nothing to warn about and
// the change is written without a question.
TEST(NotificationSettings, ASwitchWithoutExceptionsChangesTheKindAtOnce) {
    NotifyRig rig;
    rig.open();
    rig.flip(rig.kindSwitch("notify-channels"));
    EXPECT_EQ(rig.dialog(), nullptr) << "no notice without exceptions";
    EXPECT_FALSE(rig.settings().notify.channels.enabled);
    EXPECT_TRUE(rig.settings().notify.channels.preview) << "only enabled changes";
    EXPECT_FALSE(rig.kindSwitch("notify-channels")->value());
}

// Goes through the three ways out of the notice on one rig. The OK answer turns groups off; the
// two muted groups remain exceptions, so the next flips ask again, and neither viewing the
// exceptions nor dismissing turns the kind back on.
TEST(NotificationSettings, ASwitchWithExceptionsAsksFirst) {
    NotifyRig rig;
    rig.service->setChats({chat(kGroupA, "A", false, true), chat(kGroupB, "B", false, true)});
    rig.open();
    rig.flip(rig.kindSwitch("notify-groups"));
    ASSERT_NE(rig.dialog(), nullptr);
    EXPECT_TRUE(rig.settings().notify.groups.enabled) << "nothing changes before the answer";
    auto* text = rig.dialog()->findChild<QLabel*>(QStringLiteral("notify-exceptions-notice"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              QStringLiteral("Please note that 2 groups are listed as exceptions and won't be affected by this change."));
    rig.press(QStringLiteral("notify-switch-ok"));
    EXPECT_FALSE(rig.settings().notify.groups.enabled);
    EXPECT_TRUE(rig.service->mutesSent.empty()) << "both exceptions stay";

    // View Exceptions opens the kind's page and leaves the setting.
    rig.flip(rig.kindSwitch("notify-groups"));
    rig.press(QStringLiteral("notify-view-exceptions"));
    EXPECT_FALSE(rig.settings().notify.groups.enabled);
    // The cast proves that the press led to the page of a kind; its kind is then checked against
    // the row that was flipped.
    auto* page = qobject_cast<NotifyTypeScreen*>(rig.top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->kind(), NotifyType::groups);

    // Dismissed: nothing, and the switch shows the setting again.
    rig.stack->pop();
    settle();
    rig.flip(rig.kindSwitch("notify-groups"));
    rig.dismiss();
    EXPECT_FALSE(rig.settings().notify.groups.enabled);
    EXPECT_FALSE(rig.kindSwitch("notify-groups")->value());
}

// Needs no rig, as the text depends on language, kind and count alone. The Russian counts cover
// the three plural forms: 1 takes the singular, 3 the form for few, and 11 the form for many
// although it ends in 1.
TEST(NotificationSettings, NoticeTextsFollowKindAndPluralForm) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    struct Case {
        const AppLocalizations* l10n;
        NotifyType kind;
        int count;
        const char* text;
    };
    const Case cases[] = {
        {&en, NotifyType::private_, 1, "Please note that 1 chat is listed as an exception and won't be affected by this change."},
        {&en, NotifyType::channels, 3, "Please note that 3 channels are listed as exceptions and won't be affected by this change."},
        {&ru, NotifyType::groups, 1, "Учтите, что в списке исключений 1 группа, на которую не повлияет это изменение."},
        {&ru, NotifyType::private_, 3, "Учтите, что в списке исключений 3 чата, на которые не повлияет это изменение."},
        {&ru, NotifyType::channels, 11, "Учтите, что в списке исключений 11 каналов, на которые не повлияет это изменение."},
    };
    for (const Case& c : cases) EXPECT_EQ(exceptionNotice(*c.l10n, c.kind, c.count), QString::fromUtf8(c.text));
}

TEST(NotificationSettings, InAppSwitchesWriteTheirSettings) {
    NotifyRig rig;
    rig.open();
    rig.tap(QStringLiteral("inapp-sound"));
    EXPECT_FALSE(rig.settings().inAppSound);
    rig.tap(QStringLiteral("inapp-preview"));
    EXPECT_FALSE(rig.settings().inAppPreview);
    // Looked up again after the tap, and read from the widget, to show that the row follows the
    // stored setting and not just that the setting was written.
    EXPECT_FALSE(rig.find<SwitchRow>(QStringLiteral("inapp-preview"))->value());
}

// The layout and the push mode are provider overrides, so they have to be given when the scope is
// made. The page is opened in the constructor; a test that needs other chats or rules at opening
// cannot use this rig.
struct LayoutNotifyRig : NotifierHolder, Rig {
    LayoutNotifyRig(bool desktop, PushMode mode)
        : Rig({systemNotifierProvider.overrideWithValue(std::shared_ptr<SystemNotifier>(notifier)),
               desktopProvider.overrideWithValue(desktop), notifyPushModeProvider.overrideWithValue(mode)}) {
        push(new NotificationsSettingsScreen(notificationsSettingsUsesOf(container())));
    }
};

// The desktop layout has no delivery row at all. On the phone layout the row is there in each
// mode, while the stay-connected switch, its note and the battery row come and go together: they
// are shown for the modes unavailable, unknown and noPlayServices, and left out when push works.
TEST(NotificationSettings, ThePhoneLookAloneHasTheBackgroundSectionByItsPushMode) {
    struct Case {
        const char* what;
        bool desktop;
        PushMode mode;
        std::optional<QString> delivery;  // none: no section
        bool connectionRows;
    };
    const Case cases[] = {
        {"desktop: no section", true, PushMode::unavailable, std::nullopt, false},
        // This machine: no push service, the background connection serves.
        {"no push service here", false, PushMode::unavailable,
         QStringLiteral("Background connection: delivery through Google is not working"), true},
        {"checking", false, PushMode::unknown, QStringLiteral("Checking delivery through Google…"), true},
        {"no services", false, PushMode::noPlayServices,
         QStringLiteral("Background connection: this phone has no Google services"), true},
        {"push works: only the delivery row", false, PushMode::push,
         QStringLiteral("Through Google, even when the app is closed"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutNotifyRig rig(c.desktop, c.mode);
        auto* delivery = rig.find<InfoRow>(QStringLiteral("delivery"));
        // Fatal on purpose: the caption below reads the optional text, which is empty in the
        // desktop case, so row and text must agree first.
        ASSERT_EQ(delivery != nullptr, c.delivery.has_value());
        if (delivery) {
            EXPECT_EQ(delivery->valueText(), QStringLiteral("Notification delivery"));
            EXPECT_EQ(delivery->captionLines(1000), QStringList{*c.delivery});
            EXPECT_FALSE(delivery->tappable());
        }
        EXPECT_EQ(rig.find(QStringLiteral("stay-connected")) != nullptr, c.connectionRows);
        EXPECT_EQ(rig.find(QStringLiteral("stay-connected-note")) != nullptr, c.connectionRows);
        auto* battery = rig.find<InfoRow>(QStringLiteral("battery"));
        EXPECT_EQ(battery != nullptr, c.connectionRows);
        if (battery) {
            EXPECT_EQ(battery->captionLines(1000), QStringList{QStringLiteral("The system does not stop the app")});
            EXPECT_FALSE(battery->tappable()) << "nothing restricts the app here";
        }
    }
}

// The setting starts on. One tap stores off and a second stores on again, which shows that the
// switch writes the opposite of the current record and not a fixed value.
TEST(NotificationSettings, StayingConnectedIsStoredFromItsSwitch) {
    LayoutNotifyRig rig(false, PushMode::unavailable);
    EXPECT_TRUE(rig.find<SwitchRow>(QStringLiteral("stay-connected"))->value());
    rig.tap(QStringLiteral("stay-connected"));
    EXPECT_FALSE(rig.settings().stayConnected);
    EXPECT_FALSE(rig.find<SwitchRow>(QStringLiteral("stay-connected"))->value()) << "the page shows the record";
    rig.tap(QStringLiteral("stay-connected"));
    EXPECT_TRUE(rig.settings().stayConnected);
}

// Asks the text function directly, so the Russian captions are checked without opening a page.
TEST(NotificationSettings, TheDeliveryCaptionsInRussian) {
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    EXPECT_EQ(notifyDeliveryText(ru, PushMode::push), QStringLiteral("Через Google, даже когда приложение закрыто"));
    EXPECT_EQ(notifyDeliveryText(ru, PushMode::unavailable),
              QStringLiteral("Фоновое соединение: доставка через Google не работает"));
    EXPECT_EQ(ru.text("notifyBackground"), QStringLiteral("Работа в фоне"));
}

TEST(NotificationSettings, ThePermissionRowShowsTheSystemsAnswerAndOpensItsSettings) {
    // A fresh rig for each answer, since the flag has to be set before the page opens and the
    // count of opened settings has to start at zero.
    for (const bool allowed : {true, false}) {
        NotifyRig rig;
        rig.notifier->allowed = allowed;
        auto* page = rig.open();
        // The page keeps the answer as an optional, because it arrives from a task; open() has
        // settled by now, so it must be filled.
        EXPECT_EQ(page->allowed(), std::optional<bool>(allowed));
        auto* row = rig.find<TintedInfoRow>(QStringLiteral("notif-permission"));
        ASSERT_NE(row, nullptr);
        const QStringList caption = row->captionLines(1000);
        ASSERT_EQ(caption.size(), 1);
        EXPECT_EQ(caption.front(), allowed ? QStringLiteral("Notifications are allowed")
                                           : QStringLiteral("Notifications are blocked. Tap to open the system settings"));
        // An allowed state uses the subtitle colour of the theme, or the secondary text colour
        // where the theme gives none; a blocked one uses the danger colour.
        EXPECT_EQ(row->captionColor(), allowed ? Theme::of(row).text.rowSubtitle.colorOr(Theme::of(row).colors.textSecondary)
                                               : Theme::of(row).colors.danger);
        rig.tap(row);
        EXPECT_EQ(rig.notifier->opened, 1) << "in every state";
    }
}

// Ann is on the always-notify list but not muted, so the reset sends no call for her. Group A and
// the channel are muted and get one unmute each, in list order. Her entry goes with the rules,
// which end equal to freshly made ones.
TEST(NotificationSettings, ResetUnmutesTheMutedChatsThenTheRules) {
    NotifyRig rig;
    rig.service->setChats({chat(kGroupA, "A", false, true), chat(kAnn, "Ann", true), chat(kNews, "News", false, true, true)});
    rig.controller().setNotifyType(NotifyType::private_, {false, false, true});
    rig.controller().setAlwaysNotify(kAnn, true);
    rig.open();
    rig.tap(QStringLiteral("notify-reset"));
    // The first round is declined to show that the question comes before any call; the second then
    // starts from untouched state.
    rig.dismiss();
    EXPECT_TRUE(rig.service->mutesSent.empty()) << "declined: nothing";
    rig.tap(QStringLiteral("notify-reset"));
    rig.press(QStringLiteral("confirm"));
    EXPECT_EQ(rig.service->mutesSent, (std::vector<std::pair<QString, bool>>{{kGroupA, false}, {kNews, false}}));
    EXPECT_EQ(rig.settings().notify, NotifyRules{});
    EXPECT_EQ(rig.snack(), QStringLiteral("All notification settings reset to default"));
}

// Groups are off beforehand so that a reset of the rules would show: the default is on, and
// finding them still off means the failed unmute stopped the reset before it reached the rules.
TEST(NotificationSettings, AFailedResetKeepsTheRulesAndShowsNoSuccess) {
    NotifyRig rig;
    rig.service->setChats({chat(kGroupA, "A", false, true)});
    rig.controller().setNotifyType(NotifyType::groups, {false, true, true});
    rig.service->muteFails = true;
    rig.open();
    rig.tap(QStringLiteral("notify-reset"));
    rig.press(QStringLiteral("confirm"));
    EXPECT_FALSE(rig.settings().notify.groups.enabled);
    EXPECT_NE(rig.snack(), QStringLiteral("All notification settings reset to default"));
    // The comparison above would also hold with no snack at all, so the presence of one is checked
    // separately.
    EXPECT_TRUE(rig.snack().has_value()) << "the failure is shown";
}

// ---- one kind

struct TypeRig : NotifyRig {
    NotifyTypeScreen* page = nullptr;
    // Opens the main page first and the kind's page over it, so the stack is as deep as when a
    // user comes through the row.
    void openKind(NotifyType kind) {
        open();
        page = push(new NotifyTypeScreen(notifyTypeUsesOf(container()), kind));
    }
    // A chat that is no exception has no line, so "<absent>" is how the tests see that one has
    // gone.
    QString subtitleOfException(const QString& room) {
        auto* line = find<ChatLine>(QStringLiteral("notify-exception-") + room);
        return line && line->subtitle() ? *line->subtitle() : QStringLiteral("<absent>");
    }
    // Goes through the picker as a user does. The chat has to be one the picker offers; for
    // another there is no line to tap and the step fails.
    void pick(const QString& room) {
        tap(QStringLiteral("notify-add-exception"));
        ASSERT_NE(qobject_cast<ExceptionPicker*>(top()), nullptr);
        tap(QStringLiteral("notify-pick-") + room);
    }
};

// With the kind on, being muted is what makes a chat an exception. Picking A sends a mute and its
// line reads "Muted"; the toggle sends the unmute, after which A follows its kind again and the
// line goes. The always-notify list is not involved.
TEST(NotifyTypePage, WithTheKindOnAnAddedGroupIsMutedAndItsToggleEndsIt) {
    TypeRig rig;
    rig.service->setChats({chat(kGroupA, "A", false), chat(kAnn, "Ann", true)});
    rig.openKind(NotifyType::groups);
    EXPECT_EQ(rig.find(QStringLiteral("notify-delete-exceptions")), nullptr) << "no exceptions yet";
    rig.pick(kGroupA);
    EXPECT_EQ(rig.top(), rig.page) << "the picker left";
    EXPECT_EQ(rig.service->mutesSent, (std::vector<std::pair<QString, bool>>{{kGroupA, true}}));
    EXPECT_EQ(rig.subtitleOfException(kGroupA), QStringLiteral("Muted"));
    EXPECT_NE(rig.find(QStringLiteral("notify-delete-exceptions")), nullptr);

    rig.tap(QStringLiteral("notify-exception-") + kGroupA);
    ASSERT_NE(rig.dialog<ActionSheet>(), nullptr);
    EXPECT_EQ(rig.dialog<ActionSheet>()->findChild<SheetRow*>(QStringLiteral("exception-toggle"))->text(), QString());
    rig.press(QStringLiteral("exception-toggle"));
    EXPECT_EQ(rig.service->mutesSent.back(), (std::pair<QString, bool>{kGroupA, false}));
    EXPECT_FALSE(rig.settings().notify.always.count(kGroupA));
    EXPECT_EQ(rig.subtitleOfException(kGroupA), QStringLiteral("<absent>")) << "no longer an exception";
}

// With the kind off, the exception is an entry in the always-notify list. Picking A sends an
// unmute, though A was not muted, and then adds the entry. The toggle sends the same unmute again
// and removes the entry, so the calls look alike and the list tells the two steps apart.
TEST(NotifyTypePage, WithTheKindOffAnAddedGroupNotifiesAndItsToggleEndsIt) {
    TypeRig rig;
    rig.service->setChats({chat(kGroupA, "A", false)});
    rig.controller().setNotifyType(NotifyType::groups, {false, true, true});
    rig.openKind(NotifyType::groups);
    rig.pick(kGroupA);
    EXPECT_EQ(rig.service->mutesSent, (std::vector<std::pair<QString, bool>>{{kGroupA, false}}));
    EXPECT_TRUE(rig.settings().notify.always.count(kGroupA));
    EXPECT_EQ(rig.subtitleOfException(kGroupA), QStringLiteral("Unmuted"));
    rig.tap(QStringLiteral("notify-exception-") + kGroupA);
    rig.press(QStringLiteral("exception-toggle"));
    EXPECT_EQ(rig.service->mutesSent.back(), (std::pair<QString, bool>{kGroupA, false})) << "kind off: the server stays unmuted";
    EXPECT_FALSE(rig.settings().notify.always.count(kGroupA));
    EXPECT_EQ(rig.subtitleOfException(kGroupA), QStringLiteral("<absent>"));
}

TEST(NotifyTypePage, ARefusedMuteLeavesTheSettingsAndShowsTheFailure) {
    TypeRig rig;
    rig.service->setChats({chat(kGroupA, "A", false)});
    rig.controller().setNotifyType(NotifyType::groups, {false, true, true});
    rig.openKind(NotifyType::groups);
    // Set after the page is open, so that the mute is the step that fails.
    rig.service->muteFails = true;
    rig.pick(kGroupA);
    EXPECT_FALSE(rig.settings().notify.always.count(kGroupA)) << "written only after the server took it";
    EXPECT_TRUE(rig.snack().has_value());
    EXPECT_EQ(rig.subtitleOfException(kGroupA), QStringLiteral("<absent>"));
    EXPECT_FALSE(rig.page->scaffold()->busy()) << "the busy line ends with the failure";
}

// The values are enabled, preview and sound. The preview tap turns {true, true, true} into {true,
// false, true}; the other two taps bring all three to false, each leaving alone what the earlier
// ones wrote.
TEST(NotifyTypePage, SwitchesChangeOnlyTheirField) {
    TypeRig rig;
    rig.openKind(NotifyType::private_);
    EXPECT_EQ(rig.page->scaffold()->title(), QStringLiteral("Private Chats"));
    rig.tap(QStringLiteral("notify-preview"));
    EXPECT_EQ(rig.settings().notify.privateChats, (NotifyTypeSettings{true, false, true}));
    rig.tap(QStringLiteral("notify-sound"));
    rig.tap(QStringLiteral("notify-enabled"));
    EXPECT_EQ(rig.settings().notify.privateChats, (NotifyTypeSettings{false, false, false}));
    EXPECT_EQ(rig.dialog(), nullptr) << "no notice on this page";
}

// The first round clears both groups in list order, after which the delete row goes, as no
// exception is left. The second round mutes them again and lets the service refuse.
TEST(NotifyTypePage, DeleteAllClearsEachInOrderAndStopsAtTheFirstFailure) {
    TypeRig rig;
    rig.service->setChats({chat(kGroupA, "A", false, true), chat(kGroupB, "B", false, true)});
    rig.openKind(NotifyType::groups);
    rig.tap(QStringLiteral("notify-delete-exceptions"));
    rig.press(QStringLiteral("confirm"));
    EXPECT_EQ(rig.service->mutesSent, (std::vector<std::pair<QString, bool>>{{kGroupA, false}, {kGroupB, false}}));
    EXPECT_EQ(rig.find(QStringLiteral("notify-delete-exceptions")), nullptr);

    // The record is emptied so that the count below covers the second round alone.
    rig.service->mutesSent.clear();
    rig.service->setChats({chat(kGroupA, "A", false, true), chat(kGroupB, "B", false, true)});
    // The page is already open this time, so it needs a turn to show the delete row again before
    // it can be tapped.
    settle();
    rig.service->muteFails = true;
    rig.tap(QStringLiteral("notify-delete-exceptions"));
    rig.press(QStringLiteral("confirm"));
    // The service records a call before it refuses it, so one entry means A was tried and B never
    // was.
    EXPECT_EQ(rig.service->mutesSent.size(), 1u) << "the first failure ends the loop";
}

// Each kind is offered its own chats, less those that are exceptions already. For groups, B is on
// the always-notify list and C is muted, which leaves A. The saved chat carries neither the direct
// nor the broadcast flag here, so it would pass for a group if its saved flag were not looked at.
TEST(NotifyTypePage, ThePickerOffersOnlyChatsThatCanBecomeExceptions) {
    NotifyRules rules;
    // Each call returns the changed rules, so the result has to be assigned; the groups setting
    // and the entry for B are both in it.
    rules = rules.withType(NotifyType::groups, {false, true, true}).withAlways(kGroupB, true);
    const std::vector<ChatSummaryPtr> chats{chat(kSaved, "Saved", false, false, false, true), chat(kGroupA, "A", false),
                                            chat(kGroupB, "B", false), chat(kGroupC, "C", false, true),
                                            chat(kAnn, "Ann", true), chat(kNews, "News", false, false, true)};
    struct Case {
        NotifyType kind;
        std::vector<QString> offered;
    };
    const Case cases[] = {
        {NotifyType::groups, {kGroupA}},
        {NotifyType::private_, {kAnn}},
        {NotifyType::channels, {kNews}},
    };
    for (const Case& c : cases) {
        std::vector<QString> ids;
        for (const auto& candidate : exceptionCandidates(c.kind, chats, rules)) ids.push_back(candidate->id);
        EXPECT_EQ(ids, c.offered);
    }

    // The same rule seen on the page: the one group is already muted, so the picker has nothing to
    // offer and says so instead of showing an empty list.
    TypeRig rig;
    rig.service->setChats({chat(kGroupA, "A", false, true)});
    rig.openKind(NotifyType::groups);
    rig.tap(QStringLiteral("notify-add-exception"));
    ASSERT_NE(rig.find<QLabel>(QStringLiteral("notify-pick-none")), nullptr);
    EXPECT_EQ(rig.find<QLabel>(QStringLiteral("notify-pick-none"))->text(), QStringLiteral("No chats to add"));
}

// A meets both conditions for an exception at once. It must give one line, not two, and the mute
// decides the wording, since "Unmuted" would be untrue for a muted chat.
TEST(NotifyTypePage, AChatMutedAndListedCountsOnceAsMuted) {
    TypeRig rig;
    rig.service->setChats({chat(kGroupA, "A", false, true)});
    rig.controller().setAlwaysNotify(kGroupA, true);
    rig.openKind(NotifyType::groups);
    EXPECT_EQ(rig.page->exceptions().size(), 1u);
    EXPECT_EQ(rig.subtitleOfException(kGroupA), QStringLiteral("Muted"));
}

} // namespace
} // namespace tolm::account_test
