// The inline results above a Telegram chat's composer: justified picture
// rows, the box's height in list and grid, sending a result (the composer
// emptied first, the reply target carried, one send at a time, a forgotten
// query asked again once, failures shown but for a missing route), the row
// to the bot's own chat, thumbnails through their gate and paging as the
// list nears its end.

#include "features/conversation/inline_results_panel.h"

#include "data/chat_exception.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "support/sleep_until.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include <deque>

namespace tolm::inline_panel_cases {
namespace {

using namespace std::chrono_literals;

// FakeBots expects this id on every query and every send.
const QString kChat = QStringLiteral("!tg:vantor.chat");

// Title and description are derived from the id, so results differ visibly. Leaving out a size
// stands for a bot that gave none.
InlineResult result(const QString& id, bool thumb = false, std::optional<int> w = std::nullopt,
                    std::optional<int> h = std::nullopt) {
    InlineResult r;
    r.id = id;
    r.type = QStringLiteral("photo");
    r.title = QStringLiteral("Title ") + id;
    r.description = QStringLiteral("About ") + id;
    r.thumb = thumb;
    r.width = w;
    r.height = h;
    return r;
}

// A real encoded picture, because the panel decodes the bytes it gets. The buffer has to be open
// for writing before save() can use it.
QByteArray png() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bridge's inline routes as a chat service group.
class FakeBots final : public NotBuiltTelegramBot, public NotBuiltChatService {
public:
    // The fake is both the chat service and its own group of Telegram bot routes, so the panel
    // reaches it through ChatService::telegramBots like any other service.
    FakeBots() {
        Answers groups;
        groups.telegramBots = this;
        answerWith(groups);
    }
    struct Send {
        QString queryId, resultId;
        std::optional<QString> replyTo;
        bool operator==(const Send&) const = default;
    };
    std::deque<InlineResults> answers;  // the next answers of the query route
    // One entry per query, nullopt for a first page. It is written before a query can fail, so its
    // size counts the queries asked.
    std::vector<std::optional<QString>> offsets;
    std::vector<Send> sends;
    // Taken from the front, one per send: an error makes that send fail, nullopt lets it succeed.
    // Once the queue is empty, sends succeed.
    std::deque<std::optional<ChatError>> sendFailures;
    test::Gate sendGate;  // held until opened
    // Noted before the gate, so it lists the requests that were started, not those that ended.
    std::vector<QString> thumbsAsked;
    std::map<QString, test::Gate> thumbGates;  // per result id; none: at once
    std::map<QString, QByteArray> thumbBytes;  // per result id; none: a small picture
    std::function<void()> onSend;

    QCoro::Task<InlineResults> telegramInlineQuery(QString chatId, QString, QString,
                                                   std::optional<QString> offset) override {
        EXPECT_EQ(chatId, kChat);
        offsets.push_back(offset);
        // A query that no test prepared fails rather than waits, so an answer has to be queued
        // before the step that asks for it.
        if (answers.empty()) throw ChatException(ChatError::unknown);
        InlineResults next = answers.front();
        answers.pop_front();
        co_return next;
    }
    QCoro::Task<void> telegramInlineSend(QString chatId, QString queryId, QString resultId,
                                         std::optional<QString> replyTo) override {
        EXPECT_EQ(chatId, kChat);
        sends.push_back({queryId, resultId, replyTo});
        if (onSend) onSend();
        // The coroutine waits on a copy of its own. Opening `sendGate` later still releases it,
        // which the test of a second tap depends on.
        test::Gate gate = sendGate;
        co_await gate;
        if (!sendFailures.empty()) {
            const std::optional<ChatError> failure = sendFailures.front();
            sendFailures.pop_front();
            if (failure) throw ChatException(*failure);
        }
    }
    QCoro::Task<std::optional<QByteArray>> telegramInlineThumb(QString, QString, QString resultId) override {
        thumbsAsked.push_back(resultId);
        if (auto at = thumbGates.find(resultId); at != thumbGates.end()) {
            test::Gate gate = at->second;
            co_await gate;
        }
        if (auto at = thumbBytes.find(resultId); at != thumbBytes.end()) co_return at->second;
        co_return png();
    }
};

// A panel wired to the fake service, a clock moved by hand and hooks that record what they were
// told. The usual order is answer(), then typed(), then taps or direct calls on the panel.
struct Rig {
    std::shared_ptr<FakeBots> bots = std::make_shared<FakeBots>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<InlineBotSession> session = std::make_shared<InlineBotSession>();
    std::optional<QString> reply;
    std::vector<std::pair<QString, QString>> opened;
    int sentCount = 0;
    // Starts at something other than 0, so that the 0 expected after a tap proves the `sent` hook
    // ran.
    std::size_t sendsAtSent = 99;
    Limited gate{2};
    // The panel is created with this widget as its parent and goes with it. Members are destroyed
    // in reverse order, so declaring it after the thumbnail gate, clock and service keeps those
    // alive until the panel is gone.
    std::unique_ptr<ThemeScope> theme = std::make_unique<ThemeScope>(Theme::light(true));
    InlineResultsPanel* panel = nullptr;

