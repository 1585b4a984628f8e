/*
 * Drives a real message list with synthetic mouse events and checks which part of which row
 * answers, what is painted, and which stickers, GIFs and spoilers are active. Each test fills a
 * list inside a ThemeScope that is shown without reaching a screen, which lets layout, painting
 * and events run. Points come from the layout: a part's rectangle is relative to its row, so the
 * row's top is added to get a place in the viewport. Timed behaviour runs on a fake clock that the
 * test advances, and media, voice and spoiler state is lent to the list through callbacks and
 * shared objects.
 */
#include "features/chat/bubble_list_view.h"
#include "widgets/avatar_cache.h"
#include "widgets/formatted_text_view.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include "features/media/gif_movies.h"
#include "features/media/lottie_view.h"

#include "support/fake_clock.h"
#include "support/gif_sample.h"
#include "support/idle_loop.h"
#include "support/lottie_sample.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>

namespace tolm::bubble {
namespace {

// The id is "$" plus the text, so different texts give different ids and the tests can predict
// them: "rich" becomes "$rich". Messages with an empty text would all share the id "$", which is
// why such tests set an id of their own. The fixed time keeps the tooltip texts predictable.
ChatMessage message(const QString& text, bool mine) {
    ChatMessage m;
    m.id = QStringLiteral("$") + text;
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.text = text;
    m.isMine = mine;
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    return m;
}

// PNG is lossless and the image has a single colour, so the centre of an avatar drawn from it can
// be compared exactly with that colour.
QByteArray pngOf(const QColor& colour) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The rows' avatars come from the shared cache: a forward's origin by the
// address the list is told, a run's sender by its own, loaded once when
// the cache lacks it.
TEST(BubbleListView, AvatarsOfSendersAndForwardsOriginsShowTheirPictures) {
    ThemeScope scope(Theme::light(true));
    scope.resize(600, 400);
    // Created with the scope as its Qt parent, which deletes it; the test keeps a plain pointer.
    auto* list = new BubbleListView(&scope);
    list->resize(600, 400);
    list->setWindowSize(QSizeF(1200, 800));
    auto cache = std::make_shared<AvatarCache>();
    cache->put(QStringLiteral("mxc://vantor.chat/bob"), pngOf(QColor(10, 20, 250)));
    std::vector<QString> loaded;
    // The bytes are put in the cache before done() runs, so the list finds the picture there when
    // it is told. Each address asked for is recorded, which shows whether a repaint asks again.
    list->setAvatars(cache, [&](const QString& address, std::function<void()> done) {
        loaded.push_back(address);
        cache->put(address, pngOf(QColor(250, 20, 10)));
        done();
    });
    std::vector<ForwardedFrom> asked;
    // Bob's picture is already in the cache, so this address leads to no load; the list of loaded
    // addresses must hold Ann's alone.
    list->setForwardAvatars([&](const ForwardedFrom& origin) -> std::optional<QString> {
        asked.push_back(origin);
        return QStringLiteral("mxc://vantor.chat/bob");
    });
    ChatMessage m = message(QStringLiteral("look"), false);
    m.senderAvatar = QStringLiteral("mxc://vantor.chat/ann");
    m.forwardedFrom = ForwardedFrom{QStringLiteral("Bob"), QStringLiteral("@bob:vantor.chat"), std::nullopt};
    // With these flags the row has a sender avatar, which the assertions below require before its
    // rectangle is used.
    list->addMessage({m}, RunFlags{true, true, true});
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    ASSERT_GT(list->contentHeight(), 0);
    const MessageRow* row = list->messageRowAt(0);
    ASSERT_NE(row, nullptr);
    // Turns a part's centre from row coordinates into viewport coordinates. Scrolling is not taken
    // into account, so it fits a list that stands at its top.
    const auto pointOf = [&](const char* part) {
        const QRectF r = row->layout().rect(QString::fromLatin1(part));
        return QPointF(r.center().x(), r.center().y() + list->rowTop(0)).toPoint();
    };
    ASSERT_TRUE(row->layout().has(QStringLiteral("forward-avatar")));
    ASSERT_TRUE(row->layout().has(QStringLiteral("avatar")));
    const auto colourAt = [&](QPoint at) {
        list->viewport()->repaint();
        return list->viewport()->grab().toImage().pixelColor(at);
    };
    // The colour is polled for up to three seconds, each try painting afresh, so the test does not
    // depend on the picture being ready at the first paint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourAt(pointOf("forward-avatar")) == QColor(10, 20, 250); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourAt(pointOf("avatar")) == QColor(250, 20, 10); }, 3000));
    EXPECT_EQ(loaded, std::vector<QString>{QStringLiteral("mxc://vantor.chat/ann")}) << "loaded once";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), m.forwardedFrom.value());
}

