// Story lookups: which strip a chat's stories live in, the key a story of
// a chat loads under, the run-long caches of stills and single stories,
// and the story peer of a chat.

#include "data/stories/story_lookups.h"

#include "data/chat_exception.h"
#include "data/chat_folders.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"

#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using Accounts = std::vector<std::optional<QString>>;
const QString kOne = QStringLiteral("111");
const QString kTwo = QStringLiteral("222");

// Leaving out the account makes a folder of the default login, which story_lookups reports as an
// empty optional.
ChatFolder folder(const QString& id, std::optional<QString> account = std::nullopt) {
    ChatFolder f;
    f.id = id;
    f.account = std::move(account);
    return f;
}

TEST(StoryLookups, FoldersThatCarryStoriesAndTheListTheyChoose) {
    ChatFolders folders;
    // The folder's id decides, not its account: "whatsapp:9" has an account and still carries no
    // stories. The last folder repeats account 222 and adds nothing. What remains keeps the folder
    // order: 222, the default, 111.
    folders.folders = {folder(QStringLiteral("personal")), folder(QStringLiteral("whatsapp")),
                       folder(QStringLiteral("telegram:") + kTwo, kTwo), folder(QStringLiteral("telegram")),
                       folder(QStringLiteral("whatsapp:9"), QStringLiteral("9")),
                       folder(QStringLiteral("telegram:") + kOne, kOne),
                       folder(QStringLiteral("telegram:") + kTwo + QStringLiteral("x"), kTwo)};
    EXPECT_EQ(storyFolderAccounts(folders), (Accounts{kTwo, std::nullopt, kOne}));

    struct Case {
        Accounts accounts;
        std::optional<QString> account;
        std::optional<StoryList> want;
    };
    // The empties have two meanings: an empty optional says there is no story list at all, whereas
    // StoryList(std::nullopt) is the strip of the default login. The choice goes from the chat's
    // own account to the default folder and then to the first one listed, so 333 ends up with 222.
    const Case cases[] = {
        {{}, kOne, std::nullopt},                                       // no Telegram folder: no list
        {{std::nullopt, kOne}, kOne, StoryList(kOne)},                  // its own folder wins over the preset
        {{kTwo, std::nullopt}, kOne, StoryList(std::nullopt)},          // no folder of its own: the default
        {{kTwo, kOne}, std::nullopt, StoryList(kTwo)},                  // no default folder: the first
        {{kTwo, kOne}, QStringLiteral("333"), StoryList(kTwo)},
    };
    for (const Case& c : cases) EXPECT_EQ(storyListOf(c.accounts, c.account), c.want);
}

// The story is dated an hour before its expiry, so whether it is live depends only on the expiry a
// test picks.
TelegramStory liveStory(std::int64_t id, const QDateTime& expiry) {
    TelegramStory s;
    s.id = id;
    s.date = expiry.addSecs(-3600);
    s.expiry = expiry;
    return s;
}

TEST(StoryLookups, AChatsStoryPeerNeedsALiveStory) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767268800);
    TelegramStoryPeer live{.peer = 5, .room = QStringLiteral("!a:x"), .stories = {liveStory(1, now.addSecs(60))}};
    // This story ends exactly at now, and that already counts as expired; the one above has 60
    // seconds left.
    TelegramStoryPeer over{.peer = 6, .room = QStringLiteral("!b:x"), .stories = {liveStory(1, now)}};
    const TelegramStories strip = TelegramStories::of({live, over});
    ASSERT_TRUE(storyPeerOfChat(strip, QStringLiteral("!a:x"), now));
    EXPECT_EQ(storyPeerOfChat(strip, QStringLiteral("!a:x"), now)->peer, 5);
    EXPECT_FALSE(storyPeerOfChat(strip, QStringLiteral("!b:x"), now));  // listed, but all expired
    EXPECT_FALSE(storyPeerOfChat(strip, QStringLiteral("!c:x"), now));
    // A chat without a room id must find nothing.
    EXPECT_FALSE(storyPeerOfChat(strip, QString(), now));
}

// A scripted story service whose answer depends on the peer: 404 is a story that is gone, 500 a
// network failure, anything else succeeds. Each call is noted before it can throw, so failed loads
// are counted too. The co_return makes both methods coroutines, and their exceptions surface where
// the task is awaited, not at the call.
class LoadOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<QByteArray> telegramStoryThumb(std::int64_t peer, std::int64_t id,
                                               std::optional<QString> account) override {
        thumbs.push_back(StoryLoadKey{peer, id, account});
        if (peer == 404) throw ChatException(ChatError::storyGone, QStringLiteral("gone"));
        if (peer == 500) throw ChatException(ChatError::network, QStringLiteral("down"));
        co_return QByteArray("jpeg-") + QByteArray::number(id);
    }
    QCoro::Task<TelegramStoryPeer> telegramStory(std::int64_t peer, std::int64_t id,
                                                 std::optional<QString> account) override {
        infos.push_back(StoryLoadKey{peer, id, account});
        if (peer == 404) throw ChatException(ChatError::storyGone, QStringLiteral("gone"));
        TelegramStoryPeer p;
        p.peer = peer;
        p.stories = {TelegramStory{.id = id}};
        co_return p;
    }
    std::vector<StoryLoadKey> thumbs;
    std::vector<StoryLoadKey> infos;
};

