// The link strip inside an open chat: the chat's network decides whether
// the typed address shows a strip and whether the service is asked for its
// preview, and a closed strip reaches the service as a send without preview.

#include "features/conversation/conversation_screen.h"
#include "features/conversation/conversation_page.h"
#include "features/input/composer_bar.h"

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"
#include "support/idle_loop.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::test::link_strip_screen_cases {
namespace {

// The fake's summary and the opened screen share this id, which ties the screen to the summary
// whose network the tests set.
const QString kChat = QStringLiteral("!links:vantor.chat");

// Registers itself as the timeline, the chat list and the history marks of a service with one
// direct chat, and leaves the rest to the NotBuilt bases. What the screen does is read back from
// two logs, sent and asked.
class LinkChat final : public NotBuiltTimeline, public NotBuiltChatList, public NotBuiltHistoryMark, public NotBuiltChatService {
public:
    LinkChat() {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.historyMarks = this;
        answerWith(answers);
        summary->id = kChat;
        summary->title = QStringLiteral("Ann");
        summary->isDirect = true;
        summary->canSend = true;
    }
    // Publishes a changed copy and leaves the summary already handed out untouched, so whoever
    // holds the earlier pointer never sees its network change underneath.
    void setNetwork(ChatNetwork network) {
        auto next = std::make_shared<ChatSummary>(*summary);
        next->network = network;
        summary = next;
        chats->emit(ChatRows{summary});
    }

    std::shared_ptr<MessageListFeed> watchMessages(QString) override {
        feed->emit(MessageList{});
        return feed;
    }
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return std::nullopt; }
    QCoro::Task<void> sendText(QString, QString text, SendTextOptions options) override {
        // The flag is stored as noPreview, so true stands for a closed strip and false for a send
        // that keeps its preview.
        sent.emplace_back(text, options.noPreview);
        co_return;
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    QCoro::Task<std::optional<LinkPreview>> linkPreview(QString url) override {
        // Logged for each call with no merging of repeats, so the test also sees when an address
        // is asked for twice.
        asked.push_back(url);
        LinkPreview p;
        p.url = url;
        p.siteName = QStringLiteral("Example");
        p.title = QStringLiteral("Lunch menu");
        co_return p;
    }

    std::shared_ptr<MessageListFeed> feed = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    std::shared_ptr<ChatSummary> summary = std::make_shared<ChatSummary>();
    std::vector<std::pair<QString, bool>> sent;  // text, without preview
    std::vector<QString> asked;
};

struct Rig {
    // The network is set before the scope and the screen exist, so the screen never meets the chat
    // with another network. The pointers to the bar and the field are looked up only after the
    // first settle, once pending work has run.
    explicit Rig(ChatNetwork network) {
        service->setNetwork(network);
        // The screen reads its service and clock through these overrides, so they must be the very
        // objects the rig keeps: advancing clock or reading service->sent has to act on what the
        // screen uses.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            draftsControllerProvider.overrideWithValue(std::shared_ptr<DraftsController>()),
        });
        auto* theme = new ThemeScope(Theme::light(true));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        column->setContentsMargins(0, 0, 0, 0);
        screen = new ConversationScreen(conversationUsesOf(scope->container()), kChat, theme);
        column->addWidget(screen);
        scope->resize(600, 700);
        // Lets show() run layout and mark the widgets visible without putting a window on the
        // screen.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        settle();
        bar = screen->findChild<ComposerBar*>();
        field = bar->findChild<QTextEdit*>(QStringLiteral("message-field"));
    }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    // Asks for visibility relative to the bar, so the answer depends on the strip and what lies
    // between it and the bar, not on whether the window itself is showing.
    bool stripShown() const { return bar->findChild<QWidget*>(QStringLiteral("link-strip"))->isVisibleTo(bar); }
    void typeAndWait(const QString& text) {
        QTest::keyClicks(field, text);
        // Fake time moves by exactly the composer's wait, so no real time passes. The settle that
        // follows runs the work this sets off, such as the preview request and its answer.
        clock->advance(ComposerBar::kLinkWait);
        settle();
    }

    // Members are destroyed in reverse order, so the scope and the widgets under it go before the
    // rig's own hold on the service and the clock.
    std::shared_ptr<LinkChat> service = std::make_shared<LinkChat>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    ConversationScreen* screen = nullptr;
    ComposerBar* bar = nullptr;
    QTextEdit* field = nullptr;
};

TEST(LinkStripInAChat, AClosedStripSendsWithoutPreview) {
    Rig rig(ChatNetwork::vantor);
    ASSERT_TRUE(rig.bar);
    rig.typeAndWait(QStringLiteral("lunch? https://example.org/menu"));
    // One entry although the address arrives key by key: the clock stands still while typing, so
    // no half-typed address outlasts the wait and gets asked for.
    EXPECT_EQ(rig.service->asked, std::vector<QString>{QStringLiteral("https://example.org/menu")});
    ASSERT_TRUE(rig.stripShown());
    ASSERT_TRUE(rig.bar->followedPreview());
    EXPECT_EQ(rig.bar->followedPreview()->title, QStringLiteral("Lunch menu"));

    // Closing takes away the preview but not the text: the address is still sent in full, now with
    // the flag true.
    QTest::mouseClick(rig.bar->findChild<QWidget*>(QStringLiteral("link-strip-close")), Qt::LeftButton);
    QTest::keyClick(rig.field, Qt::Key_Return);
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_EQ(rig.service->sent[0], std::make_pair(QStringLiteral("lunch? https://example.org/menu"), true));

    // Uses the same address on purpose. The close belonged to the text already sent, so the strip
    // opens again and the second send carries false.
    rig.typeAndWait(QStringLiteral("again https://example.org/menu"));
    EXPECT_TRUE(rig.stripShown()) << "a new text opens a new strip";
    QTest::keyClick(rig.field, Qt::Key_Return);
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 2u);
    EXPECT_FALSE(rig.service->sent[1].second);
}

TEST(LinkStripInAChat, TheNetworkDecidesTheStripAndTheRequest) {
    // strip and asks are separate because they can differ: telegram shows a strip for the address
    // without asking the service for a preview, while whatsapp and instagram do neither.
    struct Case {
        ChatNetwork network;
        bool strip;
        bool asks;
    };
    for (const Case& c : {Case{ChatNetwork::telegram, true, false}, Case{ChatNetwork::whatsapp, false, false},
                          Case{ChatNetwork::instagram, false, false}}) {
        // A fresh rig for each network keeps the asked log and the typed text of one case out of
        // the next.
        Rig rig(c.network);
        rig.typeAndWait(QStringLiteral("https://example.org"));
        EXPECT_EQ(rig.stripShown(), c.strip) << int(c.network);
        EXPECT_EQ(rig.service->asked.empty(), !c.asks) << int(c.network);
    }
}

} // namespace
} // namespace tolm::test::link_strip_screen_cases