TEST(BubbleListView, PressesReachThePartUnderThePointer) {
    ThemeScope scope(Theme::light(true));
    scope.resize(600, 400);
    auto* list = new BubbleListView(&scope);
    list->resize(600, 400);
    list->setWindowSize(QSizeF(1200, 800));
    // The rows are numbered in the order they are added, day and unread lines included: 0 is the
    // date, 1 the incoming message, 2 the reply, 3 the unread line.
    list->addDate(QStringLiteral("5 March"));
    ChatMessage reply = message(QStringLiteral("answer"), true);
    reply.replyTo = ReplyPreview{};
    reply.replyTo->senderName = QStringLiteral("Bob");
    reply.replyTo->text = QStringLiteral("question");
    reply.reactions = {Reaction{QStringLiteral("👍"), 1, false, {}}};
    list->addMessage({message(QStringLiteral("hello"), false)}, RunFlags{});
    list->addMessage({reply}, RunFlags{});
    list->addUnreadLine();
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    ASSERT_GT(list->contentHeight(), 0);
    EXPECT_EQ(list->rowCount(), 4u);

    // Walk down the list and collect the parts found along the right edge
    // where the own bubble stands, and along the centre for the small rows.
    std::set<QString> found;
    // The steps of 2 by 5 pixels must stay finer than the smallest part looked for, or the walk
    // could step over it. The hit's second value is the name of the part, the first its row.
    for (int y = 0; y < 400; y += 2) {
        for (int x = 300; x <= 590; x += 5) {
            if (auto hit = list->hitAt(QPointF(x, y)))
                found.insert(hit->second);
        }
    }
    for (const char* part : {"date-pill", "reply", "reaction-👍", "status", "unread-line"})
        EXPECT_TRUE(found.count(QString::fromUtf8(part))) << part;

    // The pill at the top belongs to the first row.
    const auto date = list->hitAt(QPointF(300, 12));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->first, 0u);
    EXPECT_EQ(date->second, QStringLiteral("date-pill"));
    // Empty wallpaper beside an incoming bubble hits nothing.
    EXPECT_FALSE(list->hitAt(QPointF(590, 50)));
}


using namespace std::chrono_literals;

