// The sponsored card of a Telegram channel: its width, accent and button
// text, the menu it offers, opening the link after the question, the report
// flow with the bridge's rounds, the seen report, and the footer that
// follows the chat's current ad as the message list's last row.

#include "features/conversation/sponsored_card.h"

#include "features/chat/message_list.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <deque>

namespace tolm::sponsored_card_cases {
namespace {

// Button text, sponsor info and accent stay unset, so a test sees the defaults until it fills them
// in. The id is a parameter because the seen and click reports name it.
TelegramSponsored adOf(QString id = QStringLiteral("$ad")) {
    TelegramSponsored ad;
    ad.eventId = std::move(id);
    ad.url = QStringLiteral("https://shop.example/sale");
    ad.title = QStringLiteral("Big sale");
    ad.content = QStringLiteral("Everything half price this week.");
    ad.canReport = true;
    return ad;
}

// Plays the bridge for the card: it writes the calls it gets into one list, in order, and takes
// its report answers from a queue. What it does not override stays with the two NotBuilt bases.
class AdBridge final : public NotBuiltHistoryMark, public NotBuiltChatService {
public:
    AdBridge() {
        Answers answers;
        // The bridge is its own history mark group, so a groupRef made with
        // &ChatService::historyMarks ends in the overrides below.
        answers.historyMarks = this;
        answerWith(answers);
    }
    // The chat id is ignored and one feed is handed to everybody, so a test changes the current ad
    // by emitting on it.
    FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString) override { return feed; }
    QCoro::Task<void> telegramSponsoredSeen(QString chatId, QString eventId) override {
        told << QStringLiteral("seen ") + chatId + QLatin1Char(' ') + eventId;
        co_return;
    }
    QCoro::Task<void> telegramSponsoredClick(QString chatId, QString eventId) override {
        told << QStringLiteral("click ") + chatId + QLatin1Char(' ') + eventId;
        co_return;
    }
    QCoro::Task<std::optional<SponsoredReport>> telegramSponsoredReport(QString, QString,
                                                                        std::optional<QString> option) override {
        // Written before the failure and the queue are looked at, so a call that throws or finds
        // no answer is counted as well. "-" stands for the first round, which carries no option.
        told << QStringLiteral("report ") + option.value_or(QStringLiteral("-"));
        // Thrown inside a coroutine, so the caller meets it when it awaits the task.
        if (fail) throw ChatException(ChatError::network);
        if (reports.empty()) co_return std::nullopt;
        auto next = reports.front();
        reports.pop_front();
        co_return next;
    }
    FeedPtr<std::optional<TelegramSponsored>> feed = std::make_shared<Feed<std::optional<TelegramSponsored>>>();
    std::deque<std::optional<SponsoredReport>> reports;
    QStringList told;
    bool fail = false;
};

class Links final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        // The link is noted even when works is false: the list tells what was tried, not what
        // succeeded.
        opened << link.toString();
        return works;
    }
    QStringList opened;
    bool works = true;
};

struct Rig {
    Rig() {
        theme = new ThemeScope(Theme::light(true));
        // Fixed to English because the tests compare notices and the sheet title with English
        // words.
        theme->setLocale(QLocale(QLocale::English));
        theme->resize(600, 500);
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        theme->show();
        host = theme;
    }
    // Runs before the members are destroyed, so the bridge and the links still exist while the
    // window and its children go.
    ~Rig() { delete theme; }
    SponsoredCell* cell(TelegramSponsored ad) {
        // The ad is passed by value, so a test can change its own copy afterwards without touching
        // this cell.
        auto* c = new SponsoredCell(groupRef<HistoryMarkOps>(bridge, &ChatService::historyMarks),
                                    groupRef<MediaOps>(bridge, &ChatService::media), links, QStringLiteral("!chan:hs"), std::move(ad), host);
        answerFor(*c);
        return c;
    }
    // Replaces the dialogs with scripted answers. The callbacks keep a pointer to this Rig, so it
    // has to outlive the cell. The answers are read when a question is asked, which lets a test
    // change them between two calls on the same cell.
    void answerFor(SponsoredCell& c) {
        SponsoredCell::Questions q;
        q.openLink = [this](QString link) -> QCoro::Task<bool> {
            asked << link;
            co_return answer;
        };
        q.menu = [this](const QStringList& keys, QPoint) {
            menus << keys.join(u',');
            // Unset by default, which stands for a menu closed without a choice.
            return menuAnswer;
        };
        q.reason = [this](QString title, std::vector<SponsoredReportOption> options)
            -> QCoro::Task<std::optional<QString>> {
            sheets << title + QStringLiteral(": ") + QString::number(options.size());
            // Stays empty when no reason is queued, and an empty pick counts as a dismissed sheet.
            // A test that forgets to queue a reason therefore ends the report instead of hanging.
            std::optional<QString> pick;
            if (!reasons.empty()) {
                pick = reasons.front();
                reasons.pop_front();
            }
            co_return pick;
        };
        c.setQuestions(q);
    }
    // Opening, reporting and the seen report are coroutines, so their effects are read only after
    // the event loop has gone idle. It also fails the test if that never happens.
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    std::optional<QString> snack() const { return SnackHost::of(theme)->current(); }

