// The contract of the Matrix chat service, made from its one listing of
// operations: every group with the part that answers it. A built part must
// be reachable through ChatService (a signed-in user never meets a not-built
// answer from it); a group without a part is absent and says so; and the
// stand-ins tests build on answer as the listing says, never claiming that
// the user is signed out.

#include "service_fixture.h"

#include "base/task_scope.h"

#include "data/matrix/blocking.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/contacts.h"
#include "data/matrix/drafts.h"
#include "data/matrix/folders.h"
#include "data/matrix/forwarders.h"
#include "data/matrix/groups.h"
#include "data/matrix/history_marks.h"
#include "data/matrix/incoming.h"
#include "data/matrix/leaving.h"
#include "data/matrix/media_cache.h"
#include "data/matrix/media_sending.h"
#include "data/matrix/mutes.h"
#include "data/matrix/own_groups.h"
#include "data/matrix/pinned.h"
#include "data/matrix/profile.h"
#include "data/matrix/push.h"
#include "data/matrix/scheduled.h"
#include "data/matrix/search.h"
#include "data/matrix/session.h"
#include "data/matrix/shared_media.h"
#include "data/matrix/stickers.h"
#include "data/matrix/telegram_folder_lists.h"
#include "data/matrix/timeline.h"
#include "data/matrix/widgets.h"
#include "support/not_built.h"

#include <QCoreApplication>

