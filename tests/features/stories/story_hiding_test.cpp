// Hiding a peer's stories and showing them again: the strips change before
// the bridge answers, a refusal moves the peer back and says why, the undo
// moves it back quietly; the snack's bold runs and the menu's entries.

#include "features/stories/story_hiding.h"

#include "story_strip_rig.h"

#include "support/run_task.h"
#include "support/settle.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Text between two markers is bold and the markers themselves vanish. In "a****b" the bold run is
// empty and is dropped, yet the plain runs on its two sides stay separate spans; an empty text
// gives no spans at all.
TEST(StoryHiding, BoldSpansSplitAtTheMarkers) {
    using S = BoldSpan;
    const struct {
        QString text;
        std::vector<BoldSpan> spans;
    } cases[] = {
        {QStringLiteral("plain"), {S{QStringLiteral("plain"), false}}},
        {QStringLiteral("**word**"), {S{QStringLiteral("word"), true}}},
        {QStringLiteral("Stories of **Ann** were moved to **Archive**."),
         {S{QStringLiteral("Stories of "), false}, S{QStringLiteral("Ann"), true},
          S{QStringLiteral(" were moved to "), false}, S{QStringLiteral("Archive"), true}, S{QStringLiteral("."), false}}},
        {QStringLiteral("a****b"), {S{QStringLiteral("a"), false}, S{QStringLiteral("b"), false}}},
        {QString(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(boldSpans(c.text), c.spans) << c.text.toStdString();
    EXPECT_EQ(plainOfBold(QStringLiteral("x **y** z")), QStringLiteral("x y z"));
}

// The sign of the peer id decides: 5 is a person and goes by the trimmed first name, -5 is a
// channel and goes by its full name even though a first name is set. A first name of blanks counts
// as none, so that person falls back to the full name.
TEST(StoryHiding, TheSnackNamesAPersonByFirstNameAndAChannelByName) {
    const AppLocalizations en = AppLocalizations::forRussian(false);
    const AppLocalizations ru = AppLocalizations::forRussian(true);
    TelegramStoryPeer person = storyPeer(storyPeerJson(5, 0, {1}, std::nullopt, "  Ann "));
    TelegramStoryPeer blank = storyPeer(storyPeerJson(5, 0, {1}, std::nullopt, "  "));
    TelegramStoryPeer channel = storyPeer(storyPeerJson(-5, 0, {1}, std::nullopt, "Ann"));
    EXPECT_EQ(storyMovedName(person), QStringLiteral("Ann"));
    EXPECT_EQ(storyMovedName(blank), QStringLiteral("Ann Lee"));
    EXPECT_EQ(storyMovedName(channel), QStringLiteral("Ann Lee"));
    // The name and the destination carry the bold markers that boldSpans splits at; the last
    // argument picks the Archive for hiding and Chats for showing again.
    EXPECT_EQ(storiesMovedText(en, person, true), QStringLiteral("Stories of **Ann** were moved to **Archive**."));
    EXPECT_EQ(storiesMovedText(en, person, false), QStringLiteral("Stories of **Ann** were moved to **Chats**."));
    EXPECT_EQ(storiesMovedText(ru, person, true), QStringLiteral("Истории от **Ann** перенесены в **архив**."));
}

// The chat entry comes first and depends on the peer having a chat id, so the last case, made
// without one, is left with the hide entry alone. Unhiding keeps the same action and key as hiding
// and differs just in its label, so a handler has to know the current state itself.
TEST(StoryHiding, TheMenuOffersTheChatOnlyForAPeerWithOne) {
    const AppLocalizations en = AppLocalizations::forRussian(false);
    using A = StoryMenuAction;
    const struct {
        const char* name;
        TelegramStoryPeer peer;
        bool hidden;
        std::vector<StoryMenuEntry> entries;
    } cases[] = {
        {"person", storyPeer(storyPeerJson(5, 0, {1}, QStringLiteral("!a:hs"))), false,
         {{A::open, QStringLiteral("story-menu-open"), QStringLiteral("Send Message")},
          {A::hide, QStringLiteral("story-menu-hide"), QStringLiteral("Hide Stories")}}},
        {"channel, hidden", storyPeer(storyPeerJson(-5, 0, {1}, QStringLiteral("!a:hs"))), true,
         {{A::open, QStringLiteral("story-menu-open"), QStringLiteral("Open Channel")},
          {A::hide, QStringLiteral("story-menu-hide"), QStringLiteral("Unhide Stories")}}},
        {"no chat", storyPeer(storyPeerJson(5, 0, {1})), false,
         {{A::hide, QStringLiteral("story-menu-hide"), QStringLiteral("Hide Stories")}}},
    };
    for (const auto& c : cases) EXPECT_EQ(storyMenuEntries(en, c.peer, c.hidden), c.entries) << c.name;
}

// Starts with peers 5 and 6, in that order, in the visible strip of account L and nothing put in
// the hidden one. The base class is built first, which the mover needs because it takes the
// container, service and clock from it.
struct MoveRig : StoryStripRig {
    MoveRig() {
        strip(QStringLiteral("L")).putPeer(storyPeer(storyPeerJson(5, 0, {1, 2})));
        strip(QStringLiteral("L")).putPeer(storyPeer(storyPeerJson(6, 0, {3})));
    }
    StoriesMover mover{{&container, service, clock}};
    std::vector<std::pair<std::int64_t, bool>> moved;
    std::vector<std::function<void()>> undos;
    std::vector<ChatError> failures;
    // The callbacks write into this rig through its address, so the rig must stay in place and
    // outlive the moves that use them. An undo is stored rather than run, which lets a test look
    // at the strips before calling it.
    StoriesMover::Say say() {
        StoriesMover::Say s;
        s.moved = [this](const TelegramStoryPeer& peer, bool hide, std::function<void()> undo) {
            moved.emplace_back(peer.peer, hide);
            undos.push_back(std::move(undo));
        };
        s.failed = [this](const ChatException& e) { failures.push_back(e.error()); };
        return s;
    }
    // Keeps the strip's order, so comparisons also check where a returned peer lands, not merely
    // that it is there.
    std::vector<std::int64_t> ids(TelegramStoriesNotifier& n) {
        std::vector<std::int64_t> out;
        for (const auto& p : n.state().storyPeers()) out.push_back(p.peer);
        return out;
    }
};

TEST(StoryHiding, HidingMovesThePeerTellsTheBridgeAndUndoBringsItBackQuietly) {
    MoveRig rig;
    auto& visible = rig.strip(QStringLiteral("L"));
    auto& hidden = rig.hiddenStrip(QStringLiteral("L"));
    // The bridge's fresh strips after the move agree with it.
    rig.service->ops.strips[QStringLiteral("L")] = TelegramStories::of({storyPeer(storyPeerJson(6, 0, {3}))});
    rig.service->ops.hidden[QStringLiteral("L")] = TelegramStories::of({storyPeer(storyPeerJson(5, 0, {1, 2}))});

    // A copy, because the move below takes the peer out of the strip it is read from.
    const TelegramStoryPeer ann = *visible.state().peer(5);
    // The second argument is true to hide, the fourth true to announce the move through say. The
    // task's result tells whether the bridge accepted it.
    EXPECT_TRUE(run(rig.mover.move(ann, true, QStringLiteral("L"), true, rig.say())));
    EXPECT_EQ(rig.ids(visible), (std::vector<std::int64_t>{6}));
    EXPECT_EQ(rig.ids(hidden), (std::vector<std::int64_t>{5}));
    ASSERT_EQ(rig.service->ops.hides.size(), 1u);
    // The bridge gets the peer, the direction and the account, so the undo further down must show
    // up as the same entry with false.
    EXPECT_EQ(rig.service->ops.hides[0], std::make_tuple(std::int64_t(5), true, std::optional<QString>(QStringLiteral("L"))));
    ASSERT_EQ(rig.moved.size(), 1u);
    EXPECT_EQ(rig.moved[0], std::make_pair(std::int64_t(5), true));

    // Undo: back in the row, the bridge told, no second announcement.
    rig.service->ops.strips[QStringLiteral("L")] =
        TelegramStories::of({storyPeer(storyPeerJson(6, 0, {3})), storyPeer(storyPeerJson(5, 0, {1, 2}))});
    rig.service->ops.hidden[QStringLiteral("L")] = {};
    // The undo returns nothing to await, so settle lets the work it started finish before the
    // strips are read.
    rig.undos[0]();
    settle();
    EXPECT_EQ(rig.ids(hidden), (std::vector<std::int64_t>{}));
    // Peer 5 stood first at the start but comes back last: 5, 6 became 6 on hiding and 6, 5 after
    // the undo.
    EXPECT_EQ(rig.ids(visible), (std::vector<std::int64_t>{6, 5}));
    ASSERT_EQ(rig.service->ops.hides.size(), 2u);
    EXPECT_EQ(rig.service->ops.hides[1], std::make_tuple(std::int64_t(5), false, std::optional<QString>(QStringLiteral("L"))));
    // Still the one entry from the hiding; if the undo were announced too, it would offer an undo
    // of its own.
    EXPECT_EQ(rig.moved.size(), 1u);
    EXPECT_TRUE(rig.failures.empty());
}

// Both directions are tried, and a missing route is treated like a network error. Hiding goes 5, 6
// to 6 and, once refused, to 6, 5; unhiding ends with 6 visible and 5 hidden, as it began.
TEST(StoryHiding, ARefusedMovePutsThePeerBackWhereItWasAndSaysWhy) {
    const struct {
        const char* name;
        bool hide;
        ChatError error;
    } cases[] = {
        {"hide, no route", true, ChatError::telegramNoRoute},
        {"hide, network", true, ChatError::network},
        {"unhide, network", false, ChatError::network},
    };
    for (const auto& c : cases) {
        // A new rig for each case, since a refused hide leaves the order changed and the failure
        // list filled.
        MoveRig rig;
        auto& visible = rig.strip(QStringLiteral("L"));
        auto& hidden = rig.hiddenStrip(QStringLiteral("L"));
        // For unhiding, peer 5 must first be in the hidden strip; the dereference relies on the
        // rig's constructor having put it in the visible one.
        if (!c.hide) hidden.put(*visible.take(5));
        rig.service->ops.hideFails = c.error;
        const TelegramStoryPeer ann = storyPeer(storyPeerJson(5, 0, {1, 2}));
        EXPECT_FALSE(run(rig.mover.move(ann, c.hide, QStringLiteral("L"), true, rig.say()))) << c.name;
        // Back at the end of the strip it came from.
        EXPECT_EQ(rig.ids(visible), c.hide ? (std::vector<std::int64_t>{6, 5}) : (std::vector<std::int64_t>{6}))
            << c.name;
        EXPECT_EQ(rig.ids(hidden), c.hide ? (std::vector<std::int64_t>{}) : (std::vector<std::int64_t>{5})) << c.name;
        // Exactly one failure with the bridge's own error; the success callback must stay silent,
        // so no undo is offered for a move that did not last.
        EXPECT_EQ(rig.failures, std::vector<ChatError>{c.error}) << c.name;
        EXPECT_TRUE(rig.moved.empty()) << c.name;
    }
}

// Peer 9 was never put in the visible strip, which holds 5 and 6, so the mover cannot take it from
// there and has to use the peer it was handed.
TEST(StoryHiding, APeerNoLongerInItsStripIsStillMovedAsGiven) {
    MoveRig rig;
    const TelegramStoryPeer stranger = storyPeer(storyPeerJson(9, 0, {4}));
    // The bridge's hidden strip is set to agree, so a refresh after the move does not drop the
    // peer again.
    rig.service->ops.hidden[QStringLiteral("L")] = TelegramStories::of({stranger});
    EXPECT_TRUE(run(rig.mover.move(stranger, true, QStringLiteral("L"), false, rig.say())));
    EXPECT_EQ(rig.ids(rig.hiddenStrip(QStringLiteral("L"))), (std::vector<std::int64_t>{9}));
    EXPECT_TRUE(rig.moved.empty());  // not announced
}

} // namespace
} // namespace tolm::test