// A list of one look with a fake clock, shown offscreen.
struct ListFixture {
    // The window size follows the look and not the size of the widget: 1200 wide for the desktop,
    // 390 for the phone. A desktop list can therefore be tested in a viewport only 390 wide. The
    // fake clock is set before the test adds rows or sends events, so waits are measured on it
    // from the start.
    explicit ListFixture(bool desktopLook, QSize size = QSize(600, 500))
        : scope(Theme::light(desktopLook)), clock(std::make_shared<test::FakeClock>()) {
        scope.resize(size);
        list = new BubbleListView(&scope);
        list->resize(size);
        list->setWindowSize(desktopLook ? QSizeF(1200, 800) : QSizeF(390, 800));
        list->setClock(clock);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    // The viewport point at the centre of a part of a row (none: the part is missing).
    std::optional<QPoint> at(std::size_t row, const QString& part) {
        // Called for its effect and not its result: it lays out rows that are waiting for it, so
        // the rectangles and row tops read next are up to date.
        list->contentHeight();
        const MessageRow* r = list->messageRowAt(row);
        if (!r || !r->layout().has(part))
            return std::nullopt;
        const QRectF rect = r->layout().rect(part);
        return QPointF(rect.center().x(), rect.center().y() + list->rowTop(row)).toPoint();
    }
    // A point near the left edge of the row's text (where a link or mention starts).
    QPoint textStart(std::size_t row) {
        // Unlike at(), nothing is checked afterwards: the row must be a message with a text part,
        // since the result of messageRowAt is dereferenced directly.
        list->contentHeight();
        const QRectF rect = list->messageRowAt(row)->layout().rect(QStringLiteral("text"));
        return QPointF(rect.left() + 6, rect.top() + list->rowTop(row) + rect.height() / 2).toPoint();
    }
    ThemeScope scope;
    std::shared_ptr<test::FakeClock> clock;
    BubbleListView* list = nullptr;
};

// A move of the pointer with no button held (QTest's move does not reach a
// widget that is not on a screen).
void hoverAt(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Has a forward header, a quoted reply and a reaction in one row. The quote's offset counts from
// the start of the replied text: in "what was it?" the words "was it" begin at 5.
ChatMessage richMessage() {
    ChatMessage m = message(QStringLiteral("rich"), false);
    m.forwardedFrom = ForwardedFrom{QStringLiteral("Bob"), QStringLiteral("@bob:vantor.chat"), std::nullopt};
    m.replyTo = ReplyPreview{};
    m.replyTo->eventId = QStringLiteral("$asked");
    m.replyTo->senderName = QStringLiteral("Carol");
    m.replyTo->text = QStringLiteral("what was it?");
    m.replyTo->quote = TelegramQuote{QStringLiteral("was it"), 5};
    m.reactions = {Reaction{QStringLiteral("🔥"), 2, false, {}}};
    return m;
}

// A change of interface scale in place (the scope keeps its theme's
// address) lays every row out again: the rows, their gaps and the day and
// unread lines grow, and no row keeps its height at the old scale.
TEST(BubbleListView, AChangeOfScaleLaysTheOpenChatOutAgain) {
    ThemeScope scope(Theme::light(true));
    scope.resize(600, 400);
    auto* list = new BubbleListView(&scope);
    list->resize(600, 400);
    list->addDate(QStringLiteral("5 March"));
    list->addMessage({message(QStringLiteral("hello"), false)}, RunFlags{});
    list->addUnreadLine();
    list->addMessage({message(QStringLiteral("see you there"), true)}, RunFlags{});
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    // Heights are taken as the distance between neighbouring row tops; rowTop(rowCount()) is the
    // bottom of the last row. They are recorded before the first change of scale, as the measure
    // for both later passes.
    std::vector<double> plain;
    for (std::size_t i = 1; i <= list->rowCount(); ++i) plain.push_back(list->rowTop(i) - list->rowTop(i - 1));
    const double plainTotal = list->contentHeight(600);
    // A row need not grow by the full factor, because text and rounding do not scale exactly. At
    // least half the growth is asked for: at 1.5 a row must exceed 1.25 times its plain height, at
    // 1.25 it must exceed 1.125 times.
    for (const double k : {1.5, 1.25}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // Lays the rows out under the new theme before their tops are read below.
        const double total = list->contentHeight(600);
        EXPECT_GT(total, plainTotal * (1 + (k - 1) / 2));
        for (std::size_t i = 1; i <= list->rowCount(); ++i)
            EXPECT_GT(list->rowTop(i) - list->rowTop(i - 1), plain[i - 1] * (1 + (k - 1) / 2)) << "row " << i - 1;
    }
}

// Each kind of target gets a row where it can be hit, and one click per case must give one tapped
// signal with the right row, scope and data. The case table refers to rows by number, so the order
// in which the messages are added matters.
TEST(BubbleListGestures, TapsReachTheirScopeAtGivenPoints) {
    ListFixture f(true);
    f.list->addMessage({richMessage()}, RunFlags{});
    ChatMessage link = message(QStringLiteral("https://example.org/page is worth a look"), false);
    f.list->addMessage({link}, RunFlags{});
    ChatMessage mention = message(QStringLiteral("Bob, look"), false);
    mention.html = QStringLiteral("<a href=\"https://matrix.to/#/@bob:vantor.chat\">Bob</a>, look");
    f.list->addMessage({mention}, RunFlags{});
    ChatMessage photo = message(QString(), true);
    photo.id = QStringLiteral("$photo");
    photo.kind = MessageKind::image;
    photo.attachment = Attachment{};
    photo.attachment->width = 400;
    photo.attachment->height = 300;
    f.list->addMessage({photo}, RunFlags{});
    ChatMessage file = message(QStringLiteral("report.pdf"), true);
    file.id = QStringLiteral("$file");
    file.kind = MessageKind::file;
    file.attachment = Attachment{};
    file.attachment->name = QStringLiteral("report.pdf");
    f.list->addMessage({file}, RunFlags{});
    ChatMessage group = message(QStringLiteral("in a group"), false);
    f.list->addMessage({group}, RunFlags{true, true, true});
    // Made tall enough to hold the rows without scrolling, since the points are used as viewport
    // coordinates. It has to happen before the table below is built, as at() and textStart() work
    // the points out from the current layout.
    f.list->resize(600, 2000);
    f.scope.resize(600, 2000);
    QSignalSpy tapped(f.list, &BubbleListView::tapped);
    QSignalSpy menus(f.list, &BubbleListView::menuRequested);

    // The value depends on the scope: the author's id for a forward, a mention or a sender, the
    // replied message's id for a reply, the emoji for a reaction. Link is filled for links and
    // mentions. An empty point means that the part was missing, and the case fails there.
    struct Case {
        const char* name;
        std::size_t row;
        std::optional<QPoint> point;
        RowScope scope;
        QString eventId;
        QString value;
        QUrl link;
    };
    const Case cases[] = {
        {"forward header", 0, f.at(0, QStringLiteral("forward")), RowScope::forward, QStringLiteral("$rich"),
         QStringLiteral("@bob:vantor.chat"), {}},
        {"reply quote", 0, f.at(0, QStringLiteral("reply")), RowScope::reply, QStringLiteral("$rich"),
         QStringLiteral("$asked"), {}},
        {"reaction", 0, f.at(0, QString::fromUtf8("reaction-🔥")), RowScope::reaction, QStringLiteral("$rich"),
         QString::fromUtf8("🔥"), {}},
        {"link in the text", 1, f.textStart(1), RowScope::link, link.id, {}, QUrl(QStringLiteral("https://example.org/page"))},
        {"mention", 2, f.textStart(2), RowScope::mention, mention.id, QStringLiteral("@bob:vantor.chat"),
         QUrl(QStringLiteral("https://matrix.to/#/@bob:vantor.chat"))},
        {"picture", 3, f.at(3, QStringLiteral("media")), RowScope::media, QStringLiteral("$photo"), {}, {}},
        {"status mark", 3, f.at(3, QStringLiteral("status")), RowScope::status, QStringLiteral("$photo"), {}, {}},
        {"file row", 4, f.at(4, QStringLiteral("file")), RowScope::file, QStringLiteral("$file"), {}, {}},
        {"sender avatar", 5, f.at(5, QStringLiteral("avatar")), RowScope::sender, QStringLiteral("$in a group"),
         QStringLiteral("@ann:vantor.chat"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.point);
        // Cleared for each case, so the count of one and front() refer to this click alone.
        tapped.clear();
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, *c.point);
        ASSERT_EQ(tapped.count(), 1);
        EXPECT_EQ(tapped.front().at(0).toInt(), int(c.row));
        const auto target = tapped.front().at(1).value<RowTarget>();
        EXPECT_EQ(target.scope, c.scope);
        EXPECT_EQ(target.eventId, c.eventId);
        EXPECT_EQ(target.value, c.value);
        EXPECT_EQ(target.link, c.link);
        if (c.scope == RowScope::reply) {
            EXPECT_EQ(target.quote, (TelegramQuote{QStringLiteral("was it"), 5}));
        }
    }
    // On the desktop look a click on the bubble itself does nothing.
    tapped.clear();
    // The point lies 12 pixels in from the right and 4 up from the bottom, inside the bubble's
    // outline but away from the parts that answer a tap.
    const QRectF bubble = f.list->messageRowAt(0)->layout().rect(QStringLiteral("bubble"));
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {},
                      QPoint(int(bubble.right() - 12), int(f.list->rowTop(0) + bubble.bottom() - 4)));
    // One second is longer than the 300 ms double-tap wait and the 400 ms hold, so a menu that was
    // merely delayed would have appeared by now.
    f.clock->advance(1s);
    EXPECT_EQ(tapped.count(), 0);
    EXPECT_EQ(menus.count(), 0);
}

// The phone look opens the menu on a tap, and waits first if a double tap is possible, because the
// first tap cannot yet be told from half of a double one. The desktop look leaves taps on the
// bubble alone.
TEST(BubbleListGestures, BubbleTapsOpenTheMenuAsTheLookAsks) {
    struct Case {
        const char* name;
        bool desktop;
        bool doubleTap;
        int taps;          // quick taps on the bubble
        bool beside;       // on the empty part of the row
        int menusAtOnce;   // right after the taps
        int menusLater;    // after the double-tap wait
        int doubles;
    };
    const Case cases[] = {
        {"phone: a tap opens the menu at once", false, false, 1, false, 1, 1, 0},
        {"phone: with a double tap the menu waits 300 ms", false, true, 1, false, 0, 1, 0},
        {"phone: two taps are a double tap and no menu", false, true, 2, false, 0, 0, 1},
        {"phone: beside the bubble counts as the bubble", false, false, 1, true, 1, 1, 0},
        {"desktop: a click does nothing", true, true, 1, false, 0, 0, 0},
        {"desktop: beside the bubble is nothing", true, false, 1, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(c.desktop, QSize(390, 400));
        f.list->addMessage({message(QStringLiteral("hello there"), false)}, RunFlags{});
        f.list->setDoubleTapEnabled(c.doubleTap);
        f.list->contentHeight();
        QSignalSpy menus(f.list, &BubbleListView::menuRequested);
        QSignalSpy doubles(f.list, &BubbleListView::doubleTapped);
        const QRectF bubble = f.list->messageRowAt(0)->layout().rect(QStringLiteral("bubble"));
        // The message is incoming and stands at the left, so x = 370 in a viewport of 390 falls on
        // the empty part of its row. The other point is near the bubble's lower left corner, off
        // the text.
        const QPoint point = c.beside ? QPoint(370, int(bubble.center().y()))
                                      : QPoint(int(bubble.left() + 12), int(bubble.bottom() - 5));
        // Taps are 100 ms apart, well inside the 300 ms wait. After one tap the first check
        // happens at 100 ms, when a waiting menu is still closed; the next is at 400 ms, when it
        // must have opened.
        for (int i = 0; i < c.taps; ++i) {
            QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, point);
            f.clock->advance(100ms);
        }
        EXPECT_EQ(menus.count(), c.menusAtOnce);
        f.clock->advance(300ms);
        EXPECT_EQ(menus.count(), c.menusLater);
        EXPECT_EQ(doubles.count(), c.doubles);
        if (!menus.isEmpty()) {
            // The menu grows from the bubble's outline, in global coordinates.
            const auto outline = menus.back().at(1).value<QPainterPath>();
            const QPoint global = f.list->viewport()->mapToGlobal(QPoint(int(bubble.center().x()), int(bubble.center().y())));
            EXPECT_TRUE(outline.contains(QPointF(global)));
        }
    }
}

// The spies are not cleared between the steps, so each expected count is a running total. The menu
// count goes from 0 to 1 with the long hold and to 2 with the right click, and the tap count stays
// at 1 after the first short press.
TEST(BubbleListGestures, LongPressAndRightClickOpenTheMenuAndSelectionTakesTaps) {
    ListFixture f(true);
    ChatMessage link = message(QStringLiteral("https://example.org is here"), true);
    f.list->addMessage({link}, RunFlags{});
    QSignalSpy menus(f.list, &BubbleListView::menuRequested);
    QSignalSpy tapped(f.list, &BubbleListView::tapped);
    QSignalSpy toggled(f.list, &BubbleListView::selectionToggled);
    const QPoint onLink = f.textStart(0);

    // A hold shorter than 400 ms is a tap on the link.
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, onLink);
    f.clock->advance(399ms);
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(menus.count(), 0);
    EXPECT_EQ(tapped.count(), 1);
    // A 400 ms hold opens the menu, and its release taps nothing.
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, onLink);
    f.clock->advance(400ms);
    EXPECT_EQ(menus.count(), 1);
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(tapped.count(), 1);
    // A press that moves away is a drag: no menu, no tap.
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, onLink);
    // The move comes before the clock reaches 400 ms, so it must cancel the hold; the 500 ms that
    // follow would otherwise open the menu.
    QTest::mouseMove(f.list->viewport(), onLink + QPoint(0, 40));
    f.clock->advance(500ms);
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, onLink + QPoint(0, 40));
    EXPECT_EQ(menus.count(), 1);
    EXPECT_EQ(tapped.count(), 1);
    // A right click opens the menu.
    QTest::mouseClick(f.list->viewport(), Qt::RightButton, {}, onLink);
    EXPECT_EQ(menus.count(), 2);
    EXPECT_EQ(menus.back().at(0).toInt(), 0);

    // While selecting, the row's scopes stand aside.
    f.list->setSelecting(true);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, onLink);
    // Leaves time for a late menu or tap to show itself; the click must have toggled the selection
    // and nothing else.
    f.clock->advance(500ms);
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(tapped.count(), 1);
    EXPECT_EQ(menus.count(), 2);
}

