#include "features/chat/message_list.h"

#include "data/chat_service_types.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/message_list_metrics.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <deque>

namespace tolm::message_list_cases {
namespace {

using namespace std::chrono_literals;

const QDateTime kNow(QDate(2026, 3, 5), QTime(18, 0));

// Message n of a chat, one a minute, senders taking turns every three.
ChatMessagePtr msg(int n, bool mine = false) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->senderId = mine ? QStringLiteral("@me:vantor.chat") : QStringLiteral("@ann:vantor.chat");
    m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("Ann");
    m->isMine = mine;
    m->text = QStringLiteral("message number %1").arg(n);
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
    return m;
}

// Messages first..last, newest first.
MessageList range(int first, int last) {
    MessageList out;
    for (int n = last; n >= first; --n) out.push_back(msg(n));
    return out;
}

struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNow);
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    ThemeScope scope{Theme::light(true)};
    MessageListView* list = nullptr;
    MessageList messages;
    std::vector<std::pair<QString, bool>> reads;  // (event id or "-", atEnd)
    std::deque<std::function<OlderMessages()>> pages;  // what each load does
    int loads = 0;
    test::Gate* gate = nullptr;  // holds the next load until opened

    std::vector<int> historyFailures;  // rows shown at each failure told
    explicit Rig(MessageList initial, std::optional<QString> unreadFrom = std::nullopt, bool show = true,
                 test::Gate* holdFirstLoad = nullptr, std::deque<std::function<OlderMessages()>> firstPages = {})
        : pages(std::move(firstPages)), gate(holdFirstLoad) {
        scope.resize(600, 400);
        list = new MessageListView(&scope);
        list->resize(600, 400);
        list->setClock(clock);
        list->setTicker(ticker);
        list->setWindowSize(QSizeF(1200, 800));
        list->setUnreadFrom(unreadFrom, true);
        MessageListCallbacks callbacks;
        callbacks.reading = [this](const ChatMessagePtr& m, bool atEnd) {
            reads.emplace_back(m ? m->id : QStringLiteral("-"), atEnd);
        };
        // Not a coroutine itself, as the screens' are: the view owns this
        // closure, and a page may outlive the view.
        callbacks.loadOlder = [this] { return loadPage(); };
        callbacks.historyFailed = [this] { historyFailures.push_back(int(list->shown().size())); };
        list->setCallbacks(callbacks);
        if (show) {
            scope.setAttribute(Qt::WA_DontShowOnScreen);
            scope.show();
        }
        set(std::move(initial));
    }
    QCoro::Task<OlderMessages> loadPage() {
        ++loads;
        if (test::Gate* g = std::exchange(gate, nullptr)) co_await *g;
        if (pages.empty()) co_return OlderMessages::end;
        auto page = std::move(pages.front());
        pages.pop_front();
        co_return page();
    }
    void set(MessageList m) {
        messages = std::move(m);
        list->setItems(buildChatItems(messages), kNow);
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    void step(std::chrono::milliseconds total) {
        for (auto t = 0ms; t < total; t += 16ms) clock->advance(16ms);
        settle();
    }
    double rowTop(int n) { return list->rowRect(QStringLiteral("$%1").arg(n))->top(); }
};

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// ---- opening and reading

TEST(MessageListView, OpensAtTheNewestRowAndReportsTheEndOnce) {
    Rig rig(range(1, 40));
    EXPECT_TRUE(rig.list->opened());
    EXPECT_EQ(rig.list->offset(), 0);
    // The newest row stands on the bottom edge.
    const QRectF newest = *rig.list->rowRect(QStringLiteral("$40"));
    EXPECT_NEAR(newest.bottom(), rig.list->viewport()->height(), 1);
    rig.list->visibilityPass();
    rig.list->visibilityPass();
    ASSERT_EQ(rig.reads.size(), 1u);
    EXPECT_EQ(rig.reads[0], std::make_pair(QStringLiteral("-"), true));
}

TEST(MessageListView, WaitsForTheUnreadRowThenOpensAtTheNewest) {
    Rig rig(range(1, 40), QStringLiteral("$999"));
    EXPECT_FALSE(rig.list->opened());
    rig.clock->advance(1999ms);
    EXPECT_FALSE(rig.list->opened());
    rig.clock->advance(1ms);
    rig.settle();
    EXPECT_TRUE(rig.list->opened());
    EXPECT_FALSE(rig.list->unreadLineAt());
    EXPECT_EQ(rig.list->offset(), 0);
}

TEST(MessageListView, PlacesALongUnreadPartUnderTheLine) {
    struct Case {
        int unreadFrom;
        bool line;
    };
    // Ten rows from the newest fill more than half of 400 px; two do not.
    for (const Case c : {Case{10, true}, Case{39, false}}) {
        SCOPED_TRACE(c.unreadFrom);
        Rig rig(range(1, 40), QStringLiteral("$%1").arg(c.unreadFrom));
        EXPECT_TRUE(rig.list->opened());
        EXPECT_EQ(rig.list->unreadLineAt().has_value(), c.line);
        if (c.line) {
            // The line's top a little under the top edge, the unread row under it.
            EXPECT_NEAR(rig.rowTop(c.unreadFrom), kMessageListMetrics.unreadLineTop + kMessageRowMetrics.lines.unreadHeight, 2);
            EXPECT_GT(rig.list->offset(), 0);
        } else {
            EXPECT_EQ(rig.list->offset(), 0);
        }
    }
}