    // The hooks capture `this`, so a Rig has to stay where it was built.
    explicit Rig(bool desktop = true) {
        theme->setTheme(Theme::light(desktop));
        InlineResultsPanel::Uses uses;
        uses.bots = groupRef<TelegramBotOps>(bots, &ChatService::telegramBots);
        uses.chatId = kChat;
        uses.session = session;
        uses.clock = clock;
        uses.knownBots = [] { return std::set<QString>{}; };
        uses.notInline = [](const QString&) { return false; };
        uses.replyTarget = [this] { return reply; };
        uses.sent = [this] {
            ++sentCount;
            sendsAtSent = bots->sends.size();
            // This calls back into the panel while its send is still under way, so a send cannot
            // count on the text or the visible list staying as they were.
            panel->setText(QString());  // the composer empties
        };
        uses.openBot = [this](const QString& bot, const QString& param) { opened.emplace_back(bot, param); };
        uses.thumbGate = &gate;
        panel = new InlineResultsPanel(std::move(uses), theme.get());
        theme->resize(400, 600);
        // Lets the widgets count as visible, which the isVisible() checks need, without a window
        // appearing on the screen.
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        theme->show();
    }
    // Queues the answer to the next query. Its id comes from the queries asked so far: "q1" before
    // the first, "q2" once one was asked. Two answers queued with no query between them would
    // therefore share an id, so call this right before the step that uses it.
    void answer(std::vector<InlineResult> results, bool gallery = false,
                std::optional<InlineSwitchRow> row = std::nullopt, std::optional<QString> next = std::nullopt) {
        InlineResults a;
        a.queryId = QStringLiteral("q") + QString::number(bots->offsets.size() + 1);
        a.results = std::move(results);
        a.gallery = gallery;
        a.switchRow = std::move(row);
        a.nextOffset = std::move(next);
        bots->answers.push_back(std::move(a));
    }
    // Goes from text to a laid out panel. The pause must pass on the clock before the query is
    // sent, and the height is read only after that, since it is 0 until an answer is there. The
    // fake answers a query without waiting, so the results are in when advance() returns.
    void typed(const QString& text) {
        panel->setText(text);
        clock->advance(InlineBotController::kPause);
        panel->setGeometry(0, 0, 400, panel->wantedHeight());
        settle();
    }
    // Several rounds, because handling one event may post another.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Finds a result's box by its key, the query id and the result id joined by a slash, as in
    // "q1/r1".
    std::optional<QRectF> cell(const QString& key) const {
        for (const auto& [k, box] : panel->cells())
            if (k == QStringLiteral("inline-result-") + key) return box;
        return std::nullopt;
    }
    void tap(const QString& key) {
        const auto box = cell(key);
        // A failed ASSERT leaves only this helper, so the calling test goes on to its own
        // expectations.
        ASSERT_TRUE(box) << key.toStdString();
        QTest::mouseClick(panel, Qt::LeftButton, {}, box->center().toPoint());
        settle();
    }
};

std::vector<InlineResult> results(int count, bool thumbs = false) {
    std::vector<InlineResult> out;
    for (int i = 0; i < count; ++i) out.push_back(result(QStringLiteral("r%1").arg(i), thumbs));
    return out;
}

TEST(GalleryRows, FullRowsFillTheWidthAndTheLastKeepsItsNaturalWidths) {
    struct Case {
        const char* name;
        std::vector<double> aspects;
        double width;
        std::vector<GalleryRow> rows;
    };
    // A picture is naturally 100 times its aspect wide, with 2 between neighbours. On 250, three
    // squares need 304, so two share the row at (250 - 2) / 2 = 124 and the third keeps 100. In
    // the mixed case 50 and 200 fit but the next would make 354, so the 298 left beside the gap is
    // split in their ratio: 59.6 and 238.4. A picture of 250 on a width of 200 is cut to 200.
    const std::vector<Case> cases = {
        {"three squares on 250", {1, 1, 1}, 250, {{{0, 1}, {124, 124}}, {{2}, {100}}}},
        {"a wide picture on a narrow screen", {2.5}, 200, {{{0}, {200}}}},
        {"a wide picture after a square", {1, 2.5}, 200, {{{0}, {200}}, {{1}, {200}}}},
        {"two that fit exactly", {1, 1}, 202, {{{0, 1}, {100, 100}}}},
        {"mixed aspects", {0.5, 2, 1}, 300, {{{0, 1}, {298.0 / 250 * 50, 298.0 / 250 * 200}}, {{2}, {100}}}},
        {"nothing", {}, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GalleryRow> rows = galleryRows(c.aspects, c.width);
        ASSERT_EQ(rows.size(), c.rows.size());
        // The count was asserted equal above, so indexing both lists by `r` stays in range.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].items, c.rows[r].items);
            ASSERT_EQ(rows[r].widths.size(), c.rows[r].widths.size());
            for (std::size_t i = 0; i < rows[r].widths.size(); ++i)
                EXPECT_NEAR(rows[r].widths[i], c.rows[r].widths[i], 1e-9);
        }
    }
}

// Width over height, held between 0.5 and 2.5: 1000 by 100 would be 10 and becomes 2.5, 100 by
// 1000 would be 0.1 and becomes 0.5. One side alone gives no ratio, so it counts as square.
TEST(InlineAspectOf, KnownSizesWithinTheirBoundsElseSquare) {
    EXPECT_DOUBLE_EQ(inlineAspectOf(result(QStringLiteral("a"), false, 300, 200)), 1.5);
    EXPECT_DOUBLE_EQ(inlineAspectOf(result(QStringLiteral("a"), false, 1000, 100)), 2.5);
    EXPECT_DOUBLE_EQ(inlineAspectOf(result(QStringLiteral("a"), false, 100, 1000)), 0.5);
    EXPECT_DOUBLE_EQ(inlineAspectOf(result(QStringLiteral("a"), false, 300, std::nullopt)), 1.0);
    EXPECT_DOUBLE_EQ(inlineAspectOf(result(QStringLiteral("a"))), 1.0);
}

TEST(InlineResultsPanel, TheBoxGrowsWithTheListUpToItsCap) {
    struct Case {
        int results;
        double box;
        double scroll;
    };
    // A row is 68 high and the box stops at 238, which is three and a half rows, so the cut row
    // hints at more below. Five rows make 340, which leaves 102 to scroll.
    const Case cases[] = {{1, 68, 0}, {2, 136, 0}, {3, 204, 0}, {5, 238, 5 * 68 - 238}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results);
        Rig rig;
        EXPECT_EQ(rig.panel->wantedHeight(), 0);
        EXPECT_FALSE(rig.panel->isVisible());
        rig.answer(results(c.results));
        rig.typed(QStringLiteral("@pic cat"));
        EXPECT_TRUE(rig.panel->isVisible());
        EXPECT_DOUBLE_EQ(rig.panel->boxRect().height(), c.box);
        EXPECT_EQ(rig.panel->wantedHeight(), int(c.box));
        EXPECT_DOUBLE_EQ(rig.panel->maxOffset(), c.scroll);
        EXPECT_EQ(rig.panel->cells().size(), std::size_t(c.results));
        EXPECT_EQ(rig.panel->cells()[0].second, QRectF(0, 0, 400, 68));
    }
}

// Rows stay 100 high with a gap of 2, so the second starts at 102, while its three squares are
// stretched from 100 to 132 to fill the width. The cap of 255 shows two and a half rows of 102.
TEST(InlineResultsPanel, AGalleryOfThreeRowsIsCappedAndScrolls) {
    Rig rig;
    rig.answer(results(9), true);
    rig.typed(QStringLiteral("@pic cat"));
    // 400 wide: three squares a row (100 + 2 + 100 + 2 + 100 < 400 < the fourth).
    EXPECT_DOUBLE_EQ(rig.panel->boxRect().height(), 255);
    const auto cell = rig.cell(QStringLiteral("q1/r3"));
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->top(), 102) << "the second row";
    EXPECT_DOUBLE_EQ(rig.cell(QStringLiteral("q1/r0"))->width(), (400 - 2 * 2) / 3.0);
    EXPECT_GT(rig.panel->maxOffset(), 0);
}