// tooltipAt gives the text for a point at once, whereas shownTooltip is what the pointer has
// brought up after resting. The clock stops at 999 ms and then moves 1 ms, which pins the wait to
// exactly one second.
TEST(BubbleListGestures, HoverShowsTheFullTimeAfterASecondOnTheDesktopOnly) {
    for (const bool desktopLook : {true, false}) {
        SCOPED_TRACE(desktopLook ? "desktop" : "phone");
        ListFixture f(desktopLook, QSize(390, 300));
        ChatMessage m = message(QStringLiteral("hello"), false);
        m.isEdited = true;
        m.editedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15));
        f.list->addMessage({m}, RunFlags{});
        const auto meta = f.at(0, QStringLiteral("meta"));
        ASSERT_TRUE(meta);
        EXPECT_EQ(f.list->tooltipAt(*meta).isEmpty(), !desktopLook);
        hoverAt(f.list->viewport(), *meta);
        f.clock->advance(999ms);
        EXPECT_TRUE(f.list->shownTooltip().isEmpty());
        f.clock->advance(1ms);
        if (desktopLook) {
            EXPECT_EQ(f.list->shownTooltip(), QStringLiteral("Thursday, March 5, 2026 9:00:00 AM\nEdited: Thursday, March 5, 2026 9:30:15 AM"));
        } else {
            EXPECT_TRUE(f.list->shownTooltip().isEmpty());
        }
        // Leaving the time hides it.
        hoverAt(f.list->viewport(), QPoint(5, 290));
        EXPECT_TRUE(f.list->shownTooltip().isEmpty());
    }
}