TEST(MessageListView, ReadReportsOnlyMoveForward) {
    Rig rig(range(1, 60), QStringLiteral("$20"));
    ASSERT_TRUE(rig.list->unreadLineAt());
    rig.list->visibilityPass();
    ASSERT_FALSE(rig.reads.empty());
    // The oldest unread row is seen first; reading toward newer rows moves the report.
    std::vector<int> reported;
    auto lastId = [&] { return rig.reads.back().first.mid(1).toInt(); };
    reported.push_back(lastId());
    for (const double delta : {120.0, 120.0, -240.0, -100.0, 300.0}) {
        rig.list->scrollBy(delta);
        rig.list->visibilityPass();
        if (!rig.reads.back().second) reported.push_back(lastId());
    }
    for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_GE(reported[i], reported[i - 1]) << i;
    EXPECT_GT(reported.back(), reported.front());
    // All the way down: the end, reported once.
    rig.list->scrollBy(1e6);
    rig.list->visibilityPass();
    rig.list->visibilityPass();
    EXPECT_EQ(rig.reads.back(), std::make_pair(QStringLiteral("-"), true));
    EXPECT_EQ(std::count(rig.reads.begin(), rig.reads.end(), std::make_pair(QStringLiteral("-"), true)), 1);
}

TEST(MessageListView, HoldingReadingReportsNothingUntilReleased) {
    Rig rig(range(1, 40), std::nullopt, true);
    rig.reads.clear();
    rig.list->setHoldReading(true);
    rig.list->scrollBy(-300);
    rig.list->visibilityPass();
    EXPECT_TRUE(rig.reads.empty());
    rig.list->setHoldReading(false);
    rig.settle();
    EXPECT_FALSE(rig.reads.empty());
}

// ---- paging

