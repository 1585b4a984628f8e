// The forward box: it lists the saved messages first and then the chats
// that take messages, searches every chat, finishes at once on a click or
// Return, chooses several with a comment and sends them together, turns the
// saved placeholder into the real chat, and Escape empties the search
// before it closes.

#include "features/input/forward_box.h"

#include "data/chat_exception.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "support/idle_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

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
    explicit Rig(bool many = true) {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(Theme::light(true));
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

} // namespace
} // namespace tolm::forward_box_cases
