// The blocked users and devices pages on the real home server: a person
// blocked and unblocked from the page lands in the account's ignore list and
// leaves it; this device renamed from the page carries the new name on the
// server; another session that the server does not end stays listed, and
// the page says so instead of reporting it ended.
#include "support/service_rig.h"

#include "data/providers.h"
#include "features/settings/blocked_users_screen.h"
#include "features/settings/devices_screen.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace account_pages_live_cases {

// Signs a new user in on the home server and shows a page stack that works through that user's
// client. The tests act on the widgets but read the outcome from the server with separate
// requests, so a page that changed only its own display would fail.
class AccountPagesLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // Stops when the base set-up skipped or failed, as everything below needs the server.
        // TearDown still runs then, and resetting the empty pointers does nothing.
        if (IsSkipped() || HasFatalFailure()) return;
        me = std::make_unique<ServiceRig>(hs());
        run(me->make().session().init());
        // A new name for each test keeps ignore lists and devices of other runs out of the checks.
        localpart = Homeserver::uniqueLocalpart(QStringLiteral("keeper"));
        me->signIn(localpart);
        // Short pauses between syncs bring a server-side change back to the page well within the
        // waiting limit.
        me->client().setSyncSpacing(100ms);
        // The empty deleter only lends the service: the rig keeps owning it, so the scope has to
        // be gone before the rig.
        std::shared_ptr<ChatService> service(me->service.get(), [](ChatService*) {});
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(service),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(me->clock))});
        auto* root = new QWidget;
        scope->setChild(root);
        auto* column = new QVBoxLayout(root);
        stack = new PageStack(root);
        column->addWidget(stack);
        stack->push(new QWidget);
        scope->resize(390, 1200);
        // The widgets count as shown and are laid out, but no window appears on the screen.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // Dialogs left open, for instance by a check that failed halfway, are rejected first. The
    // scope goes next and the rig last, because the scope holds the borrowed service.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        scope.reset();
        me.reset();
    }

    // Waits for a condition that depends on server replies and returns false when the limit
    // passes, so callers have to check the result.
    template <class Pred>
    bool until(Pred pred, int limitMs = 30000) {
        return me->until(pred, 50ms, limitMs);
    }
    // Looks at the top page only. Finding a row of the list page therefore also shows that the
    // picker above it has closed.
    QWidget* find(const QString& key) { return stack->top() ? stack->top()->findChild<QWidget*>(key) : nullptr; }
    // Delivers the click and the events already queued, but does not wait for the server; whatever
    // follows from a reply needs until.
    void tap(const QString& key) {
        QWidget* w = find(key);
        ASSERT_NE(w, nullptr) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        QApplication::processEvents();
    }
    QDialog* dialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    // The dialog may open some time after the tap, so it is waited for before its button is looked
    // up.
    void press(const QString& key) {
        ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
        auto* button = dialog()->findChild<QAbstractButton*>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        QApplication::processEvents();
    }
    // A reply that is not ok counts as an empty list, because the server answers with an error
    // while the user has no such entry.
    nlohmann::json ignored() {
        const RawReply reply = hs().request("GET", QStringLiteral("/_matrix/client/v3/user/%1/account_data/m.ignored_user_list")
                                                       .arg(Homeserver::segment(me->client().userId())),
                                            {}, std::nullopt, me->accessToken());
        return reply.ok() ? reply.json().value("ignored_users", nlohmann::json::object()) : nlohmann::json::object();
    }
    nlohmann::json devices() {
        return hs().call("GET", QStringLiteral("/_matrix/client/v3/devices"), std::nullopt, me->accessToken())
            .value("devices", nlohmann::json::array());
    }
    // nullopt means the server does not list the device; an empty string means it is listed
    // without a name.
    std::optional<QString> deviceName(const QString& id) {
        for (const auto& d : devices())
            if (d.value("device_id", "") == id.toStdString())
                return QString::fromStdString(d.value("display_name", std::string()));
        return std::nullopt;
    }

    // Declared before the scope, so that the scope is destroyed first even without the explicit
    // resets.
    std::unique_ptr<ServiceRig> me;
    QString localpart;
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
};

