// The forward box: it lists the saved messages first and then the chats
// that take messages, searches every chat, finishes at once on a click or
// Return, chooses several with a comment and sends them together, turns the
// saved placeholder into the real chat, Escape empties the search before
// it closes, and the chosen chats stand as chips in the search field that
// a click removes.

#include "features/input/forward_box.h"

#include "data/chat_exception.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "support/idle_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace tolm::forward_box_cases {
namespace {

std::shared_ptr<ChatSummary> chat(const QString& id, const QString& title, bool canSend = true) {
    auto s = std::make_shared<ChatSummary>();
    s->id = id;
    s->title = title;
    s->canSend = canSend;
    s->isDirect = true;
    return s;
}

class Chats final : public NotBuiltChatList, public NotBuiltChatService {
public:
    Chats() {
        Answers answers;
        answers.chatList = this;
        answerWith(answers);
        feed->emit(ChatRows{chat(QStringLiteral("!ann"), QStringLiteral("Ann")),
                            chat(QStringLiteral("!bob"), QStringLiteral("Bob")),
                            chat(QStringLiteral("!news"), QStringLiteral("News"), false)});
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    QCoro::Task<QString> openSavedMessages() override {
        ++savedAsked;
        if (savedFails) throw ChatException(ChatError::network);
        co_return QStringLiteral("!saved");
    }
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>(chatRowKey);
    int savedAsked = 0;
    bool savedFails = false;
};

struct Rig {
    std::shared_ptr<Chats> service = std::make_shared<Chats>();
    std::unique_ptr<ProviderScope> scope;
    ThemeScope* theme = nullptr;
    ForwardBox* box = nullptr;
    explicit Rig(bool many = true, double scale = 1) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(scaledTheme(Theme::light(true), scale));
        scope->setChild(theme);
        scope->resize(900, 900);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        box = new ForwardBox(scope->container(), many, theme);
        box->setAttribute(Qt::WA_DontShowOnScreen);
        box->open();
        settle();
    }
    ~Rig() { delete box; }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    template <class T>
    T* find(const char* key) {
        return box->findChild<T*>(QLatin1String(key));
    }
    QStringList keys() {
        QStringList out;
        for (const auto& c : box->rows()) out << ForwardBox::rowKey(*c);
        return out;
    }
    void click(const QString& key) {
        auto* list = find<QListWidget>("forward-list");
        QListWidgetItem* item = box->itemOf(key);
        ASSERT_TRUE(item) << key.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        settle();
    }
};

TEST(ForwardBox, ListsSavedFirstThenTheChatsThatTakeMessages) {
    Rig rig;
    EXPECT_EQ(rig.keys(), (QStringList{QStringLiteral("forward-chat-saved"), QStringLiteral("forward-chat-!ann"),
                                       QStringLiteral("forward-chat-!bob")}));
    EXPECT_EQ(rig.find<QLabel>("forward-title")->text(), QStringLiteral("Forward to…"));
    EXPECT_FALSE(rig.find<QWidget>("forward-tabs")->isVisibleTo(rig.box)) << "no folders, no tabs";
    EXPECT_FALSE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_FALSE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
}

TEST(ForwardBox, TheSearchFieldsClearButtonSaysDelete) {
    Rig rig;
    QStringList tips;
    for (QAction* action : rig.find<QLineEdit>("forward-search")->findChildren<QAction*>()) tips << action->toolTip();
    EXPECT_TRUE(tips.contains(QStringLiteral("Delete"))) << tips.join(u',').toStdString();
}

TEST(ForwardBox, AClickOnOneChatFinishesAndLeavesTheForwardWaiting) {
    Rig rig;
    rig.click(QStringLiteral("forward-chat-!bob"));
    ASSERT_TRUE(rig.box->result());
    ASSERT_EQ(rig.box->result()->chats.size(), 1u);
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!bob"));
    EXPECT_FALSE(rig.box->result()->sendNow);
}

TEST(ForwardBox, TheSavedPlaceholderBecomesTheSavedChatAndGoesAtOnce) {
    Rig rig;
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
    EXPECT_TRUE(rig.box->rows().empty());
    EXPECT_TRUE(rig.find<QLabel>("forward-empty")->isVisibleTo(rig.box));
    EXPECT_EQ(rig.find<QLabel>("forward-empty")->text(), QStringLiteral("No chats found"));
}

TEST(ForwardBox, ArrowsMoveTheHighlightWithinTheRows) {
    Rig rig;
    auto* search = rig.find<QLineEdit>("forward-search");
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
    rig.box->toggle(chats[1]);  // what the row menu's "Select a chat" runs
    rig.settle();
    EXPECT_TRUE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_TRUE(rig.find<QPushButton>("forward-send-button")->isVisibleTo(rig.box));
    rig.click(QStringLiteral("forward-chat-!bob"));  // while choosing a click adds
    EXPECT_FALSE(rig.box->result());
    EXPECT_EQ(rig.box->picking().chosen.size(), 2u);
    auto* bar = rig.find<ForwardCommentBar>("forward-comment-bar");
    EXPECT_EQ(bar->count(), 2);
    QTest::keyClicks(rig.find<QPlainTextEdit>("forward-comment"), QStringLiteral("  for you "));
    QTest::mouseClick(rig.find<QToolButton>("forward-send"), Qt::LeftButton);
    rig.settle();
    ASSERT_TRUE(rig.box->result());
    EXPECT_TRUE(rig.box->result()->sendNow);
    EXPECT_EQ(rig.box->result()->comment, QStringLiteral("for you"));
    ASSERT_EQ(rig.box->result()->chats.size(), 2u);
    EXPECT_EQ(rig.box->result()->chats[0]->id, QStringLiteral("!ann"));
    EXPECT_EQ(rig.box->result()->chats[1]->id, QStringLiteral("!bob"));
}

TEST(ForwardBox, ReturnInTheCommentSendsAndShiftReturnBreaksTheLine) {
    Rig rig;
    rig.box->toggle(rig.box->rows()[1]);
    auto* comment = rig.find<QPlainTextEdit>("forward-comment");
    QTest::keyClicks(comment, QStringLiteral("one"));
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
    rig.box->toggle(chats[2]);
    rig.click(QStringLiteral("forward-chat-!bob"));
    EXPECT_FALSE(rig.box->picking().choosing());
    EXPECT_FALSE(rig.find<QWidget>("forward-comment-bar")->isVisibleTo(rig.box));
    EXPECT_FALSE(rig.box->result());
}

TEST(ForwardBox, WithOneChatOnlyChoosingDoesNothing) {
    Rig rig(false);
    rig.box->toggle(rig.box->rows()[1]);
    EXPECT_FALSE(rig.box->picking().choosing());
}

TEST(ForwardBox, EscapeEmptiesTheSearchThenCloses) {
    Rig rig;
    auto* search = rig.find<QLineEdit>("forward-search");
    QTest::keyClicks(search, QStringLiteral("an"));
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
    auto forum = chat(QStringLiteral("!forum"), QStringLiteral("Club"));
    forum->isForum = true;
    forum->isDirect = false;
    auto topic = chat(QStringLiteral("!topic"), QStringLiteral("General"));
    topic->forumId = QStringLiteral("!forum");
    topic->isDirect = false;
    rig.service->feed->emit(ChatRows{chat(QStringLiteral("!ann"), QStringLiteral("Ann")), forum, topic});
    rig.settle();
    ASSERT_TRUE(rig.box->itemOf(QStringLiteral("forward-chat-!forum")));
    rig.click(QStringLiteral("forward-chat-!forum"));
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
    rig.box->toggle(rows[2]);  // Bob, from the row's menu
    rig.click(QStringLiteral("forward-chat-!ann"));
    EXPECT_EQ(chipNames(rig.box), (QStringList{QStringLiteral("forward-chip-!bob"), QStringLiteral("forward-chip-!ann")}));
    for (QWidget* chip : rig.box->chips()) {
        EXPECT_TRUE(chip->isVisibleTo(rig.box));
        EXPECT_EQ(chip->height(), 32);
        EXPECT_EQ(chip->y(), search->y()) << "chips and the field share the first line";
        EXPECT_LT(chip->x(), search->x()) << "the field comes after the chips";
    }
    // A click on a chip removes its chat (the row's look follows).
    QWidget* bob = rig.box->chips()[0];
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
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == search, true);
    EXPECT_FALSE(rig.box->result()) << "removing a chip forwards nothing";
}