// Only rows in view own a LottieView. The test compares the set of such rows at the top and at the
// end of the list, then checks that a view does not swallow taps and that it holds still when
// animation is switched off.
TEST(BubbleListGestures, AnimatedStickersPlayOnlyOverRowsInView) {
    // The library and budget outlive the list's sticker views.
    LottieLibrary library;
    AnimationBudget budget(4);
    ListFixture f(true, QSize(600, 500));
    // Eight sticker rows, each 230 high or so: three or four fit the view.
    for (int i = 0; i < 8; ++i) {
        ChatMessage sticker = message(QStringLiteral("sticker%1").arg(i), i % 2 == 0);
        sticker.kind = MessageKind::sticker;
        sticker.attachment = Attachment{};
        sticker.attachment->width = 512;
        sticker.attachment->height = 512;
        f.list->addMessage({sticker}, RunFlags{});
    }
    ChatMessage still = message(QStringLiteral("still"), false);
    still.kind = MessageKind::sticker;
    still.attachment = Attachment{};
    f.list->addMessage({still}, RunFlags{});
    StickerAnimations animations;
    animations.library = &library;
    animations.budget = &budget;
    // Asked by message id. Rows 0 to 7 all get the same sample animation; row 8, "$still", gets
    // none and so must have no view even while it is visible.
    animations.bytes = [](const QString& id) -> std::optional<QByteArray> {
        if (id == u"$still")
            return std::nullopt;  // a still sticker has no animation
        return test::kLottieSample;
    };
    f.list->setStickerAnimations(animations);

    // Asks each row for its view at this moment, so it has to be called again after scrolling.
    auto inView = [&] {
        std::set<std::size_t> rows;
        for (std::size_t i = 0; i < f.list->rowCount(); ++i)
            if (f.list->stickerView(i))
                rows.insert(i);
        return rows;
    };
    const auto first = inView();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first.count(0));
    EXPECT_FALSE(first.count(7));
    EXPECT_LE(first.size(), 3u);
    // Each view lies over its row's sticker.
    const QRectF sticker = f.list->messageRowAt(0)->layout().rect(QStringLiteral("sticker"));
    // The list is at its top here, so the row's top added to the sticker's rectangle is already
    // the place in the viewport.
    EXPECT_EQ(f.list->stickerView(0)->geometry(), sticker.translated(0, f.list->rowTop(0)).toRect());

    // Scrolled to the end, the top rows' views are gone and the last ones play.
    f.list->verticalScrollBar()->setValue(f.list->verticalScrollBar()->maximum());
    const auto last = inView();
    EXPECT_FALSE(last.count(0));
    EXPECT_TRUE(last.count(7));
    EXPECT_FALSE(last.count(8));  // the still sticker

    // A tap on an animated sticker still reaches its row.
    QSignalSpy tapped(f.list, &BubbleListView::tapped);
    LottieView* view = f.list->stickerView(7);
    ASSERT_TRUE(view);
    // The click goes to the viewport at the view's centre; the place comes from the view itself
    // because the list is scrolled by now.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, view->geometry().center());
    ASSERT_EQ(tapped.count(), 1);
    EXPECT_EQ(tapped.front().at(1).value<RowTarget>().scope, RowScope::sticker);

    // Stickers that may not move show their first frame.
    animations.animate = false;
    f.list->setStickerAnimations(animations);
    // Looked up again once the parse answered: a relayout while waiting
    // places new views.
    ASSERT_TRUE(test::runUntilIdleWith([&] { library.awaitParser(); }));
    view = f.list->stickerView(7);
    // Without a parsed composition there would be no first frame to show, so a view that is merely
    // still loading must not pass as a stopped one.
    ASSERT_TRUE(view && view->hasComposition());
    view->repaint();
    EXPECT_FALSE(view->playing());
}