TEST_F(AccountPagesLive, BlockingFromThePageReachesTheIgnoreListAndUnblockingLeavesIt) {
    // The second person is logged in first, so the id typed into the picker belongs to a real
    // account.
    const HomeserverLogin other = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("pest")));
    stack->push(new BlockedUsersScreen(blockedUsersUsesOf(scope->container())));
    ASSERT_TRUE(until([&] { return find(QStringLiteral("blocked-empty")) != nullptr; }));

    tap(QStringLiteral("blocked-add"));
    auto* picker = qobject_cast<BlockPicker*>(stack->top());
    ASSERT_NE(picker, nullptr);
    picker->setQuery(other.userId);
    ASSERT_TRUE(until([&] { return find(QStringLiteral("block-pick-") + other.userId) != nullptr; }));
    tap(QStringLiteral("block-pick-") + other.userId);
    press(QStringLiteral("confirm"));
    ASSERT_TRUE(until([&] { return find(QStringLiteral("blocked-") + other.userId) != nullptr; }))
        << "the page lists the person once the server took it";
    EXPECT_TRUE(ignored().contains(other.userId.toStdString()));
    EXPECT_EQ(SnackHost::of(stack)->current(), QStringLiteral("User blocked."));

    // The same row that proved the block now opens the dialog to undo it. The list is read from
    // the server again afterwards, since an empty page alone would not show that the entry is gone
    // there.
    tap(QStringLiteral("blocked-") + other.userId);
    press(QStringLiteral("blocked-unblock"));
    ASSERT_TRUE(until([&] { return find(QStringLiteral("blocked-empty")) != nullptr; }));
    EXPECT_FALSE(ignored().contains(other.userId.toStdString()));
}

TEST_F(AccountPagesLive, DevicesListTheSessionsRenameThisOneAndNeverFakeAnEnd) {
    // A second login of the same user under a fixed device id, so the name of its row is known in
    // advance.
    hs().loginWithJwt(localpart, QStringLiteral("SECONDSESSION"));
    const QString mine = me->client().deviceId();
    auto* page = new DevicesScreen(devicesUsesOf(scope->container()));
    stack->push(page);
    ASSERT_TRUE(until([&] {
        return find(QStringLiteral("device-") + mine) && find(QStringLiteral("device-SECONDSESSION"));
    }));

    tap(QStringLiteral("device-") + mine);
    ASSERT_TRUE(until([&] { return qobject_cast<TextPromptDialog*>(dialog()) != nullptr; }));
    auto* prompt = qobject_cast<TextPromptDialog*>(dialog());
    prompt->setText(QStringLiteral("Work desk"));
    prompt->save();
    // The server's name is checked before the row's: the first proves that the rename was sent,
    // the second that the page took it over.
    ASSERT_TRUE(until([&] { return deviceName(mine) == QStringLiteral("Work desk"); }));
    ASSERT_TRUE(until([&] {
        auto* row = qobject_cast<InfoRow*>(find(QStringLiteral("device-") + mine));
        return row && row->valueText() == QStringLiteral("Work desk");
    }));

    // Ending another session goes to the directory service, which this test
    // server does not run: the session stays, and the page shows that.
    tap(QStringLiteral("device-SECONDSESSION"));
    press(QStringLiteral("confirm"));
    // Either the note or a message will do as the page's answer. The checks below then make sure
    // that the session is still there on both sides and that the page is no longer waiting.
    ASSERT_TRUE(until([&] {
        return find(QStringLiteral("devices-unknown-note")) != nullptr || SnackHost::of(stack)->current().has_value();
    }));
    EXPECT_TRUE(deviceName(QStringLiteral("SECONDSESSION")).has_value()) << "still signed in on the server";
    EXPECT_NE(find(QStringLiteral("device-SECONDSESSION")), nullptr) << "and still listed";
    EXPECT_FALSE(page->scaffold()->busy());
}

} // namespace account_pages_live_cases
