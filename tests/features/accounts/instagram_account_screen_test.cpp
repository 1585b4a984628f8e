// The Instagram account page as a user meets it: Connect only with a web
// login bound, a closed web login showing nothing, the account view with
// the username and the confirm note, and the state line's colour.

#include "features/accounts/instagram_account_screen.h"

#include "features/accounts/whatsapp_page_rig.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::account_pages {
namespace {

using accounts::InstagramScreen;
using accounts::StateTone;

TEST(InstagramScreen, ConnectOnlyWithAWebLogin) {
    for (const bool bound : {true, false}) {
        Rig rig(ChatNetwork::instagram, bound);
        rig.bridge.then(noLogin());
        rig.open<InstagramScreen>();
        EXPECT_EQ(rig.find(QStringLiteral("instagram-connect")) != nullptr, bound);
    }
}

TEST(InstagramScreen, ConnectRunsTheWebLoginAndAClosedOneShowsNothing) {
    Rig rig(ChatNetwork::instagram);
    rig.bridge.then(noLogin());
    rig.open<InstagramScreen>();
    InstagramStep step;
    step.loginId = QStringLiteral("IG");
    step.stepId = QStringLiteral("fi.mau.meta.cookies");
    rig.service.logins.instagramStarts.then(step);
    rig.service.logins.instagramCancels.then(scripted::None{});
    QTest::mouseClick(rig.find<QAbstractButton>(QStringLiteral("instagram-connect")), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.web->asked, 1);
    EXPECT_EQ(*rig.service.logins.proxyCloses, 1);
    EXPECT_EQ(rig.service.logins.instagramCancelled.size(), 1u);
    EXPECT_FALSE(rig.find(QStringLiteral("instagram-connect-error")));
    EXPECT_TRUE(rig.find<QAbstractButton>(QStringLiteral("instagram-connect"))->isEnabled());
}

TEST(InstagramScreen, AccountViewShowsTheUsernameAndTheConfirmNote) {
    Rig rig(ChatNetwork::instagram);
    rig.bridge.then(withLogin(BridgeLoginState::confirm));
    rig.open<InstagramScreen>();
    auto* header = rig.stack.top()->findChild<ProfileHeader*>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->options().title, QStringLiteral("Anna"));
    EXPECT_EQ(header->options().subtitle, QStringLiteral("@anna"));
    auto* state = rig.find<InfoRow>(QStringLiteral("instagram-state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->valueText(), QStringLiteral("Confirm the login in Instagram"));
    EXPECT_EQ(state->property("tone").toInt(), static_cast<int>(StateTone::danger));
    EXPECT_TRUE(rig.find(QStringLiteral("instagram-confirm")));
}

TEST(InstagramScreen, NoUsernameNoSubtitle) {
    Rig rig(ChatNetwork::instagram);
    rig.bridge.then(withLogin(BridgeLoginState::phoneOffline, QStringLiteral("Anna"), QString()));
    rig.open<InstagramScreen>();
    auto* header = rig.stack.top()->findChild<ProfileHeader*>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->options().subtitle, std::nullopt);
    auto* state = rig.find<InfoRow>(QStringLiteral("instagram-state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->valueText(), QStringLiteral("Connected"));
    EXPECT_EQ(state->property("tone").toInt(), static_cast<int>(StateTone::usual));
}

} // namespace
} // namespace tolm::test::account_pages