TEST(InlineResultsPanel, ASwitchRowAloneShowsJustThatRow) {
    Rig rig;
    // No results but a switch row: the panel must still show, with a height of 36 for the row and
    // none for the box.
    rig.answer({}, false, InlineSwitchRow{QStringLiteral("Sign in to the bot"), QStringLiteral("login")});
    rig.typed(QStringLiteral("@Pic "));
    EXPECT_TRUE(rig.panel->isVisible());
    EXPECT_EQ(rig.panel->wantedHeight(), 36);
    EXPECT_DOUBLE_EQ(rig.panel->boxRect().height(), 0);
    ASSERT_TRUE(rig.panel->switchRect());
    QTest::mouseClick(rig.panel, Qt::LeftButton, {}, rig.panel->switchRect()->center().toPoint());
    ASSERT_EQ(rig.opened.size(), 1u);
    // The bot's name is passed on as it was typed, capital included and without the @.
    EXPECT_EQ(rig.opened[0], std::make_pair(QStringLiteral("Pic"), QStringLiteral("login")));
}

TEST(InlineResultsPanel, ATapEmptiesTheComposerFirstThenSendsWithTheReplyTarget) {
    for (const std::optional<QString>& reply : {std::optional<QString>(), std::optional<QString>(QStringLiteral("$7"))}) {
        SCOPED_TRACE(reply.value_or(QStringLiteral("no reply")).toStdString());
        Rig rig;
        rig.reply = reply;
        rig.answer(results(2));
        rig.typed(QStringLiteral("@pic cat"));
        // Opened ahead of the tap, so the send runs to its end within the tap's settle() and
        // sending() can be checked right after.
        rig.bots->sendGate.open();
        rig.tap(QStringLiteral("q1/r1"));
        EXPECT_EQ(rig.sentCount, 1);
        EXPECT_EQ(rig.sendsAtSent, 0u) << "the composer empties before the request";
        ASSERT_EQ(rig.bots->sends.size(), 1u);
        EXPECT_EQ(rig.bots->sends[0], (FakeBots::Send{QStringLiteral("q1"), QStringLiteral("r1"), reply}));
        EXPECT_FALSE(rig.panel->isVisible()) << "no query in the composer any more";
        EXPECT_FALSE(rig.panel->sending());
    }
}

