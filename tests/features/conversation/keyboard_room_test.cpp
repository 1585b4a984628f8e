/*
 * Checks how the space at the bottom of a conversation is worked out and kept up to date. A fake
 * clock steps the room through keyboard slides, so that moving insets and the inset it settles on
 * can be told apart. Tables then cover the height taken by the keyboard, a panel and a bot's
 * keyboard. Another group picks the reply keyboard to show from a list ordered newest first, once
 * by a plain search and once by a watch fed with list changes, and holds the two to the same
 * answer. The banner texts and the veils behind the bars come last.
 */
#include "features/conversation/keyboard_room.h"

#include "data/chat_feeds.h"
#include "data/composer_memory.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"

#include "support/fake_clock.h"
#include "widgets/theme/conversation_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tolm::keyboard_room_cases {
namespace {

using namespace std::chrono_literals;

// The order of the fields matters: the ticker takes the clock and the room takes the ticker, so
// each must be built before its user. The room's callbacks also hold this rig's address, so a
// copied rig would go on writing into the lists of the first.
struct RoomRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    AnimationTicker ticker{clock};
    std::vector<double> insets;
    std::vector<double> rests;
    // The first callback turns an inset into the room that build() returns. Halving makes the two
    // easy to tell apart, as 80 gives 40. The other two record the insets reported on the way and
    // those reported as resting.
    KeyboardRoom room{ticker, {[](double inset) { return inset / 2; },
                               [this](double inset) { insets.push_back(inset); },
                               [this](double inset) { rests.push_back(inset); }}};
};

TEST(KeyboardRoom, AScreenOpenedWithoutKeyboardIsAtRestAtOnce) {
    RoomRig rig;
    EXPECT_EQ(rig.room.build(0), 0);
    // The first build takes its inset as the rest at once. The inset callback hears of it, but the
    // rest callback stays silent even after the clock has run on.
    EXPECT_EQ(rig.room.reportedRest(), 0.0);
    EXPECT_FALSE(rig.room.watching());
    rig.clock->advance(100ms);
    EXPECT_TRUE(rig.rests.empty());
    EXPECT_EQ(rig.insets, (std::vector<double>{0}));
}

TEST(KeyboardRoom, ASlidingKeyboardReportsEveryInsetAndRestsOnceWithTheLast) {
    RoomRig rig;
    rig.room.build(0);
    // The keyboard comes up over four frames; each frame lays out again.
    for (double inset : {80.0, 160.0, 240.0, 300.0}) {
        EXPECT_EQ(rig.room.build(inset), inset / 2);
        // One frame passes between builds, too short a pause to count as rest. The list of rests
        // is still empty after the last step to 300.
        rig.clock->advance(16ms);
    }
    EXPECT_TRUE(rig.rests.empty());
    rig.room.build(300);  // an equal inset is no news
    // With the inset unchanged for these 64 ms the slide counts as over. One rest is reported,
    // with 300 and none of the values on the way, and no timer stays behind on the clock.
    rig.clock->advance(64ms);
    EXPECT_EQ(rig.insets, (std::vector<double>{0, 80, 160, 240, 300}));
    EXPECT_EQ(rig.rests, (std::vector<double>{300}));
    EXPECT_FALSE(rig.room.watching());
    EXPECT_EQ(rig.clock->pendingTimers(), 0u);
}

TEST(KeyboardRoom, AKeyboardBackAtTheRestingInsetReportsNoRest) {
    RoomRig rig;
    rig.room.build(0);
    rig.room.build(50);
    // The inset has left 0 and come back before the clock moved. It settles where it last rested,
    // so there is no new rest to report.
    rig.room.build(0);
    rig.clock->advance(100ms);
    EXPECT_TRUE(rig.rests.empty());
}

