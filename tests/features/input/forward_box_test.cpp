// The forward box: it lists the saved messages first and then the chats
// that take messages, searches every chat, finishes at once on a click or
// Return, chooses several with a comment and sends them together, turns the
// saved placeholder into the real chat, Escape empties the search before
// it closes, and the chosen chats stand as chips in the search field that
// a click removes. Its face: the painted tab strip, the comment field that
// opens only while choosing, the flat Cancel/Back and Send buttons, and the
// box's height from its rows and the window.

#include "features/input/forward_box.h"

#include "data/chat_exception.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "support/idle_loop.h"
#include "support/fake_clock.h"
#include "base/clock.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "widgets/power_saving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace tolm::forward_box_cases {
namespace {

// Makes a direct chat that takes messages unless told otherwise. The forum and its topic below
// start from this and then change isDirect.
std::shared_ptr<ChatSummary> chat(const QString& id, const QString& title, bool canSend = true) {
    auto s = std::make_shared<ChatSummary>();
    s->id = id;
    s->title = title;
    s->canSend = canSend;
    s->isDirect = true;
    return s;
}

// One object answers as chat list, folder store and service: the constructor enters itself in
// Answers, then fills both feeds before a box is built. Tests change the rows or folders later by
// emitting on the same feeds.
class Chats final : public NotBuiltChatList, public NotBuiltFolder, public NotBuiltChatService {
public:
    Chats() {
        Answers answers;
        answers.chatList = this;
        answers.folders = this;
        answerWith(answers);
        // News is the one chat that cannot be written to, so the box must leave it out. With the
        // saved placeholder in front the rows are 0 saved, 1 Ann, 2 Bob, and many tests below pick
        // rows by these numbers.
        feed->emit(ChatRows{chat(QStringLiteral("!ann"), QStringLiteral("Ann")),
                            chat(QStringLiteral("!bob"), QStringLiteral("Bob")),
                            chat(QStringLiteral("!news"), QStringLiteral("News"), false)});
        // A stored folder set without folders: the box shows no tabs.
        folders->emit(std::optional<ChatFolders>(ChatFolders{}));
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    FeedPtr<std::optional<ChatFolders>> watchFolders() override { return folders; }
    QCoro::Task<QString> openSavedMessages() override {
        // Counted before the failure, so a failed request counts too.
        ++savedAsked;
        // This is a coroutine, so the exception travels in the task and reaches whoever awaits it,
        // not the plain call.
        if (savedFails) throw ChatException(ChatError::network);
        co_return QStringLiteral("!saved");
    }
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>(chatRowKey);
    FeedPtr<std::optional<ChatFolders>> folders = std::make_shared<Feed<std::optional<ChatFolders>>>();
    int savedAsked = 0;
    bool savedFails = false;
};

// Opens a forward box inside a provider scope and a theme, on a fake clock. many says whether
// several chats may be chosen; the others set the interface scale, the window height the box has
// to fit in, and whether chat motion is on.
struct Rig {
    std::shared_ptr<Chats> service = std::make_shared<Chats>();
    // The motion of the comment field steps on this clock.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    ThemeScope* theme = nullptr;
    ForwardBox* box = nullptr;
    explicit Rig(bool many = true, double scale = 1, int windowHeight = 900, bool motion = true) {
        std::vector<Override> overrides;
        // The service and clock are replaced before the scope exists, so the box never meets the
        // real ones.
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(scaledTheme(Theme::light(true), scale));
        if (motion) {
            scope->setChild(theme);
        } else {
            // The power saving scope goes between the provider scope and the theme. The box is
            // created under the theme and so finds the setting among its ancestors.
            PowerSaving off;
            off.chatMotion = false;
            auto* saving = new PowerSavingScope(off);
            theme->setParent(saving);
            scope->setChild(saving);
        }
        scope->resize(900, windowHeight);
        // Qt lays the widgets out and counts them as shown, but no window appears on the screen.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        box = new ForwardBox(forwardBoxUsesOf(scope->container()), many, theme);
        box->setAttribute(Qt::WA_DontShowOnScreen);
        // open() returns at once, unlike exec(), which would hold the test in its own event loop.
        box->open();
        settle();
    }
    // The box goes first, while the scope it was built from is still there. Its deletion also
    // takes it off the theme's children, so the scope does not delete it again.
    ~Rig() { delete box; }
    // Runs what is posted and lets any motion of the box end.
    void settle() {
        // The order matters: posted work runs first because it may start a motion, then 400 ms
        // carry the motion to its end, then whatever that end has posted runs as well.
        EXPECT_TRUE(test::runUntilIdle());
        clock->advance(std::chrono::milliseconds(400));
        EXPECT_TRUE(test::runUntilIdle());
    }
    template <class T>
    T* find(const char* key) {
        return box->findChild<T*>(QLatin1String(key));
    }
    QStringList keys() {
        QStringList out;
        for (const auto& c : box->rows()) out << ForwardBox::rowKey(*c);
        return out;
    }
    // Clicks the middle of a row. visualItemRect is in viewport coordinates, so the event goes to
    // the viewport and not to the list. The ASSERT leaves only this helper; the test itself runs
    // on when the row is missing.
    void click(const QString& key, Qt::KeyboardModifiers modifiers = {}) {
        auto* list = find<QListWidget>("forward-list");
        QListWidgetItem* item = box->itemOf(key);
        ASSERT_TRUE(item) << key.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
        settle();
    }
};

// Ann's chat and the forum "Club" with its topic "General".
void showAForum(Rig& rig) {
    // The new rows replace the old ones, so Bob and News are gone afterwards. The topic belongs to
    // the forum through forumId, and both have isDirect cleared.
    auto forum = chat(QStringLiteral("!forum"), QStringLiteral("Club"));
    forum->isForum = true;
    forum->isDirect = false;
    auto topic = chat(QStringLiteral("!topic"), QStringLiteral("General"));
    topic->forumId = QStringLiteral("!forum");
    topic->isDirect = false;
    rig.service->feed->emit(ChatRows{chat(QStringLiteral("!ann"), QStringLiteral("Ann")), forum, topic});
    rig.settle();
}

TEST(ForwardBox, ListsSavedFirstThenTheChatsThatTakeMessages) {
    Rig rig;
    // News is missing because its canSend is false.
    EXPECT_EQ(rig.keys(), (QStringList{QStringLiteral("forward-chat-saved"), QStringLiteral("forward-chat-!ann"),
                                       QStringLiteral("forward-chat-!bob")}));
    EXPECT_EQ(rig.find<QLabel>("forward-title")->text(), QStringLiteral("Forward to…"));
    // isVisibleTo asks whether a widget would be seen if the box were, so the answer does not
    // depend on the state of the window.
    EXPECT_FALSE(rig.find<QWidget>("forward-tabs")->isVisibleTo(rig.box)) << "no folders, no tabs";
    EXPECT_FALSE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_FALSE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
}

TEST(ForwardBox, TheSearchFieldsClearButtonSaysDelete) {
    Rig rig;
    QStringList tips;
    // The line edit's clear button is backed by an action that is a child of the field, so its
    // tooltip is looked up there.
    for (QAction* action : rig.find<QLineEdit>("forward-search")->findChildren<QAction*>()) tips << action->toolTip();
    EXPECT_TRUE(tips.contains(QStringLiteral("Delete"))) << tips.join(u',').toStdString();
}

TEST(ForwardBox, AClickOnOneChatFinishesAndLeavesTheForwardWaiting) {
    Rig rig;
    rig.click(QStringLiteral("forward-chat-!bob"));
    ASSERT_TRUE(rig.box->result());
    ASSERT_EQ(rig.box->result()->chats.size(), 1u);
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!bob"));
    // sendNow is false for one plainly clicked chat: the box names the target and leaves the
    // sending to the caller.
    EXPECT_FALSE(rig.box->result()->sendNow);
}

TEST(ForwardBox, TheSavedPlaceholderBecomesTheSavedChatAndGoesAtOnce) {
    Rig rig;
    // The first click meets a failing lookup and the second a working one. The count of 2 at the
    // end shows that the failure was not remembered and the second click asked again.
    rig.service->savedFails = true;
    rig.click(QStringLiteral("forward-chat-saved"));
    EXPECT_FALSE(rig.box->result()) << "a failed lookup keeps the box open";
    rig.service->savedFails = false;
    rig.click(QStringLiteral("forward-chat-saved"));
    ASSERT_TRUE(rig.box->result());
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!saved"));
    EXPECT_TRUE(rig.box->result()->sendNow);
    EXPECT_EQ(rig.service->savedAsked, 2);
}

TEST(ForwardBox, SearchCoversEveryChatAndReturnTakesTheFirst) {
    Rig rig;
    auto* search = rig.find<QLineEdit>("forward-search");
    // "bo" matches Bob alone, and the saved placeholder leaves the rows as well. Return then takes
    // the first row without any highlight having been set.
    QTest::keyClicks(search, QStringLiteral("bo"));
    rig.settle();
    EXPECT_EQ(rig.keys(), QStringList{QStringLiteral("forward-chat-!bob")});
    QTest::keyClick(search, Qt::Key_Return);
    rig.settle();
    ASSERT_TRUE(rig.box->result());
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!bob"));
}

TEST(ForwardBox, NothingFoundShowsTheEmptyText) {
    Rig rig;
    QTest::keyClicks(rig.find<QLineEdit>("forward-search"), QStringLiteral("zzz"));
    rig.settle();
    // The placeholder for the saved messages must not survive a query that matches nothing, or the
    // empty text would never show.
    EXPECT_TRUE(rig.box->rows().empty());
    EXPECT_TRUE(rig.find<QLabel>("forward-empty")->isVisibleTo(rig.box));
    EXPECT_EQ(rig.find<QLabel>("forward-empty")->text(), QStringLiteral("No chats found"));
}

TEST(ForwardBox, ArrowsMoveTheHighlightWithinTheRows) {
    Rig rig;
    auto* search = rig.find<QLineEdit>("forward-search");
    // With three rows the highlight goes from none to 2, stays at 2 on Down, then moves up to 1,
    // which is Ann's row.
    QTest::keyClick(search, Qt::Key_Up);
    EXPECT_EQ(rig.box->highlighted(), 2) << "up with nothing lit takes the last";
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(rig.box->highlighted(), 2) << "the highlight stops at the end";
    QTest::keyClick(search, Qt::Key_Up);
    QTest::keyClick(search, Qt::Key_Return);
    rig.settle();
    ASSERT_TRUE(rig.box->result());
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!ann"));
}

TEST(ForwardBox, SeveralChosenGoTogetherWithTheComment) {
    Rig rig;
    auto chats = rig.box->rows();
    // The first choice changes what a click means: from here on it adds or removes a chat and no
    // longer finishes the box.
    rig.box->toggle(chats[1]);  // what the row menu's "Select a chat" runs
    rig.settle();
    EXPECT_TRUE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_TRUE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
    rig.click(QStringLiteral("forward-chat-!bob"));  // while choosing a click adds
    EXPECT_FALSE(rig.box->result());
    EXPECT_EQ(rig.box->picking().chosen.size(), 2u);
    EXPECT_EQ(rig.box->chips().size(), 2u) << "both stand as chips";
    QTest::keyClicks(rig.find<QPlainTextEdit>("forward-comment"), QStringLiteral("  for you "));
    QTest::mouseClick(rig.find<QPushButton>("forward-send-button"), Qt::LeftButton);
    rig.settle();
    ASSERT_TRUE(rig.box->result());
    EXPECT_TRUE(rig.box->result()->sendNow);
    // The blanks around the typed comment are trimmed: "  for you " is sent as "for you".
    EXPECT_EQ(rig.box->result()->comment, QStringLiteral("for you"));
    ASSERT_EQ(rig.box->result()->chats.size(), 2u);
    // The result keeps the order of choosing: Ann was taken first, then Bob.
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!ann"));
    EXPECT_EQ(rig.box->result()->chats[1]->id, QStringLiteral("!bob"));
}

TEST(ForwardBox, ReturnInTheCommentSendsAndShiftReturnBreaksTheLine) {
    Rig rig;
    rig.box->toggle(rig.box->rows()[1]);
    auto* comment = rig.find<QPlainTextEdit>("forward-comment");
    QTest::keyClicks(comment, QStringLiteral("one"));
    // The shifted Return must reach the text field as a line break; the plain one below ends the
    // box with "one", a line break and "two".
    QTest::keyClick(comment, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(comment, QStringLiteral("two"));
    EXPECT_FALSE(rig.box->result()) << "Shift+Return is a new line";
    QTest::keyClick(comment, Qt::Key_Return);
    rig.settle();
    ASSERT_TRUE(rig.box->result());
    EXPECT_EQ(rig.box->result()->comment, QStringLiteral("one\ntwo"));
    EXPECT_TRUE(rig.box->result()->sendNow);
}

TEST(ForwardBox, RemovingTheLastChosenHidesTheCommentAgain) {
    Rig rig;
    auto chats = rig.box->rows();
    // Row 2 is Bob. The click that follows hits a chosen chat, so it takes him out again, and with
    // nobody left the box returns to its plain state.
    rig.box->toggle(chats[2]);
    rig.click(QStringLiteral("forward-chat-!bob"));
    EXPECT_FALSE(rig.box->picking().choosing());
    EXPECT_FALSE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_FALSE(rig.box->result());
}

// Ctrl+click chooses a chat as the row's menu does, and takes a chosen one
// out again; where nothing can be chosen it is a click and finishes.
TEST(ForwardBox, CtrlClickChoosesAChatInsteadOfForwarding) {
    struct Case {
        const char* name;
        bool many;
        int clicks;
        std::size_t chosen;
        bool finished;
    };
    // With many set, one click chooses and a second one undoes it. With many unset there is
    // nothing to choose, so the same Ctrl+click finishes the box with no entry in chosen.
    for (const Case& c : {Case{"chooses", true, 1, 1, false}, Case{"takes it out again", true, 2, 0, false},
                          Case{"one chat only", false, 1, 0, true}}) {
        SCOPED_TRACE(c.name);
        Rig rig(c.many);
        // Stops once there is a result, because a finished box is closed and has no row left to
        // click.
        for (int i = 0; i < c.clicks && !rig.box->result(); ++i)
            rig.click(QStringLiteral("forward-chat-!bob"), Qt::ControlModifier);
        EXPECT_EQ(rig.box->result().has_value(), c.finished);
        EXPECT_EQ(rig.box->picking().chosen.size(), c.chosen);
        // The checks below read the state of a choice and hold only where one remains.
        if (c.chosen == 0) continue;
        EXPECT_TRUE(rig.box->picking().isChosen(*rig.box->rows()[2]));
        EXPECT_TRUE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
        EXPECT_TRUE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
    }
}

// Before any folder set is stored the box has the tabs the chat list shows:
// the default folders, and the tab of a network the user has chats on.
TEST(ForwardBox, WithoutAStoredFolderSetTheTabsAreTheChatListsDefaults) {
    Rig rig;
    auto telegram = chat(QStringLiteral("!tg"), QStringLiteral("Tg friend"));
    telegram->network = ChatNetwork::telegram;
    rig.service->feed->emit(ChatRows{chat(QStringLiteral("!ann"), QStringLiteral("Ann")), telegram});
    // nullopt means that no folder set is stored, which brings the default tabs. The empty set
    // that the service starts with is a stored one and means no tabs.
    rig.service->folders->emit(std::nullopt);
    rig.settle();
    auto* tabs = rig.find<ForwardBoxTabs>("forward-tabs");
    ASSERT_TRUE(tabs->isVisibleTo(rig.box));
    QStringList titles;
    for (int i = 0; i < tabs->tabCount(); ++i) titles << tabs->tab(i).title;
    // The network's tab stands between "All" and the default folders. It is there because a chat
    // with ChatNetwork::telegram is among the rows.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("All"), QStringLiteral("Telegram"), QStringLiteral("Personal"),
                                   QStringLiteral("Groups"), QStringLiteral("Unread")}));
}