// The gate stays shut over both calls, so the first send is still waiting when the second comes.
// The second is dropped, not queued: one send is recorded, and opening the gate ends it.
TEST(InlineResultsPanel, ASecondTapWhileASendRunsDoesNothing) {
    Rig rig;
    rig.answer(results(2));
    rig.typed(QStringLiteral("@pic cat"));
    rig.panel->send(rig.panel->controller().entries()[0]);
    EXPECT_TRUE(rig.panel->sending());
    rig.panel->send(rig.panel->controller().entries()[1]);
    EXPECT_EQ(rig.bots->sends.size(), 1u);
    rig.bots->sendGate.open();
    Rig::settle();
    EXPECT_FALSE(rig.panel->sending());
}

// The first send fails with inlineGone, the query is asked again, and r1 goes out under the new id
// "q2" with the same reply target. All this happens after the composer was emptied, so the retry
// must work from the chosen entry and not from the text.
TEST(InlineResultsPanel, AForgottenQueryIsAskedAgainAndTheSameResultSentOnce) {
    Rig rig;
    rig.reply = QStringLiteral("$3");
    rig.answer(results(2));
    rig.typed(QStringLiteral("@pic cat"));
    // A copy, so it stays usable whatever the panel does with its list during the send.
    const InlineEntry chosen = rig.panel->controller().entries()[1];
    rig.bots->sendGate.open();
    rig.bots->sendFailures = {ChatError::inlineGone, std::nullopt};
    // Queued after typed(), otherwise the first query could take it and it would not be numbered
    // "q2".
    rig.answer({result(QStringLiteral("r9")), result(QStringLiteral("r1"))});
    rig.panel->send(chosen);
    Rig::settle();
    ASSERT_EQ(rig.bots->sends.size(), 2u);
    EXPECT_EQ(rig.bots->sends[1], (FakeBots::Send{QStringLiteral("q2"), QStringLiteral("r1"), QStringLiteral("$3")}));
    // The entry came from the first page, which has no offset, so the repeated query has none
    // either.
    EXPECT_EQ(rig.bots->offsets.back(), std::nullopt) << "the entry's own page";
    EXPECT_FALSE(SnackHost::of(rig.panel)->current());
}