// A GIF plays when its row is in view, its file is on the device, it has no spoiler cover and
// autoplay is on. The rows are chosen so that each of these fails alone or in turn: 1 is covered,
// 2 has no file, 5 starts out of view.
TEST(BubbleListGestures, GifsPlayWhileInViewWhenThePolicyLetsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    {
        // The inner block closes the file, which flushes its bytes to disk before the list opens
        // it by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::gifSample({0, 1}));
    }
    ListFixture f(true, QSize(600, 500));
    for (int i = 0; i < 6; ++i) {
        ChatMessage gif = message(QStringLiteral("gif%1").arg(i), false);
        // The id was already made from the text, so the row stays "$gif0" and so on after the text
        // is emptied.
        gif.text.clear();
        gif.kind = MessageKind::gif;
        gif.attachment = Attachment{};
        gif.attachment->width = 480;
        gif.attachment->height = 360;
        gif.attachment->spoiler = i == 1;  // covered: waits for its tap
        f.list->addMessage({gif}, RunFlags{});
    }
    GifMovies movies;
    GifPlayback playback;
    playback.movies = &movies;
    playback.file = [&](const QString& id) -> std::optional<QString> {
        if (id == u"$gif2")
            return std::nullopt;  // not on this device yet
        return path;
    };
    f.list->setGifPlayback(playback);
    EXPECT_TRUE(movies.playing(QStringLiteral("$gif0")));
    EXPECT_FALSE(movies.playing(QStringLiteral("$gif1")));
    EXPECT_FALSE(movies.playing(QStringLiteral("$gif2")));
    EXPECT_FALSE(movies.playing(QStringLiteral("$gif5")));

    // At the end of the list the first row is out of view and must stop, while the last one comes
    // into view and starts without being lent the playback again.
    f.list->verticalScrollBar()->setValue(f.list->verticalScrollBar()->maximum());
    EXPECT_FALSE(movies.playing(QStringLiteral("$gif0")));
    EXPECT_TRUE(movies.playing(QStringLiteral("$gif5")));

    // The policy stops them all.
    MediaStates states;
    states.autoplayGifs = false;
    f.list->setMediaStates(states);
    // No movie may remain, in view or not. Switching autoplay back on must restart those in view
    // with no scrolling in between.
    EXPECT_EQ(movies.count(), 0);
    states.autoplayGifs = true;
    f.list->setMediaStates(states);
    EXPECT_TRUE(movies.playing(QStringLiteral("$gif5")));
}

// The pixels of one row's text box, painted by the row alone.
QImage paintedText(MessageRow& row, const RowContext& context) {
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    row.paint(p, context, QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    p.end();
    return image.copy(row.layout().rect(QStringLiteral("text")).toAlignedRect());
}

// Two messages differ only in id and in the spoiler markup, which lets the plain one serve as the
// picture of what the covered one must look like once opened. The rows are checked first on their
// own and then through the list.
TEST(BubbleListGestures, SpoilerTextStaysCoveredUntilTappedThenOpensForEveryViewOfTheMessage) {
    ListFixture f(true);
    SpoilerReveals reveals;
    f.list->setSpoilerReveals(&reveals);
    ChatMessage covered = message(QStringLiteral("the ending is secret"), false);
    covered.html = QStringLiteral("the ending is <span data-mx-spoiler>secret</span>");
    ChatMessage plain = covered;
    plain.id = QStringLiteral("$plain");
    plain.html.reset();
    f.list->addMessage({covered}, RunFlags{});
    f.list->addMessage({plain}, RunFlags{});
    ASSERT_TRUE(f.at(0, QStringLiteral("text")));

    // Measured alone, the two rows lay their text out alike; the covered one
    // paints dust where the plain one shows the word.
    const RowContext ctx = [&] {
        // Both rows are measured and painted with this same context; a different theme or window
        // could change their pixels for reasons that have nothing to do with the spoiler.
        RowContext c;
        c.theme = &Theme::light(true);
        c.window = {1200, 800};
        return c;
    }();
    MessageRow coveredRow({covered}, RunFlags{});
    MessageRow plainRow({plain}, RunFlags{});
    coveredRow.resizeGetHeight(600, ctx);
    plainRow.resizeGetHeight(600, ctx);
    ASSERT_EQ(coveredRow.layout().rect(QStringLiteral("text")), plainRow.layout().rect(QStringLiteral("text")));
    EXPECT_TRUE(coveredRow.textCovered());
    EXPECT_FALSE(plainRow.textCovered());
    EXPECT_NE(paintedText(coveredRow, ctx), paintedText(plainRow, ctx));

    // The covered word answers as the spoiler; the same place in the plain
    // row is only the bubble.
    const QRectF word = coveredRow.layout().rect(QStringLiteral("text"));
    // The covered word is the last one in the text, so a point 8 pixels in from the right edge
    // lies on it.
    const QPointF end(word.right() - 8, word.center().y());
    EXPECT_EQ(coveredRow.targetAt(end).scope, RowScope::spoiler);
    EXPECT_EQ(plainRow.targetAt(end).scope, RowScope::bubble);

    // A tap on it in the list opens a growing circle; the word counts as
    // covered until the circle has grown over the whole text.
    QSignalSpy tapped(f.list, &BubbleListView::tapped);
    // The same place within the list's own row, with the row's top added. It is kept for later,
    // when the tap point is checked again in both lists.
    const QPoint tap = QPointF(f.list->messageRowAt(0)->layout().rect(QStringLiteral("text")).right() - 8,
                               f.list->messageRowAt(0)->layout().rect(QStringLiteral("text")).center().y() +
                                   f.list->rowTop(0))
                           .toPoint();
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, tap);
    EXPECT_EQ(tapped.count(), 0);  // the list opens it itself
    EXPECT_TRUE(f.list->spoilerOpening());
    // At 100 ms the circle is still growing, so the reveal is not yet recorded. At 700 ms in all
    // it has finished, and the id is stored in reveals while the row drops its cover.
    f.clock->advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(reveals.contains(covered.id));
    EXPECT_TRUE(f.list->messageRowAt(0)->textCovered());
    f.clock->advance(std::chrono::milliseconds(600));
    EXPECT_FALSE(f.list->spoilerOpening());
    EXPECT_TRUE(reveals.contains(covered.id));
    EXPECT_FALSE(f.list->messageRowAt(0)->textCovered());
    const auto after = f.list->targetAt(tap);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->second.scope, RowScope::bubble);

    // Another row of the same message, measured afresh, shows it open: the
    // reveal is kept for the run under the message's id.
    BubbleListView other(&f.scope);
    other.resize(600, 500);
    other.setWindowSize(QSizeF(1200, 800));
    other.setSpoilerReveals(&reveals);
    other.addMessage({covered}, RunFlags{});
    other.show();
    other.contentHeight();
    // The same point can be used because this list has the same width and the same message as its
    // first row.
    const auto hit = other.targetAt(tap);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->second.scope, RowScope::bubble);
    // And the revealed text paints exactly like the plain one.
    coveredRow.revealText();
    EXPECT_EQ(paintedText(coveredRow, ctx), paintedText(plainRow, ctx));
}