TEST(ForwardBox, WithOneChatOnlyChoosingDoesNothing) {
    // many is false, so toggle has to be ignored even when it is called directly.
    Rig rig(false);
    rig.box->toggle(rig.box->rows()[1]);
    EXPECT_FALSE(rig.box->picking().choosing());
}

TEST(ForwardBox, EscapeEmptiesTheSearchThenCloses) {
    Rig rig;
    auto* search = rig.find<QLineEdit>("forward-search");
    QTest::keyClicks(search, QStringLiteral("an"));
    // No settle comes between typing and Escape, so the key has to empty the field within its own
    // handling.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(rig.box->isVisible());
    QTest::keyClick(search, Qt::Key_Escape);
    rig.settle();
    EXPECT_FALSE(rig.box->isVisible());
    EXPECT_FALSE(rig.box->result());
}

TEST(ForwardBox, AForumOpensItsTopicsAndEscapeLeavesIt) {
    Rig rig;
    showAForum(rig);
    ASSERT_TRUE(rig.box->itemOf(QStringLiteral("forward-chat-!forum")));
    rig.click(QStringLiteral("forward-chat-!forum"));
    // A click on a forum changes the rows to its topics. The same button that closed the box now
    // reads "Back", and an Escape with no search text leaves the forum instead of closing.
    EXPECT_FALSE(rig.box->result()) << "a forum opens, it is no target";
    EXPECT_EQ(rig.keys(), QStringList{QStringLiteral("forward-chat-!topic")});
    EXPECT_EQ(rig.find<QPushButton>("forward-cancel")->text(), QStringLiteral("Back"));
    QTest::keyClick(rig.find<QLineEdit>("forward-search"), Qt::Key_Escape);
    EXPECT_TRUE(rig.box->isVisible());
    EXPECT_TRUE(rig.box->itemOf(QStringLiteral("forward-chat-!ann"))) << "back among the chats";
    rig.click(QStringLiteral("forward-chat-!forum"));
    rig.click(QStringLiteral("forward-chat-!topic"));
    ASSERT_TRUE(rig.box->result());
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!topic"));
}