    std::shared_ptr<AdBridge> bridge = std::make_shared<AdBridge>();
    std::shared_ptr<Links> links = std::make_shared<Links>();
    ThemeScope* theme = nullptr;
    QWidget* host = nullptr;
    QStringList asked, menus, sheets;
    bool answer = true;
    std::optional<QString> menuAnswer;
    std::deque<std::optional<QString>> reasons;
};

TEST(SponsoredCard, WidthAccentAndButtonText) {
    EXPECT_EQ(sponsoredCellWidth(30), 0) << "narrower than 50: no card";
    EXPECT_EQ(sponsoredCellWidth(200), 150);
    // A row six times as wide does not get a card six times as wide: the width stops at 270.
    EXPECT_EQ(sponsoredCellWidth(1200), 270);
    const Theme theme = Theme::light(true);
    // A negative colour number is used without its sign, and one past the end wraps round the list
    // of name colours. Without a number the link colour of incoming bubbles is used.
    EXPECT_EQ(sponsoredAccent(theme, -3), theme.colors.nameColors[3]);
    EXPECT_EQ(sponsoredAccent(theme, 10), theme.colors.nameColors[10 % theme.colors.nameColors.size()]);
    EXPECT_EQ(sponsoredAccent(theme, std::nullopt), theme.colors.bubbleInLink);
    TelegramSponsored ad = adOf();
    EXPECT_EQ(sponsoredButtonText(AppLocalizations::forLanguageTag(u"en"), ad), QStringLiteral("OPEN"));
    EXPECT_EQ(sponsoredButtonText(AppLocalizations::forLanguageTag(u"ru"), ad), QStringLiteral("ОТКРЫТЬ"));
    // The ad's own text replaces the translated word, and it is put in capitals just the same.
    ad.buttonText = QStringLiteral("Visit shop");
    EXPECT_EQ(sponsoredButtonText(AppLocalizations::forLanguageTag(u"en"), ad), QStringLiteral("VISIT SHOP"));
}

TEST(SponsoredCard, TheMenuOffersWhatTheAdHas) {
    Rig rig;
    TelegramSponsored plain = adOf();
    EXPECT_EQ(rig.cell(plain)->menuKeys(), (QStringList{"ad-menu-about", "ad-menu-report"}));
    plain.canReport = false;
    EXPECT_EQ(rig.cell(plain)->menuKeys(), QStringList{"ad-menu-about"}) << "no report for an ad that cannot be";
    // canReport is still false from the step before, so the sponsor entry comes first and the
    // report entry stays away.
    plain.sponsorInfo = QStringLiteral("Shop Ltd");
    EXPECT_EQ(rig.cell(plain)->menuKeys(), (QStringList{"ad-menu-sponsor", "ad-menu-about"}));
}

