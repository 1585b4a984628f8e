#include "features/conversation/conversation_screen.h"

#include "data/chat_exception.h"
#include "data/not_built.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/chat/message_flight.h"
#include "features/chat/message_list.h"
#include "features/conversation/chat_jumps.h"
#include "data/drafts_controller.h"
#include "data/preference_stores.h"
#include "features/input/composer_bar.h"
#include "features/media/media_slots.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace tolm::conversation_screen_cases {
namespace {

using namespace std::chrono_literals;

const QString kChat = QStringLiteral("!room:vantor.chat");

ChatMessagePtr message(int n, bool mine = false, MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->senderId = mine ? QStringLiteral("@me:vantor.chat") : QStringLiteral("@ann:vantor.chat");
    m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("Ann");
    m->isMine = mine;
    m->status = status;
    m->text = QStringLiteral("text %1").arg(n);
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
    return m;
}

// The chat's back end: one room whose list changes as the screen asks.
class FakeChat final : public NotBuiltTimeline,
                       public NotBuiltChatList,
                       public NotBuiltPinnedMessage,
                       public NotBuiltLeaving,
                       public NotBuiltSearch,
                       public NotBuiltMedia,
                       public ChatService {
public:
    FakeChat() {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.pinnedMessages = this;
        answers.leaving = this;
        answers.search = this;
        answers.media = this;
        answerWith(answers);
        summary->id = kChat;
        summary->title = QStringLiteral("Ann Lee");
        summary->isDirect = true;
        summary->canSend = true;
        chats->emit(ChatRows{summary});
        pins->emit(PinnedMessages{});
    }

    void publish() { feed->emit(messages); }
    void failNext(ChatError error) { failure = error; }

    std::shared_ptr<MessageListFeed> watchMessages(QString) override {
        publish();
        return feed;
    }
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<void> sendText(QString, QString text, SendTextOptions options) override {
        sent.push_back(options);
        co_await maybeFail();
        auto m = std::make_shared<ChatMessage>(*message(1000 + int(messages.size()), true));
        m->text = text;
        if (options.replyToId) {
            m->replyTo = ReplyPreview{};
            m->replyTo->eventId = *options.replyToId;
        }
        messages.insert(messages.begin(), m);
        publish();
    }
    QCoro::Task<void> editText(QString, QString eventId, QString text, StyleRanges styles) override {
        edits << eventId;
        editStyles = styles;
        co_await maybeFail();
        for (auto& m : messages)
            if (m->id == eventId) {
                auto edited = std::make_shared<ChatMessage>(*m);
                edited->text = text;
                edited->isEdited = true;
                m = edited;
            }
        publish();
    }
    QCoro::Task<void> deleteMessage(QString, QString eventId) override {
        co_await maybeFail();
        deleted << eventId;
        drop(eventId);
    }
    QCoro::Task<void> hideMessage(QString, QString eventId) override {
        co_await maybeFail();
        hidden << eventId;
        drop(eventId);
    }
    QCoro::Task<void> toggleReaction(QString, QString eventId, QString key) override {
        co_await maybeFail();
        reactions << eventId + QLatin1Char(' ') + key;
    }
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback) override {
        downloads << eventId;
        co_return QStringLiteral("/tmp/tolm-test/report.pdf");
    }
    QCoro::Task<void> retrySend(QString, QString eventId) override {
        retried << eventId;
        co_return;
    }
    QCoro::Task<void> markRead(QString) override {
        readAll += 1;
        co_return;
    }
    QCoro::Task<void> markReadUpTo(QString, QString eventId) override {
        readUpTo << eventId;
        co_return;
    }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return unread; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return pins; }
    QCoro::Task<void> setMessagePinned(QString, QString eventId, bool pinned) override {
        co_await maybeFail();
        pinChanges << (pinned ? QStringLiteral("+") : QStringLiteral("-")) + eventId;
    }
    EventStream<QString>& goneChats() override { return gone; }
    QCoro::Task<std::optional<QString>> messageSince(QString, QDateTime time) override {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if ((*it)->time >= time) co_return (*it)->id;
        co_return std::nullopt;
    }

    MessageList messages;
    std::optional<UnreadStart> unread;
    std::shared_ptr<MessageListFeed> feed = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    FeedPtr<PinnedMessages> pins = std::make_shared<Feed<PinnedMessages>>();
    std::shared_ptr<ChatSummary> summary = std::make_shared<ChatSummary>();
    EventStream<QString> gone;
    QStringList deleted, hidden, reactions, readUpTo, pinChanges, retried;
    int readAll = 0;
    std::optional<ChatError> failure;
    std::vector<SendTextOptions> sent;  // every sendText call, failed ones too
    QStringList edits;
    StyleRanges editStyles;
    QStringList downloads;