TEST(KeyboardRoom, TheOccupiedBottomByPanelKeyboardAndBotKeyboard) {
    // For each state, the table gives the height that covers the bottom and the room left for it
    // in the layout.
    struct Case {
        const char* name;
        BottomState state;
        double inset;
        double over;
        double room;
    };
    // The 20 in each state comes off the covered height: a keyboard of 250 leaves 230. An open
    // panel counts with its full 300, and its search adds the inset, 300 + 250 = 550. While the
    // keyboard is awaited the larger of 100 and 300 holds, so the layout doesn't dip. The bot's
    // 156 counts as room but not as cover, and with nothing below the room is 0, not -20.
    const Case cases[] = {
        {"keyboard alone", {false, false, false, 300, 20, 0}, 250, 250, 230},
        {"panel over the keyboard height", {true, false, false, 300, 20, 0}, 0, 300, 280},
        {"panel with its search above the keyboard", {true, true, false, 300, 20, 0}, 250, 550, 530},
        {"waiting for the keyboard keeps its room", {false, false, true, 300, 20, 0}, 100, 300, 280},
        {"bot keyboard taller than the inset", {false, false, false, 300, 20, 156}, 0, 0, 156},
        {"nothing below", {false, false, false, 300, 20, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(insetOver(c.state, c.inset), c.over) << c.name;
        EXPECT_EQ(roomOver(c.state, c.inset), c.room) << c.name;
    }
}

TEST(KeyboardRoom, TheKeyboardHeightIsTheRememberedOneOfTheOrientation) {
    ComposerMemory memory;
    EXPECT_EQ(keyboardHeightFor(memory, false, 34), 234);  // nothing remembered
    // Each call returns a memory with the height added, so the result has to be assigned back. The
    // two orientations are kept apart: the 190 doesn't replace the 310.
    memory = memory.withKeyboardHeight(false, 310).withKeyboardHeight(true, 190);
    // A remembered height is given back as it is; the 34 is not added to it.
    EXPECT_EQ(keyboardHeightFor(memory, false, 34), 310);
    EXPECT_EQ(keyboardHeightFor(memory, true, 34), 190);
}

TEST(KeyboardRoom, BotKeyboardHeightsByRowsAndCaps) {
    const auto& m = kConversationMetrics.botKeyboard;
    // Rows have gaps between them but not after the last, so three rows take two gaps and a single
    // row takes none.
    EXPECT_EQ(botKeyboardHeight(3, 300, 20), 3 * m.row + 2 * m.gap + m.pad) << "three rows fit";
    EXPECT_EQ(botKeyboardHeight(10, 300, 20), 300 - 20) << "capped at the keyboard's room";
    // The keyboard's room would be 70 - 20 = 50 here, but the least height wins over that cap.
    EXPECT_EQ(botKeyboardHeight(3, 70, 20), m.least) << "never under its least";
    EXPECT_EQ(botKeyboardHeight(1, 300, 0), m.row + m.pad);
    // No rows means no keyboard, so the least height doesn't apply and nothing is taken from the
    // layout.
    EXPECT_EQ(botKeyboardHeight(0, 300, 20), 0);
}

TEST(KeyboardRoom, ThePeakIsRememberedWhenTheKeyboardGoesOnlyAboveFifty) {
    KeyboardPeak peak;
    EXPECT_FALSE(peak.watch(120, false));
    EXPECT_FALSE(peak.watch(300, false));
    // The keyboard going down to 0 is what makes watch() return true, the sign that a peak can be
    // taken. Take gives the highest inset seen, 300, and starts over from 0.
    EXPECT_TRUE(peak.watch(0, false));
    EXPECT_EQ(peak.take(), 300.0);
    EXPECT_EQ(peak.peak(), 0);

    peak.watch(40, false);
    // The keyboard did go away, so watch() still says so, but 40 is too low to be a keyboard
    // height and take() gives nothing. Callers have to check both results.
    EXPECT_TRUE(peak.watch(0, false));
    EXPECT_EQ(peak.take(), std::nullopt);

    // With the panel open the insets do not count.
    EXPECT_FALSE(peak.watch(280, true));
    EXPECT_EQ(peak.peak(), 0);
    EXPECT_FALSE(peak.watch(0, false));  // nothing was up
}

// Builds a message with just the fields the search looks at. An empty markup stands for a message
// without any keyboard.
ChatMessagePtr withMarkup(const QString& id, bool mine, std::optional<TelegramMarkup> markup) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->isMine = mine;
    m->markup = std::move(markup);
    return m;
}

// Makes a keyboard of the given number of rows with one button in each. The inline and remove
// flags stay at their defaults, and tests that need them set them on the result.
TelegramMarkup replyMarkup(int rows, bool oneTime = false) {
    TelegramMarkup markup;
    markup.oneTime = oneTime;
    for (int r = 0; r < rows; ++r) markup.rows.push_back({TelegramButton{QStringLiteral("key %1").arg(r)}});
    return markup;
}

TEST(KeyboardRoom, TheReplyKeyboardIsTheNewestOfSomeoneElse) {
    TelegramMarkup inlineKeys = replyMarkup(1);
    inlineKeys.inlineKeyboard = true;
    TelegramMarkup removing;
    removing.remove = true;
    // Newest first. The own, inline and plain messages are passed over, and the search ends at
    // "$keys" before it reaches "$older".
    const MessageList messages{withMarkup(QStringLiteral("$own"), true, replyMarkup(1)),
                               withMarkup(QStringLiteral("$inline"), false, inlineKeys),
                               withMarkup(QStringLiteral("$plain"), false, std::nullopt),
                               withMarkup(QStringLiteral("$keys"), false, replyMarkup(2, true)),
                               withMarkup(QStringLiteral("$older"), false, replyMarkup(3))};
    auto found = replyKeyboardOf(messages, std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->eventId, QStringLiteral("$keys"));
    // A used one-time keyboard is gone, and so is every older one.
    EXPECT_EQ(replyKeyboardOf(messages, QStringLiteral("$keys")), std::nullopt);
    // A keyboard that takes the keyboard away leaves none.
    MessageList removed = messages;
    // One place after the front puts the removal ahead of "$keys", so the search meets it first
    // and ends there without a keyboard.
    removed.insert(removed.begin() + 1, withMarkup(QStringLiteral("$remove"), false, removing));
    EXPECT_EQ(replyKeyboardOf(removed, std::nullopt), std::nullopt);
    EXPECT_EQ(replyKeyboardOf({}, std::nullopt), std::nullopt);
}

ChatMessagePtr plain(int n) { return withMarkup(QStringLiteral("$p%1").arg(n), false, std::nullopt); }

// The newest message of someone else with a reply keyboard decides, as a table.
TEST(KeyboardRoom, TheNewestKeyboardMessageDecidesWhatShows) {
    TelegramMarkup removing;
    removing.remove = true;
    TelegramMarkup inlineKeys = replyMarkup(1);
    inlineKeys.inlineKeyboard = true;
    // One-time and lasting keyboards differ once answered: the first then hides, the second stays.
    const auto once = [](const QString& id) { return withMarkup(id, false, replyMarkup(2, true)); };
    const auto lasting = [](const QString& id) { return withMarkup(id, false, replyMarkup(1)); };
    struct Case {
        const char* name;
        MessageList newestFirst;
        std::optional<QString> answered;
        std::optional<QString> shown;
    };
    // The answered id counts only against the keyboard the search stops at. With "$once" in front
    // of "$bot", answering "$once" leaves nothing, as the search doesn't go on to "$bot".
    // Answering "$bot" changes nothing, and "$once" still shows.
    const Case cases[] = {
        {"no messages", {}, std::nullopt, std::nullopt},
        {"no keyboards", {plain(1), plain(2)}, std::nullopt, std::nullopt},
        {"an own keyboard is passed over",
         {withMarkup(QStringLiteral("$own"), true, replyMarkup(1)), lasting(QStringLiteral("$bot"))}, std::nullopt,
         QStringLiteral("$bot")},
        {"an inline keyboard is passed over",
         {withMarkup(QStringLiteral("$inline"), false, inlineKeys), lasting(QStringLiteral("$bot"))}, std::nullopt,
         QStringLiteral("$bot")},
        {"a removing keyboard hides the older one",
         {withMarkup(QStringLiteral("$rm"), false, removing), lasting(QStringLiteral("$bot"))}, std::nullopt,
         std::nullopt},
        {"an answered one-time keyboard hides the older one",
         {once(QStringLiteral("$once")), lasting(QStringLiteral("$bot"))}, QStringLiteral("$once"), std::nullopt},
        {"a one-time keyboard answered before shows while not this one",
         {once(QStringLiteral("$once")), lasting(QStringLiteral("$bot"))}, QStringLiteral("$bot"),
         QStringLiteral("$once")},
        {"a lasting keyboard stays after its key", {lasting(QStringLiteral("$bot"))}, QStringLiteral("$bot"),
         QStringLiteral("$bot")},
        {"a null entry is skipped", {nullptr, lasting(QStringLiteral("$bot"))}, std::nullopt, QStringLiteral("$bot")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = replyKeyboardOf(c.newestFirst, c.answered);
        // Reduced to the id, so that finding no keyboard can be compared with an empty
        // expectation.
        EXPECT_EQ(found ? std::optional(found->eventId) : std::nullopt, c.shown);
        // A removing markup has no rows, so a result without rows would mean a removal had been
        // taken for a keyboard.
        if (found) {
            EXPECT_FALSE(found->markup.rows.empty());
        }
    }
}

// The watch follows a list through its changes as a search of the whole
// list would, and reads only the changed messages while the carrier stays.
TEST(KeyboardRoom, TheWatchFollowsTheChangesAsASearchOfTheListWould) {
    MessageListFeed feed(messageKey);
    ReplyKeyboardWatch watch;
    std::vector<std::size_t> reads;
    auto sub = feed.listenChanges([&](const MessageList& messages, const RowChanges& changes) {
        watch.apply(messages, changes);
        // The count is read right after each change because it covers that one apply() and not the
        // sum of them all.
        reads.push_back(watch.rowsRead());
    });
    MessageList list;
    // The list is long so that a full search stands out clearly from reading one or two changed
    // messages.
    for (int i = 0; i < 2000; ++i) list.push_back(plain(i));
    // New plain messages take their numbers from here, so their ids don't clash with "$p0" to
    // "$p1999".
    int next = 2000;
    const auto keys = withMarkup(QStringLiteral("$keys"), false, replyMarkup(2, true));
    TelegramMarkup removing;
    removing.remove = true;
    TelegramMarkup inlineKeys = replyMarkup(1);
    inlineKeys.inlineKeyboard = true;
    // The steps build on each other: each changes the list the one before has left, so moving or
    // dropping one shifts what the later ones expect. The last field is an upper bound on the
    // messages read, not an exact count.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<QString> keyboard;
        std::size_t mostReads;
    };
    const std::vector<Step> steps = {
        {"a long list without one", [] {}, std::nullopt, 2000},
        {"a plain message", [&] { list.push_front(plain(next++)); }, std::nullopt, 1},
        {"an own keyboard and an inline one count for nothing",
         [&] {
             list.push_front(withMarkup(QStringLiteral("$own"), true, replyMarkup(1)));
             list.push_front(withMarkup(QStringLiteral("$inline"), false, inlineKeys));
         },
         std::nullopt, 2},
        {"a keyboard arrives", [&] { list.push_front(keys); }, QStringLiteral("$keys"), 1},
        {"messages under it", [&] { list.push_front(plain(next++)); list.push_front(plain(next++)); },
         QStringLiteral("$keys"), 2},
        {"older history with a keyboard paged in",
         [&] { list.push_back(withMarkup(QStringLiteral("$paged"), false, replyMarkup(1))); },
         QStringLiteral("$keys"), 1},
        {"a message newer than the carrier goes", [&] { list.pop_front(); }, QStringLiteral("$keys"), 0},
        {"the carrier edited without its keyboard: the older one shows",
         [&] {
             // Finds the message by its pointer, which works because the step that added it put
             // this same object in. The entry is replaced by a new message with the same id, as
             // the old object is shared and the watch may have seen it. The list holds 2006
             // messages by now, so the bound of 2010 allows for a search of them all.
             auto it = std::find(list.begin(), list.end(), keys);
             *it = withMarkup(QStringLiteral("$keys"), false, std::nullopt);
         },
         QStringLiteral("$paged"), 2010},
        {"a keyboard that takes it away", [&] { list.push_front(withMarkup(QStringLiteral("$rm"), false, removing)); },
         std::nullopt, 1},
        {"that one goes", [&] { list.pop_front(); }, QStringLiteral("$paged"), 2010},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        feed.emit(list);
        const auto shown = watch.keyboard(std::nullopt);
        // Checked twice: against the plain search of the same list, and against the id in the
        // table, so that a mistake shared by both ways of finding it still shows.
        EXPECT_EQ(shown, replyKeyboardOf(list, std::nullopt));
        EXPECT_EQ(shown ? std::optional(shown->eventId) : std::nullopt, step.keyboard);
        EXPECT_LE(reads.back(), step.mostReads);
    }
    // A used one-time keyboard is gone with every older one, as the search says.
    list.push_front(keys);
    feed.emit(list);
    // The answered id is given when asking, not when the list changes, so the watch can answer
    // differently for the same list. The older "$paged" is still there but doesn't come back.
    EXPECT_EQ(watch.keyboard(QStringLiteral("$keys")), std::nullopt);
    EXPECT_EQ(replyKeyboardOf(list, QStringLiteral("$keys")), std::nullopt);
}

TEST(KeyboardRoom, ANewReplyKeyboardShowsItselfEvenAfterTheLastWasHidden) {
    BotKeyboardShow show;
    show.update(std::nullopt);
    EXPECT_FALSE(show.wanted());
    show.update(ReplyKeyboard{QStringLiteral("$1"), replyMarkup(1)});
    EXPECT_TRUE(show.wanted());
    show.setWanted(false);
    // The same message again, as on any other update of the list, must not undo the user's hiding.
    // The new id "$2" below does bring the keyboard back.
    show.update(ReplyKeyboard{QStringLiteral("$1"), replyMarkup(1)});
    EXPECT_FALSE(show.wanted());
    show.update(ReplyKeyboard{QStringLiteral("$2"), replyMarkup(1)});
    EXPECT_TRUE(show.wanted());
}

TEST(KeyboardRoom, TheEndedBannerTextByLoginStateThenNetwork) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    // The two flags are weighed before the network, and the first before the second. A Telegram
    // chat with both set therefore shows the WhatsApp text, and the second alone gives the
    // Instagram one. With neither, the network given names itself in the text.
    EXPECT_EQ(endedBannerText(en, ChatNetwork::telegram, true, true),
              QStringLiteral("Open WhatsApp on your phone, or the link will end"));
    EXPECT_EQ(endedBannerText(en, ChatNetwork::whatsapp, false, true), QStringLiteral("Confirm the login in the Instagram app"));
    EXPECT_EQ(endedBannerText(en, ChatNetwork::telegram, false, false), QStringLiteral("Telegram is disconnected. Reconnect"));
    EXPECT_EQ(endedBannerText(en, ChatNetwork::whatsapp, false, false), QStringLiteral("WhatsApp is disconnected. Reconnect"));
    EXPECT_EQ(endedBannerText(ru, ChatNetwork::instagram, false, false), QStringLiteral("Instagram отключён. Подключить снова"));
    EXPECT_EQ(endedBannerText(ru, ChatNetwork::whatsapp, true, false),
              QStringLiteral("Откройте WhatsApp на телефоне, иначе связь прервётся"));
}