TEST(SponsoredCard, OpeningAsksFirstThenTellsTheClickAndOpensTheLink) {
    Rig rig;
    // One cell is opened three times, declined, accepted and then with a link that fails, which
    // also shows that declining does not block a later try.
    SponsoredCell* cell = rig.cell(adOf());
    rig.answer = false;
    cell->open();
    rig.settle();
    EXPECT_EQ(rig.asked, QStringList{QStringLiteral("https://shop.example/sale")});
    EXPECT_TRUE(rig.links->opened.isEmpty()) << "declined: nothing opens";
    // The click is told only after the user agrees, so a declined question leaves no trace at the
    // bridge.
    EXPECT_FALSE(rig.bridge->told.contains(QStringLiteral("click !chan:hs $ad")));
    rig.answer = true;
    cell->open();
    rig.settle();
    EXPECT_EQ(rig.links->opened, QStringList{QStringLiteral("https://shop.example/sale")});
    EXPECT_TRUE(rig.bridge->told.contains(QStringLiteral("click !chan:hs $ad")));
    rig.links->works = false;
    cell->open();
    rig.settle();
    EXPECT_EQ(rig.snack(), std::optional<QString>(QStringLiteral("Could not open the link")));
}

TEST(SponsoredCard, AReportDoneAtOnceShowsTheReviewNoticeWithoutASheet) {
    Rig rig;
    // The fields are done, refused, the options to choose from and the sheet's title. Done in the
    // first answer means there is nothing left to ask.
    rig.bridge->reports.push_back(SponsoredReport{true, false, {}, std::nullopt});
    SponsoredCell* cell = rig.cell(adOf());
    cell->report();
    rig.settle();
    EXPECT_TRUE(rig.sheets.isEmpty());
    ASSERT_TRUE(rig.snack());
    EXPECT_TRUE(rig.snack()->startsWith(QStringLiteral("We will review this ad")));
}

TEST(SponsoredCard, TheReportRoundsCarryTheChosenOptionUntilDone) {
    Rig rig;
    // The first call carries no option and gets two reasons. Picking "b" sends it and gets one
    // more reason, and picking "b1" sends that and gets done. That makes three calls but two
    // sheets, as the last answer needs none.
    rig.bridge->reports = {SponsoredReport{false, false, {{"a", "Spam"}, {"b", "Fraud"}}, QStringLiteral("Why?")},
                           SponsoredReport{false, false, {{"b1", "Money"}}, std::nullopt},
                           SponsoredReport{true, false, {}, std::nullopt}};
    rig.reasons = {QStringLiteral("b"), QStringLiteral("b1")};
    rig.cell(adOf())->report();
    rig.settle();
    EXPECT_EQ(rig.bridge->told, (QStringList{"report -", "report b", "report b1"}));
    EXPECT_EQ(rig.sheets, (QStringList{"Why?: 2", "Report Ad: 1"})) << "no title: the sheet reads Report Ad";
}

TEST(SponsoredCard, ARefusedReportHidesTheReportAndADismissedSheetStops) {
    Rig rig;
    rig.bridge->reports = {SponsoredReport{false, true, {}, std::nullopt}};
    SponsoredCell* cell = rig.cell(adOf());
    cell->report();
    rig.settle();
    EXPECT_TRUE(cell->reportRefused());
    EXPECT_EQ(cell->menuKeys(), QStringList{"ad-menu-about"});
    EXPECT_FALSE(rig.snack()) << "refused silently";

    // The refusal belongs to the cell that got it: a new cell for the same ad reports again from
    // the start.
    rig.bridge->reports = {SponsoredReport{false, false, {{"a", "Spam"}}, std::nullopt}};
    // The refused report was written here too and would otherwise count in the comparison below.
    rig.bridge->told.clear();
    // One queued answer that is empty, so the sheet is shown and then dismissed.
    rig.reasons = {std::nullopt};
    rig.cell(adOf())->report();
    rig.settle();
    EXPECT_EQ(rig.bridge->told, QStringList{"report -"}) << "a dismissed sheet sends nothing more";

    // The bridge now throws on the first call. The notice has to be about the error and must not
    // claim that the report was taken.
    rig.bridge->fail = true;
    rig.cell(adOf())->report();
    rig.settle();
    ASSERT_TRUE(rig.snack());
    EXPECT_FALSE(rig.snack()->startsWith(QStringLiteral("We will review"))) << "the error's text";
}