private:
    QCoro::Task<void> maybeFail() {
        if (auto f = std::exchange(failure, std::nullopt)) throw ChatException(*f);
        co_return;
    }
    void drop(const QString& id) {
        std::erase_if(messages, [&](const ChatMessagePtr& m) { return m->id == id; });
        publish();
    }
};

class KeptDrafts final : public DraftStore {
public:
    const std::optional<QString>& initial() const override { return text; }
    QCoro::Task<void> save(QString document) override {
        text = document;
        co_return;
    }
    std::optional<QString> text;
};

class FakeOpener final : public FileOpener {
public:
    QCoro::Task<bool> open(QString path, std::optional<QString> type) override {
        opened << path + QLatin1Char(' ') + type.value_or(QString());
        co_return true;
    }
    QCoro::Task<bool> openWith(QString) override { co_return false; }
    QCoro::Task<bool> showInFolder(QString) override { co_return false; }
    QStringList opened;
};

struct Rig {
    std::shared_ptr<FakeChat> service = std::make_shared<FakeChat>();
    std::shared_ptr<test::FakeClock> clock =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    std::unique_ptr<ProviderScope> scope;
    ConversationScreen* screen = nullptr;
    std::vector<std::vector<MessageAction>> menus;
    std::optional<MessageAction> menuAnswer;
    std::optional<DeleteChoice> deleteAnswer;
    std::vector<std::pair<int, bool>> deleteAsked;  // count, offered for everyone

    ThemeScope* theme = nullptr;