class LoadService final : public NotBuiltChatService {
public:
    // Starts from the groups that are not built and replaces only the Telegram stories. The
    // pointer leads to a member of this object, so the answers are good only as long as the
    // service lives.
    LoadService() {
        Answers answers = notBuiltGroups();
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    LoadOps ops;
};

// The service must be declared before the container, whose initializer already hands it over as
// the chat service.
struct LoadRig {
    std::shared_ptr<LoadService> service = std::make_shared<LoadService>();
    ProviderContainer container{
        {chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(service))}};

    // Runs the event loop until the provider has an outcome, for 50 turns at most. A load that
    // never ends is returned still loading, so the caller's check fails instead of the test
    // hanging.
    template <class P>
    auto settled(const P& provider) {
        for (int i = 0; i < 50 && container.read(provider).isLoading(); ++i) QCoreApplication::processEvents();
        return container.read(provider);
    }
};

TEST(StoryLookups, StillsLoadOncePerKeyAndKeepTheirOutcome) {
    LoadRig rig;
    struct Case {
        std::int64_t peer;
        const char* account;  // none: the default login
        const char* value;    // none: no bytes
        bool gone;
    };
    // A story that is gone and one that could not be fetched both have no bytes; only the gone
    // flag tells them apart.
    const Case cases[] = {
        {5, nullptr, "jpeg-1", false},
        {5, "111", "jpeg-1", false},  // another account is another load
        {404, nullptr, nullptr, true},
        {500, nullptr, nullptr, false},
    };
    const auto keyOf = [](const Case& c) {
        return StoryLoadKey{c.peer, 1, c.account ? std::optional(QString::fromLatin1(c.account)) : std::nullopt};
    };
    for (const Case& c : cases) {
        const auto load = rig.settled(storyThumbProvider(keyOf(c)));
        // Holds for the failing peers as well: the provider turns their exceptions into an outcome
        // with data instead of an error state.
        ASSERT_TRUE(load.hasData());
        EXPECT_EQ(load.value()->value, c.value ? std::optional(QByteArray(c.value)) : std::nullopt);
        EXPECT_EQ(load.value()->gone, c.gone);
        EXPECT_EQ(storyGone(load), c.gone);
    }
    // Nobody watched them; asking again reads the kept outcomes.
    rig.container.settle();
    for (const Case& c : cases) rig.settled(storyThumbProvider(keyOf(c)));
    // Eight asks, four loads. The network failure for peer 500 is kept like the others and not
    // tried again when asked a second time.
    EXPECT_EQ(rig.service->ops.thumbs.size(), std::size(cases));
}

TEST(StoryLookups, AStoryWithItsPeerLoadsOnceAndGoneIsToldApart) {
    LoadRig rig;
    const StoryLoadKey key{5, 3, kTwo};
    auto load = rig.settled(storyInfoProvider(key));
    // Two steps are checked: that the load has finished with an outcome, and that the outcome
    // holds a story. A gone story passes the first and not the second.
    ASSERT_TRUE(load.value() && load.value()->value);
    EXPECT_EQ(load.value()->value->stories.at(0).id, 3);
    rig.settled(storyInfoProvider(key));
    // One entry after two asks, and it equals the whole key, so the account reached the service
    // along with the peer and the story id.
    EXPECT_EQ(rig.service->ops.infos, std::vector<StoryLoadKey>{key});
    EXPECT_TRUE(storyGone(rig.settled(storyInfoProvider(StoryLoadKey{404, 3, std::nullopt}))));
}

TEST(StoryLookups, TheStoryAccountOfAChat) {
    struct Case {
        ChatStoryList chat;
        std::optional<QString> want;
    };
    // Each chat pairs its own login with the strip its stories live in. A strip that names an
    // account wins, so 111 with strip 222 gives 222; the default strip names none and leaves the
    // login in place. With neither there is no account.
    const Case cases[] = {
        {{kOne, std::nullopt}, kOne},                          // no story list: its own login
        {{kOne, StoryList(std::nullopt)}, kOne},               // the default strip: its own login
        {{kOne, StoryList(kTwo)}, kTwo},                       // the strip's account
        {{std::nullopt, StoryList(std::nullopt)}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(storyAccountOf(c.chat), c.want);
}

} // namespace
} // namespace tolm::test