TEST(SponsoredCard, TheReportStopsAfterSixRounds) {
    Rig rig;
    // More answers and reasons are queued than there are rounds, so neither queue can be what ends
    // the report. Without the limit there would be nine calls: the first one and one for each of
    // the eight picks.
    for (int i = 0; i < 8; ++i) {
        rig.bridge->reports.push_back(SponsoredReport{false, false, {{"x", "Again"}}, std::nullopt});
        rig.reasons.push_back(QStringLiteral("x"));
    }
    rig.cell(adOf())->report();
    rig.settle();
    EXPECT_EQ(rig.bridge->told.size(), SponsoredCell::kRounds) << "the sixth sheet's option is not sent";
}

TEST(SponsoredCard, AWhollyVisibleCardIsReportedSeenOnce) {
    Rig rig;
    SponsoredCell* cell = rig.cell(adOf());
    const Theme& theme = Theme::of(rig.theme);
    // The same width as the rectangles below, since the card's height depends on the width of its
    // row.
    const double height = cell->heightAt(500, theme);
    ASSERT_GT(height, 0);
    const QRectF visible(0, 0, 500, 400);
    // Half below the visible area: not yet.
    cell->checkSeen(QRectF(0, 400 - height / 2, 500, height), visible);
    rig.settle();
    EXPECT_FALSE(cell->seen());
    // From 100 down the card fits into the 400 high area, so this is the first call that may
    // report it.
    cell->checkSeen(QRectF(0, 100, 500, height), visible);
    rig.settle();
    EXPECT_TRUE(cell->seen());
    // Starts exactly at the lower edge, so the card is out of view before it comes back in the
    // next call.
    cell->checkSeen(QRectF(0, 400, 500, height), visible);
    cell->checkSeen(QRectF(0, 100, 500, height), visible);
    rig.settle();
    EXPECT_EQ(rig.bridge->told.count(QStringLiteral("seen !chan:hs $ad")), 1) << "scrolled out and in: told once";
    // Lower than the card, the area never holds it wholly.
    SponsoredCell* tall = rig.cell(adOf(QStringLiteral("$tall")));
    // The first rectangle sticks out at the top and the second starts at the top edge and sticks
    // out below. Seeing the two ends one after the other does not add up to seeing the whole card.
    tall->checkSeen(QRectF(0, -10, 500, height), QRectF(0, 0, 500, 40));
    tall->checkSeen(QRectF(0, 0, 500, height), QRectF(0, 0, 500, 40));
    rig.settle();
    EXPECT_FALSE(tall->seen()) << "a card taller than the visible area is never seen";
    EXPECT_FALSE(rig.bridge->told.contains(QStringLiteral("seen !chan:hs $tall")));
    // Narrower than 50: no card, nothing seen.
    SponsoredCell* none = rig.cell(adOf(QStringLiteral("$none")));
    // Placed at the top left of the visible area, so its position is no reason against it and the
    // width of 40 decides.
    none->checkSeen(QRectF(0, 0, 40, none->heightAt(40, theme)), visible);
    EXPECT_FALSE(none->seen());
}

// A chat's list with some messages and the sponsored footer under them.
struct ListRig {
    ListRig() {
        list = new MessageListView(rig.theme);
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->setListInsets(8, 8);
        list->resize(500, 400);
        MessageList messages;
        // Newest first, the order the list takes. $m30 is thus the newest message, the row right
        // above the footer, and thirty rows are enough to make the list scroll.
        for (int i = 30; i >= 1; --i) {
            auto m = std::make_shared<ChatMessage>();
            m->id = QStringLiteral("$m%1").arg(i);
            m->senderId = QStringLiteral("@chan:hs");
            m->senderName = QStringLiteral("Channel");
            m->status = MessageStatus::read;
            m->text = QStringLiteral("post %1").arg(i);
            m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * i);
            messages.push_back(m);
        }
        list->setMessages(messages, RowChanges{}, QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
        auto owned = std::make_unique<SponsoredFooter>(groupRef<HistoryMarkOps>(rig.bridge, &ChatService::historyMarks),
                                                      groupRef<MediaOps>(rig.bridge, &ChatService::media), rig.links, QStringLiteral("!chan:hs"), list);
        // Taken before the footer is moved into the list. The list owns it from then on, so this
        // pointer is good only as long as the list keeps that footer.
        footer = owned.get();
        list->setFooter(std::move(owned));
        list->show();
        paint();
    }
    // repaint() draws at once and not at the next turn of the event loop; settling then lets the
    // work started by the drawing finish, the seen report among it.
    void paint() {
        list->viewport()->repaint();
        rig.settle();
    }
    // Being a member, it is complete before the constructor body uses its theme, bridge and links.
    Rig rig;
    MessageListView* list = nullptr;
    SponsoredFooter* footer = nullptr;
};

