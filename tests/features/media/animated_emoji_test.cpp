// The animated version of an emoji from the service's set: one set load,
// a 60 s block after a failure, variation selectors ignored, one byte load
// per sticker, failed byte loads tried again.

#include "features/media/animated_emoji.h"

#include "data/chat_exception.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tolm {
namespace animated_emoji_cases {
namespace {

class EmojiSetService final : public NotBuiltStickerCatalog, public NotBuiltMedia, public NotBuiltChatService {
public:
    EmojiSetService() {
        // The service names itself as sticker catalog and media, so calls that go through the chat
        // service end in the overrides below.
        Answers answers;
        answers.stickerCatalogs = this;
        answers.media = this;
        answerWith(answers);
    }
    QCoro::Task<std::map<QString, Sticker>> animatedEmojiStickers() override {
        // Counted before the throw, so failed loads count as well. The same holds for the list of
        // loaded addresses.
        ++setLoads;
        if (setFails) throw ChatException(ChatError::network, QStringLiteral("set: offline"));
        Sticker heart;
        heart.mxc = QStringLiteral("mxc://vantor.chat/heart");
        heart.mimeType = QStringLiteral("application/x-tgsticker");
        // The set's only key is the heart without a variation selector.
        std::map<QString, Sticker> set{{QStringLiteral("❤"), heart}};
        co_return set;
    }
    QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) override {
        loaded << mxc;
        if (bytesFail) throw ChatException(ChatError::network, QStringLiteral("media: offline"));
        std::optional<QByteArray> bytes = QByteArray("lottie bytes");
        co_return bytes;
    }
    int setLoads = 0;
    bool setFails = false;
    bool bytesFail = false;
    QStringList loaded;
};

struct EmojiRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<EmojiSetService> service = std::make_shared<EmojiSetService>();
    // Built from the two members above, which must stay declared before it: members are
    // initialised in the order of their declaration.
    ServerAnimatedEmoji source{service, clock};

    bool failed = false;  // the last ask failed

    std::optional<AnimatedEmoji> ask(const QString& emoji) {
        std::optional<AnimatedEmoji> out;
        bool done = false;
        failed = false;
        // Declared after the locals the coroutine writes to, so it is destroyed before them.
        TaskScope scope;
        // Everything is passed as a parameter, because a coroutine keeps its parameters in its
        // frame but not the captures of a lambda that is already gone.
        scope.spawn([](ServerAnimatedEmoji& s, QString e, std::optional<AnimatedEmoji>& o, bool& d,
                       bool& f) -> QCoro::Task<void> {
            try {
                auto asking = s.animationOf(e);
                o = co_await std::move(asking);
            } catch (const ChatException&) {
                // An empty result alone could also mean that the set lacks the emoji; the flag
                // tells a failure apart.
                f = true;
            }
            d = true;
        }(source, emoji, out, done, failed));
        test::deliverPosted(12);
        // Fails if the answer needs more rounds than were delivered, so an ask still waiting is
        // not taken for an empty answer.
        EXPECT_TRUE(done);
        return out;
    }
};

TEST(AnimatedEmoji, AnEmojiWithOrWithoutItsVariationSelectorFindsTheSameStickerLoadedOnce) {
    EmojiRig rig;
    const auto plain = rig.ask(QStringLiteral("❤"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bytes, QByteArray("lottie bytes"));
    EXPECT_EQ(plain->mimeType, std::optional<QString>(QStringLiteral("application/x-tgsticker")));
    // U+FE0F asks for the emoji form of the character. It must be dropped before the lookup, and
    // the second ask is answered without loading the set or the bytes again.
    EXPECT_EQ(rig.ask(QStringLiteral("❤\uFE0F")), plain);
    EXPECT_EQ(rig.service->setLoads, 1);
    EXPECT_EQ(rig.service->loaded, QStringList{QStringLiteral("mxc://vantor.chat/heart")});
    // An emoji the set lacks answers nothing.
    EXPECT_FALSE(rig.ask(QStringLiteral("🦖")));
}

TEST(AnimatedEmoji, AFailedSetIsNotAskedAgainForAMinute) {
    EmojiRig rig;
    rig.service->setFails = true;
    EXPECT_FALSE(rig.ask(QStringLiteral("❤")));
    EXPECT_FALSE(rig.ask(QStringLiteral("❤")));
    EXPECT_EQ(rig.service->setLoads, 1);
    rig.service->setFails = false;
    // 59 s after the failure the block still holds, though the service would answer by now. One
    // more second makes 60, and the set is loaded again.
    rig.clock->advance(59s);
    EXPECT_FALSE(rig.ask(QStringLiteral("❤")));
    EXPECT_EQ(rig.service->setLoads, 1);
    rig.clock->advance(1s);
    EXPECT_TRUE(rig.ask(QStringLiteral("❤")));
    EXPECT_EQ(rig.service->setLoads, 2);
}

TEST(AnimatedEmoji, AFailedByteLoadIsTriedAgainNextTime) {
    EmojiRig rig;
    rig.service->bytesFail = true;
    EXPECT_FALSE(rig.ask(QStringLiteral("❤")));
    EXPECT_TRUE(rig.failed);  // the failure reaches the caller
    rig.service->bytesFail = false;
    EXPECT_TRUE(rig.ask(QStringLiteral("❤")));
    // The failed load was not kept as an answer: the second ask went to the service again.
    EXPECT_EQ(rig.service->loaded.size(), 2);
}

TEST(AnimatedEmoji, AServiceWithoutTheSetAnswersNothing) {
    auto clock = std::make_shared<test::FakeClock>();
    ServerAnimatedEmoji source(std::make_shared<NotBuiltChatService>(std::initializer_list<ChatGroup>{ChatGroup::stickerCatalogs}),
                               clock);
    // Starts with a value, so the check at the end proves that the coroutine ran through and wrote
    // an empty answer.
    std::optional<AnimatedEmoji> out = AnimatedEmoji{};
    TaskScope scope;
    scope.spawn([](ServerAnimatedEmoji& s, std::optional<AnimatedEmoji>& o) -> QCoro::Task<void> {
        auto asking = s.animationOf(QStringLiteral("❤"));
        o = co_await std::move(asking);
    }(source, out));
    test::deliverPosted(12);
    EXPECT_FALSE(out);
}

} // namespace
} // namespace animated_emoji_cases
} // namespace tolm