// The text is built from up to three lines: the time sent, the time edited and the author. The
// edit line needs a known edit time; a message marked as edited without one gets the first line
// alone. English uses a 12-hour clock, so 21:07:03 reads 9:07:03 PM, while Russian keeps 24 hours.
TEST(BubbleRowTexts, DateTooltipByLanguage) {
    ChatMessage m = message(QStringLiteral("x"), false);
    m.time = QDateTime(QDate(2026, 3, 5), QTime(21, 7, 3));
    const QDateTime edit(QDate(2026, 3, 6), QTime(8, 0, 0));
    struct Case {
        const char* name;
        bool russian;
        bool edited;
        std::optional<QDateTime> editedAt;
        std::optional<QString> author;
        QString want;
    };
    const Case cases[] = {
        {"English", false, false, std::nullopt, std::nullopt, QStringLiteral("Thursday, March 5, 2026 9:07:03 PM")},
        {"Russian", true, false, std::nullopt, std::nullopt,
         QString::fromUtf8("четверг, 5 марта 2026 г., 21:07:03")},
        {"edited", false, true, edit, std::nullopt,
         QStringLiteral("Thursday, March 5, 2026 9:07:03 PM\nEdited: Friday, March 6, 2026 8:00:00 AM")},
        {"edited without its time", false, true, std::nullopt, std::nullopt,
         QStringLiteral("Thursday, March 5, 2026 9:07:03 PM")},
        {"a channel post's signature", true, true, edit, QStringLiteral("Anna"),
         QString::fromUtf8("четверг, 5 марта 2026 г., 21:07:03\nИзменено: пятница, 6 марта 2026 г., 08:00:00\nAnna")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is shared by the cases, so both edit fields are set each time, also to clear
        // what the case before left.
        m.isEdited = c.edited;
        m.editedAt = c.editedAt;
        EXPECT_EQ(dateTooltipText(m, c.russian, c.author), c.want);
    }
}

} // namespace
} // namespace tolm::bubble