TEST(SponsoredFooter, IsTheListsLastRowAndScrollsWithTheMessages) {
    ListRig f;
    EXPECT_FALSE(f.list->footerRect()) << "no ad: no row";
    const int rangeBefore = f.list->verticalScrollBar()->maximum();
    f.rig.bridge->feed->emit(adOf());
    // The card exists as soon as the feed emits, while its place in the list is read after a
    // paint.
    ASSERT_NE(f.footer->cell(), nullptr);
    f.paint();
    EXPECT_TRUE(f.list->nearBottom()) << "a list at its newest end shows the new row";
    const auto box = f.list->footerRect();
    ASSERT_TRUE(box);
    const double height = f.footer->cell()->heightAt(f.list->viewport()->width(), Theme::of(f.list));
    EXPECT_DOUBLE_EQ(box->height(), height);
    // One pixel is allowed because the scroll bar counts in whole pixels and the card's height is
    // a fraction.
    EXPECT_GE(f.list->verticalScrollBar()->maximum(), rangeBefore + int(height) - 1) << "the content grew by the row";
    // Below the newest message.
    const auto newest = f.list->rowRect(QStringLiteral("$m30"));
    ASSERT_TRUE(newest);
    EXPECT_GE(box->top(), newest->bottom() - 0.5);
    EXPECT_LE(box->bottom(), f.list->viewport()->height() + 0.5) << "at the bottom the whole card is in view";
    // It was wholly in view once: told once.
    EXPECT_TRUE(f.footer->cell()->seen());
    EXPECT_EQ(f.rig.bridge->told.count(QStringLiteral("seen !chan:hs $ad")), 1);
    // Scrolling moves it with the rows.
    f.list->scrollBy(-150);
    f.paint();
    const auto moved = f.list->footerRect();
    ASSERT_TRUE(moved);
    // Card and newest message have to move by the same distance, within a pixel; a footer fixed to
    // the bottom of the view would not move at all.
    EXPECT_NEAR(moved->top() - box->top(), f.list->rowRect(QStringLiteral("$m30"))->top() - newest->top(), 1);
    EXPECT_GT(moved->top(), box->top());
    f.list->scrollBy(150);
    f.paint();
    // Back at the same offset the card is wholly in view a second time, which is the case the
    // count below is for.
    EXPECT_EQ(f.list->footerRect(), box);
    EXPECT_EQ(f.rig.bridge->told.count(QStringLiteral("seen !chan:hs $ad")), 1) << "seen is told once";
}

TEST(SponsoredFooter, PressesOnTheRowReachTheCard) {
    ListRig f;
    f.rig.bridge->feed->emit(adOf());
    ASSERT_NE(f.footer->cell(), nullptr);
    // The footer made this card itself, without the Rig's scripted answers, so they are set once
    // the ad has arrived and before the first click.
    f.rig.answerFor(*f.footer->cell());
    f.paint();
    const auto box = f.list->footerRect();
    ASSERT_TRUE(box);
    const auto parts = f.footer->cell()->layoutFor(box->width(), Theme::of(f.list));
    // The layout is relative to the card's row, so the row's corner is added to get a point in the
    // viewport.
    const QPoint onButton = (parts.button.center() + box->topLeft()).toPoint();
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, onButton);
    f.rig.settle();
    EXPECT_EQ(f.rig.asked, QStringList{QStringLiteral("https://shop.example/sale")}) << "a click asks to open the link";
    QTest::mouseClick(f.list->viewport(), Qt::RightButton, {}, onButton);
    f.rig.settle();
    EXPECT_EQ(f.rig.menus, QStringList{QStringLiteral("ad-menu-about,ad-menu-report")}) << "a secondary click: the menu";
    // Beside the card, the row takes no tap.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {},
                      QPoint(int(box->right()) - 5, int(box->center().y())));
    f.rig.settle();
    // Still the one question from the first click. The card is at most 270 wide, so five pixels
    // from the right edge of the row lies outside it.
    EXPECT_EQ(f.rig.asked.size(), 1);
}

