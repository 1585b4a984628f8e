/*
 * Checks where the picture of a forwarded message's source comes from: the chat list for a
 * channel, a profile lookup for a person. Each test gives ForwardPictures a callback that counts
 * changes and calls avatarOf around an emit or the opening of a gate. avatarOf returns at once
 * with what is known so far, so the callback is what tells a caller to ask again.
 */
#include "features/conversation/forward_pictures.h"

#include "data/chat_exception.h"

#include "support/gate.h"

#include <gtest/gtest.h>

#include <map>

namespace tolm {
namespace {

ChatSummaryPtr chatWith(const QString& id, std::optional<QString> avatar) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = id;
    chat->title = id;
    chat->avatarUrl = std::move(avatar);
    return chat;
}

const ForwardedFrom kChannel{QStringLiteral("News"), std::nullopt, QStringLiteral("!news:vantor.chat")};
const ForwardedFrom kBob{QStringLiteral("Bob"), QStringLiteral("@bob:vantor.chat"), std::nullopt};

TEST(ForwardPictures, AChatsAvatarComesFromTheChatListAsItChanges) {
    auto chats = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    int changed = 0;
    ForwardPictures pictures({chats, {}}, [&] { ++changed; });
    EXPECT_EQ(pictures.avatarOf(kChannel), std::nullopt) << "while the list loads";
    chats->emit(ChatRows{chatWith(QStringLiteral("!news:vantor.chat"), QStringLiteral("mxc://vantor.chat/news"))},
                RowChanges::everything(1));
    EXPECT_EQ(pictures.avatarOf(kChannel), QStringLiteral("mxc://vantor.chat/news"));
    EXPECT_EQ(changed, 1);
    // The same chat comes again with another url, so a picture remembered from the first emit
    // would fail here.
    chats->emit(ChatRows{chatWith(QStringLiteral("!news:vantor.chat"), QStringLiteral("mxc://vantor.chat/new"))},
                RowChanges::everything(1));
    EXPECT_EQ(pictures.avatarOf(kChannel), QStringLiteral("mxc://vantor.chat/new"));
    EXPECT_EQ(changed, 2);
    // A channel the user is not in has none, and a person is not looked up without profiles.
    EXPECT_EQ(pictures.avatarOf(ForwardedFrom{QStringLiteral("Other"), std::nullopt, QStringLiteral("!other:vantor.chat")}),
              std::nullopt);
    EXPECT_EQ(pictures.avatarOf(kBob), std::nullopt);
}

TEST(ForwardPictures, APersonsAvatarIsAskedOnceFromTheProfile) {
    struct Case {
        const char* name;
        bool fails;
        std::optional<QString> avatar;
    };
    const Case cases[] = {
        {"a profile with a picture", false, QStringLiteral("mxc://vantor.chat/bob")},
        {"a profile without one", false, std::nullopt},
        {"a lookup that fails", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Gate gate;
        std::map<QString, int> asked;
        ForwardPictures::Uses uses;
        uses.profile = [&](QString userId) -> QCoro::Task<UserProfile> {
            // Counted before the gate, so a lookup that is still pending is included.
            ++asked[userId];
            co_await gate;
            if (c.fails) throw ChatException(ChatError::network);
            UserProfile profile;
            profile.userId = userId;
            profile.avatar = c.avatar;
            co_return profile;
        };
        int changed = 0;
        ForwardPictures pictures(std::move(uses), [&] { ++changed; });
        EXPECT_EQ(pictures.avatarOf(kBob), std::nullopt) << "while asked";
        EXPECT_EQ(pictures.avatarOf(kBob), std::nullopt);
        // No event loop runs here: the expectations below need open() to carry the lookup to its
        // end before it returns.
        gate.open();
        EXPECT_EQ(pictures.avatarOf(kBob), c.avatar);
        EXPECT_EQ(pictures.avatarOf(kBob), c.avatar);
        // Four calls so far, two before the answer and two after, made one lookup. That holds in
        // all three cases, so a missing picture and a failure are remembered too.
        EXPECT_EQ(asked[kBob.userId.value()], 1);
        EXPECT_EQ(changed, c.avatar ? 1 : 0);
        // A hidden user has no id to look up.
        EXPECT_EQ(pictures.avatarOf(ForwardedFrom{QStringLiteral("Eve"), std::nullopt, std::nullopt}), std::nullopt);
        EXPECT_EQ(asked.size(), 1u);
    }
}

TEST(ForwardPictures, AnAnswerAfterTheChatClosedChangesNothing) {
    // The gate and the counter stand outside the block because both must outlive `pictures` for
    // the late answer to arrive.
    test::Gate gate;
    int changed = 0;
    {
        ForwardPictures::Uses uses;
        uses.profile = [&gate](QString userId) -> QCoro::Task<UserProfile> {
            // Past the gate the coroutine uses just its parameter and locals, since the closure
            // with its captures may have gone with `pictures`.
            co_await gate;
            UserProfile profile;
            profile.userId = userId;
            profile.avatar = QStringLiteral("mxc://vantor.chat/bob");
            co_return profile;
        };
        ForwardPictures pictures(std::move(uses), [&] { ++changed; });
        pictures.avatarOf(kBob);
    }
    gate.open();
    EXPECT_EQ(changed, 0);
}

} // namespace
} // namespace tolm