TEST(ForwardBox, CancelClosesWithoutAChoice) {
    Rig rig;
    rig.find<QPushButton>("forward-cancel")->click();
    rig.settle();
    EXPECT_FALSE(rig.box->isVisible());
    EXPECT_FALSE(rig.box->result());
}

// Each chip's object name carries the chat's id, so the list shows both which chats stand there
// and in what order.
QStringList chipNames(ForwardBox* box) {
    QStringList out;
    for (QWidget* chip : box->chips()) out << chip->objectName();
    return out;
}

TEST(ForwardBox, ChosenChatsStandAsChipsInChoiceOrderAndAClickRemovesOne) {
    Rig rig;
    auto* search = rig.find<QLineEdit>("forward-search");
    EXPECT_TRUE(rig.box->chips().empty());
    const auto rows = rig.box->rows();
    // Bob is chosen before Ann, against the order of the rows, so a chip line sorted by row would
    // be caught.
    rig.box->toggle(rows[2]);  // Bob, from the row's menu
    rig.click(QStringLiteral("forward-chat-!ann"));
    EXPECT_EQ(chipNames(rig.box), (QStringList{QStringLiteral("forward-chip-!bob"), QStringLiteral("forward-chip-!ann")}));
    for (QWidget* chip : rig.box->chips()) {
        EXPECT_TRUE(chip->isVisibleTo(rig.box));
        EXPECT_EQ(chip->height(), kComposerMetrics.forward.chipHeight);
        // Both positions are relative to a parent, so the comparison rests on chips and field
        // sharing one content widget.
        EXPECT_EQ(chip->y(), search->y()) << "chips and the field share the first line";
        EXPECT_LT(chip->x(), search->x()) << "the field comes after the chips";
    }
    // A click on a chip removes its chat (the row's look follows).
    QWidget* bob = rig.box->chips()[0];
    // Near the chip's right end here, and near its left end for Ann below: the whole chip removes
    // its chat, not just the spot with the mark.
    QTest::mouseClick(bob, Qt::LeftButton, {}, QPoint(bob->width() - 4, 16));
    rig.settle();
    EXPECT_EQ(chipNames(rig.box), QStringList{QStringLiteral("forward-chip-!ann")});
    ASSERT_EQ(rig.box->picking().chosen.size(), 1u);
    EXPECT_EQ(rig.box->picking().chosen[0]->id, QStringLiteral("!ann"));
    EXPECT_TRUE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
    // Removing the last one: no chips, no comment, no Send; the field has the focus.
    rig.box->activateWindow();
    QWidget* ann = rig.box->chips()[0];
    QTest::mouseClick(ann, Qt::LeftButton, {}, QPoint(10, 16));
    rig.settle();
    EXPECT_TRUE(rig.box->chips().empty());
    EXPECT_FALSE(rig.box->picking().choosing());
    EXPECT_FALSE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_FALSE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
    // Where the window cannot be activated no widget has the focus, and that is accepted; if one
    // does, it has to be the search field.
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == search, true);
    EXPECT_FALSE(rig.box->result()) << "removing a chip forwards nothing";
}