namespace tolm::bubble {
namespace {

// The same two points are clicked in three states: nothing known, files loading, files loaded. The
// parts have a place in the layout throughout, which is why their points can be taken before
// playback, but they answer as speed and seek only in the last state.
TEST(BubbleListGestures, TheSpeedLabelAndTheSeekBarTakeTapsOnlyWhileTheirFileIsLoaded) {
    ListFixture f(true);
    ChatMessage note = message(QString(), false);
    note.id = QStringLiteral("$note");
    note.kind = MessageKind::voice;
    note.attachment = Attachment{};
    note.attachment->duration = std::chrono::milliseconds(8000);
    f.list->addMessage({note}, RunFlags{});
    ChatMessage song = message(QString(), false);
    song.id = QStringLiteral("$song");
    song.kind = MessageKind::audio;
    song.attachment = Attachment{};
    song.attachment->name = QStringLiteral("song.ogg");
    song.attachment->duration = std::chrono::milliseconds(60000);
    f.list->addMessage({song}, RunFlags{});
    f.list->resize(600, 1000);
    f.scope.resize(600, 1000);
    QSignalSpy tapped(f.list, &BubbleListView::tapped);
    const QPoint speed = *f.at(0, QStringLiteral("voice-speed"));
    const QPoint seek = *f.at(1, QStringLiteral("music-performer"));
    // Clears the spy and clicks, so the scope returned belongs to this click; a click that taps
    // nothing gives RowScope::none.
    auto scopeAt = [&](QPoint at) {
        tapped.clear();
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, at);
        return tapped.isEmpty() ? RowScope::none : tapped.front().at(1).value<RowTarget>().scope;
    };
    // Nothing plays: the label is not there and the bar is the performer line.
    EXPECT_NE(scopeAt(speed), RowScope::speed);
    EXPECT_NE(scopeAt(seek), RowScope::seek);
    // The first flag says that the file is playing, the second that it is still loading. Both
    // false means loaded but paused, which is enough for the speed label.
    std::map<QString, VoiceRowState> states{{QStringLiteral("$note"), VoiceRowState{false, true}},
                                            {QStringLiteral("$song"), VoiceRowState{false, true}}};
    auto lend = [&] {
        VoiceStates v;
        // The map is captured by copy, so a later change to states reaches the list only through
        // another lend().
        v.of = [states](const QString& id) -> std::optional<VoiceRowState> {
            const auto it = states.find(id);
            return it == states.end() ? std::nullopt : std::optional<VoiceRowState>(it->second);
        };
        f.list->setVoiceStates(v);
    };
    lend();  // both on their way
    EXPECT_NE(scopeAt(speed), RowScope::speed);
    EXPECT_NE(scopeAt(seek), RowScope::seek);
    states = {{QStringLiteral("$note"), VoiceRowState{false, false}}, {QStringLiteral("$song"), VoiceRowState{true, false}}};
    lend();  // the note paused, the song playing
    EXPECT_EQ(scopeAt(speed), RowScope::speed);
    EXPECT_EQ(scopeAt(seek), RowScope::seek);
    f.clock->advance(std::chrono::seconds(1));
}

// The tooltip follows what can be used: the point lies on the label's place from the start, but it
// has a name only once the voice state says the note is loaded. Switching the language changes the
// text at the same point.
TEST(BubbleListGestures, TheSpeedLabelIsNamedAsTheButtonItIsOnlyWhileItShows) {
    ListFixture f(true);
    ChatMessage note = message(QString(), false);
    note.id = QStringLiteral("$note");
    note.kind = MessageKind::voice;
    note.attachment = Attachment{};
    note.attachment->duration = std::chrono::milliseconds(8000);
    f.list->addMessage({note}, RunFlags{});
    f.list->resize(600, 1000);
    f.scope.resize(600, 1000);
    const QPoint speed = *f.at(0, QStringLiteral("voice-speed"));
    EXPECT_TRUE(f.list->tooltipAt(speed).isEmpty());
    VoiceStates v;
    v.of = [](const QString&) -> std::optional<VoiceRowState> { return VoiceRowState{true, false}; };
    f.list->setVoiceStates(v);
    EXPECT_EQ(f.list->tooltipAt(speed), QStringLiteral("2X playback"));
    f.list->setRussian(true);
    EXPECT_EQ(f.list->tooltipAt(speed), QStringLiteral("Ускоренное воспроизведение"));
}

// Here the state is read through callbacks at the moment of asking, and the test changes it
// between questions without handing anything over again. The pill's place belongs to the video
// itself until it plays with sound.
TEST(BubbleListView, ARoundVideosSpeedPillTakesTapsOnlyWhileItPlaysWithSoundAndItsButtonsSayWhatTheyDo) {
    ThemeScope scope(Theme::light(true));
    scope.resize(600, 400);
    auto* list = new BubbleListView(&scope);
    list->resize(600, 400);
    list->setWindowSize(QSizeF(1200, 800));
    ChatMessage round = message(QStringLiteral("round"), false);
    round.kind = MessageKind::roundVideo;
    round.status = MessageStatus::read;
    round.attachment = Attachment{};
    round.attachment->duration = std::chrono::milliseconds(5000);
    list->addMessage({round}, RunFlags{});
    std::optional<TranscriptState> transcript;
    VoiceStates voice;
    voice.transcribe = true;
    // Captures the local by reference, so assigning to transcript below is enough to turn the
    // button's text from opening to closing.
    voice.transcripts = [&transcript](const QString&) { return transcript; };
    list->setVoiceStates(voice);
    bool loud = false;
    MediaStates media;
    media.video = [&loud](const QString&) {
        VideoRowState s;
        // While loud is false the state has no player at all, which stands for the silent video;
        // setting it to true gives the row a player and with it the speed pill.
        if (loud) s.player = InlineVideo{true, false, true, true};
        return s;
    };
    list->setMediaStates(media);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    list->contentHeight();
    const MessageRow* row = list->messageRowAt(0);
    ASSERT_TRUE(row);
    // Added to row coordinates to reach the viewport; unlike the other tests it subtracts the
    // scroll position too, so the points hold even if the list does not stand at its top.
    const QPointF shift(0, list->rowTop(0) - list->verticalScrollBar()->value());
    const QPointF button = row->layout().rect(QStringLiteral("round-transcribe")).center() + shift;
    EXPECT_EQ(list->tooltipAt(button), QStringLiteral("Open Voice Transcription"));
    transcript = TranscriptState{true, true, QString(), false};
    EXPECT_EQ(list->tooltipAt(button), QStringLiteral("Close Transcription"));
    const QPointF speed = row->layout().rect(QStringLiteral("round-speed")).center() + shift;
    EXPECT_EQ(list->tooltipAt(speed), QString()) << "no pill while the video is silent";
    // targetAt may return nothing, so this is asserted before the result is dereferenced.
    ASSERT_TRUE(list->targetAt(speed));
    EXPECT_EQ(list->targetAt(speed)->second.scope, RowScope::media) << "the place is the circle's then";
    loud = true;
    EXPECT_EQ(list->tooltipAt(speed), QStringLiteral("2X playback"));
    EXPECT_EQ(list->targetAt(speed)->second.scope, RowScope::speed);
}

} // namespace
} // namespace tolm::bubble