    explicit Rig(MessageList messages, bool desktop = true, std::shared_ptr<DraftsController> drafts = nullptr,
                 std::vector<Override> overrides = {}) {
        service->messages = std::move(messages);
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        overrides.push_back(draftsControllerProvider.overrideWithValue(std::move(drafts)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(Theme::light(desktop));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        column->setContentsMargins(0, 0, 0, 0);
        open();
        scope->resize(600, 700);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        settle();
    }
    // Leaves the chat and opens it again.
    void reopen() {
        delete screen;
        settle();
        open();
        screen->show();
        settle();
    }
    void open() {
        screen = new ConversationScreen(scope->container(), kChat, theme);
        theme->layout()->addWidget(screen);
        ConversationScreen::Questions q;
        q.menu = [this](const std::vector<MessageAction>& actions, QPoint) {
            menus.push_back(actions);
            return menuAnswer;
        };
        q.deleteMessages = [this](int count, bool offer, std::optional<QString>) -> QCoro::Task<std::optional<DeleteChoice>> {
            deleteAsked.emplace_back(count, offer);
            co_return deleteAnswer;
        };
        q.pin = [](QString) -> QCoro::Task<bool> { co_return true; };
        q.jumpDate = [](QDate) -> QCoro::Task<std::optional<QDate>> { co_return QDate(2026, 3, 5); };
        screen->setQuestions(q);
    }
    void settle() {
        for (int i = 0; i < 6; ++i) QApplication::processEvents();
    }
    template <class T>
    T* find(const char* key) {
        return screen->findChild<T*>(QLatin1String(key));
    }
    QTextEdit* field() { return find<QTextEdit>("message-field"); }
    void type(const QString& text) {
        screen->input()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
        settle();
    }
};

TEST(ConversationScreen, SendsRepliesAndEditsThroughTheInput) {
    Rig rig(MessageList{message(3, true), message(2), message(1)});
    EXPECT_EQ(rig.find<QLabel>("chat-title")->text(), QStringLiteral("Ann Lee"));

    rig.type(QStringLiteral("  hello  "));
    ASSERT_EQ(rig.service->messages.front()->text, QStringLiteral("hello"));
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());

    rig.screen->startReply(rig.service->messages[2]);  // $2
    EXPECT_TRUE(rig.find<QWidget>("compose-strip")->isVisible());
    rig.type(QStringLiteral("answer"));
    ASSERT_TRUE(rig.service->messages.front()->replyTo);
    EXPECT_EQ(rig.service->messages.front()->replyTo->eventId, QStringLiteral("$2"));
    EXPECT_FALSE(rig.screen->replyTo());
    EXPECT_FALSE(rig.find<QWidget>("compose-strip")->isVisible());

    rig.screen->startEdit(rig.service->messages.back());  // not own: no edit
    EXPECT_FALSE(rig.screen->editing());
    const QString own = QStringLiteral("$3");
    for (const auto& m : rig.service->messages)
        if (m->id == own) rig.screen->startEdit(m);
    ASSERT_TRUE(rig.screen->editing());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
    rig.type(QStringLiteral("text 3, fixed"));
    for (const auto& m : rig.service->messages) {
        if (m->id == own) {
            EXPECT_EQ(m->text, QStringLiteral("text 3, fixed"));
        }
    }
    EXPECT_FALSE(rig.screen->editing());
}

TEST(ConversationScreen, TheComposerHandsEverySendToTheScreenOnce) {
    struct Case {
        const char* name;
        MessageAction start;  // reply, edit, or clearChosen for a plain send
        const char* typed;
        StyleRanges styles;
        int sends, edits;
        std::optional<QString> replyTo;
    };
    const StyleRanges bold{{StyleKind::bold, 0, 4, std::nullopt}};
    const Case cases[] = {
        {"plain", MessageAction::clearChosen, "hello", {}, 1, 0, std::nullopt},
        {"styled", MessageAction::clearChosen, "bold text", bold, 1, 0, std::nullopt},
        {"reply", MessageAction::reply, "answer", {}, 1, 0, QStringLiteral("$2")},
        {"edit", MessageAction::edit, "text 3!", {}, 0, 1, std::nullopt},
        {"edit that only styles", MessageAction::edit, "text 3", bold, 0, 1, std::nullopt},
        {"edit that changes nothing", MessageAction::edit, "text 3", {}, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(3, true), message(2), message(1)});
        if (c.start == MessageAction::reply) rig.screen->startReply(rig.service->messages[1]);
        if (c.start == MessageAction::edit) rig.screen->startEdit(rig.service->messages[0]);
        rig.settle();
        // One strip: the screen's, never the bar's own as well.
        EXPECT_EQ(rig.find<QWidget>("compose-strip")->isVisible(), c.start != MessageAction::clearChosen);
        EXPECT_FALSE(rig.find<QWidget>("message-strip")->isVisible());
        rig.screen->input()->setStyled(QString::fromLatin1(c.typed), c.styles);
        QTest::keyClick(rig.field(), Qt::Key_Return);
        rig.settle();
        ASSERT_EQ(int(rig.service->sent.size()), c.sends);
        EXPECT_EQ(rig.service->edits.size(), c.edits);
        if (c.sends) {
            EXPECT_EQ(rig.service->sent[0].replyToId, c.replyTo);
            EXPECT_EQ(rig.service->sent[0].styles, c.styles);
        }
        if (c.edits) {
            EXPECT_EQ(rig.service->editStyles, c.styles);
        }
        EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
        EXPECT_FALSE(rig.screen->replyTo());
        EXPECT_FALSE(rig.screen->editing());
        EXPECT_FALSE(rig.find<QWidget>("compose-strip")->isVisible());
    }
}