// Under the interface scale the box, its rows, the chips with their avatars
// and the field beside them grow with their text.
TEST(ForwardBox, RowsChipsAndTheFieldFollowTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // Rounds each measure to whole pixels, halves away from zero: 13 stays 13 at 1.0, 16.25
        // becomes 16 at 1.25 and 19.5 becomes 20 at 1.5.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        Rig rig(true, k);
        const auto& m = kComposerMetrics.forward;
        EXPECT_EQ(rig.box->width(), px(m.boxWidth));
        auto* list = rig.find<QListWidget>("forward-list");
        QListWidgetItem* item = rig.box->itemOf(QStringLiteral("forward-chat-!ann"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list->visualItemRect(item).height(), px(m.rowHeight));
        auto* select = rig.find<QScrollArea>("forward-select");
        auto* search = rig.find<QLineEdit>("forward-search");
        // Measured before a chat is chosen and again after: an empty field already has the height
        // of one line of chips, so the first chip does not make the box jump.
        EXPECT_EQ(select->height(), px(m.chipHeight));
        EXPECT_EQ(search->x(), px(m.iconSlot)) << "after the search mark";
        EXPECT_EQ(search->font().pixelSize(), px(13)) << "the search text and placeholder at the scale";
        EXPECT_EQ(rig.find<QWidget>("forward-tabs")->font().pixelSize(), px(13));
        rig.box->toggle(rig.box->rows()[1]);
        rig.settle();
        ASSERT_EQ(rig.box->chips().size(), 1u);
        QWidget* chip = rig.box->chips()[0];
        EXPECT_EQ(chip->height(), px(m.chipHeight));
        // With no name given, findChild returns the first child widget it meets, which in a chip
        // is the avatar.
        auto* avatar = chip->findChild<QWidget*>();
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(avatar->size(), QSize(px(m.chipHeight), px(m.chipHeight)));
        EXPECT_EQ(select->height(), px(m.chipHeight)) << "one line";
        // QRect::right() is the last pixel inside the chip, so the field begins at least chipGap
        // beyond that pixel.
        EXPECT_GE(search->x(), chip->geometry().right() + px(m.chipGap));
    }
}

TEST(ForwardBox, AChipUnderThePointerShowsTheCloseMarkForItsAvatar) {
    Rig rig;
    rig.box->toggle(rig.box->rows()[1]);
    rig.settle();
    ASSERT_EQ(rig.box->chips().size(), 1u);
    QWidget* chip = rig.box->chips()[0];
    auto* avatar = chip->findChild<QWidget*>();
    ASSERT_NE(avatar, nullptr) << "the chat's own avatar";
    EXPECT_TRUE(avatar->isVisibleTo(chip));
    // The hidden window gets no real pointer, so enter and leave are sent by hand. The positions
    // are given in the chip's own coordinates, in the window's and on the screen.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), chip->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(chip, &enter);
    EXPECT_FALSE(avatar->isVisibleTo(chip)) << "the close mark stands in its place";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chip, &leave);
    EXPECT_TRUE(avatar->isVisibleTo(chip));
}

TEST(ForwardBox, ManyChipsWrapAndTheFieldScrollsPastItsMostHeight) {
    Rig rig;
    ChatRows many;
    // Fourteen chats make fifteen rows, since the saved placeholder is row 0. Row 1 is chosen
    // first for the one-line check, and rows 2 to 14 then bring the chips to fourteen.
    for (int i = 0; i < 14; ++i)
        many.push_back(chat(QStringLiteral("!c%1").arg(i), QStringLiteral("Somebody number %1").arg(i)));
    rig.service->feed->emit(many);
    rig.settle();
    auto* select = rig.find<QScrollArea>("forward-select");
    ASSERT_NE(select, nullptr);
    rig.box->toggle(rig.box->rows()[1]);
    rig.settle();
    const auto& m = kComposerMetrics.forward;
    EXPECT_EQ(select->height(), m.chipHeight) << "one line";
    // The rows are read afresh on each turn, so the loop does not depend on a list taken before a
    // toggle.
    for (std::size_t i = 2; i < rig.box->rows().size(); ++i) rig.box->toggle(rig.box->rows()[i]);
    rig.settle();
    ASSERT_EQ(rig.box->chips().size(), 14u);
    int lines = 0;
    int lastTop = -1;
    for (QWidget* chip : rig.box->chips()) {
        // chipTitleMost caps the title. The rest of the allowance is the avatar's square, as wide
        // as the chip is high, and 18 pixels of room.
        EXPECT_LE(chip->width(), m.chipHeight + 6 + m.chipTitleMost + 12) << "titles stop at their most";
        // A new y means a new line. This counts correctly because the chips come in layout order;
        // the start value of -1 makes the first chip count as a line.
        if (chip->y() != lastTop) ++lines;
        lastTop = chip->y();
    }
    EXPECT_GT(lines, 3) << "the chips wrap";
    EXPECT_EQ(select->height(), m.selectMost) << "the field stops growing and scrolls";
    // The content is taller than the visible field, so the chips beyond it are reached by
    // scrolling and not cut off.
    EXPECT_GT(select->widget()->height(), m.selectMost);
}

TEST(ForwardBox, ChoosingWhileSearchingEmptiesTheSearchText) {
    Rig rig;
    rig.box->toggle(rig.box->rows()[1]);
    auto* search = rig.find<QLineEdit>("forward-search");
    // The query hides all rows but Bob's. Taking him has to clear it, so that the full list is
    // back for the next choice.
    QTest::keyClicks(search, QStringLiteral("bo"));
    rig.settle();
    ASSERT_EQ(rig.keys(), QStringList{QStringLiteral("forward-chat-!bob")});
    rig.click(QStringLiteral("forward-chat-!bob"));
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(rig.box->chips().size(), 2u);
}


