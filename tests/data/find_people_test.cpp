// The people search: which sources each kind of text asks, the order of
// the mixed list, and what a failure of each source does.

#include "data/find_people.h"

#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>

namespace tolm {
namespace find_people_cases {
namespace {

// Runs findPeople against fakes of the three sources it may ask: the local chat list, the user
// directory and the profiles. A test fills in the fakes' answers or failure flags, calls find,
// then looks at the returned list, at what each fake was asked, or at the error that came out. The
// fakes reach the search through one FpService, which is given pointers to them, so the fixture
// has to keep them alive as long as the service.
QString fpText(const char* text) { return QString::fromUtf8(text); }

UserIdentity fpIdentity(const char* userId, std::int64_t id, std::optional<const char*> username = std::nullopt) {
    UserIdentity identity;
    identity.userId = fpText(userId);
    identity.id = id;
    if (username) identity.username = fpText(*username);
    return identity;
}

struct FpLocal final : NotBuiltChatList {
    std::vector<QString> asked;
    std::vector<Person> answer;
    bool fail = false;
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override {
        // Recorded before the failure check, so a call that fails still counts as asked.
        asked.push_back(query);
        // This body is a coroutine, so the exception is kept in the task and surfaces where the
        // task is awaited, not where searchPeople is called.
        if (fail) throw ChatException(ChatError::network);
        std::vector<Person> out = answer;
        co_return out;
    }
};

struct FpDirectory final : NotBuiltDirectory {
    // Resolving and searching are logged apart, because the same text can go to one, both or
    // neither.
    std::vector<QString> resolved;
    std::vector<QString> searched;
    std::optional<UserIdentity> resolveAnswer;
    std::vector<UserIdentity> searchAnswer;
    bool failResolve = false;
    bool failSearch = false;
    QCoro::Task<std::optional<UserIdentity>> resolveUser(QString query) override {
        resolved.push_back(query);
        // A different error from the one searchUsernames throws, so a test can tell which of the
        // two failures came through.
        if (failResolve) throw ChatException(ChatError::rateLimited);
        std::optional<UserIdentity> out = resolveAnswer;
        co_return out;
    }
    QCoro::Task<std::vector<UserIdentity>> searchUsernames(QString query) override {
        searched.push_back(query);
        if (failSearch) throw ChatException(ChatError::network);
        std::vector<UserIdentity> out = searchAnswer;
        co_return out;
    }
};

struct FpProfiles final : NotBuiltProfile {
    std::map<QString, UserProfile> known;
    QCoro::Task<UserProfile> getProfile(QString userId) override {
        auto it = known.find(userId);
        // An id without a known profile fails like this, which is how the tests reach the fallback
        // names.
        if (it == known.end()) throw ChatException(ChatError::userNotFound);
        UserProfile out = it->second;
        co_return out;
    }
};

class FpService final : public NotBuiltChatService {
public:
    FpService(FpLocal& local, FpDirectory& directory, FpProfiles& profiles) {
        Answers answers;
        answers.chatList = &local;
        answers.directory = &directory;
        answers.profile = &profiles;
        answerWith(answers);
    }
};

class FindPeopleTest : public ::testing::Test {
protected:
    // Builds the sources anew and runs the task to its end. A ChatException from the search leaves
    // this method, which the failure test relies on. The last source field is the user's own id,
    // and the search keeps that person out of the list.
    std::vector<Person> find(const char* text) {
        PeopleSources sources{groupRef(service, &ChatService::chatList), groupRef(service, &ChatService::directory),
                              groupRef(service, &ChatService::profile), fpText("@me:hs")};
        return test::run(findPeople(sources, fpText(text)));
    }
    static std::vector<QString> ids(const std::vector<Person>& people) {
        std::vector<QString> out;
        for (const Person& p : people) out.push_back(p.mxid);
        return out;
    }
    FpLocal local;
    FpDirectory directory;
    FpProfiles profiles;
    // Declared after the three fakes, so they exist when it is built and outlive the fixture's
    // hold on it.
    std::shared_ptr<FpService> service = std::make_shared<FpService>(local, directory, profiles);
};

TEST_F(FindPeopleTest, EachKindOfTextAsksItsSources) {
    struct Case {
        const char* text;
        bool resolve;
        bool names;
        bool local;
    };
    // A leading @ asks the directory twice, to resolve and to search, and skips the local list.
    // Digits are resolved and nothing else. A plain word that fits a user name goes to the
    // username search and the local list, while one letter or a text with a space stays local.
    const Case cases[] = {
        {"", false, false, false},
        {"   ", false, false, false},
        {" @ann ", true, true, false},
        {"12345", true, false, false},
        {"ann_1", false, true, true},
        {"a", false, false, true},
        {"ann lee", false, false, true},
    };
    for (const Case& c : cases) {
        // The fakes live through the whole loop, so without clearing, a call from an earlier case
        // would count for this one.
        local.asked.clear();
        directory.resolved.clear();
        directory.searched.clear();
        find(c.text);
        EXPECT_EQ(!directory.resolved.empty(), c.resolve) << c.text;
        EXPECT_EQ(!directory.searched.empty(), c.names) << c.text;
        EXPECT_EQ(!local.asked.empty(), c.local) << c.text;
        if (c.resolve) {
            EXPECT_EQ(directory.resolved.front(), fpText(c.text).trimmed()) << "the text is trimmed";
        }
    }
}

TEST_F(FindPeopleTest, AnExactUserNameComesFirstAndEveryoneIsListedOnce) {
    // Bob comes from the local list although "Ann" is not in his name: the search trusts the
    // source's answer and keeps its order.
    local.answer = {{fpText("@bob:hs"), fpText("Bob"), std::nullopt, std::nullopt},
                    {fpText("@me:hs"), fpText("Me"), std::nullopt, std::nullopt},
                    {fpText("@annie:hs"), fpText("Annie"), std::nullopt, std::nullopt}};
    // The user name "ann" matches the text "Ann" despite the capital, so @x:hs moves ahead of the
    // local people. @annie:hs is already listed, @me:hs is the user, and @z:hs is left for the
    // end.
    directory.searchAnswer = {fpIdentity("@annie:hs", 3, "annie"), fpIdentity("@x:hs", 4, "ann"),
                              fpIdentity("@me:hs", 1, "me"), fpIdentity("@z:hs", 5)};
    // No other profile is set, so reading the one of @z:hs throws userNotFound and must not end
    // the search.
    profiles.known[fpText("@x:hs")] = {fpText("@x:hs"), fpText("Xena"), fpText("mxc://hs/x"), {}};
    const auto found = find("Ann");
    EXPECT_EQ(ids(found), (std::vector<QString>{fpText("@x:hs"), fpText("@bob:hs"), fpText("@annie:hs"), fpText("@z:hs")}));
    EXPECT_EQ(found[0].name, fpText("Xena")) << "a directory person's name is its profile's";
    EXPECT_EQ(found[0].avatar, std::optional<QString>(fpText("mxc://hs/x")));
    EXPECT_EQ(found[2].name, fpText("Annie")) << "a person found both ways keeps the local entry";
    EXPECT_EQ(found[3].name, fpText("5")) << "without a profile or a user name: the numeric id";
}

TEST_F(FindPeopleTest, AFailedProfileReadShowsTheHandle) {
    // The same person comes from both directory calls here. With no profiles known, the shown name
    // is built from the user name, "ann" giving "@ann".
    directory.resolveAnswer = fpIdentity("@ann:hs", 9, "ann");
    directory.searchAnswer = {fpIdentity("@ann:hs", 9, "ann"), fpIdentity("@anna:hs", 10, "anna")};
    const auto found = find("@an");
    EXPECT_EQ(ids(found), (std::vector<QString>{fpText("@ann:hs"), fpText("@anna:hs")})) << "the resolved one first, once";
    EXPECT_EQ(found[0].name, fpText("@ann"));
    EXPECT_EQ(found[0].username, std::optional<QString>(fpText("ann")));
}

TEST_F(FindPeopleTest, FailuresOfEachSource) {
    struct Case {
        const char* text;
        bool failResolve;
        bool failSearch;
        bool failLocal;
        std::optional<ChatError> error;
    };
    // For text with an @ or digits a directory failure ends the search with its error. For a plain
    // word a failed username search is dropped and the local people stay, but a failed local
    // search is reported.
    const Case cases[] = {
        {"@ann", true, false, false, ChatError::rateLimited},
        {"@ann", false, true, false, ChatError::network},
        {"42", true, false, false, ChatError::rateLimited},
        {"ann", false, true, false, std::nullopt},
        {"ann", false, false, true, ChatError::network},
    };
    for (const Case& c : cases) {
        // Every flag is set in each round, so a failure from the case before cannot leak into this
        // one.
        directory.failResolve = c.failResolve;
        directory.failSearch = c.failSearch;
        local.fail = c.failLocal;
        local.answer = {{fpText("@bob:hs"), fpText("Bob"), std::nullopt, std::nullopt}};
        // Stays empty when nothing is thrown, which is what the case with std::nullopt expects.
        std::optional<ChatError> got;
        try {
            find(c.text);
        } catch (const ChatException& e) {
            got = e.error();
        }
        EXPECT_EQ(got, c.error) << c.text << c.failResolve << c.failSearch << c.failLocal;
    }
}

} // namespace
} // namespace find_people_cases
} // namespace tolm
