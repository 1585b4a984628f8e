// The chat preview: where the panel stands by the pointer, its header and
// mark button by the chat's state, the messages once the unread line is
// known, and what its choices do (open at a message, mark read or unread;
// a dismissal does nothing), the pictures it shows through the open chat's
// sources, and its fade in and out.

#include "features/chat_list/chat_preview.h"

#include "base/task_scope.h"
#include "data/providers.h"
#include "features/chat/message_list.h"
#include "features/media/message_pictures.h"
#include "widgets/chat_avatar.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace tolm::chat_preview_cases {
namespace {

// pointer and screen go in, place is the expected panel, and what names the row when it fails.
struct PlaceCase {
    const char* what;
    QPoint pointer;
    QRect screen;
    QRect place;
};

TEST(ChatPreviewPlace, ThePanelStaysOnTheScreenBesideThePointer) {
    // The panel is 380 × 420 and flips to the pointer's other side where it would run over. At x
    // 1000, 1000 + 380 passes 1200, so it starts at 1000 - 380 = 620; at y 600, 600 + 420 passes
    // 800, so it starts at 600 - 420 = 180. Where neither side fits, it starts at the screen's
    // edge: the height then shrinks to 300, but the width stays 380 and hangs over a 300 wide
    // screen.
    const std::vector<PlaceCase> cases = {
        {"room right and below", {100, 100}, {0, 0, 1200, 800}, {100, 100, 380, 420}},
        {"near the right edge: left of the pointer", {1000, 100}, {0, 0, 1200, 800}, {620, 100, 380, 420}},
        {"near the bottom: above the pointer", {100, 600}, {0, 0, 1200, 800}, {100, 180, 380, 420}},
        {"a screen lower than 420: full height from the top", {100, 200}, {0, 0, 1200, 300}, {100, 0, 380, 300}},
        {"a screen narrower than 380: from the left edge", {200, 100}, {0, 0, 300, 800}, {0, 100, 380, 420}},
    };
    for (const PlaceCase& c : cases) EXPECT_EQ(chatPreviewPlace(c.pointer, c.screen), c.place) << c.what;
}

// The number sets id, text and time together, so a higher one is a newer message: said(2) is "$2"
// with the text "message 2", sent at 09:02.
ChatMessagePtr said(int n) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->senderId = QStringLiteral("@ann:hs");
    m->senderName = QStringLiteral("Ann");
    m->status = MessageStatus::read;
    m->text = QStringLiteral("message %1").arg(n);
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
    return m;
}