TEST(ConversationScreen, EscapeAndUpInTheFieldReachTheScreen) {
    Rig rig(MessageList{message(4, true, MessageStatus::sending), message(3, true), message(2), message(1, true)});
    // Up in the empty field edits the newest own delivered text.
    QTest::keyClick(rig.field(), Qt::Key_Up);
    ASSERT_TRUE(rig.screen->editing());
    EXPECT_EQ(rig.screen->editing()->id, QStringLiteral("$3"));
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->editing());
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
    EXPECT_TRUE(rig.service->edits.isEmpty());
}

TEST(ConversationScreen, TheSendKeyFollowsTheSetting) {
    struct Case {
        const char* name;
        bool ctrlEnter;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {"Enter sends", false, Qt::NoModifier, true},
        {"Enter breaks the line when Ctrl+Enter sends", true, Qt::NoModifier, false},
        {"Ctrl+Enter sends when set", true, Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(1)});
        rig.scope->container().notifier(settingsProvider)->setSendByCtrlEnter(c.ctrlEnter);
        rig.settle();
        rig.screen->input()->setText(QStringLiteral("hi"));
        QTest::keyClick(rig.field(), Qt::Key_Return, c.modifiers);
        rig.settle();
        EXPECT_EQ(rig.service->sent.size(), c.sends ? 1u : 0u);
    }
}

TEST(ConversationScreen, TheDraftAndItsReplyOutliveLeavingTheChat) {
    KeptDrafts store;
    auto drafts = std::make_shared<DraftsController>(store);
    drafts->start(QStringLiteral("@me:vantor.chat"));
    Rig rig(MessageList{message(3, true), message(2), message(1)}, true, drafts);

    rig.screen->startReply(rig.service->messages[1]);  // $2
    rig.screen->input()->setText(QStringLiteral("half written"));
    rig.reopen();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("half written"));
    ASSERT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2"));
    EXPECT_TRUE(rig.find<QWidget>("compose-strip")->isVisible());
    EXPECT_EQ(drafts->drafts().value()->count(kChat), 1u) << "released when the chat was left";

    // An edit started over a draft leaves the draft as it was typed.
    rig.screen->input()->setText(QStringLiteral("second thought"));
    rig.screen->startEdit(rig.service->messages[0]);  // $3
    rig.reopen();
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("second thought"));
    EXPECT_FALSE(rig.screen->editing());

    // A sent draft is gone, with its reply.
    QTest::keyClick(rig.field(), Qt::Key_Return);
    rig.settle();
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_EQ(rig.service->sent[0].replyToId, std::optional<QString>(QStringLiteral("$2")));
    rig.reopen();
    EXPECT_TRUE(rig.field()->toPlainText().isEmpty());
    EXPECT_FALSE(rig.screen->replyTo());
    EXPECT_FALSE(drafts->of(kChat));

    // When an edit ends the draft comes back into the field.
    rig.screen->input()->setText(QStringLiteral("third try"));
    for (const auto& m : rig.service->messages)
        if (m->id == QStringLiteral("$3")) rig.screen->startEdit(m);
    ASSERT_TRUE(rig.screen->editing());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("text 3"));
    QTest::keyClick(rig.field(), Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->editing());
    EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("third try"));
}

TEST(ConversationScreen, AFailedSendKeepsTheTextAndAGoneChatClosesOnce) {
    struct Case {
        ChatError error;
        bool closes;
    };
    for (const Case c : {Case{ChatError::network, false}, Case{ChatError::chatGone, true}}) {
        SCOPED_TRACE(chatErrorName(c.error).toStdString());
        Rig rig(MessageList{message(1)});
        QSignalSpy closed(rig.screen, &ConversationScreen::closed);
        rig.service->failNext(c.error);
        rig.type(QStringLiteral("lost?"));
        EXPECT_EQ(rig.field()->toPlainText(), QStringLiteral("lost?"));
        EXPECT_EQ(rig.service->messages.size(), 1u);
        EXPECT_EQ(closed.size(), c.closes ? 1 : 0);
        rig.service->gone.emit(kChat);
        rig.service->gone.emit(QStringLiteral("!other:vantor.chat"));
        EXPECT_EQ(closed.size(), 1);
    }
}