// Gives n chats with the ids !c0, !c1 and so on, all of them able to take messages, so that none
// drops out of the row count.
ChatRows someChats(int n) {
    ChatRows out;
    for (int i = 0; i < n; ++i) out.push_back(chat(QStringLiteral("!c%1").arg(i), QStringLiteral("Chat %1").arg(i)));
    return out;
}

// The box is the list's height (56 a row and 20, between 492 and 1476) with
// the title bar, the buttons and their insets, never past the window less 20.
TEST(ForwardBox, ItsHeightFollowsTheRowsUpToTheWindow) {
    struct Case {
        int chats;  // the saved placeholder makes one row more
        int window;
        double scale;
        int height;
    };
    // Three chats make four rows: 56 * 4 + 20 = 244, raised to 492, and with 102 for the rest 594.
    // Forty make 56 * 41 + 20 = 2316, cut to 1476, so 1578 fits a window of 1700 but is held to
    // 880 in one of 900. At 1.5 the margin to the window grows too, from 20 to 30.
    const Case cases[] = {
        {3, 900, 1.0, 492 + 102},                // few rows: the least list
        {9, 900, 1.0, 56 * 10 + 20 + 102},       // ten rows
        {40, 900, 1.0, 880},                     // the window stops it
        {40, 1700, 1.0, 1476 + 102},             // the list's most
        {9, 500, 1.0, 480},                      // a short window
        {3, 1000, 1.5, 891},                     // (492 + 102) at 1.5
        {9, 1000, 1.5, 1000 - 30},               // 1023 is past the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chats << " chats, window " << c.window << ", scale " << c.scale);
        Rig rig(true, c.scale, c.window);
        rig.service->feed->emit(someChats(c.chats));
        rig.settle();
        // The row count is settled first, because a wrong one would make the height check below
        // misleading.
        ASSERT_EQ(int(rig.box->rows().size()), c.chats + 1);
        EXPECT_EQ(rig.box->height(), c.height);
    }
}

TEST(ForwardBox, AShorterWindowShortensTheOpenBox) {
    Rig rig;
    // The three rows of the default service need 56 * 3 + 20 = 188, so the least list of 492
    // applies and 102 is added.
    EXPECT_EQ(rig.box->height(), 594);
    // Resizing the window has to reach a box that is already open: 400 less 20 leaves 380.
    rig.scope->resize(900, 400);
    rig.settle();
    EXPECT_EQ(rig.box->height(), 380);
}

TEST(ForwardBox, TheTitleBarAndButtonsHaveTheirMeasures) {
    for (const double k : {1.0, 1.5}) {
        SCOPED_TRACE(k);
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        Rig rig(true, k, 1200);
        const auto& m = kComposerMetrics.forward;
        auto* title = rig.find<QLabel>("forward-title");
        EXPECT_EQ(title->height(), px(m.titleHeight));
        EXPECT_EQ(title->font().pixelSize(), px(16));
        auto* cancel = rig.find<QPushButton>("forward-cancel");
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel")) << "as written, not upper-cased";
        EXPECT_EQ(cancel->height(), px(m.buttonHeight));
        EXPECT_EQ(cancel->font().pixelSize(), px(m.buttonFont));
        // The side room is rounded once and then doubled, as it lies on each side; rounding the
        // doubled value could differ by a pixel.
        EXPECT_EQ(cancel->width(), QFontMetrics(cancel->font()).horizontalAdvance(QStringLiteral("Cancel")) + 2 * px(m.buttonSide))
            << "the side room on each side";
        // QRect::bottom() and right() name the last pixel inside the rectangle, so one more is
        // taken off to get the free distance. The checks below count the same way.
        EXPECT_EQ(rig.box->height() - cancel->geometry().bottom() - 1, px(m.buttonsInset)) << "the inset below the buttons";
        EXPECT_EQ(rig.box->width() - cancel->geometry().right() - 1, px(m.buttonsInset)) << "right-aligned, the inset in";
        rig.box->toggle(rig.box->rows()[1]);
        rig.settle();
        auto* send = rig.find<QPushButton>("forward-send-button");
        ASSERT_TRUE(send->isVisibleTo(rig.box));
        EXPECT_EQ(send->text(), QStringLiteral("Send"));
        // Cancel stood at the right inset while it was alone. Once a chat is chosen Send takes
        // that place and Cancel moves left, with buttonGap between the two.
        EXPECT_EQ(send->x() - cancel->geometry().right() - 1, px(m.buttonGap)) << "the gap between Cancel and Send";
        EXPECT_EQ(rig.box->width() - send->geometry().right() - 1, px(m.buttonsInset));
    }
}

// A rig whose service has six stored folders, which together with "All" makes seven tabs. Each
// folder holds only Ann, so picking one leaves a single row.
struct FolderRig : Rig {
    explicit FolderRig(double scale = 1) : Rig(true, scale) {
        ChatFolders folders;
        for (const char* name : {"Work", "Family", "Friends from school", "Travel", "Neighbours", "Club"}) {
            ChatFolder f;
            // The id is the name in small letters without blanks: "Work" gives "work" and "Friends
            // from school" gives "friendsfromschool".
            f.id = QString::fromLatin1(name).toLower().remove(u' ');
            f.name = QString::fromLatin1(name);
            f.chats = {QStringLiteral("!ann")};
            folders.folders.push_back(f);
        }
        // The box is already open by now, so this also runs the way in which tabs appear in a box
        // that started without any.
        service->folders->emit(std::optional<ChatFolders>(folders));
        settle();
        tabs = find<ForwardBoxTabs>("forward-tabs");
    }
    ForwardBoxTabs* tabs = nullptr;
};