// Real PNG bytes, since the picture test sends them through the actual decoder.
QByteArray previewPng() {
    QImage image(QSize(64, 64), QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One object plays all the service parts the preview uses and notes what was asked of it. The
// constructor hands out plain pointers to itself, which stay valid because the parts and the
// service are the same object.
class PreviewService final : public NotBuiltTimeline,
                             public NotBuiltChatList,
                             public NotBuiltHistoryMark,
                             public NotBuiltMedia,
                             public NotBuiltChatService {
public:
    PreviewService() {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.historyMarks = this;
        answers.media = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override {
        avatarsAsked << mxc;
        co_return previewPng();
    }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool, bool) override {
        imagesAsked << eventId;
        co_return previewPng();
    }
    QStringList avatarsAsked;
    QStringList imagesAsked;
    // A photo among the newest rows, when set.
    bool withPhoto = false;
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override {
        // Enough unread rows that the list marks where they start.
        MessageList all;
        // Rows go in newest first, from "$40" down to "$1". They are built on each call, so
        // withPhoto has to be set before a panel is opened.
        for (int n = 40; n >= 1; --n) all.push_back(said(n));
        if (withPhoto) {
            // The copy of said(41) keeps the sender and gives the time 09:41, one minute after
            // "$40", so putting it at the front keeps the newest-first order.
            auto photo = std::make_shared<ChatMessage>(*said(41));
            photo->id = QStringLiteral("$photo");
            photo->text.clear();
            photo->kind = MessageKind::image;
            photo->attachment = Attachment{};
            photo->attachment->width = 400;
            photo->attachment->height = 300;
            all.insert(all.begin(), photo);
        }
        messages->emit(all);
        return messages;
    }
    // The answer does not depend on the chat or on its unread count; a test that needs another
    // start has to change it here.
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override {
        ++unreadAsked;
        // With the photo the list opens at its newest end, where it is.
        if (withPhoto) co_return std::nullopt;
        co_return UnreadStart{QStringLiteral("$2"), 2};
    }
    QCoro::Task<void> markRead(QString chatId) override {
        marked << QStringLiteral("read ") + chatId;
        co_return;
    }
    QCoro::Task<void> markUnread(QString chatId, bool unread) override {
        marked << QStringLiteral("unread ") + chatId + (unread ? QStringLiteral(" on") : QStringLiteral(" off"));
        co_return;
    }
    // Noted in the same list as the other two marks, so a test that expects marked to be empty
    // also catches reading that happens merely by showing rows.
    QCoro::Task<void> markReadUpTo(QString chatId, QString) override {
        marked << QStringLiteral("up to ") + chatId;
        co_return;
    }
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    std::shared_ptr<MessageListFeed> messages = std::make_shared<MessageListFeed>(messageKey);
    QStringList marked;
    int unreadAsked = 0;
};

// Each row has the same id, which lets a later one stand in for an earlier one in the live feed.
// Setting forumId is what makes the chat a topic.
std::shared_ptr<ChatSummary> chatOf(std::int64_t unread, bool marked = false, bool topic = false) {
    auto s = std::make_shared<ChatSummary>();
    s->id = QStringLiteral("!ann:hs");
    s->title = QStringLiteral("Ann Lee");
    s->isDirect = true;
    s->unreadCount = unread;
    s->markedUnread = marked;
    if (topic) s->forumId = QStringLiteral("!forum:hs");
    return s;
}

// A window of 1000 × 700 with the fake service and fake clock put in through provider overrides.
// The service and clock are declared before the scope, so they exist when the constructor body
// uses them, and the scope is destroyed before them.
struct Rig {
    Rig() {
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(Theme::light(true));
        // The tests compare button and status texts in English, so the locale must not come from
        // the machine.
        theme->setLocale(QLocale(QLocale::English));
        scope->setChild(theme);
        scope->resize(1000, 700);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // Builds the panel directly on the theme, without the barrier, placement or choice handling of
    // showChatPreviewFor. The theme is its parent, so the caller must not delete the panel, and
    // panels opened earlier in a test live on beside it.
    ChatPreview* open(ChatSummaryPtr chat) {
        // The feed gets the row before the panel is made, so the panel's live row agrees with the
        // one passed in. It also has to come before the move below, which empties chat.
        service->chats->emit(ChatRows{chat});
        auto* panel = new ChatPreview(chatPreviewUsesOf(scope->container()), std::move(chat), theme);
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->resize(kChatListMetrics.preview.width, kChatListMetrics.preview.mostHeight);
        panel->show();
        // Lets the answers for the unread start and the rows arrive, so callers get a panel that
        // has settled.
        EXPECT_TRUE(test::runUntilIdle());
        return panel;
    }
    std::shared_ptr<PreviewService> service = std::make_shared<PreviewService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    ThemeScope* theme = nullptr;
};

// A hidden button gives an empty string, so one comparison covers both its text and its absence.
// Visibility is taken relative to the panel.
QString markText(ChatPreview* panel) {
    auto* mark = panel->findChild<QPushButton*>(QStringLiteral("chat-preview-mark"));
    return mark->isVisibleTo(panel) ? mark->text() : QString();
}

TEST(ChatPreview, TheMarkButtonFollowsTheChatsState) {
    Rig rig;
    // The panels share one feed and one chat id, so each text is read before the next open sends
    // out another row.
    EXPECT_EQ(markText(rig.open(chatOf(3))), QStringLiteral("Mark as read"));
    EXPECT_EQ(markText(rig.open(chatOf(0))), QStringLiteral("Mark as unread"));
    EXPECT_EQ(markText(rig.open(chatOf(0, true))), QStringLiteral("Mark as read")) << "marked unread counts as unread";
    EXPECT_EQ(markText(rig.open(chatOf(0, false, true))), QString()) << "a read topic offers no mark";
    EXPECT_EQ(markText(rig.open(chatOf(1, false, true))), QStringLiteral("Mark as read"));
}

TEST(ChatPreview, TheMessagesShowFromTheUnreadLineOnceItIsKnown) {
    Rig rig;
    ChatPreview* panel = rig.open(chatOf(2));
    EXPECT_TRUE(panel->ready());
    // The unread start is asked for once per opened panel, and the line below must stand at the
    // service's answer "$2", not at a place counted from the row's unread number.
    EXPECT_EQ(rig.service->unreadAsked, 1);
    EXPECT_TRUE(panel->list()->isVisibleTo(panel));
    EXPECT_EQ(panel->list()->unreadLineAt(), std::optional<QString>(QStringLiteral("$2")));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("chat-preview-title"))->text(), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(rig.service->marked.isEmpty()) << "looking into the chat reads nothing";
}

TEST(ChatPreview, TheHeaderHasTheChatsStatusLine) {
    Rig rig;
    auto group = chatOf(0);
    // The chat must be changed before open, which emits it and builds the header from it. With
    // isDirect off, the member count of 4 becomes the status text.
    group->isDirect = false;
    group->memberCount = 4;
    ChatPreview* panel = rig.open(group);
    auto* status = panel->findChild<QLabel*>(QStringLiteral("chat-preview-status"));
    auto* title = panel->findChild<QLabel*>(QStringLiteral("chat-preview-title"));
    EXPECT_EQ(status->text(), QStringLiteral("4 members"));
    EXPECT_EQ(title->y(), kChatListMetrics.preview.titleTopOverStatus) << "the title moves up over a status line";
    auto telegram = chatOf(0);
    telegram->network = ChatNetwork::telegram;
    panel = rig.open(telegram);
    // Each open makes a new panel, so the labels have to be looked up again; the old pointers
    // still show the earlier chat.
    status = panel->findChild<QLabel*>(QStringLiteral("chat-preview-status"));
    EXPECT_TRUE(status->isVisibleTo(panel));
    // Only the presence of a text is checked, not its wording.
    EXPECT_FALSE(status->text().isEmpty()) << "a direct chat of a network says when the partner was seen";
    auto saved = chatOf(0);
    saved->isSaved = true;
    panel = rig.open(saved);
    status = panel->findChild<QLabel*>(QStringLiteral("chat-preview-status"));
    title = panel->findChild<QLabel*>(QStringLiteral("chat-preview-title"));
    EXPECT_FALSE(status->isVisibleTo(panel)) << "the saved messages have no status line";
    EXPECT_EQ(title->y(), kChatListMetrics.preview.titleTop);
}

TEST(ChatPreview, TheLiveRowReplacesTheOneItWasMadeWith) {
    Rig rig;
    ChatPreview* panel = rig.open(chatOf(2));
    auto read = chatOf(0);
    // The new row has the same id as the first, and its unread count drops from 2 to 0, which
    // turns the button round. There is no idle run before the check, so the panel has to follow
    // the feed within emit itself.
    rig.service->chats->emit(ChatRows{read});
    EXPECT_EQ(markText(panel), QStringLiteral("Mark as unread"));
}

TEST(ChatPreview, MarkingReadOrUnreadGoesToTheServiceAndDismissingDoesNothing) {
    struct Case {
        const char* what;
        std::int64_t unread;
        bool click;
        QStringList marked;
    };
    const std::vector<Case> cases = {
        {"unread: mark read", 2, true, {QStringLiteral("read !ann:hs")}},
        {"read: mark unread", 0, true, {QStringLiteral("unread !ann:hs on")}},
        {"dismissed", 2, false, {}},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps the list of marks from carrying over.
        Rig rig;
        auto chat = chatOf(c.unread);
        rig.service->chats->emit(ChatRows{chat});
        std::optional<QString> opened;
        bool done = false;
        // Declared after opened and done, which the task writes through references, so it is
        // destroyed before them.
        TaskScope tasks;
        // The lambda captures nothing and takes all it needs as parameters. A coroutine's
        // parameters live in its own frame, while captures would sit in the temporary lambda,
        // which is gone once this statement ends and the task is still waiting.
        tasks.spawn([](Rig& r, ChatSummaryPtr s, std::optional<QString>& at, bool& finished) -> QCoro::Task<> {
            auto showing = showChatPreviewFor(r.theme, chatPreviewUsesOf(r.scope->container()), s, QPoint(50, 50),
                                              [&at](const QString& id) { at = id; });
            co_await std::move(showing);
            finished = true;
        }(rig, chat, opened, done));
        EXPECT_TRUE(test::runUntilIdle());
        // The call under test makes the panel itself, so it is found by its object name.
        auto* panel = rig.theme->findChild<ChatPreview*>(QStringLiteral("chat-preview"));
        ASSERT_NE(panel, nullptr) << c.what;
        // Both ways must end the wait: the button with a mark as its choice, hiding with none.
        // Neither may call the function that opens the chat.
        if (c.click) panel->findChild<QPushButton*>(QStringLiteral("chat-preview-mark"))->click();
        else panel->hide();
        // The waiting task gets its turn here, so done and the marks are checked only afterwards.
        EXPECT_TRUE(test::runUntilIdle());
        EXPECT_TRUE(done) << c.what;
        EXPECT_EQ(rig.service->marked, c.marked) << c.what;
        EXPECT_FALSE(opened) << c.what;
    }
}

TEST(ChatPreview, ADoubleClickedMessageOpensTheChatThere) {
    Rig rig;
    auto chat = chatOf(0);
    rig.service->chats->emit(ChatRows{chat});
    std::optional<QString> opened;
    TaskScope tasks;
    tasks.spawn([](Rig& r, ChatSummaryPtr s, std::optional<QString>& at) -> QCoro::Task<> {
        auto showing = showChatPreviewFor(r.theme, chatPreviewUsesOf(r.scope->container()), s, QPoint(50, 50),
                                          [&at](const QString& id) { at = id; });
        co_await std::move(showing);
    }(rig, chat, opened));
    EXPECT_TRUE(test::runUntilIdle());
    auto* panel = rig.theme->findChild<ChatPreview*>(QStringLiteral("chat-preview"));
    ASSERT_NE(panel, nullptr);
    // The signal is sent by hand, so the test does not depend on where the row is painted. The id
    // has to come back unchanged through the callback, and no mark may go to the service.
    Q_EMIT panel->list()->doubleClicked(QStringLiteral("$2"));
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(opened, std::optional<QString>(QStringLiteral("$2")));
    EXPECT_TRUE(rig.service->marked.isEmpty());
}

TEST(ChatPreview, TheHeaderAndThePhotosShowTheirPicturesThroughTheService) {
    Rig rig;
    // Must come before open: the flag puts the photo at the newest end and also drops the unread
    // start, so the list opens where the photo is.
    rig.service->withPhoto = true;
    auto chat = chatOf(0);
    chat->avatarUrl = QStringLiteral("mxc://hs/ann");
    ChatPreview* panel = rig.open(chat);
    ASSERT_NE(panel->avatar(), nullptr);
    ASSERT_NE(panel->avatar()->avatar(), nullptr);
    // Comparing the whole list also proves that the picture was asked for just once.
    EXPECT_EQ(rig.service->avatarsAsked, QStringList{QStringLiteral("mxc://hs/ann")});
    // Each round also lets Qt handle its waiting events, and only then is the avatar expected to
    // have its picture.
    ASSERT_TRUE(test::runUntilIdleWith([&] { QTest::qWait(0); }));
    EXPECT_TRUE(panel->avatar()->avatar()->showsPicture()) << "the chat's own picture, not its initials";
    // Painting the newest rows asks the open chat's picture source for the photo.
    panel->list()->viewport()->grab();
    EXPECT_TRUE(test::runUntilIdleWith([&] { panel->pictures()->awaitDecoder(); }));
    EXPECT_EQ(rig.service->imagesAsked, QStringList{QStringLiteral("$photo")});
    // A picture that is ready and one still being decoded both count, since either shows that the
    // loaded bytes reached the picture source. The size is half of the photo's 400 × 300.
    EXPECT_TRUE(panel->pictures()->picture(QStringLiteral("$photo"), QSize(200, 150)) ||
                panel->pictures()->decoding(QStringLiteral("$photo"), QSize(200, 150)));
}

// Steps the panel's fade on the fake clock's frames.
void stepFrames(test::FakeClock& clock, int frames) {
    // Time moves in single steps of 16 ms instead of one jump, so the animation sees each frame: 5
    // steps make 80 ms, and 6 more make 176 ms.
    for (int i = 0; i < frames; ++i) clock.advance(std::chrono::milliseconds(16));
}

TEST(ChatPreview, ItFadesInAndAClickOutsideFadesItOutWithNoChoice) {
    Rig rig;
    auto chat = chatOf(2);
    rig.service->chats->emit(ChatRows{chat});
    std::optional<QString> opened;
    bool done = false;
    TaskScope tasks;
    tasks.spawn([](Rig& r, ChatSummaryPtr s, std::optional<QString>& at, bool& finished) -> QCoro::Task<> {
        auto showing = showChatPreviewFor(r.theme, chatPreviewUsesOf(r.scope->container()), s, QPoint(900, 650),
                                          [&at](const QString& id) { at = id; });
        co_await std::move(showing);
        finished = true;
    }(rig, chat, opened, done));
    EXPECT_TRUE(test::runUntilIdle());
    // These pointers turn null when their widget is deleted, which is how the end of the test can
    // see that the barrier is gone.
    QPointer<ChatPreview> panel = rig.theme->findChild<ChatPreview*>(QStringLiteral("chat-preview"));
    ASSERT_TRUE(panel);
    QPointer<QWidget> barrier = panel->parentWidget();
    ASSERT_TRUE(barrier);
    EXPECT_EQ(barrier->geometry(), rig.theme->rect()) << "the barrier covers the window";
    // Near the lower right corner of the window it opens left of and above the pointer.
    const QPoint inWindow = rig.theme->mapFromGlobal(QPoint(900, 650));
    // The pointer is mapped into the window first. If that gives (900, 650), then 900 + 380 passes
    // 1000 and 650 + 420 passes 700, so the panel starts at (520, 230).
    EXPECT_EQ(panel->geometry(), chatPreviewPlace(inWindow, rig.theme->rect()));
    // The idle run above does not move the fake clock, so the fade is still at its start.
    EXPECT_DOUBLE_EQ(panel->opacity(), 0);
    stepFrames(*rig.clock, 5);  // 80 ms
    // The wide bounds only ask for a fade that is well under way at 80 ms, without fixing its
    // curve; by 176 ms it has to be complete.
    EXPECT_GT(panel->opacity(), 0.3);
    EXPECT_LT(panel->opacity(), 0.7);
    stepFrames(*rig.clock, 6);
    EXPECT_DOUBLE_EQ(panel->opacity(), 1);

    // A click on the barrier, away from the panel.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(test::runUntilIdle());
    // No frame has been stepped since the click, so the caller's wait ends before the fade out and
    // must not depend on it.
    EXPECT_TRUE(done) << "the caller hears at once";
    EXPECT_TRUE(panel && panel->leaving());
    EXPECT_TRUE(barrier->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks pass while it fades";
    stepFrames(*rig.clock, 5);
    // The panel has to outlive the caller's wait until its fade is over, and the check guards the
    // reads of its opacity below.
    ASSERT_TRUE(panel);
    EXPECT_GT(panel->opacity(), 0.3);
    EXPECT_LT(panel->opacity(), 0.7);
    stepFrames(*rig.clock, 6);
    // The barrier is looked at only after another idle run, which gives the clean-up at the end of
    // the fade its turn.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_FALSE(barrier) << "the barrier went with the panel";
    EXPECT_FALSE(opened);
    EXPECT_TRUE(rig.service->marked.isEmpty());
}

TEST(ChatPreview, EscapeClosesItWithNoChoice) {
    Rig rig;
    ChatPreview* panel = rig.open(chatOf(1));
    // The spy has to be in place before the key press. The signal is counted right after it with
    // no idle run between, so Escape must end the preview at once, and exactly once.
    QSignalSpy ended(panel, &ChatPreview::finished);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(panel->choice());
}

} // namespace
} // namespace tolm::chat_preview_cases
