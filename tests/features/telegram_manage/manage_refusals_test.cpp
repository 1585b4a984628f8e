// Every Telegram management action against the scripted bridge, each
// refusal as the user reads it: the bridge's answer becomes the chat
// service's failure, and runManage shows its text (or switches the chat's
// management off when the bridge lacks the route).

#include "features/telegram_manage/run_manage.h"

#include "base/registry/registry.h"
#include "data/bridges/telegram_chat_routes.h"
#include "features/telegram_manage/manage_off.h"
#include "l10n/app_localizations.h"
#include "telegram_routes_rig.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QVBoxLayout>

namespace tolm::manage_refusals_cases {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Serves both as the room the calls name and as the entry expected in the off set when a per-chat
// route turns out to be missing.
const QString kRoom = QStringLiteral("!tg:hs.test");
const TelegramPeerRef kAnn{QStringLiteral("5"), std::nullopt, std::nullopt};

// One row of the action table. The route must be the one that run posts to, because the test
// scripts its answer for that route before it starts the action.
struct Action {
    const char* name;
    QString route;
    QString chat;  // what runManage is told: the room, or "*" for making a chat
    // Takes the client as a parameter, so the table can be built outside the fixture that owns it.
    std::function<QCoro::Task<void>(TelegramBridgeClient&)> run;
};

std::vector<Action> actions() {
    return {
        {"add members", QStringLiteral("chat/members/add"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             // The task sits in a local and is then moved into co_await. Whatever the call yields
             // is dropped there, which lets actions with different results share the one
             // Task<void> shape.
             auto call = c.addMembers(kRoom, {kAnn}, std::nullopt);
             co_await std::move(call);
         }},
        {"remove member", QStringLiteral("chat/members/remove"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             auto call = c.removeMember(kRoom, kAnn, true, std::nullopt);
             co_await std::move(call);
         }},
        {"restrict member", QStringLiteral("chat/members/restrict"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             auto call = c.restrictMember(kRoom, kAnn, {TelegramMemberRight::send}, std::nullopt, std::nullopt);
             co_await std::move(call);
         }},
        {"set admin", QStringLiteral("chat/admins/set"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             auto call = c.setAdmin(kRoom, kAnn, TelegramAdminRights{TelegramAdminRight::pin}, std::nullopt,
                                    std::nullopt);
             co_await std::move(call);
         }},
        {"permissions", QStringLiteral("chat/permissions"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             auto call = c.setPermissions(kRoom, {TelegramMemberRight::send}, 30s, std::nullopt);
             co_await std::move(call);
         }},
        {"edit", QStringLiteral("chat/edit"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             auto call = c.editChat(kRoom, QStringLiteral("about"), QStringLiteral("club_name"), std::nullopt);
             co_await std::move(call);
         }},
        {"new link", QStringLiteral("chat/link"), kRoom,
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             auto call = c.revokeLink(kRoom, std::nullopt);
             co_await std::move(call);
         }},
        {"make a chat", QStringLiteral("chats/create"), QString::fromLatin1(kManageOffAll),
         [](TelegramBridgeClient& c) -> QCoro::Task<void> {
             // A chat being made has no room id yet, so this row's chat is kManageOffAll. On a 404
             // the off set must then hold that one marker and no room.
             auto call = telegram_chats::create(c, TelegramNewChat::group, QStringLiteral("Club"), QString(),
                                                std::nullopt, {kAnn});
             co_await std::move(call);
         }},
    };
}

// One scripted answer with its outcome. The text field also picks the branch of the test: a value
// means an error is shown, nullopt means management goes off.
struct Refusal {
    const char* name;
    int status;
    Json body;
    // The text shown; none: nothing is shown and the chat's management goes off.
    std::optional<QString> text;
};