TEST(ForwardBox, TheTabStripPicksTheTabUnderAClick) {
    for (const double k : {1.0, 1.5}) {
        SCOPED_TRACE(k);
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        FolderRig rig(k);
        ASSERT_NE(rig.tabs, nullptr);
        ASSERT_TRUE(rig.tabs->isVisibleTo(rig.box));
        const auto& m = kComposerMetrics.forward;
        EXPECT_EQ(rig.tabs->height(), px(m.stripHeight));
        ASSERT_EQ(rig.tabs->tabCount(), 7);
        EXPECT_EQ(rig.tabs->tab(0).title, QStringLiteral("All"));
        EXPECT_EQ(rig.tabs->currentTab(), 0);
        const QRect first = rig.tabs->tabRect(0);
        EXPECT_EQ(first.left(), px(m.stripEnds)) << "the strip's end room before the first tab";
        EXPECT_EQ(first.height(), px(m.tabHeight));
        // right() is the last pixel inside a tab, so right() + 1 is where its neighbour has to
        // begin, with no dead space for a click.
        EXPECT_EQ(rig.tabs->tabRect(1).left(), first.right() + 1) << "tabs abut; each has its side room on each side";
        EXPECT_EQ(rig.tabs->tabAt(QPoint(px(4), px(16))), -1) << "the strip's end is no tab";
        const Theme& theme = Theme::of(rig.tabs);
        EXPECT_EQ(rig.tabs->titleColor(0), theme.colors.accentText);
        EXPECT_EQ(rig.tabs->titleColor(1), theme.colors.textSecondary);
        QTest::mouseClick(rig.tabs, Qt::LeftButton, {}, rig.tabs->tabRect(1).center());
        rig.settle();
        // The state holds the folder's id, not its title or its index.
        EXPECT_EQ(rig.box->picking().tab, QStringLiteral("work"));
        EXPECT_EQ(rig.tabs->currentTab(), 1);
        EXPECT_EQ(rig.tabs->titleColor(1), theme.colors.accentText);
        EXPECT_EQ(rig.tabs->titleColor(0), theme.colors.textSecondary);
        EXPECT_EQ(rig.keys(), QStringList{QStringLiteral("forward-chat-!ann")}) << "the folder's chats";
        // A query hides the strip.
        QTest::keyClicks(rig.find<QLineEdit>("forward-search"), QStringLiteral("bo"));
        // The search goes over all chats, whichever tab is picked, so the strip makes way while
        // there is text.
        rig.settle();
        EXPECT_FALSE(rig.tabs->isVisibleTo(rig.box));
    }
}