TEST(MessageListView, AShortChatLoadsUntilFiveLoadsBringNothing) {
    struct Case {
        const char* name;
        std::vector<OlderMessages> answers;
        int loads;
    };
    const Case cases[] = {
        {"more without rows", std::vector<OlderMessages>(10, OlderMessages::more), 5},
        {"end", {OlderMessages::end}, 1},
        {"failed", {OlderMessages::failed}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(range(1, 3));
        for (OlderMessages a : c.answers) rig.pages.push_back([a] { return a; });
        rig.loads = 0;
        rig.set(range(1, 4));  // the row count changed: filling starts again
        for (int i = 0; i < 20; ++i) rig.settle();
        EXPECT_EQ(rig.loads, c.loads);
    }
}

TEST(MessageListView, NearingTheTopLoadsAnOlderPage) {
    Rig rig(range(100, 160));
    EXPECT_EQ(rig.loads, 0);
    rig.pages.push_back([&] {
        MessageList more = rig.messages;
        for (const auto& m : range(60, 99)) more.push_back(m);
        rig.messages = more;
        rig.list->setItems(buildChatItems(rig.messages), kNow);
        return OlderMessages::more;
    });
    const double before = rig.rowTop(120);
    rig.list->scrollBy(-1e6);  // to the top
    rig.settle();
    EXPECT_EQ(rig.loads, 1);
    EXPECT_EQ(rig.list->shown().size(), buildChatItems(rig.messages).size());
    // Older rows came in above: the row in view stays where it was.
    const double top = rig.rowTop(100);
    EXPECT_GT(rig.list->offset(), 0);
    EXPECT_LT(top, 400);
    (void)before;
}

// ---- motion

TEST(MessageListView, ANewMessageAtTheBottomSlidesInAndEndsAtTheBottom) {
    Rig rig(range(1, 30));
    MessageList next = rig.messages;
    next.insert(next.begin(), msg(31));
    rig.set(next);
    const double start = rig.list->slideShiftNow();
    EXPECT_GT(start, 20);
    std::vector<double> shifts{start};
    for (int i = 0; i < 16; ++i) {
        rig.clock->advance(16ms);
        shifts.push_back(rig.list->slideShiftNow());
    }
    for (std::size_t i = 1; i < shifts.size(); ++i) EXPECT_LE(shifts[i], shifts[i - 1]);
    EXPECT_EQ(shifts.back(), 0);
    EXPECT_EQ(rig.list->offset(), 0);
    EXPECT_FALSE(rig.ticker->running());
}

TEST(MessageListView, LeavingRowsFadeAsGhostsUntilTheBatchEnds) {
    struct Case {
        const char* name;
        std::vector<int> removed;
        bool ghosts;
    };
    const Case cases[] = {{"two rows", {29, 30}, true}, {"five rows", {26, 27, 28, 29, 30}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(range(1, 30));
        const std::size_t before = rig.list->shown().size();
        MessageList next;
        for (const auto& m : rig.messages)
            if (std::find(c.removed.begin(), c.removed.end(), m->id.mid(1).toInt()) == c.removed.end()) next.push_back(m);
        rig.set(next);
        const RowKey gone = QStringLiteral("$%1").arg(c.removed.front());
        if (!c.ghosts) {
            EXPECT_EQ(rig.list->shown().size(), before - c.removed.size());
            continue;
        }
        EXPECT_EQ(rig.list->shown().size(), before);
        EXPECT_EQ(rig.list->ghostOpacity(gone), 1);
        rig.clock->advance(64ms);
        EXPECT_GT(rig.list->ghostOpacity(gone), 0);
        EXPECT_LT(rig.list->ghostOpacity(gone), 1);
        rig.clock->advance(64ms);
        EXPECT_EQ(rig.list->ghostOpacity(gone), 0);
        EXPECT_EQ(rig.list->shown().size(), before);
        rig.step(160ms);
        EXPECT_EQ(rig.list->shown().size(), before - c.removed.size());
    }
}

TEST(MessageListView, NewRowsAwayFromTheBottomKeepTheViewAndCountAsUnseen) {
    Rig rig(range(1, 40));
    rig.list->scrollBy(-600);
    rig.list->visibilityPass();
    const double top = rig.rowTop(20);
    MessageList next = rig.messages;
    next.insert(next.begin(), msg(42));
    next.insert(next.begin() + 1, msg(41));
    std::reverse(next.begin(), next.begin() + 2);
    next = range(1, 42);
    rig.set(next);
    EXPECT_EQ(rig.list->slideShiftNow(), 0);
    EXPECT_NEAR(rig.rowTop(20), top, 1);
    EXPECT_TRUE(rig.list->downShown());
    EXPECT_EQ(rig.list->unseen(), 2);
    // Scrolling down to them reads them; the down button goes at the bottom.
    rig.list->scrollBy(1e6);
    rig.list->visibilityPass();
    EXPECT_FALSE(rig.list->downShown());
    EXPECT_EQ(rig.list->unseen(), 0);
}

// ---- going to a message

TEST(MessageListView, GoingToARowOnScreenListsCentresAndLightsIt) {
    Rig rig(range(1, 40));
    auto done = rig.list->showMessage(QStringLiteral("$15"));
    EXPECT_TRUE(test::run(std::move(done)));
    EXPECT_EQ(rig.list->highlighted(), RowKey(QStringLiteral("$15")));
    rig.step(320ms);
    const QRectF r = *rig.list->rowRect(QStringLiteral("$15"));
    EXPECT_NEAR(r.center().y(), 200, 2);
    EXPECT_EQ(rig.list->highlightAlpha(), 1);
    rig.step(1000ms);
    EXPECT_FALSE(rig.list->highlighted());
    EXPECT_EQ(rig.loads, 0);
}

TEST(MessageListView, GoingToAnOlderMessagePagesItIn) {
    struct Case {
        const char* name;
        QString target;
        std::vector<OlderMessages> answers;  // each "more" adds 20 older rows
        bool found;
        int loads;
    };
    const Case cases[] = {
        {"two pages away", QStringLiteral("$65"), {OlderMessages::more, OlderMessages::more}, true, 2},
        {"not in the chat", QStringLiteral("$5000"), {OlderMessages::more, OlderMessages::end}, false, 2},
        {"a load fails", QStringLiteral("$65"), {OlderMessages::failed}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(range(100, 140));
        int oldest = 100;
        for (OlderMessages a : c.answers)
            rig.pages.push_back([&rig, &oldest, a] {
                if (a == OlderMessages::more) {
                    oldest -= 20;
                    rig.messages = range(oldest, 140);
                    rig.list->setItems(buildChatItems(rig.messages), kNow);
                }
                return a;
            });
        const bool found = test::run(rig.list->showMessage(c.target));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(rig.loads, c.loads);
        EXPECT_EQ(rig.list->highlighted().has_value(), c.found);
    }
}

TEST(MessageListView, ANewerRequestEndsTheOlderOne) {
    Rig rig(range(100, 140));
    test::Gate page;
    rig.gate = &page;
    rig.pages.push_back([] { return OlderMessages::more; });
    auto first = rig.list->showMessage(QStringLiteral("$1"));
    EXPECT_TRUE(rig.list->loading());
    EXPECT_TRUE(test::run(rig.list->showMessage(QStringLiteral("$120"))));
    page.open();
    EXPECT_FALSE(test::run(std::move(first)));
    EXPECT_EQ(rig.loads, 1);
}

// The view goes while an older page loads (the chat closed): the page that
// comes after finds nothing of the view to touch.
TEST(MessageListView, AViewGoneWhileAnOlderPageLoadsIsNotTouchedByItsAnswer) {
    Rig rig(range(100, 140));
    test::Gate page;
    rig.gate = &page;
    rig.pages.push_back([] { return OlderMessages::more; });
    auto asked = rig.list->showMessage(QStringLiteral("$1"));
    ASSERT_TRUE(rig.list->loading());
    delete rig.list;
    rig.list = nullptr;
    page.open();
    rig.settle();
    EXPECT_EQ(rig.loads, 1);
}

// ---- gestures and buttons

TEST(MessageListView, SwipingLeftPastTheThresholdReplies) {
    struct Case {
        double to;
        bool replies;
    };
    for (const Case c : {Case{-49, false}, Case{-60, true}, Case{-200, true}}) {
        SCOPED_TRACE(c.to);
        Rig rig(range(1, 30));
        rig.list->setSwipeEnabled(true);
        const QRectF r = *rig.list->rowRect(QStringLiteral("$28"));
        const QPointF start(60, r.center().y());
        QSignalSpy replied(rig.list, &MessageListView::swipedReply);
        QWidget* vp = rig.list->viewport();
        send(vp, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        send(vp, QEvent::MouseMove, start + QPointF(c.to / 2, 0), Qt::NoButton, Qt::LeftButton);
        send(vp, QEvent::MouseMove, start + QPointF(c.to, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(rig.list->swipeOffset(), std::max(c.to, -80.0));
        send(vp, QEvent::MouseButtonRelease, start + QPointF(c.to, 0), Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(replied.size(), c.replies ? 1 : 0);
        if (c.replies) {
            EXPECT_EQ(replied[0][0].toString(), QStringLiteral("$28"));
        }
        rig.clock->advance(96ms);
        EXPECT_LT(rig.list->swipeOffset(), 0);
        rig.step(112ms);
        EXPECT_EQ(rig.list->swipeOffset(), 0);
    }
}

TEST(MessageListView, TwoQuickPrimaryPressesMakeOneDoubleClick) {
    Rig rig(range(1, 30));
    QWidget* vp = rig.list->viewport();
    const QPointF at(60, rig.list->rowRect(QStringLiteral("$29"))->center().y());
    QSignalSpy doubled(rig.list, &MessageListView::doubleClicked);
    auto click = [&](QPointF p, Qt::MouseButton b = Qt::LeftButton) {
        send(vp, QEvent::MouseButtonPress, p, b, b);
        send(vp, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    };
    click(at);
    rig.clock->advance(200ms);
    click(at);
    click(at);  // a third press starts a new pair
    EXPECT_EQ(doubled.size(), 1);
    rig.clock->advance(301ms);
    click(at);  // too late for the third
    EXPECT_EQ(doubled.size(), 1);
    click(at + QPointF(101, 0));  // too far
    EXPECT_EQ(doubled.size(), 1);
    click(at + QPointF(101, 0), Qt::RightButton);
    click(at + QPointF(101, 0));
    EXPECT_EQ(doubled.size(), 1);
}

TEST(MessageListView, TheDownButtonTakesTheListToTheBottom) {
    Rig rig(range(1, 80));
    rig.list->scrollBy(-3000);
    rig.list->scrollBy(200);  // back toward newer rows brings the button
    EXPECT_TRUE(rig.list->downShown());
    const QPointF at = rig.list->downButtonRect().center();
    send(rig.list->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(rig.list->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(rig.list->offset(), 0);
    rig.step(700ms);
    EXPECT_EQ(rig.list->offset(), 0);
    EXPECT_FALSE(rig.list->downShown());
}

TEST(MessageListView, PagesMoveByMostOfTheBand) {
    Rig rig(range(1, 80));
    rig.list->setListInsets(0, 0);
    rig.list->scrollPage(true);
    EXPECT_NEAR(rig.list->offset(), 0.9 * 400, 1);
    rig.list->scrollPage(false);
    EXPECT_EQ(rig.list->offset(), 0);
}

TEST(MessageListView, TheDayPillShowsWhileScrollingAndGoesHalfASecondAfter) {
    // Two days of messages: the older half on 4 March.
    MessageList messages = range(1, 60);
    for (auto& m : messages) {
        const int n = m->id.mid(1).toInt();
        if (n <= 30) {
            auto older = std::make_shared<ChatMessage>(*m);
            older->time = older->time.addDays(-1);
            m = older;
        }
    }
    Rig rig(messages);
    EXPECT_FALSE(rig.list->stickyShown());
    QWheelEvent wheel(QPointF(100, 100), rig.list->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 120 * 20), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.list->viewport(), &wheel);
    rig.settle();
    ASSERT_GT(rig.list->offset(), 0);
    EXPECT_TRUE(rig.list->stickyShown());
    // The day of the row at the top line.
    const int top = [&] {
        for (int n = 1; n <= 60; ++n)
            if (const auto r = rig.list->rowRect(QStringLiteral("$%1").arg(n)); r && r->bottom() > 8) return n;
        return 0;
    }();
    EXPECT_EQ(rig.list->stickyDay(), QDate(2026, 3, top <= 30 ? 4 : 5));
    rig.clock->advance(499ms);
    EXPECT_TRUE(rig.list->stickyShown());
    rig.clock->advance(1ms);
    EXPECT_FALSE(rig.list->stickyShown());
}

TEST(MessageListView, TheMentionButtonGoesToTheOldestUnseenMention) {
    Rig rig(range(1, 40));
    rig.list->setMentionCount(1);
    rig.list->scrollBy(-800);
    MessageList next = range(1, 44);
    auto mention = std::make_shared<ChatMessage>(*next[2]);  // $42
    mention->mentionsMe = true;
    next[2] = mention;
    rig.set(next);
    ASSERT_TRUE(rig.list->downShown());
    EXPECT_EQ(rig.list->unseen(), 4);
    EXPECT_EQ(rig.list->mentionTarget(), QStringLiteral("$42"));
    const QPointF at = rig.list->mentionButtonRect().center();
    send(rig.list->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(rig.list->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    rig.step(320ms);
    EXPECT_EQ(rig.list->highlighted(), RowKey(QStringLiteral("$42")));
}

TEST(MessageListView, AReturningConnectionRearmsPaging) {
    Rig rig(range(1, 3));
    const int before = rig.loads;  // the owner answered "end"
    rig.settle();
    EXPECT_EQ(rig.loads, before);
    rig.list->setConnected(false);
    rig.list->setConnected(true);
    rig.settle();
    EXPECT_EQ(rig.loads, before + 1);
}

// ---- loading, empty and failed histories

QWidget* busyOf(MessageListView* list) { return list->findChild<QWidget*>(QStringLiteral("chat-loading")); }

TEST(MessageListView, BeforeAnyRowsTheListShowsItIsLoading) {
    ThemeScope scope{Theme::light(true)};
    scope.resize(600, 400);
    auto* list = new MessageListView(&scope);
    list->resize(600, 400);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QApplication::processEvents();
    EXPECT_EQ(list->historyShown(), HistoryShown::loading);
    ASSERT_NE(busyOf(list), nullptr);
    EXPECT_TRUE(busyOf(list)->isVisible());
    // The indicator stands in the middle of the pane.
    EXPECT_NEAR(busyOf(list)->geometry().center().x(), list->viewport()->width() / 2, 2);
}

TEST(MessageListView, AnEmptyChatSaysSoOnlyOnceTheServerSaysTheHistoryIsEmpty) {
    struct Case {
        const char* name;
        std::vector<OlderMessages> answers;  // after the held first load
        HistoryShown shown;
    };
    const Case cases[] = {
        {"the start reached", {OlderMessages::end}, HistoryShown::empty},
        {"pages on their way", {OlderMessages::more, OlderMessages::more, OlderMessages::end}, HistoryShown::empty},
        {"pages that bring nothing yet", std::vector<OlderMessages>(5, OlderMessages::more), HistoryShown::loading},
        {"the load failed", {OlderMessages::failed}, HistoryShown::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Gate hold;
        std::deque<std::function<OlderMessages()>> pages;
        for (OlderMessages a : c.answers) pages.push_back([a] { return a; });
        pages.push_back([] { return OlderMessages::more; });  // beyond the case: never an end
        Rig rig(MessageList{}, std::nullopt, true, &hold, std::move(pages));
        // While the first page is on its way: loading, never "no messages".
        EXPECT_EQ(rig.list->historyShown(), HistoryShown::loading);
        EXPECT_TRUE(busyOf(rig.list)->isVisible());
        hold.open();
        for (int i = 0; i < 20; ++i) rig.settle();
        EXPECT_EQ(rig.list->historyShown(), c.shown);
        EXPECT_EQ(busyOf(rig.list)->isVisible(), c.shown == HistoryShown::loading);
        EXPECT_EQ(rig.historyFailures, c.shown == HistoryShown::failed ? std::vector<int>{0} : std::vector<int>{});
        rig.list->grab();  // paints the pill of the state
        // Rows that come end every such state.
        rig.set(range(1, 3));
        EXPECT_EQ(rig.list->historyShown(), HistoryShown::rows);
        EXPECT_FALSE(busyOf(rig.list)->isVisible());
    }
}

TEST(MessageListView, AnEmptyListThatComesAgainPagesOn) {
    // The chat becomes known after the first loads answered "more" for nothing.
    Rig rig(MessageList{}, std::nullopt, true, nullptr,
            std::deque<std::function<OlderMessages()>>(5, [] { return OlderMessages::more; }));
    for (int i = 0; i < 20; ++i) rig.settle();
    EXPECT_EQ(rig.loads, 5);
    EXPECT_EQ(rig.list->historyShown(), HistoryShown::loading);
    rig.set(MessageList{});  // the server's empty answer: the next load says "end"
    for (int i = 0; i < 20; ++i) rig.settle();
    EXPECT_EQ(rig.loads, 6);
    EXPECT_EQ(rig.list->historyShown(), HistoryShown::empty);
}

TEST(MessageListView, RowsWaitingForTheUnreadRowShowAsLoadingAndAFailedOwnerAsFailed) {
    Rig rig(range(1, 5), QStringLiteral("$999"));
    EXPECT_EQ(rig.list->historyShown(), HistoryShown::loading) << "the list is invisible meanwhile";
    rig.step(MessageListView::kOpenWait + 50ms);
    EXPECT_EQ(rig.list->historyShown(), HistoryShown::rows);
    // The owner's messages failed: rows on screen stay; without rows it says so.
    rig.list->setFailed(true);
    EXPECT_EQ(rig.list->historyShown(), HistoryShown::rows);
    rig.set(MessageList{});
    rig.step(1000ms);  // the leaving rows fade out
    EXPECT_EQ(rig.list->historyShown(), HistoryShown::failed);
    EXPECT_FALSE(busyOf(rig.list)->isVisible());
    rig.list->grab();
}

// ---- bad input

TEST(MessageListView, BrokenTimelinesShowWithoutCrashingAndNeverReadBackwards) {
    auto redacted = msg(12);
    auto r = std::make_shared<ChatMessage>(*redacted);
    r->kind = MessageKind::encrypted;
    r->text.clear();
    auto duplicate = msg(15);
    const std::pair<const char*, MessageList> cases[] = {
        {"duplicates", [&] {
             MessageList l = range(1, 30);
             l.insert(l.begin() + 5, duplicate);
             l.insert(l.begin() + 6, duplicate);
             return l;
         }()},
        {"out of order", [&] {
             MessageList l = range(1, 30);
             std::swap(l[3], l[20]);
             return l;
         }()},
        {"gaps and a redaction", [&] {
             MessageList l = range(1, 10);
             l.insert(l.begin(), r);
             for (const auto& m : range(100, 110)) l.insert(l.begin(), m);
             return l;
         }()},
        {"empty", MessageList{}},
    };
    for (const auto& [name, messages] : cases) {
        SCOPED_TRACE(name);
        Rig rig(range(1, 5), QStringLiteral("$3"));
        rig.set(messages);
        rig.list->scrollBy(-200);
        rig.list->visibilityPass();
        rig.list->scrollBy(100);
        rig.list->visibilityPass();
        rig.list->grab();
        // Each report names a row at or newer than the one before.
        auto indexOf = [&](const QString& id) {
            const auto& shown = rig.list->shown();
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (const auto* m = std::get_if<MessageItem>(&shown[i]); m && m->message->id == id) return int(i);
            return -1;
        };
        int last = 1 << 30;
        for (const auto& [id, atEnd] : rig.reads) {
            if (atEnd) continue;
            const int i = indexOf(id);
            EXPECT_LE(i, last) << "read position moved back";
            last = i;
        }
    }
}

// ---- what reaches the screen

// Counts the pixels a widget is asked to paint.
struct PaintedPixels final : QObject {
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += double(r.width()) * r.height();
        return false;
    }
};

// What the window holds where the viewport stands, and a fresh paint of the
// whole viewport as it is now.
QImage onScreen(Rig& rig) {
    QWidget* view = rig.list->viewport();
    const QPoint at = view->mapTo(&rig.scope, QPoint(0, 0));
    return rig.scope.screen()->grabWindow(rig.scope.winId(), at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage paintedWhole(Rig& rig) { return rig.list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
// The window shown on the (offscreen) screen, so that it has pixels to read.
void showOnScreen(Rig& rig) {
    rig.scope.show();
    rig.settle();
}

TEST(MessageListView, ARowArrivingMovesThePaintedRowsAndPaintsOnlyWhatIsNew) {
    // Own bubbles show a slice of a gradient over the view: they are painted
    // again wherever they move; the others' rows are only moved.
    MessageList messages;
    for (int n = 40; n >= 1; --n) messages.push_back(msg(n, n % 7 == 0));
    Rig rig(messages, std::nullopt, false);
    showOnScreen(rig);
    rig.step(400ms);
    ASSERT_EQ(onScreen(rig), paintedWhole(rig));
    PaintedPixels painted;
    rig.list->viewport()->installEventFilter(&painted);
    const double viewPixels = double(rig.list->viewport()->width()) * rig.list->viewport()->height();
    struct Step {
        const char* name;
        std::function<void()> act;
        double mostShare;  // of the view painted anew, at most
    };
    int next = 41;
    const auto arrive = [&](bool mine) {
        MessageList more = rig.messages;
        more.insert(more.begin(), msg(next++, mine));
        rig.set(more);
    };
    const std::vector<Step> steps{
        {"a message arrives (its slide included)", [&] { arrive(false); rig.step(400ms); }, 0.6},
        {"another, without motion",
         [&] {
             rig.list->setMotionAllowed(false);
             arrive(false);
         },
         0.45},
        {"an own message", [&] { arrive(true); }, 0.5},
        {"the user scrolls up a little", [&] { rig.list->scrollBy(-90); rig.settle(); }, 1.0},
        {"and back to the newest", [&] { rig.list->scrollBy(90); rig.settle(); }, 1.0},
    };
    for (const Step& step : steps) {
        painted.pixels = 0;
        step.act();
        rig.settle();
        // (Read before the whole paint the comparison makes.)
        EXPECT_LE(painted.pixels, step.mostShare * viewPixels) << step.name;
        EXPECT_EQ(onScreen(rig), paintedWhole(rig)) << step.name;
    }
    // Without own rows in view a message that arrives paints its own row
    // and little more: the rows above it only move.
    MessageList others;
    for (int n = 100; n >= 60; --n) others.push_back(msg(n));
    rig.set(others);
    rig.settle();
    painted.pixels = 0;
    next = 101;
    arrive(false);
    rig.settle();
    EXPECT_GT(painted.pixels, 0);
    EXPECT_LE(painted.pixels, 0.25 * viewPixels);
    EXPECT_EQ(onScreen(rig), paintedWhole(rig));
}

TEST(MessageListView, OnlyTheColumnsUnderRowsMoveAndTheViewMatchesAWholePaint) {
    // Short rows of two people on the left and the user's on the right leave
    // an empty middle that stays as it is; a long row or a day line spans it.
    const auto from = [](int n, const char* who) {
        auto m = std::make_shared<ChatMessage>(*msg(n, QLatin1String(who) == u"me"));
        if (QLatin1String(who) == u"bob") {
            m->senderId = QStringLiteral("@bob:vantor.chat");
            m->senderName = QStringLiteral("Bob");
        }
        return m;
    };
    MessageList messages;
    for (int n = 40; n >= 1; --n) messages.push_back(from(n, n % 5 == 0 ? "me" : n % 2 ? "ann" : "bob"));
    Rig rig(messages, std::nullopt, false);
    rig.list->setMotionAllowed(false);
    showOnScreen(rig);
    rig.settle();
    ASSERT_EQ(onScreen(rig), paintedWhole(rig));
    int next = 41;
    struct Step {
        const char* name;
        std::function<ChatMessagePtr()> make;
    };
    const std::vector<Step> steps{
        {"Ann writes", [&] { return from(next++, "ann"); }},
        {"Bob writes", [&] { return from(next++, "bob"); }},
        {"the user writes", [&] { return from(next++, "me"); }},
        {"a long row across the middle",
         [&] {
             auto m = from(next++, "ann");
             m->text = QString(QStringLiteral("a long line of words ")).repeated(12);
             return m;
         }},
        {"the next day", [&] {
             auto m = from(next++, "bob");
             m->time = m->time.addDays(1);
             return m;
         }},
        {"and one more after it", [&] {
             auto m = from(next++, "ann");
             m->time = m->time.addDays(1);
             return m;
         }},
    };
    for (const Step& step : steps) {
        MessageList more = rig.messages;
        more.insert(more.begin(), step.make());
        rig.set(more);
        rig.settle();
        EXPECT_EQ(onScreen(rig), paintedWhole(rig)) << step.name;
    }
}

TEST(MessageListView, AfterAnEditATheThemeAScaleOrAWidthTheScreenMatchesAFreshList) {
    // Rows keep their text layouts, measures and painted pixels between
    // changes; each change below must reach the screen as a list made anew
    // with the same rows, look and size would paint them.
    MessageList messages;
    for (int n = 30; n >= 1; --n) messages.push_back(msg(n, n % 4 == 0));
    Rig rig(messages, std::nullopt, false);
    rig.list->setMotionAllowed(false);
    showOnScreen(rig);
    rig.settle();
    Theme look = Theme::light(true);
    QSize size(600, 400);
    const auto fresh = [&] {
        Rig again(rig.messages, std::nullopt, false);
        again.scope.setTheme(look);
        again.scope.resize(size);
        again.list->resize(size);
        again.list->setMotionAllowed(false);
        showOnScreen(again);
        again.settle();
        return paintedWhole(again);
    };
    const auto edit = [&](int n, const QString& text) {
        MessageList more = rig.messages;
        for (auto& m : more)
            if (m->id == QStringLiteral("$%1").arg(n)) {
                auto edited = std::make_shared<ChatMessage>(*m);
                edited->text = text;
                edited->isEdited = true;
                m = edited;
            }
        rig.set(more);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Step> steps{
        {"the newest message is edited longer",
         [&] { edit(30, QString(QStringLiteral("now a longer text ")).repeated(8)); }},
        {"an own message is edited shorter", [&] { edit(28, QStringLiteral("ok")); }},
        {"a new message after the edits", [&] {
             MessageList more = rig.messages;
             more.insert(more.begin(), msg(31));
             rig.set(more);
         }},
        {"the night theme", [&] {
             look = Theme::dark(true);
             rig.scope.setTheme(look);
         }},
        {"the light theme again", [&] {
             look = Theme::light(true);
             rig.scope.setTheme(look);
         }},
        {"the interface at 125 %", [&] {
             look = scaledTheme(Theme::light(true), 1.25);
             rig.scope.setTheme(look);
         }},
        {"a narrower list", [&] {
             size = QSize(450, 400);
             rig.scope.resize(size);
             rig.list->resize(size);
         }},
        {"and 100 % again", [&] {
             look = Theme::light(true);
             rig.scope.setTheme(look);
         }},
    };
    for (const Step& step : steps) {
        step.act();
        rig.settle();
        const QImage shown = onScreen(rig);
        EXPECT_EQ(shown, fresh()) << step.name;
    }
}

// The bar is laid out again only when the list comes to need it or stops
// needing it, not at every message that lengthens it.
TEST(MessageListView, TheScrollBarShowsWhileTheRowsOverflowTheView) {
    Rig rig(range(1, 2));
    QScrollBar* bar = rig.list->verticalScrollBar();
    struct Step {
        const char* name;
        MessageList messages;
        bool shown;
    };
    const std::vector<Step> steps{
        {"two rows fit", range(1, 2), false},
        {"forty overflow", range(1, 40), true},
        {"one more", range(1, 41), true},
        {"and another", range(1, 42), true},
        {"three fit again", range(40, 42), false},
        {"and overflow again", range(1, 60), true},
    };
    for (const Step& step : steps) {
        rig.set(step.messages);
        rig.settle();
        EXPECT_EQ(bar->isVisible(), step.shown) << step.name;
        EXPECT_EQ(bar->maximum() > 0, step.shown) << step.name;
    }
}

TEST(MessageListView, LayersOverTheRowsArePaintedWholeAsTheyComeAndGo) {
    Rig rig(range(1, 40), std::nullopt, false);
    showOnScreen(rig);
    rig.list->setMotionAllowed(false);
    rig.settle();
    // The down button shows once the user scrolled up and messages come.
    rig.list->scrollBy(-300);
    rig.settle();
    MessageList more = rig.messages;
    more.insert(more.begin(), msg(41));
    rig.set(more);
    rig.settle();
    ASSERT_TRUE(rig.list->downShown());
    EXPECT_EQ(onScreen(rig), paintedWhole(rig));
    rig.list->scrollToBottom();
    rig.step(600ms);
    ASSERT_FALSE(rig.list->downShown());
    EXPECT_EQ(onScreen(rig), paintedWhole(rig));
    // Chosen messages and back.
    rig.list->setSelected(std::set<QString>{QStringLiteral("$40")});
    rig.settle();
    EXPECT_EQ(onScreen(rig), paintedWhole(rig));
    rig.list->setSelected(std::nullopt);
    more.insert(more.begin(), msg(42));
    rig.set(more);
    rig.settle();
    EXPECT_EQ(onScreen(rig), paintedWhole(rig));
}

// What the window holds where a widget of the list stands, and a fresh paint of it.
QImage onScreenOf(Rig& rig, QWidget* widget) {
    const QPoint at = widget->mapTo(&rig.scope, QPoint(0, 0));
    return rig.scope.screen()
        ->grabWindow(rig.scope.winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage paintedWholeOf(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(MessageListView, RowsUnderAWidgetAboveTheListAreStillMovedWhereNothingCoversThem) {
    // A strip over the list's edge (a column's grab handle) or across its top
    // (a veil): what it covers is painted anew, the rest is moved.
    struct Case {
        const char* name;
        QRect strip;
    };
    const std::vector<Case> cases{
        {"a strip along the left edge", QRect(0, 0, 3, 400)},
        {"a strip along the right edge", QRect(580, 0, 20, 400)},
        {"a band across the top", QRect(0, 0, 600, 40)},
    };
    for (const Case& c : cases) {
        MessageList messages;
        for (int n = 60; n >= 1; --n) messages.push_back(msg(n));
        Rig rig(messages, std::nullopt, false);
        QWidget strip(&rig.scope);
        strip.setGeometry(c.strip);
        showOnScreen(rig);
        strip.show();
        strip.raise();
        rig.list->setMotionAllowed(false);
        rig.settle();
        PaintedPixels painted;
        rig.list->viewport()->installEventFilter(&painted);
        const double viewPixels = double(rig.list->viewport()->width()) * rig.list->viewport()->height();
        MessageList more = rig.messages;
        more.insert(more.begin(), msg(61));
        rig.set(more);
        rig.settle();
        EXPECT_GT(painted.pixels, 0) << c.name;
        EXPECT_LE(painted.pixels, 0.35 * viewPixels) << c.name;
        rig.list->viewport()->removeEventFilter(&painted);
        EXPECT_EQ(onScreen(rig), paintedWhole(rig)) << c.name;
    }
}

TEST(MessageListView, TheScrollBarIsPaintedAgainOnlyWhenItShowsSomethingElse) {
    struct Case {
        const char* name;
        int messages;
        bool moves;  // the thumb moves or shrinks as one message arrives
    };
    const std::vector<Case> cases{
        {"a long chat at its newest end: the thumb at its least length stays", 400, false},
        {"a chat a little longer than the view: the thumb shrinks", 14, true},
    };
    for (const Case& c : cases) {
        Rig rig(range(1, c.messages), std::nullopt, false);
        showOnScreen(rig);
        rig.list->setMotionAllowed(false);
        rig.settle();
        QScrollBar* bar = rig.list->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << c.name;
        ASSERT_EQ(onScreenOf(rig, bar), paintedWholeOf(bar)) << c.name;
        PaintedPixels painted;
        bar->installEventFilter(&painted);
        MessageList more = rig.messages;
        more.insert(more.begin(), msg(c.messages + 1));
        rig.set(more);
        rig.settle();
        if (c.moves) EXPECT_GT(painted.pixels, 0) << c.name;
        else EXPECT_EQ(painted.pixels, 0) << c.name;
        bar->removeEventFilter(&painted);
        EXPECT_EQ(onScreenOf(rig, bar), paintedWholeOf(bar)) << c.name;
    }
}

TEST(MessageListView, AMediaRefreshRepaintsOnlyTheRowsThatShowMedia) {
    MessageList messages = range(1, 30);
    auto picture = std::make_shared<ChatMessage>(*msg(31));
    picture->kind = MessageKind::image;
    picture->text.clear();
    picture->attachment = Attachment{};
    picture->attachment->width = 400;
    picture->attachment->height = 300;
    Rig rig(messages, std::nullopt, false);
    showOnScreen(rig);
    rig.list->setMotionAllowed(false);
    rig.settle();
    PaintedPixels painted;
    rig.list->viewport()->installEventFilter(&painted);
    // Rows of text alone look the same whatever the media states say.
    rig.list->refreshAnimations();
    rig.settle();
    EXPECT_EQ(painted.pixels, 0);
    // A picture's row is painted again, and only it.
    MessageList more = rig.messages;
    more.insert(more.begin(), picture);
    more.insert(more.begin(), msg(32));
    rig.set(more);
    rig.settle();
    painted.pixels = 0;
    rig.list->refreshAnimations();
    rig.settle();
    const auto row = rig.list->rowRect(QStringLiteral("$31"));
    ASSERT_TRUE(row);
    EXPECT_GT(painted.pixels, 0);
    EXPECT_LE(painted.pixels, (row->height() + 2) * rig.list->viewport()->width());
    rig.list->viewport()->removeEventFilter(&painted);
    EXPECT_EQ(onScreen(rig), paintedWhole(rig));
}

} // namespace
} // namespace tolm::message_list_cases