// Some texts are written out and pin the exact wording. Others come from chatErrorText and pin
// which ChatError the answer turns into, so a reworded translation doesn't break those rows.
std::vector<Refusal> refusals(const AppLocalizations& en) {
    const auto refused = [](const char* code) {
        Json body = {{"errcode", "VANTOR.TG_REFUSED"}};
        // A null code leaves tg_error out of the body altogether, which is how the "no code" row
        // gets the general text without a second line.
        if (code) body["tg_error"] = code;
        return body;
    };
    // Status and body together decide the outcome. A 400 goes by its tg_error, and a code without
    // a text of its own is appended on a second line. The 429 carries its wait, 30000 ms, into the
    // message. Both 404 rows show nothing, whichever errcode they bring.
    return {
        {"privacy", 400, refused("USER_PRIVACY_RESTRICTED"),
         QStringLiteral("Sorry, you can't add this user to groups because of user's privacy settings.")},
        {"admin required", 400, refused("CHAT_ADMIN_REQUIRED"), QStringLiteral("You don't have permission")},
        {"full", 400, refused("USERS_TOO_MUCH"), QStringLiteral("Sorry, this group is already full.")},
        {"no code", 400, refused(nullptr), QStringLiteral("An error occurred.")},
        {"a code the table lacks", 400, refused("TOPIC_NOT_MODIFIED"),
         QStringLiteral("An error occurred.\nTOPIC_NOT_MODIFIED")},
        {"name taken", 400, refused("USERNAME_OCCUPIED"), chatErrorText(en, ChatError::telegramUsernameTaken)},
        {"name invalid", 400, refused("USERNAME_INVALID"), chatErrorText(en, ChatError::telegramUsernameInvalid)},
        {"flood with a wait", 429, Json{{"retry_after_ms", 30000}},
         chatErrorText(en, ChatError::telegramFlood, std::chrono::milliseconds(30000))},
        {"no right", 403, Json{{"errcode", "VANTOR.NO_RIGHT"}}, chatErrorText(en, ChatError::telegramNoRight)},
        {"bridge down", 503, Json::object(), chatErrorText(en, ChatError::telegramUnavailable)},
        {"not a chat of the bridge", 404, Json{{"errcode", "VANTOR.NOT_A_CHAT"}}, std::nullopt},
        {"no such route", 404, Json{{"errcode", "M_UNRECOGNIZED"}}, std::nullopt},
    };
}

class ManageRefusalsTest : public test::TelegramRoutesRig {};

// Runs the full cross product, 8 actions by 12 refusals, so 96 combinations, each naming its pair
// in the trace.
TEST_F(ManageRefusalsTest, EveryActionShowsEachRefusalInTheUsersWords) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    for (const Action& action : actions()) {
        for (const Refusal& refusal : refusals(en)) {
            SCOPED_TRACE(std::string(action.name) + ", " + refusal.name);
            // A new scope for each pair keeps the off set and the snack bar from carrying over.
            // Without it the checks for an empty set or no snack would see what an earlier refusal
            // left.
            ProviderScope scope{{}};
            auto* theme = new ThemeScope(Theme::light(false));
            scope.setChild(theme);
            auto* screen = new QWidget(theme);
            (new QVBoxLayout(theme))->addWidget(screen);
            scope.resize(390, 600);
            // Must be set before show(): the widgets then go through showing and layout without a
            // window appearing on the screen.
            scope.setAttribute(Qt::WA_DontShowOnScreen);
            scope.show();

            // The answer has to be in place before the action runs, since the request is made
            // inside runManage.
            answer("POST", action.route, refusal.body, refusal.status);
            const auto run = action.run;
            // A local reference, because a lambda can't capture the fixture's member by name; run
            // is copied into the closure beside it.
            TelegramBridgeClient& bridge = client;
            const bool done = test::run(
                runManage(screen, manageUses(scope.container()), action.chat, [run, &bridge] { return run(bridge); }));
            // False in both branches: a refused action counts as not done whether or not the user
            // is shown a text.
            EXPECT_FALSE(done);
            const SnackHost* snacks = SnackHost::of(screen);
            const std::set<QString> off = scope.container().read(telegramManageOffProvider);
            if (refusal.text) {
                // Stops here when no snack is up, since the next line dereferences it.
                ASSERT_TRUE(snacks->current());
                EXPECT_EQ(*snacks->current(), *refusal.text);
                EXPECT_EQ(snacks->currentKey(), QStringLiteral("manage-error"));
                // A refusal with a text must leave management on, so the user can try again.
                EXPECT_TRUE(off.empty());
            } else {
                EXPECT_FALSE(snacks->current());
                // Compares the whole set: exactly this action's chat goes off, and no other entry
                // comes with it.
                EXPECT_EQ(off, std::set<QString>{action.chat});
            }
        }
    }
}

} // namespace
} // namespace tolm::manage_refusals_cases