#include <map>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tolm::test {
namespace {

const QString id = QStringLiteral("!nowhere:hs.test");

struct Outcome {
    enum Kind { pending, done, notBuilt, failed } kind = pending;
    std::optional<ChatError> error;
    TaskScope watching;  // the wait that fills it in
};
using OutcomePtr = std::shared_ptr<Outcome>;

template <class T>
QCoro::Task<void> observe(QCoro::Task<T> task, OutcomePtr out) {
    try {
        co_await std::move(task);
        out->kind = Outcome::done;
    } catch (const NotBuiltYet&) {
        out->kind = Outcome::notBuilt;
    } catch (const ChatException& e) {
        out->kind = Outcome::failed;
        out->error = e.error();
    } catch (...) {
        out->kind = Outcome::failed;
    }
}

template <class T>
OutcomePtr probe(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome>();
    out->watching.spawn(observe(std::move(task), out));
    return out;
}

struct Operation {
    const char* name;
    // The accessor of its group.
    const char* group;
    // What its stand-in answers: "fails", "empty" or "own".
    const char* answer;
    // Calls it through the contract; null for feeds, streams and other
    // answers that do not complete later.
    OutcomePtr (*call)(ChatService&);
};

template <class M>
struct Member;
template <class R, class G, class... A>
struct Member<R (G::*)(A...)> {
    using Result = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};
template <class R, class G, class... A>
struct Member<R (G::*)(A...) const> {
    using Result = R;
    using Arguments = std::tuple<std::decay_t<A>...>;
};

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<QCoro::Task<T>> : std::true_type {};

// Every text argument names the chat nowhere; the others are empty.
template <class T>
T argument() {
    if constexpr (std::is_same_v<T, QString>) return id;
    else return T{};
}
template <class... A>
std::tuple<A...> arguments(std::tuple<A...>*) {
    return {argument<A>()...};
}

template <class G, auto op, G& (ChatService::*hand)() const>
OutcomePtr callThrough(ChatService& service) {
    using Arguments = typename Member<decltype(op)>::Arguments;
    return std::apply([&](auto... args) { return probe(((service.*hand)().*op)(std::move(args)...)); },
                      arguments(static_cast<Arguments*>(nullptr)));
}

template <class G, auto op, G& (ChatService::*hand)() const>
constexpr OutcomePtr (*callOf())(ChatService&) {
    if constexpr (IsTask<typename Member<decltype(op)>::Result>::value) return &callThrough<G, op, hand>;
    else return nullptr;
}

// Every operation of the contract's listing, with its group.
const std::vector<Operation>& operations() {
#define TOLM_LISTED_OPERATION(answer, name, params, ...) Operation{#name, group, #answer, callOf<G, &G::name, hand>()},
#define TOLM_LISTED_GROUP(Stem, accessor, OPS) \
    [] { \
        using G = Stem##Ops; \
        constexpr auto hand = &ChatService::accessor; \
        const char* group = #accessor; \
        return std::vector<Operation>{OPS(TOLM_LISTED_OPERATION)}; \
    }(),
    static const std::vector<Operation> table = [] {
        std::vector<Operation> all;
        for (const auto& listed : std::vector<std::vector<Operation>>{TOLM_CHAT_GROUPS(TOLM_LISTED_GROUP)})
            all.insert(all.end(), listed.begin(), listed.end());
        return all;
    }();
#undef TOLM_LISTED_GROUP
#undef TOLM_LISTED_OPERATION
    return table;
}

// The Matrix part that answers each group; empty where none is built, so
// the group is absent.
const std::map<QString, QString>& answeredBy() {
    static const std::map<QString, QString> parts = {
        {QStringLiteral("session"), QStringLiteral("Session")},
        {QStringLiteral("pushers"), QStringLiteral("Push")},
        {QStringLiteral("chatList"), QStringLiteral("ChatList")},
        {QStringLiteral("folders"), QStringLiteral("Folders")},
        {QStringLiteral("pinnedMessages"), QStringLiteral("Pinned")},
        {QStringLiteral("historyMarks"), QStringLiteral("HistoryMarks")},
        {QStringLiteral("drafts"), QStringLiteral("Drafts")},
        {QStringLiteral("leaving"), QStringLiteral("Leaving")},
        {QStringLiteral("profile"), QStringLiteral("Profile")},
        {QStringLiteral("groups"), QStringLiteral("Groups")},
        {QStringLiteral("mutes"), QStringLiteral("Mutes")},
        {QStringLiteral("ownGroups"), QStringLiteral("OwnGroups")},
        {QStringLiteral("telegramGroups"), QStringLiteral("OwnGroups")},
        {QStringLiteral("telegramFolderLists"), QStringLiteral("TelegramFolderLists")},
        {QStringLiteral("telegramBots"), QStringLiteral("TelegramBotChats")},
        {QStringLiteral("telegramStories"), QStringLiteral("Stories")},
        {QStringLiteral("networkLogins"), QStringLiteral("NetworkLogins")},
        {QStringLiteral("contacts"), QStringLiteral("Contacts")},
        {QStringLiteral("blocking"), QStringLiteral("Blocking")},
        {QStringLiteral("privacy"), QStringLiteral("Privacy")},
        {QStringLiteral("widgets"), QStringLiteral("Widgets")},
        {QStringLiteral("directory"), QStringLiteral("Directory")},
        {QStringLiteral("admin"), QStringLiteral("Admin")},
        {QStringLiteral("agent"), QStringLiteral("Agent")},
        {QStringLiteral("timeline"), QStringLiteral("Timeline")},
        {QStringLiteral("media"), QStringLiteral("Media")},
        {QStringLiteral("videoStreams"), QString()},
        {QStringLiteral("transcription"), QString()},
        {QStringLiteral("incoming"), QStringLiteral("Incoming")},
        {QStringLiteral("scheduled"), QStringLiteral("Scheduled")},
        {QStringLiteral("search"), QStringLiteral("Search")},
        {QStringLiteral("sharedMedia"), QStringLiteral("SharedMedia")},
        {QStringLiteral("stickers"), QStringLiteral("Stickers")},
        {QStringLiteral("stickerCatalogs"), QStringLiteral("Stickers")},
        {QStringLiteral("translation"), QString()},
    };
    return parts;
}

// A group as the contract hands it out, and the Matrix part behind it
// (empty for a not-built default).
struct GroupView {
    const void* address = nullptr;
    QString part;
};

template <class G>
GroupView viewOf(G& group) {
    QString part;
    if (dynamic_cast<matrix_service::Session*>(&group)) part = QStringLiteral("Session");
    else if (dynamic_cast<matrix_service::Push*>(&group)) part = QStringLiteral("Push");
    else if (dynamic_cast<matrix_service::Mutes*>(&group)) part = QStringLiteral("Mutes");
    else if (dynamic_cast<matrix_service::ChatList*>(&group)) part = QStringLiteral("ChatList");
    else if (dynamic_cast<matrix_service::Leaving*>(&group)) part = QStringLiteral("Leaving");
    else if (dynamic_cast<matrix_service::Contacts*>(&group)) part = QStringLiteral("Contacts");
    else if (dynamic_cast<matrix_service::Timeline*>(&group)) part = QStringLiteral("Timeline");
    else if (dynamic_cast<matrix_service::Profile*>(&group)) part = QStringLiteral("Profile");
    else if (dynamic_cast<matrix_service::Groups*>(&group)) part = QStringLiteral("Groups");
    else if (dynamic_cast<matrix_service::OwnGroups*>(&group)) part = QStringLiteral("OwnGroups");
    else if (dynamic_cast<matrix_service::Folders*>(&group)) part = QStringLiteral("Folders");
    else if (dynamic_cast<matrix_service::Pinned*>(&group)) part = QStringLiteral("Pinned");
    else if (dynamic_cast<matrix_service::Media*>(&group)) part = QStringLiteral("Media");
    else if (dynamic_cast<matrix_service::Incoming*>(&group)) part = QStringLiteral("Incoming");
    else if (dynamic_cast<matrix_service::Stickers*>(&group)) part = QStringLiteral("Stickers");
    else if (dynamic_cast<matrix_service::SharedMedia*>(&group)) part = QStringLiteral("SharedMedia");
    else if (dynamic_cast<matrix_service::Widgets*>(&group)) part = QStringLiteral("Widgets");
    else if (dynamic_cast<matrix_service::Directory*>(&group)) part = QStringLiteral("Directory");
    else if (dynamic_cast<matrix_service::Admin*>(&group)) part = QStringLiteral("Admin");
    else if (dynamic_cast<matrix_service::Agent*>(&group)) part = QStringLiteral("Agent");
    else if (dynamic_cast<matrix_service::HistoryMarks*>(&group)) part = QStringLiteral("HistoryMarks");
    else if (dynamic_cast<matrix_service::Drafts*>(&group)) part = QStringLiteral("Drafts");
    else if (dynamic_cast<matrix_service::Blocking*>(&group)) part = QStringLiteral("Blocking");
    else if (dynamic_cast<matrix_service::Privacy*>(&group)) part = QStringLiteral("Privacy");
    else if (dynamic_cast<matrix_service::Scheduled*>(&group)) part = QStringLiteral("Scheduled");
    else if (dynamic_cast<matrix_service::Search*>(&group)) part = QStringLiteral("Search");
    else if (dynamic_cast<matrix_service::NetworkLogins*>(&group)) part = QStringLiteral("NetworkLogins");
    else if (dynamic_cast<matrix_service::TelegramBotChats*>(&group)) part = QStringLiteral("TelegramBotChats");
    else if (dynamic_cast<matrix_service::Stories*>(&group)) part = QStringLiteral("Stories");
    else if (dynamic_cast<matrix_service::TelegramFolderLists*>(&group)) part = QStringLiteral("TelegramFolderLists");
    return {&group, part};
}

// The group handed out under that accessor's name; none for an unknown
// name or an absent group.
std::optional<GroupView> groupNamed(ChatService& service, const char* name) {
    static const std::map<QString, std::pair<ChatGroup, GroupView (*)(ChatService&)>> groups = {
#define TOLM_GROUP_VIEW(Stem, accessor, OPS) \
    {QStringLiteral(#accessor), {ChatGroup::accessor, [](ChatService& c) { return viewOf(c.accessor()); }}},
        TOLM_CHAT_GROUPS(TOLM_GROUP_VIEW)
#undef TOLM_GROUP_VIEW
    };
    const auto it = groups.find(QString::fromLatin1(name));
    if (it == groups.end() || !service.offers(it->second.first)) return std::nullopt;
    return it->second.second(service);
}

class ServiceContract : public ServiceFixture {};

TEST_F(ServiceContract, EveryOperationIsListedOnce) {
    NotBuiltChatService defaults;
    std::set<QString> names;
    for (const auto& op : operations()) {
        EXPECT_TRUE(names.insert(QString::fromLatin1(op.name)).second) << op.name;
        EXPECT_TRUE(groupNamed(defaults, op.group).has_value()) << op.name;
    }
    EXPECT_EQ(names.size(), 246u);
}

// A group nobody said a part answers, or that a part answers unknown to
// this check, fails here.
TEST_F(ServiceContract, EveryGroupSaysWhichPartAnswersIt) {
    std::set<QString> listed;
    for (const auto& op : operations()) listed.insert(QString::fromLatin1(op.group));
    std::set<QString> known;
    for (const auto& [group, part] : answeredBy()) known.insert(group);
    EXPECT_EQ(listed, known);
}

TEST_F(ServiceContract, BuiltPartsAnswerThroughTheContract) {
    start();
    login();
    sync(syncAnswer());  // the chats are known, so nothing waits for them
    ChatService& contract = *service;
    for (const auto& op : operations()) {
        const QString expected = answeredBy().at(QString::fromLatin1(op.group));
        const auto group = groupNamed(contract, op.group);
        if (expected.isEmpty()) {
            // No part answers it: the group is absent and says so.
            EXPECT_FALSE(group.has_value()) << op.name << ": answered by something unknown";
            if (op.call) {
                EXPECT_THROW(op.call(contract), NotBuiltYet) << op.name;
            }
            continue;
        }
        ASSERT_TRUE(group.has_value()) << op.name << ": its group is absent";
        EXPECT_EQ(group->part.toStdString(), expected.toStdString()) << op.name << ": its part is not handed out";
        if (!op.call) continue;
        const auto outcome = op.call(contract);
        // Signing out ends on threads of the client's own besides the store's:
        // real time bounds the wait; an answer ends it at once.
        spinUntil([&] { return outcome->kind != Outcome::pending; }, 10000);
        EXPECT_NE(outcome->kind, Outcome::pending) << op.name << " never ended";
        EXPECT_NE(outcome->kind, Outcome::notBuilt) << op.name << " is built but not reachable";
        EXPECT_NE(outcome->error, std::optional<ChatError>(ChatError::signInRejected))
            << op.name << " claims that the signed-in user is signed out";
    }
}

// The stand-ins answer as the listing says: "fails" with NotBuiltYet,
// "empty" without failing, and none claims that the user is signed out.
// ("own" answers are the interface's, made of the group's others.)
TEST_F(ServiceContract, StandInsAnswerAsListed) {
    NotBuiltChatService defaults;
    for (const auto& op : operations()) {
        if (!op.call || QLatin1String(op.answer) == QLatin1String("own")) continue;
        const auto outcome = op.call(defaults);
        EXPECT_TRUE(settle()) << op.name;
        const auto expected = QLatin1String(op.answer) == QLatin1String("fails") ? Outcome::notBuilt : Outcome::done;
        EXPECT_EQ(outcome->kind, expected) << op.name;
        EXPECT_NE(outcome->error, std::optional<ChatError>(ChatError::signInRejected)) << op.name;
    }
}

} // namespace
} // namespace tolm::test