TEST(ForwardBox, TheWheelScrollsTheTabStripSideways) {
    FolderRig rig;
    // Everything below needs a strip that can scroll, so the test stops here if it fits.
    ASSERT_GT(rig.tabs->scrollRange(), 0) << "seven tabs are wider than the box";
    const QPointF at = rig.tabs->rect().center();
    // Sends one wheel turn and tells whether it was taken. The pixel delta stays empty and the
    // angle carries the turn; Qt gives 120 for one notch, negative for a turn towards the user.
    auto wheel = [&](QPoint angle) {
        QWheelEvent event(at, rig.tabs->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(rig.tabs, &event);
        return event.isAccepted();
    };
    const int before = rig.tabs->tabRect(0).left();
    EXPECT_TRUE(wheel(QPoint(0, -120))) << "a turn down scrolls right";
    EXPECT_GT(rig.tabs->scrollOffset(), 0);
    EXPECT_EQ(rig.tabs->tabRect(0).left(), before - rig.tabs->scrollOffset()) << "hit-testing follows the scroll";
    const int down = rig.tabs->scrollOffset();
    // The vertical part alone would scroll back to the left, so an offset that still grows shows
    // which of the two was used.
    wheel(QPoint(-120, 120));  // the horizontal delta wins
    EXPECT_GT(rig.tabs->scrollOffset(), down);
    // Far more turns than the strip is long: the offset has to stop exactly at the range, and at 0
    // on the way back.
    for (int i = 0; i < 50; ++i) wheel(QPoint(0, -120));
    EXPECT_EQ(rig.tabs->scrollOffset(), rig.tabs->scrollRange()) << "stops at the end";
    // At the far end the last tab keeps the same free room to the edge as the first tab has at the
    // start.
    EXPECT_EQ(rig.tabs->tabRect(6).right() + 1, rig.tabs->width() - kComposerMetrics.forward.stripEnds) << "the end room after the last tab";
    for (int i = 0; i < 50; ++i) wheel(QPoint(0, 120));
    EXPECT_EQ(rig.tabs->scrollOffset(), 0);
    // A click lands on the tab drawn under it after scrolling.
    wheel(QPoint(0, -240));
    // Asks for the tab at a point of the scrolled strip and then clicks the same point, so that
    // drawing, hit test and click agree on the offset.
    const int last = rig.tabs->tabAt(QPoint(rig.tabs->width() - 20, 16));
    ASSERT_GE(last, 0);
    QTest::mouseClick(rig.tabs, Qt::LeftButton, {}, QPoint(rig.tabs->width() - 20, 16));
    rig.settle();
    EXPECT_EQ(rig.tabs->currentTab(), last);
}

TEST(ForwardBox, AStripThatFitsLeavesTheWheelAlone) {
    Rig rig;
    ChatFolders folders;
    ChatFolder f;
    f.id = QStringLiteral("work");
    f.name = QStringLiteral("Work");
    folders.folders.push_back(f);
    rig.service->folders->emit(std::optional<ChatFolders>(folders));
    rig.settle();
    auto* tabs = rig.find<ForwardBoxTabs>("forward-tabs");
    ASSERT_TRUE(tabs->isVisibleTo(rig.box));
    // "All" and one folder are narrower than the box, so there is nothing to scroll.
    EXPECT_EQ(tabs->scrollRange(), 0);
    const QPointF at = tabs->rect().center();
    QWheelEvent event(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &event);
    // Qt creates events as accepted, so the strip has to ignore the turn explicitly for a parent
    // to get it.
    EXPECT_FALSE(event.isAccepted()) << "it passes on";
    EXPECT_EQ(tabs->scrollOffset(), 0);
}

TEST(ForwardBox, TheCommentFieldOpensFromTheTopOnlyWhileChoosing) {
    for (const double k : {1.0, 1.5}) {
        SCOPED_TRACE(k);
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        Rig rig(true, k, 1200);
        const auto& m = kComposerMetrics.forward;
        auto* bar = rig.find<QWidget>("forward-comment-bar");
        auto* field = rig.find<QPlainTextEdit>("forward-comment");
        EXPECT_FALSE(bar->isVisibleTo(rig.box));
        EXPECT_EQ(field->placeholderText(), QStringLiteral("Comment"));
        EXPECT_TRUE(rig.box->findChildren<QToolButton*>(QStringLiteral("forward-send")).isEmpty()) << "no send arrow";
        rig.box->toggle(rig.box->rows()[1]);
        // Read without letting time pass: the bar is already shown but still has no height, the
        // first step of the motion.
        EXPECT_TRUE(bar->isVisibleTo(rig.box)) << "it opens at once";
        EXPECT_EQ(bar->height(), 0) << "from nothing";
        // Moves only the fake clock, so the motion stands at a known point between closed and
        // open.
        rig.clock->advance(std::chrono::milliseconds(80));
        EXPECT_GT(bar->height(), 0);
        EXPECT_LT(bar->height(), px(m.commentLeast) + 2 * px(m.commentInset)) << "half way";
        EXPECT_EQ(field->y(), px(m.commentInset)) << "the field keeps to the top as the strip grows";
        rig.settle();
        // The full height is one line of comment with the inset above and below it.
        EXPECT_EQ(bar->height(), px(m.commentLeast) + 2 * px(m.commentInset));
        EXPECT_EQ(field->height(), px(m.commentLeast));
        EXPECT_EQ(field->x(), px(m.commentInset));
        EXPECT_EQ(bar->width() - field->geometry().right() - 1, px(m.commentInset));
        // Lines grow it up to three, then it scrolls.
        QTest::keyClicks(field, QStringLiteral("one"));
        // Shift+Return breaks the line whatever the send setting is, so four lines come together
        // without the box being sent.
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("two"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("three"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("four"));
        rig.settle();
        EXPECT_GT(field->height(), px(m.commentLeast));
        // Four lines are one more than the field shows, so its height must stop at commentMost,
        // and the bar follows with its two insets.
        EXPECT_LE(field->height(), px(m.commentMost));
        EXPECT_EQ(bar->height(), field->height() + 2 * px(m.commentInset));
        // Removing the last chat closes it, over the same motion.
        rig.box->toggle(rig.box->rows()[1]);
        // The state changes at once while the bar needs the motion to disappear. Code that asks
        // whether a comment is open has to use commentShown and not the bar's visibility.
        EXPECT_FALSE(rig.box->commentShown());
        EXPECT_TRUE(bar->isVisibleTo(rig.box)) << "still closing";
        rig.settle();
        EXPECT_FALSE(bar->isVisibleTo(rig.box));
        EXPECT_FALSE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
        EXPECT_FALSE(rig.box->result());
    }
}

TEST(ForwardBox, WithMotionOffTheCommentFieldOpensAtOnce) {
    Rig rig(true, 1, 900, false);
    auto* bar = rig.find<QWidget>("forward-comment-bar");
    rig.box->toggle(rig.box->rows()[1]);
    // The clock has not moved since the toggle, so the full height can only come from skipping the
    // motion; closing below works the same way.
    EXPECT_EQ(bar->height(), kComposerMetrics.forward.commentLeast + 2 * kComposerMetrics.forward.commentInset) << "no motion";
    rig.box->toggle(rig.box->rows()[1]);
    EXPECT_FALSE(bar->isVisibleTo(rig.box));
}

// Return in the comment sends as the send setting says; Ctrl+Shift+Return
// always sends; otherwise the field takes the key.
TEST(ForwardBox, ReturnInTheCommentFollowsTheSendSetting) {
    struct Case {
        bool byCtrl;
        Qt::KeyboardModifiers mods;
        bool sends;
    };
    // Without the setting, Return alone sends and Ctrl+Return does not; with it the two change
    // places. Shift+Return never sends and Ctrl+Shift+Return does in both halves of the table.
    const Case cases[] = {
        {false, Qt::NoModifier, true},
        {false, Qt::ShiftModifier, false},
        {false, Qt::ControlModifier, false},
        {false, Qt::ControlModifier | Qt::ShiftModifier, true},
        {true, Qt::NoModifier, false},
        {true, Qt::ShiftModifier, false},
        {true, Qt::ControlModifier, true},
        {true, Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "by Ctrl " << c.byCtrl << ", modifiers " << int(c.mods));
        Rig rig;
        // Set after the box was built and opened, so a value kept from its construction would fail
        // the cases with byCtrl set.
        rig.scope->container().notifier(settingsProvider)->setSendByCtrlEnter(c.byCtrl);
        rig.box->toggle(rig.box->rows()[1]);
        rig.settle();
        auto* field = rig.find<QPlainTextEdit>("forward-comment");
        QTest::keyClicks(field, QStringLiteral("hi"));
        QTest::keyClick(field, Qt::Key_Return, c.mods);
        rig.settle();
        // When the key does not send, the box must still be open without a result, the key having
        // gone to the field.
        EXPECT_EQ(bool(rig.box->result()), c.sends);
        if (c.sends) {
            EXPECT_EQ(rig.box->result()->comment, QStringLiteral("hi"));
        }
    }
}

TEST(ForwardBox, EscapeEmptiesTheSearchThenLeavesTheForumThenCloses) {
    Rig rig;
    showAForum(rig);
    rig.click(QStringLiteral("forward-chat-!forum"));
    auto* search = rig.find<QLineEdit>("forward-search");
    // "gen" matches the topic, so there is a search text and an open forum at once, and Escape has
    // two things to undo before it may close the box.
    QTest::keyClicks(search, QStringLiteral("gen"));
    rig.settle();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(rig.box->picking().forum) << "first the text goes";
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(rig.box->picking().forum) << "then the forum";
    // The button's text follows directly from leaving the forum; no settle is needed in between.
    EXPECT_EQ(rig.find<QPushButton>("forward-cancel")->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(rig.box->isVisible());
    QTest::keyClick(search, Qt::Key_Escape);
    rig.settle();
    EXPECT_FALSE(rig.box->isVisible()) << "then the box";
    EXPECT_FALSE(rig.box->result());
}

TEST(ForwardBox, TheBackButtonLeavesTheForum) {
    Rig rig;
    showAForum(rig);
    rig.click(QStringLiteral("forward-chat-!forum"));
    auto* back = rig.find<QPushButton>("forward-cancel");
    ASSERT_EQ(back->text(), QStringLiteral("Back"));
    // The button that closes the box from the chat list goes back one level here, so the box has
    // to stay open.
    QTest::mouseClick(back, Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(rig.box->picking().forum);
    EXPECT_TRUE(rig.box->isVisible());
    EXPECT_TRUE(rig.box->itemOf(QStringLiteral("forward-chat-!ann")));
}

TEST(ForwardBox, TheEdgesShowWhereRowsLieBeyondTheList) {
    // Thirty-one rows ask for far more than the 680 that a window of 700 allows, so rows lie
    // beyond the list's foot.
    Rig rig(true, 1, 700);
    rig.service->feed->emit(someChats(30));
    rig.settle();
    auto* edges = rig.box->findChild<QWidget*>(QStringLiteral("forward-edges"));
    ASSERT_NE(edges, nullptr);
    auto* list = rig.find<QListWidget>("forward-list");
    list->resize(list->size());  // laid out
    rig.settle();
    QImage atStart(edges->size(), QImage::Format_ARGB32);
    atStart.fill(Qt::transparent);
    // Draws the edges alone on a transparent image: without the flag for the window background,
    // the pixels show just what the edges paint themselves.
    edges->render(&atStart, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor divider = Theme::of(rig.box).colors.divider;
    // Column 10 stands for the whole line. The lowest pixel row has the divider's color while more
    // rows follow, and the topmost one has it once the list has been scrolled.
    EXPECT_EQ(atStart.pixelColor(10, edges->height() - 1), divider) << "more rows below";
    EXPECT_NE(atStart.pixelColor(10, 0), divider) << "at the start: no top line";
    // At the far end the two lines change places: the top one appears and the bottom one goes.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QImage atEnd(edges->size(), QImage::Format_ARGB32);
    atEnd.fill(Qt::transparent);
    edges->render(&atEnd, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(atEnd.pixelColor(10, 0), divider) << "scrolled from the start, no tab strip";
    EXPECT_NE(atEnd.pixelColor(10, edges->height() - 1), divider) << "nothing below";
}

TEST(ForwardBox, NoRowsNoEdges) {
    Rig rig;
    QTest::keyClicks(rig.find<QLineEdit>("forward-search"), QStringLiteral("zzz"));
    rig.settle();
    auto* edges = rig.box->findChild<QWidget*>(QStringLiteral("forward-edges"));
    ASSERT_NE(edges, nullptr);
    // An image with a side of 0 is null and cannot be drawn on or read, so each side is at least
    // one pixel.
    QImage shot(std::max(1, edges->width()), std::max(1, edges->height()), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    edges->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // Runs down the whole of column 1, as a line left behind could lie at the top, at the foot or
    // in between.
    for (int y = 0; y < shot.height(); ++y) EXPECT_EQ(shot.pixelColor(1, y).alpha(), 0) << y;
}


// Choosing a chat far down the list, or the pointer lighting a row, leaves
// the list where the user scrolled it.
TEST(ForwardBox, ChoosingKeepsTheListWhereItWasScrolled) {
    Rig rig(true, 1, 700);
    rig.service->feed->emit(someChats(30));
    rig.settle();
    auto* list = rig.find<QListWidget>("forward-list");
    QScrollBar* bar = list->verticalScrollBar();
    // The list must be able to scroll past 300; otherwise setValue would be cut and the later
    // checks would compare the wrong number.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    // itemAt takes viewport coordinates, so this finds the row that is seen at height 200 after
    // the scroll, well inside the list.
    QListWidgetItem* item = list->itemAt(QPoint(20, 200));
    ASSERT_NE(item, nullptr);
    const int row = list->row(item);
    // The pointer over the row cut by the list's foot lights it, no scroll.
    const QPoint foot(20, list->viewport()->height() - 3);
    ASSERT_NE(list->itemAt(foot), nullptr);
    // A move with no button held is plain hovering. It is aimed three pixels above the foot, at a
    // row that may be partly hidden and that a list would like to scroll into view.
    QMouseEvent over(QEvent::MouseMove, QPointF(foot), list->viewport()->mapToGlobal(QPointF(foot)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &over);
    rig.settle();
    EXPECT_EQ(rig.box->highlighted(), list->row(list->itemAt(foot)));
    EXPECT_EQ(bar->value(), 300) << "lighting a row does not scroll";
    // The list's row number is also the index into rows(), so this toggles the chat seen at that
    // place. The comment bar then opens and takes height from the list, which must not shift the
    // scroll.
    rig.box->toggle(rig.box->rows()[std::size_t(row)]);
    rig.settle();
    EXPECT_EQ(bar->value(), 300) << "still there once the comment opened";
    // The next row is clicked at the place where the list reports it; a list that had jumped in
    // the meantime could send the click elsewhere.
    rig.click(ForwardBox::rowKey(*rig.box->rows()[std::size_t(row + 1)]));
    EXPECT_EQ(rig.box->picking().chosen.size(), 2u) << "the click found the row it was aimed at";
    EXPECT_EQ(bar->value(), 300);
}

TEST(ForwardBox, TheServicesOwnAccountWearsTheVerifiedRosette) {
    Rig rig;
    // The ids come from the same container that the box uses, so the test need not know which
    // account it is. An id that is not set would prove nothing, hence the ASSERT.
    const ServiceAccountIds ids = rig.scope->container().read(serviceAccountsProvider);
    ASSERT_FALSE(ids.agent.isEmpty());
    auto agent = chat(QStringLiteral("!agent"), QStringLiteral("Vantor Agent"));
    // partnerId ties the direct chat to that account. Ann's chat has none set and must stay
    // without the mark.
    agent->partnerId = ids.agent;
    rig.service->feed->emit(ChatRows{chat(QStringLiteral("!ann"), QStringLiteral("Ann")), agent});
    rig.settle();
    ASSERT_EQ(rig.keys(), (QStringList{QStringLiteral("forward-chat-saved"), QStringLiteral("forward-chat-!ann"),
                                       QStringLiteral("forward-chat-!agent")}));
    EXPECT_FALSE(rig.box->rowVerified(0)) << "saved messages never";
    EXPECT_FALSE(rig.box->rowVerified(1));
    EXPECT_TRUE(rig.box->rowVerified(2));
}


// A chosen row's avatar shrinks into its ring over 150 ms, and grows back
// when the chat is removed; with motion off it changes at once.
TEST(ForwardBox, AChosenAvatarShrinksIntoItsRingOverTheMotion) {
    Rig rig;
    const QString bob = QStringLiteral("forward-chat-!bob");
    // The share runs from 0.0 for a plain row to 1.0 for a chosen one, with the values between
    // during the motion.
    EXPECT_EQ(rig.box->pickedShare(bob), 0.0);
    rig.box->toggle(rig.box->rows()[2]);
    EXPECT_EQ(rig.box->pickedShare(bob), 0.0) << "from the plain look";
    rig.clock->advance(std::chrono::milliseconds(80));
    // 80 of 150 ms is a little over half the time. The wide bounds leave room for an easing curve
    // and for whole frame steps.
    EXPECT_GT(rig.box->pickedShare(bob), 0.2);
    EXPECT_LT(rig.box->pickedShare(bob), 0.8);
    rig.settle();
    EXPECT_EQ(rig.box->pickedShare(bob), 1.0);
    rig.box->toggle(rig.box->rows()[2]);
    rig.clock->advance(std::chrono::milliseconds(80));
    // The way back starts from 1.0 and takes time as well: the share has begun to fall by now and
    // reaches 0.0 once settled.
    EXPECT_LT(rig.box->pickedShare(bob), 1.0);
    rig.settle();
    EXPECT_EQ(rig.box->pickedShare(bob), 0.0);

    // A second rig with its own service and clock. Its clock is not moved after the toggle, so the
    // share has to be 1.0 straight away.
    Rig still(true, 1, 900, false);
    still.box->toggle(still.box->rows()[2]);
    EXPECT_EQ(still.box->pickedShare(bob), 1.0) << "no motion";
}
} // namespace
} // namespace tolm::forward_box_cases
