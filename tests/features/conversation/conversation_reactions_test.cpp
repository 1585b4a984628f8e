#include "features/conversation/conversation_reactions.h"

#include "data/composer_memory_controller.h"
#include "data/preference_stores.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tolm::conversation_reactions_cases {
namespace {

const QString kThumb = QStringLiteral("\U0001F44D");
const QString kFire = QStringLiteral("\U0001F525");
const QString kHeart = QStringLiteral("\u2764\uFE0F");

ChatMessagePtr message(MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$1");
    m->status = status;
    return m;
}

// What the screen gives the controller: the server's toggle, the recent
// reactions, the chat's row and the settings' quick reaction.
struct Rig {
    explicit Rig(bool canReact = true) {
        auto row = std::make_shared<ChatSummary>();
        row->canReact = canReact;
        summary = row;
        ConversationReactions::Uses uses;
        uses.toggle = [this](QString eventId, QString key) -> QCoro::Task<void> {
            sent << eventId + QLatin1Char(' ') + key;
            co_return;
        };
        uses.memory = memory;
        uses.summary = [this] { return summary; };
        uses.quickReaction = [] { return kHeart; };
        reactions = std::make_unique<ConversationReactions>(std::move(uses));
    }
    const std::vector<QString>& recent() const { return memory->memory().recentReactions; }

    MemoryComposerStore store;
    std::shared_ptr<ComposerMemoryController> memory = std::make_shared<ComposerMemoryController>(store);
    ChatSummaryPtr summary;
    QStringList sent;
    std::unique_ptr<ConversationReactions> reactions;
};

// Each control reacts through the one entry; the menu's strip, the corner,
// a double tap and a double click remember the reaction for the next strip,
// a chip only toggles the one the message shows.
TEST(ConversationReactions, EverySourceSendsAndTheSourceDecidesWhatIsRemembered) {
    struct Case {
        const char* name;
        ReactionSource source;
        QString key;
        bool remembered;
    };
    const Case cases[] = {
        {"menu strip", ReactionSource::menuStrip, kFire, true},
        {"corner", ReactionSource::corner, kFire, true},
        {"double tap", ReactionSource::doubleTap, kHeart, true},
        {"double click", ReactionSource::doubleClick, kHeart, true},
        {"chip", ReactionSource::chip, kFire, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const auto m = message();
        switch (c.source) {
        case ReactionSource::doubleTap: rig.reactions->doubleTap(m); break;
        case ReactionSource::doubleClick: rig.reactions->doubleClick(m); break;
        default: rig.reactions->react(m, c.key, c.source); break;
        }
        EXPECT_EQ(rig.sent, QStringList{QStringLiteral("$1 ") + c.key});
        EXPECT_EQ(remembersReaction(c.source), c.remembered);
        const bool leads = !rig.recent().empty() && rig.recent().front() == c.key;
        EXPECT_EQ(leads, c.remembered);
        EXPECT_EQ(rig.reactions->offered().front() == c.key, c.remembered) << "the reaction used leads the strip";
    }
}

// The quick reaction goes where the user may react, by a double tap only to
// messages on the server; a double click was already checked by the screen.
TEST(ConversationReactions, TheQuickReactionGoesOnlyWhereTheUserMayReact) {
    struct Case {
        const char* name;
        bool canReact;
        MessageStatus status;
        bool tap;
        bool sends;
    };
    const Case cases[] = {
        {"tap", true, MessageStatus::sent, true, true},
        {"tap on a message still sending", true, MessageStatus::sending, true, false},
        {"tap without the right", false, MessageStatus::sent, true, false},
        {"click", true, MessageStatus::read, false, true},
        {"click without the right", false, MessageStatus::sent, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.canReact);
        if (c.tap) rig.reactions->doubleTap(message(c.status));
        else rig.reactions->doubleClick(message(c.status));
        EXPECT_EQ(rig.sent.size(), c.sends ? 1 : 0);
        EXPECT_EQ(rig.recent().empty(), !c.sends) << "nothing sent, nothing remembered";
    }
}

// The strip and the corner offer the recent reactions, none without the right.
TEST(ConversationReactions, NothingIsOfferedWithoutTheRight) {
    Rig rig;
    ASSERT_EQ(rig.reactions->offered().size(), 7u);
    EXPECT_EQ(rig.reactions->offered().front(), kThumb);
    Rig refused(false);
    EXPECT_TRUE(refused.reactions->offered().empty());
    refused.reactions->react(message(), QString(), ReactionSource::menuStrip);
    refused.reactions->react(nullptr, kFire, ReactionSource::corner);
    EXPECT_TRUE(refused.sent.isEmpty()) << "no key or no message sends nothing";
}

} // namespace
} // namespace tolm::conversation_reactions_cases