TEST(KeyboardRoom, VeilsCoverUnderTheBarsAndFadeAtTheirEdge) {
    const auto& v = kConversationMetrics.veil;
    // The second argument is the device pixel ratio. At a ratio of 2 a height may end in a half,
    // as the 66.5 below does: it is 133 device pixels.
    const VeilGeometry top = topVeilOf(47, 3);
    const double topHeight = 47 + kConversationMetrics.phoneHeaderHeight + v.belowHeader;
    EXPECT_DOUBLE_EQ(top.height, topHeight);
    EXPECT_EQ(top.opacities, (std::vector<double>{1, 1, 0}));
    // Stops are fractions of the height, hence the division. The veil is solid down to this stop
    // and fades out over the rest, to nothing at its lower edge.
    EXPECT_DOUBLE_EQ(top.stops[1], (topHeight - v.solidEnd) / topHeight);
    // A height that is not whole device pixels is rounded to them.
    EXPECT_DOUBLE_EQ(topVeilOf(0.3, 2).height, 66.5);
    const VeilGeometry bottom = bottomVeilOf(56, 34);
    const double bottomHeight = 56 + v.aboveBar + 34 + v.fade;
    EXPECT_DOUBLE_EQ(bottom.height, bottomHeight);
    // The bottom veil runs the other way: it starts clear at its upper edge, is solid once the
    // fade is over and stays so to the bottom.
    EXPECT_EQ(bottom.opacities, (std::vector<double>{0, 1, 1}));
    EXPECT_DOUBLE_EQ(bottom.stops[1], v.fade / bottomHeight);
}

} // namespace
} // namespace tolm::keyboard_room_cases