// Under the interface scale the box, its rows, the chips with their avatars
// and the field beside them grow with their text.
TEST(ForwardBox, RowsChipsAndTheFieldFollowTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        Rig rig(true, k);
        EXPECT_EQ(rig.box->width(), px(364));
        auto* list = rig.find<QListWidget>("forward-list");
        QListWidgetItem* item = rig.box->itemOf(QStringLiteral("forward-chat-!ann"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list->visualItemRect(item).height(), px(56));
        auto* select = rig.find<QScrollArea>("forward-select");
        auto* search = rig.find<QLineEdit>("forward-search");
        EXPECT_EQ(select->height(), px(32));
        EXPECT_EQ(search->x(), px(36)) << "after the search mark";
        EXPECT_EQ(search->font().pixelSize(), px(13)) << "the search text and placeholder at the scale";
        EXPECT_EQ(rig.find<QWidget>("forward-tabs")->font().pixelSize(), px(13));
        rig.box->toggle(rig.box->rows()[1]);
        rig.settle();
        ASSERT_EQ(rig.box->chips().size(), 1u);
        QWidget* chip = rig.box->chips()[0];
        EXPECT_EQ(chip->height(), px(32));
        auto* avatar = chip->findChild<QWidget*>();
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(avatar->size(), QSize(px(32), px(32)));
        EXPECT_EQ(select->height(), px(32)) << "one line";
        EXPECT_GE(search->x(), chip->geometry().right() + px(8));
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
    for (int i = 0; i < 14; ++i)
        many.push_back(chat(QStringLiteral("!c%1").arg(i), QStringLiteral("Somebody number %1").arg(i)));
    rig.service->feed->emit(many);
    rig.settle();
    auto* select = rig.find<QScrollArea>("forward-select");
    ASSERT_NE(select, nullptr);
    rig.box->toggle(rig.box->rows()[1]);
    rig.settle();
    EXPECT_EQ(select->height(), 32) << "one line";
    for (std::size_t i = 2; i < rig.box->rows().size(); ++i) rig.box->toggle(rig.box->rows()[i]);
    rig.settle();
    ASSERT_EQ(rig.box->chips().size(), 14u);
    int lines = 0;
    int lastTop = -1;
    for (QWidget* chip : rig.box->chips()) {
        EXPECT_LE(chip->width(), 32 + 6 + 128 + 12) << "titles stop at 128";
        if (chip->y() != lastTop) ++lines;
        lastTop = chip->y();
    }
    EXPECT_GT(lines, 3) << "the chips wrap";
    EXPECT_EQ(select->height(), 104) << "the field stops growing and scrolls";
    EXPECT_GT(select->widget()->height(), 104);
}

TEST(ForwardBox, ChoosingWhileSearchingEmptiesTheSearchText) {
    Rig rig;
    rig.box->toggle(rig.box->rows()[1]);
    auto* search = rig.find<QLineEdit>("forward-search");
    QTest::keyClicks(search, QStringLiteral("bo"));
    rig.settle();
    ASSERT_EQ(rig.keys(), QStringList{QStringLiteral("forward-chat-!bob")});
    rig.click(QStringLiteral("forward-chat-!bob"));
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(rig.box->chips().size(), 2u);
}

} // namespace
} // namespace tolm::forward_box_cases