TEST(ConversationScreen, TheMenuOffersByDeliveryAndActsOnTheChoice) {
    struct Case {
        const char* name;
        MessageStatus status;
        bool mine;
        MessageAction answer;
        bool offered;
    };
    const Case cases[] = {
        {"reply to a delivered message", MessageStatus::sent, false, MessageAction::reply, true},
        {"no reply while sending", MessageStatus::sending, true, MessageAction::reply, false},
        {"edit an own message", MessageStatus::read, true, MessageAction::edit, true},
        {"pin", MessageStatus::sent, false, MessageAction::pin, true},
        {"select", MessageStatus::sending, false, MessageAction::select, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(2, c.mine, c.status), message(1)});
        rig.service->pins->emit(PinnedMessages{{}, true});
        rig.menuAnswer = c.answer;
        const auto rect = rig.screen->list()->rowRect(QStringLiteral("$2"));
        ASSERT_TRUE(rect);
        // A right click on the row opens the menu over it.
        const QPoint at(rig.screen->list()->viewport()->width() / 2, int(rect->center().y()));
        QTest::mouseClick(rig.screen->list()->viewport(), Qt::RightButton, {}, at);
        rig.settle();
        if (rig.menus.empty()) {
            // The desktop look opens the menu only over the bubble itself.
            const QPoint side(c.mine ? rig.screen->list()->viewport()->width() - 40 : 60, at.y());
            QTest::mouseClick(rig.screen->list()->viewport(), Qt::RightButton, {}, side);
            rig.settle();
        }
        ASSERT_EQ(rig.menus.size(), 1u);
        const auto& offered = rig.menus.front();
        EXPECT_EQ(std::find(offered.begin(), offered.end(), c.answer) != offered.end(), c.offered);
        if (!c.offered) continue;
        switch (c.answer) {
        case MessageAction::reply: EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2")); break;
        case MessageAction::edit: EXPECT_EQ(rig.screen->editing()->id, QStringLiteral("$2")); break;
        case MessageAction::pin: EXPECT_EQ(rig.service->pinChanges, QStringList{QStringLiteral("+$2")}); break;
        case MessageAction::select: EXPECT_EQ(rig.screen->chosen(), std::set<QString>{QStringLiteral("$2")}); break;
        default: break;
        }
    }
}

TEST(ConversationScreen, DeletingHidesOrDeletesByTheAnswer) {
    struct Case {
        const char* name;
        bool mine;
        MessageStatus status;
        std::optional<DeleteChoice> answer;
        bool offered;
        QStringList deleted, hidden;
    };
    const Case cases[] = {
        {"own, for everyone", true, MessageStatus::sent, DeleteChoice{true}, true, {QStringLiteral("$2")}, {}},
        {"own, for me", true, MessageStatus::sent, DeleteChoice{false}, true, {}, {QStringLiteral("$2")}},
        {"other's without the right", false, MessageStatus::sent, DeleteChoice{false}, false, {}, {QStringLiteral("$2")}},
        {"never sent: cancelled for real", true, MessageStatus::error, DeleteChoice{false}, false, {QStringLiteral("$2")}, {}},
        {"cancelled dialog", true, MessageStatus::sent, std::nullopt, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(2, c.mine, c.status), message(1)});
        rig.deleteAnswer = c.answer;
        rig.screen->act(rig.service->messages.front(), MessageAction::delete_);
        rig.settle();
        ASSERT_EQ(rig.deleteAsked.size(), 1u);
        EXPECT_EQ(rig.deleteAsked[0].second, c.offered);
        EXPECT_EQ(rig.service->deleted, c.deleted);
        EXPECT_EQ(rig.service->hidden, c.hidden);
    }
}