TEST(InlineResultsPanel, FailedSendsAreShownButForAMissingRouteOrAGoneResult) {
    struct Case {
        const char* name;
        std::deque<std::optional<ChatError>> failures;
        bool found;  // the fresh answer still has the result
        std::size_t sends;
        bool shown;
    };
    // `sends` shows how far each case gets. A plain failure is not tried again. After inlineGone a
    // second send happens only if the fresh answer still holds the result, and a second inlineGone
    // ends it there without a third. The last case shows that an error of the retry itself reaches
    // the user.
    const std::vector<Case> cases = {
        {"a network failure", {ChatError::network}, true, 1, true},
        {"a missing route", {ChatError::telegramNoRoute}, true, 1, false},
        {"gone, and no longer given", {ChatError::inlineGone}, false, 1, false},
        {"gone twice", {ChatError::inlineGone, ChatError::inlineGone}, true, 2, false},
        {"gone, then refused", {ChatError::inlineGone, ChatError::network}, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.answer(results(1));
        rig.typed(QStringLiteral("@pic cat"));
        const InlineEntry chosen = rig.panel->controller().entries()[0];
        rig.bots->sendGate.open();
        rig.bots->sendFailures = c.failures;
        // Queued in every case, though only those that start with inlineGone ask again and use it.
        rig.answer(c.found ? results(1) : std::vector<InlineResult>{result(QStringLiteral("other"))});
        rig.panel->send(chosen);
        Rig::settle();
        EXPECT_EQ(rig.bots->sends.size(), c.sends);
        EXPECT_EQ(SnackHost::of(rig.panel)->current().has_value(), c.shown);
        EXPECT_FALSE(rig.panel->sending());
        SnackHost::of(rig.panel)->next();
    }
}

// The limit of two comes from the Rig's gate. The three rows with pictures end at 204 and the box
// at 238, so the row without one is partly in view as well: it asks nothing because it has no
// thumbnail, not because it is out of sight.
TEST(InlineResultsPanel, ThumbnailsComeTwoAtATimeAndResultsWithoutOneAskNothing) {
    Rig rig;
    std::vector<InlineResult> shown = results(3, true);
    shown.push_back(result(QStringLiteral("plain")));
    // Indexing the map is enough to create a shut gate for each result, which holds its request
    // open.
    for (const InlineResult& r : shown) rig.bots->thumbGates[r.id];
    rig.answer(shown);
    rig.typed(QStringLiteral("@pic cat"));
    // Painting is what asks for the thumbnails, so it is forced here instead of waiting for the
    // event loop.
    rig.panel->repaint();
    EXPECT_EQ(rig.bots->thumbsAsked, (std::vector<QString>{QStringLiteral("r0"), QStringLiteral("r1")}));
    // The second request ends before the first, which shows that any finished one frees a place.
    rig.bots->thumbGates[QStringLiteral("r1")].open();
    EXPECT_EQ(rig.bots->thumbsAsked.size(), 3u) << "the third starts when one ended";
    rig.bots->thumbGates[QStringLiteral("r0")].open();
    rig.bots->thumbGates[QStringLiteral("r2")].open();
    // Pictures are decoded on a thread of their own.
    EXPECT_TRUE(test::sleepUntil([&rig] { return rig.panel->thumbOf(QStringLiteral("q1/r2")) != nullptr; }));
    EXPECT_EQ(rig.panel->thumbOf(QStringLiteral("q1/plain")), nullptr);
    rig.panel->repaint();
    EXPECT_EQ(rig.bots->thumbsAsked.size(), 3u) << "each picture is asked once";
}

TEST(InlineResultsPanel, BytesThatAreNoPictureLeaveTheLetterTile) {
    Rig rig;
    // The request itself succeeds; it is the decoding that yields nothing, and thumbOf stays null
    // for this result.
    rig.bots->thumbBytes[QStringLiteral("r0")] = QByteArray("<html>not a picture</html>");
    rig.answer(results(2, true));
    rig.typed(QStringLiteral("@pic cat"));
    rig.panel->repaint();
    ASSERT_EQ(rig.bots->thumbsAsked.size(), 2u);
    EXPECT_TRUE(test::sleepUntil([&rig] { return rig.panel->thumbOf(QStringLiteral("q1/r1")) != nullptr; }));
    // Both were decoded in turn on the one thread: the first is done too.
    EXPECT_EQ(rig.panel->thumbOf(QStringLiteral("q1/r0")), nullptr);
}

TEST(InlineResultsPanel, ScrollingNearTheEndAsksTheNextPage) {
    Rig rig;
    // Twenty rows are 1360 high in a box of 238, so the offset goes up to 1122. At 100 there are
    // 1022 left and nothing is asked; 150 from the end is near enough for the next page.
    rig.answer(results(20), false, std::nullopt, QStringLiteral("p2"));
    rig.typed(QStringLiteral("@pic cat"));
    ASSERT_EQ(rig.bots->offsets.size(), 1u);
    rig.panel->scrollTo(100);
    EXPECT_EQ(rig.bots->offsets.size(), 1u) << "far from the end";
    // Has to be queued before the scroll, which asks at once and would otherwise get an error.
    rig.answer(results(2), false, std::nullopt, std::nullopt);
    rig.panel->scrollTo(rig.panel->maxOffset() - 150);
    ASSERT_EQ(rig.bots->offsets.size(), 2u);
    EXPECT_EQ(rig.bots->offsets[1], QStringLiteral("p2"));
    // The second page has results r0 and r1 again, but from query q2, so they are added and not
    // taken for repeats: 20 + 2.
    EXPECT_EQ(rig.panel->controller().entries().size(), 22u);
}

TEST(InlineResultsPanel, ThePhoneLookIsRaisedWithRoundedCornersAndTheDesktopFlat) {
    for (const bool desktop : {true, false}) {
        Rig rig(desktop);
        rig.answer(results(1));
        rig.typed(QStringLiteral("@pic cat"));
        QImage shot(rig.panel->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the alpha checks below need a clear ground.
        shot.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which could otherwise fill the
        // corners and the shadow's strip and hide their transparency.
        rig.panel->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        const int top = desktop ? 0 : 8;  // the shadow's room
        // One result is one row of 68, so the phone's panel asks for 76 and its box starts at 8.
        EXPECT_EQ(rig.panel->wantedHeight(), top + 68);
        EXPECT_EQ(rig.panel->boxRect().top(), top);
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, top + 5), Theme::light(desktop).colors.inputBar);
        EXPECT_EQ(shot.pixelColor(0, top).alpha() == 255, desktop) << (desktop ? "flat" : "a rounded corner");
        // In the flat look the top pixel row already belongs to the opaque box; in the raised one
        // it lies in the shadow, which lets the ground through.
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).alpha() < 255, !desktop) << "the shadow above";
        EXPECT_EQ(shot.pixelColor(0, shot.height() - 1).alpha(), 255) << "the foot is square in both";
    }
}

} // namespace
} // namespace tolm::inline_panel_cases
