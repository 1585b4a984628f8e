// The root view starts the account's drafts on every sign-in (once the own
// profile names the user) and for nobody on sign-out; pending forwards start
// again empty each time.

#include "app/vantor_chat_app.h"

#include "base/clock.h"
#include "data/drafts_controller.h"
#include "data/forwarding.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tolm::drafts_binding_cases {
namespace {

// The session, groups, profile and drafts parts are all answered by this one object. The cases
// steer it through the login feed and the own profile.
class AccountService final : public NotBuiltSession,
                             public NotBuiltGroup,
                             public NotBuiltProfile,
                             public NotBuiltDraft,
                             public NotBuiltChatService {
public:
    AccountService() {
        Answers answers;
        answers.session = this;
        answers.groups = this;
        answers.profile = this;
        answers.drafts = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    Feed<ConnectionStatus>& connectionStatus() override { return status_; }
    FeedPtr<UserProfile> watchOwnProfile() override { return profile_; }
    FeedPtr<std::map<QString, ChatDraft>> watchDrafts() override { return server_; }

    // A fresh profile feed goes in before the login is announced, so a listener that asks for the
    // own profile on that signal can't get the previous account's feed. For "@ann:hs" the login
    // arrives while the profile is still blank, and the user follows in a second emission.
    void signIn(const QString& user) {
        profile_ = std::make_shared<Feed<UserProfile>>(UserProfile{});
        loggedIn_.emit(true);
        // The profile names the user a little later.
        profile_->emit(UserProfile{user, {}, {}, {}});
    }

    Feed<bool> loggedIn_{false};
    Feed<ConnectionStatus> status_{ConnectionStatus::connecting};
    FeedPtr<UserProfile> profile_ = std::make_shared<Feed<UserProfile>>(UserProfile{});
    // Starts without a value and nothing in this test emits on it, so the texts a step sees come
    // from what was saved locally.
    FeedPtr<std::map<QString, ChatDraft>> server_ = std::make_shared<Feed<std::map<QString, ChatDraft>>>();
};

class KeptDrafts final : public DraftStore {
public:
    const std::optional<QString>& initial() const override { return text; }
    QCoro::Task<void> save(QString document) override {
        // QCoro tasks run at once up to their first suspension, and there is none here, so the
        // text is in place when save() returns.
        text = document;
        co_return;
    }
    std::optional<QString> text;
};

ChatDraft draftOf(const QString& text) {
    ChatDraft d;
    d.text = text;
    d.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    return d;
}

const QString kChat = QStringLiteral("!room:hs");

TEST(DraftsBinding, EachSignInShowsOnlyItsAccountsDrafts) {
    auto service = std::make_shared<AccountService>();
    auto store = std::make_shared<KeptDrafts>();
    // The controller gets the store by reference. The deleter holds a shared pointer to it, so the
    // store outlives the controller whoever drops the last handle.
    auto drafts = std::shared_ptr<DraftsController>(new DraftsController(*store),
                                                    [store](DraftsController* d) { delete d; });
    auto forwards = std::make_shared<ForwardDrafts>();
    std::vector<Override> overrides;
    overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
    overrides.push_back(clockProvider.overrideWithValue(std::make_shared<test::FakeClock>()));
    overrides.push_back(draftsControllerProvider.overrideWithValue(drafts));
    overrides.push_back(forwardDraftsProvider.overrideWithValue(forwards));
    ProviderScope scope(std::move(overrides));
    scope.setChild(new VantorChatApp);

    // Signed out: nothing is kept.
    drafts->save(kChat, draftOf(QStringLiteral("lost")), true);
    EXPECT_FALSE(drafts->of(kChat));

    struct Step {
        const char* name;
        std::optional<QString> user;  // none: sign out
        std::optional<QString> save;
        std::optional<QString> shown;
    };
    // Ann's return follows bob directly, with no sign-out between, so the table covers a straight
    // change of account as well as leaving first.
    const Step steps[] = {
        {"ann signs in and writes", QStringLiteral("@ann:hs"), QStringLiteral("ann's words"), QStringLiteral("ann's words")},
        {"signed out", std::nullopt, std::nullopt, std::nullopt},
        {"bob sees none of ann's", QStringLiteral("@bob:hs"), std::nullopt, std::nullopt},
        {"bob writes his own", QStringLiteral("@bob:hs"), QStringLiteral("bob's words"), QStringLiteral("bob's words")},
        {"ann comes back to hers", QStringLiteral("@ann:hs"), std::nullopt, QStringLiteral("ann's words")},
    };
    std::optional<QString> current;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Put before the change of account so that there is something to clear; otherwise the
        // emptiness check below could pass without any clearing.
        forwards->put(kChat, ForwardDraft{QStringLiteral("!from:hs"), {}});
        // Signs in or out only when the user differs from the step before. "bob writes his own"
        // keeps bob, so it saves into the running session.
        if (s.user != current) {
            if (s.user) service->signIn(*s.user);
            else service->loggedIn_.emit(false);
            EXPECT_TRUE(forwards->current().empty()) << "pending forwards belong to the account that left";
            current = s.user;
        }
        if (s.save) drafts->save(kChat, draftOf(*s.save), true);
        const auto kept = drafts->of(kChat);
        // A missing draft and a step that shows nothing are both nullopt and compare equal; a
        // draft with an empty text would still fail.
        EXPECT_EQ(kept ? std::optional<QString>(kept->text) : std::nullopt, s.shown);
    }
}

} // namespace
} // namespace tolm::drafts_binding_cases