TEST(ConversationScreen, SelectionSwapsTheBarsAndActsOnTheChosen) {
    Rig rig(MessageList{message(4, true), message(3), message(2), message(1)});
    EXPECT_FALSE(rig.find<QWidget>("selection-header")->isVisible());
    rig.screen->toggleChosen(QStringLiteral("$3"));
    rig.screen->toggleChosen(QStringLiteral("$1"));
    EXPECT_TRUE(rig.find<QWidget>("selection-header")->isVisible());
    EXPECT_TRUE(rig.find<QWidget>("selection-bar")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("chat-header")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("message-input")->isVisible());
    EXPECT_EQ(rig.find<QLabel>("selection-count")->text(), QStringLiteral("2 selected"));
    // The reply of the bar needs exactly one message.
    EXPECT_FALSE(rig.find<QPushButton>("selection-reply")->isEnabled());

    QSignalSpy forwarded(rig.screen, &ConversationScreen::forwardRequested);
    rig.find<QPushButton>("selection-forward")->click();
    ASSERT_EQ(forwarded.size(), 1);
    EXPECT_EQ(forwarded[0][1].toStringList(), (QStringList{QStringLiteral("$1"), QStringLiteral("$3")}));
    EXPECT_FALSE(rig.screen->selecting());

    rig.screen->toggleChosen(QStringLiteral("$2"));
    rig.screen->toggleChosen(QStringLiteral("$3"));
    rig.find<QPushButton>("selection-copy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("text 2\n\ntext 3"));

    rig.screen->toggleChosen(QStringLiteral("$4"));
    rig.deleteAnswer = DeleteChoice{true};
    rig.find<QPushButton>("selection-delete")->click();
    rig.settle();
    EXPECT_EQ(rig.service->deleted, QStringList{QStringLiteral("$4")});
    EXPECT_FALSE(rig.screen->selecting());
}

TEST(ConversationScreen, ReadingMarksExactlyWhatWasSeen) {
    MessageList messages;
    for (int n = 60; n >= 1; --n) messages.push_back(message(n));
    Rig rig(MessageList{});
    rig.service->unread = UnreadStart{QStringLiteral("$20"), 41};
    rig.service->messages = messages;
    // A fresh screen over the chat with unread messages opens at the line.
    auto* screen = new ConversationScreen(rig.scope->container(), kChat, rig.screen->parentWidget());
    rig.screen->parentWidget()->layout()->replaceWidget(rig.screen, screen);
    delete rig.screen;
    rig.screen = screen;
    rig.settle();
    auto* list = screen->list();
    ASSERT_TRUE(list->unreadLineAt());
    list->visibilityPass();
    rig.clock->advance(999ms);
    rig.settle();
    EXPECT_TRUE(rig.service->readUpTo.isEmpty());  // the quiet second is not over
    rig.clock->advance(1ms);
    rig.settle();
    ASSERT_EQ(rig.service->readUpTo.size(), 1);
    // The newest row whose bottom is in view, nothing below the view.
    const QString seen = rig.service->readUpTo.back();
    const QRectF row = *list->rowRect(seen);
    EXPECT_LE(row.bottom(), list->viewport()->height() + 1);
    const int n = seen.mid(1).toInt();
    if (n < 60) {
        const QRectF next = *list->rowRect(QStringLiteral("$%1").arg(n + 1));
        EXPECT_GT(next.bottom(), list->viewport()->height() - 8 + 1);
    }
    EXPECT_GE(n, 20);
    // Scrolling back up never moves the marker back; the end reads all.
    list->scrollBy(-200);
    list->visibilityPass();
    rig.clock->advance(5000ms);
    rig.settle();
    EXPECT_EQ(rig.service->readUpTo.size(), 1);
    list->scrollBy(1e6);
    list->visibilityPass();
    rig.settle();
    EXPECT_EQ(rig.service->readAll, 1);
}

TEST(ConversationScreen, AJumpRequestForThisChatGoesToItsMessage) {
    MessageList messages;
    for (int n = 60; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    auto jumps = rig.scope->container().read(chatJumpsProvider);
    jumps->put(QStringLiteral("!other:vantor.chat"), QStringLiteral("$5"));
    rig.settle();
    EXPECT_FALSE(rig.screen->list()->highlighted());
    jumps->put(kChat, QStringLiteral("$5"));
    rig.settle();
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$5")));
    EXPECT_FALSE(jumps->has(kChat));
    EXPECT_TRUE(jumps->has(QStringLiteral("!other:vantor.chat")));
}

TEST(ConversationScreen, TheDateSheetJumpsToTheDaysFirstMessage) {
    MessageList messages;
    for (int n = 40; n >= 1; --n) {
        auto m = std::make_shared<ChatMessage>(*message(n));
        m->time = QDateTime(QDate(2026, 3, 1 + n / 10), QTime(10, 0)).addSecs(n);
        messages.push_back(m);
    }
    Rig rig(messages);
    rig.find<QPushButton>("chat-calendar")->click();
    rig.settle();
    // 5 March: the first message of that day is $40.
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$40")));
}

TEST(ConversationScreen, KeysScrollTheListAndEscapeLeavesSelectionThenTheReply) {
    MessageList messages;
    for (int n = 80; n >= 1; --n) messages.push_back(message(n));
    Rig rig(messages);
    auto* list = rig.screen->list();
    struct Step {
        Qt::Key key;
        double offset;
    };
    for (const Step s : {Step{Qt::Key_Up, 60}, Step{Qt::Key_Up, 120}, Step{Qt::Key_Down, 60}, Step{Qt::Key_Down, 0},
                         Step{Qt::Key_Down, 0}}) {
        QTest::keyClick(rig.screen, s.key);
        EXPECT_EQ(list->offset(), s.offset) << s.key;
    }
    rig.screen->startReply(rig.service->messages[3]);
    rig.screen->toggleChosen(QStringLiteral("$70"));
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->selecting());
    EXPECT_TRUE(rig.screen->replyTo());
    QTest::keyClick(rig.screen, Qt::Key_Escape);
    EXPECT_FALSE(rig.screen->replyTo());
}

TEST(ConversationScreen, PinsBarShowsAndCyclesThePins) {
    Rig rig(MessageList{message(3), message(2), message(1)});
    EXPECT_FALSE(rig.find<QWidget>("pinned-bar")->isVisible());
    rig.service->pins->emit(PinnedMessages{{message(3), message(1)}, true});
    EXPECT_TRUE(rig.find<QWidget>("pinned-bar")->isVisible());
    EXPECT_EQ(rig.screen->shownPin(), QStringLiteral("$3"));
    rig.find<QPushButton>("pinned-bar")->click();
    rig.settle();
    EXPECT_EQ(rig.screen->list()->highlighted(), RowKey(QStringLiteral("$3")));
    EXPECT_EQ(rig.screen->shownPin(), QStringLiteral("$1"));
}

TEST(ConversationScreen, TapsOnReactionsAndFailedStatusReachTheService) {
    Rig rig(MessageList{message(2, true, MessageStatus::error), message(1)});
    bubble::RowTarget reaction;
    reaction.scope = bubble::RowScope::reaction;
    reaction.eventId = QStringLiteral("$1");
    reaction.value = QStringLiteral("👍");
    Q_EMIT rig.screen->list()->tapped(0, reaction);
    rig.settle();
    EXPECT_EQ(rig.service->reactions, QStringList{QStringLiteral("$1 👍")});
    bubble::RowTarget status;
    status.scope = bubble::RowScope::status;
    for (const char* id : {"$2", "$1"}) {  // only the failed one retries
        status.eventId = QLatin1String(id);
        Q_EMIT rig.screen->list()->tapped(0, status);
    }
    rig.settle();
    EXPECT_EQ(rig.service->retried, QStringList{QStringLiteral("$2")});
}

TEST(ConversationScreen, ATapOnAFileMessageDownloadsAndOpensIt) {
    struct Case {
        const char* name;
        bubble::RowScope scope;
        MessageKind kind;
        MessageStatus status;
        bool opens;
    };
    const Case cases[] = {
        {"the file row", bubble::RowScope::file, MessageKind::file, MessageStatus::sent, true},
        {"the body of a file message", bubble::RowScope::bubble, MessageKind::file, MessageStatus::read, true},
        {"the body of a text", bubble::RowScope::bubble, MessageKind::text, MessageStatus::sent, false},
        {"a file still uploading", bubble::RowScope::file, MessageKind::file, MessageStatus::sending, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<ChatMessage>(*message(2, false, c.status));
        m->kind = c.kind;
        auto opener = std::make_shared<FakeOpener>();
        std::vector<Override> overrides;
        overrides.push_back(fileOpenerProvider.overrideWithValue(std::shared_ptr<FileOpener>(opener)));
        Rig rig(MessageList{m, message(1)}, false, nullptr, std::move(overrides));
        bubble::RowTarget target;
        target.scope = c.scope;
        target.eventId = QStringLiteral("$2");
        Q_EMIT rig.screen->list()->tapped(0, target);
        rig.settle();
        EXPECT_EQ(rig.service->downloads, c.opens ? QStringList{QStringLiteral("$2")} : QStringList{});
        EXPECT_EQ(opener->opened,
                  c.opens ? QStringList{QStringLiteral("/tmp/tolm-test/report.pdf application/pdf")} : QStringList{});
    }
}

TEST(ConversationScreen, ThePhoneLookFliesTheSentTextIntoItsRow) {
    struct Case {
        const char* name;
        bool desktop;
        bool reply;
        bool flies;
    };
    const Case cases[] = {
        {"phone look", false, false, true},
        {"phone look, a reply", false, true, true},
        {"desktop look: no flight", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(2), message(1)}, c.desktop);
        MessageFlight& flight = rig.screen->flight();
        std::vector<double> shown;
        Subscription watching = flight.shown().listen([&](const double& v) { shown.push_back(v); });
        if (c.reply) rig.screen->startReply(rig.service->messages[0]);
        rig.type(QStringLiteral("hello there"));
        ASSERT_EQ(rig.service->sent.size(), 1u) << "one send, whoever launched the flight";
        if (!c.flies) {
            EXPECT_FALSE(flight.running());
            continue;
        }
        // The list took the run with the new row's motion and hides the row.
        const std::shared_ptr<FlightRun> run = flight.running();
        ASSERT_TRUE(run);
        EXPECT_TRUE(run->taken());
        EXPECT_TRUE(run->draws());
        const QString newId = rig.service->messages.front()->id;
        EXPECT_EQ(rig.screen->list()->flightHidden(), std::optional<RowKey>(newId));
        // The list gives the landing geometry: from the field into the row's bubble.
        const Flight* landing = run->flightNow();
        ASSERT_NE(landing, nullptr);
        EXPECT_GT(landing->from.top(), landing->to.top()) << "the field is below the new row";
        EXPECT_LT(shown.back(), 1.0) << "the field's text fades while it flies";
        // The batch's 250 ms end lands the flight and shows the row.
        for (int i = 0; i < 20; ++i) rig.clock->advance(16ms);
        rig.settle();
        EXPECT_TRUE(run->closed());
        EXPECT_TRUE(run->flew());
        EXPECT_FALSE(flight.running());
        EXPECT_FALSE(rig.screen->list()->flightHidden());
        EXPECT_EQ(shown.back(), 1.0);
    }
}

TEST(ConversationScreen, AnOwnRowThatArrivesWhileReadingHistorySkipsTheFlight) {
    MessageList many;
    for (int n = 60; n >= 1; --n) many.push_back(message(n));
    Rig rig(many, false);
    rig.screen->list()->scrollBy(-400);
    rig.settle();
    ASSERT_FALSE(rig.screen->list()->nearBottom());
    rig.type(QStringLiteral("from above"));
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_FALSE(rig.screen->flight().running()) << "no row to land in: the run ends at once";
    EXPECT_FALSE(rig.screen->list()->flightHidden());
}

} // namespace
} // namespace tolm::conversation_screen_cases