// The list on a fake clock with the ad painted as its last row.
struct HeldAdRig {
    ListRig f;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    QPoint onText;  // the ad's title, in the viewport
    // Returns false instead of asserting, because gtest's ASSERT macros work only in functions
    // that return void; the tests assert on the result.
    bool show() {
        // Set before any press, so that the long press is timed by the fake clock and not by real
        // time.
        f.list->setClock(clock);
        f.rig.bridge->feed->emit(adOf());
        if (!f.footer->cell()) return false;
        f.rig.answerFor(*f.footer->cell());
        f.paint();
        const auto box = f.list->footerRect();
        if (!box) return false;
        const auto parts = f.footer->cell()->layoutFor(box->width(), Theme::of(f.list));
        onText = (parts.title.center() + box->topLeft()).toPoint();
        return true;
    }
};

TEST(SponsoredFooter, AHeldPressThatMovesOpensNoMenu) {
    HeldAdRig held;
    ASSERT_TRUE(held.show());
    ListRig& f = held.f;
    const auto& clock = held.clock;
    const QPoint onText = held.onText;
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, onText);
    // Built by hand to state that the left button is still down, which makes it a drag and not a
    // hover. A move event has no button of its own, hence NoButton before it.
    QMouseEvent move(QEvent::MouseMove, QPointF(onText + QPoint(0, -30)), f.list->viewport()->mapToGlobal(onText),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.list->viewport(), &move);
    // Longer than the 400 ms a long press needs, so an empty list means that the move cancelled
    // it.
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(f.rig.menus.isEmpty());
    // Ends the press where the pointer now is, so the list is not left with a button held down.
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, onText + QPoint(0, -30));
}

TEST(SponsoredFooter, ALongPressOpensTheMenuAndItsReleaseOpensNothing) {
    HeldAdRig held;
    ASSERT_TRUE(held.show());
    ListRig& f = held.f;
    const auto& clock = held.clock;
    const QPoint onText = held.onText;
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, onText);
    clock->advance(std::chrono::milliseconds(399));
    EXPECT_TRUE(f.rig.menus.isEmpty()) << "not yet";
    // Completes 400 ms, and the menu opens while the button is still down, without waiting for the
    // release.
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(f.rig.menus, QStringList{QStringLiteral("ad-menu-about,ad-menu-report")});
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, onText);
    f.rig.settle();
    EXPECT_TRUE(f.rig.asked.isEmpty()) << "the held press opens no link";
    // A short press and release is a tap.
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, {}, onText);
    // Well under 400 ms, so the release counts as a tap and asks about the link. The menu count
    // stays at one, which shows that the earlier press left no timer behind.
    clock->advance(std::chrono::milliseconds(100));
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, {}, onText);
    f.rig.settle();
    EXPECT_EQ(f.rig.asked.size(), 1);
    EXPECT_EQ(f.rig.menus.size(), 1);
}

TEST(SponsoredFooter, FollowsTheChatsCurrentAd) {
    ListRig f;
    Rig& rig = f.rig;
    SponsoredFooter& footer = *f.footer;
    EXPECT_EQ(footer.cell(), nullptr);
    rig.bridge->feed->emit(adOf());
    ASSERT_NE(footer.cell(), nullptr);
    SponsoredCell* first = footer.cell();
    // A new value with the same event id. Keeping the card matters because it remembers whether it
    // was seen or its report was refused, and a new card would start over.
    rig.bridge->feed->emit(adOf());
    EXPECT_EQ(footer.cell(), first) << "the same ad keeps its card";
    rig.bridge->feed->emit(adOf(QStringLiteral("$next")));
    ASSERT_NE(footer.cell(), nullptr);
    EXPECT_EQ(footer.cell()->ad().eventId, QStringLiteral("$next"));
    // An empty value means that the chat has no ad now, so the card is dropped and the footer no
    // longer takes a row.
    rig.bridge->feed->emit(std::nullopt);
    EXPECT_EQ(footer.cell(), nullptr);
    EXPECT_FALSE(f.list->footerRect()) << "the row is gone with the ad";
}

} // namespace
} // namespace tolm::sponsored_card_cases
