// The comments page as a user meets it: the title counts the comments, the
// composer sends one that shows in the list, a group that must be joined
// shows JOIN GROUP until joined, a post gone from the discussion shows only
// the failure, and a comment's menu replies, copies and reacts.

#include "features/comments/comments_screen.h"

#include "data/telegram/comment_messages.h"
#include "features/chat/message_list.h"
#include "features/conversation/post_counters.h"
#include "features/input/record_controller.h"
#include "features/media/byte_cache.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "support/settle.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>

namespace tolm {
namespace comments_screen_cases {
namespace {

// Used as the group of each page the fake answers, and for building a comment's message in the
// menu test.
const QString kScreenGroup = QStringLiteral("-1002000000009");

class ScreenDiscussion final : public NotBuiltTelegramGroup,
                               public NotBuiltTimeline,
                               public NotBuiltMedia,
                               public NotBuiltGroup,
                               public NotBuiltChatService {
public:
    // One object plays the service and its four groups, so what is sent shows up in what is loaded
    // next. It starts with two comments, whose number also sets the minute: comment 1 is from
    // 10:01 and comment 2 from 10:02.
    ScreenDiscussion() {
        Answers answers;
        answers.telegramGroups = this;
        answers.timeline = this;
        answers.media = this;
        answers.groups = this;
        answerWith(answers);
        for (int i = 1; i <= 2; ++i) {
            TelegramComment c;
            c.id = i;
            c.senderName = QStringLiteral("Reader %1").arg(i);
            c.text = QStringLiteral("Comment %1").arg(i);
            c.time = QDateTime(QDate(2026, 3, 5), QTime(10, i));
            comments.push_back(c);
        }
    }
    // Read by telegramComments and added to by telegramSendComment. A test that needs other
    // comments changes it before the page opens.
    std::vector<TelegramComment> comments;
    // The flag says whether the user may write, and the last value why not. Writing is allowed
    // unless a test says otherwise.
    CommentsGroup group{kScreenGroup, true, std::nullopt};
    // While this is set, loading the comments throws, and no page is given.
    std::optional<ChatError> fails;
    std::vector<QString> sentTexts;
    std::vector<std::optional<QString>> reactedKeys;
    // The channel's messages, with the post; the views the bridge counts.
    std::shared_ptr<MessageListFeed> channel = std::make_shared<MessageListFeed>(messageKey);
    // One inner list for each request, so the outer size counts requests and the inner lists show
    // which ids each one held.
    std::vector<std::vector<QString>> countersAsked;
    std::optional<std::int64_t> views = 1234;

    // The same feed for any chat, so a test can emit the post before the page exists.
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return channel; }
    // The channel's details: the user's own id.
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    // Pictures by address; the message loaders are asked for nothing here.
    std::vector<QString> picturesAsked;
    std::vector<QString> imagesAsked;
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) override {
        picturesAsked.push_back(mxc);
        // No bytes are ever given: the picture test looks at which address was asked, not at what
        // is drawn.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool, bool) override {
        imagesAsked.push_back(eventId);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<std::vector<PostCounters>>> telegramPostCounters(QString,
                                                                               std::vector<QString> ids) override {
        countersAsked.push_back(ids);
        std::vector<PostCounters> out;
        // Each id asked is answered with the same views, in the order asked.
        for (const QString& id : ids) {
            PostCounters c;
            c.eventId = id;
            c.views = views;
            out.push_back(c);
        }
        co_return out;
    }

    QCoro::Task<CommentsPage> telegramComments(QString, QString, std::optional<std::int64_t> after,
                                               std::optional<std::int64_t>) override {
        if (fails) throw ChatException(*fails, QStringLiteral("telegram: HTTP 404 VANTOR.NO_COMMENTS"));
        CommentsPage page;
        page.group = group;
        for (const TelegramComment& c : comments)
            if (!after || c.id > *after) page.comments.push_back(c);
        page.total = std::int64_t(comments.size());
        co_return page;
    }
    QCoro::Task<void> telegramJoinComments(QString, QString) override {
        // Joining returns nothing to the caller, so the right to write becomes visible with the
        // next page that is loaded.
        group = CommentsGroup{kScreenGroup, true, std::nullopt};
        co_return;
    }
    void telegramReadComments(QString, QString, std::int64_t) override {}
    QCoro::Task<TelegramComment> telegramSendComment(QString, QString, QString text, std::optional<CommentUpload>,
                                                     std::optional<std::int64_t>) override {
        sentTexts.push_back(text);
        TelegramComment c;
        // Continues the numbering as long as the ids run from 1 without gaps: after two comments
        // the new one is 3.
        c.id = std::int64_t(comments.size()) + 1;
        c.text = text;
        c.mine = true;
        c.time = QDateTime(QDate(2026, 3, 5), QTime(11, 0));
        // Stored as well as returned, so a later load contains it too.
        comments.push_back(c);
        co_return c;
    }
    // Uploads wait until cancelled.
    std::vector<QString> uploadsStarted, uploadsCancelled;
    // Upload ids with their callbacks, in starting order. The tests use it both to report progress
    // and to learn the id that the page gave an upload.
    std::vector<std::pair<QString, ProgressCallback>> uploadProgress;
    std::map<QString, test::Gate> uploadGates;
    QCoro::Task<std::optional<QString>> uploadFile(OutgoingFile file, QString uploadId,
                                                   ProgressCallback onProgress) override {
        uploadsStarted.push_back(file.name);
        uploadProgress.emplace_back(uploadId, onProgress);
        // The lookup creates the gate if the id is new. The copy opens together with the one in
        // the map, which is how cancelUpload reaches this wait.
        const test::Gate gate = uploadGates[uploadId];
        co_await gate;
        // There is no way to succeed here, so an upload never leads to a sent comment, and an item
        // stays pending until it is cancelled.
        co_return std::nullopt;
    }
    void cancelUpload(QString uploadId) override {
        uploadsCancelled.push_back(uploadId);
        test::Gate gate = uploadGates[uploadId];
        gate.open();
    }
    QCoro::Task<std::vector<Reaction>> telegramReactComment(QString, QString, std::int64_t,
                                                            std::optional<QString> key) override {
        reactedKeys.push_back(key);
        // The answer holds no reactions; the test checks the key that was asked for.
        co_return std::vector<Reaction>{};
    }
};

// A microphone that records whatever length the test sets.
class CommentsVoice final : public VoiceRecorder {
public:
    QCoro::Task<VoiceStart> start() override {
        // Counted even when the answer is a refusal. The number also goes into the file's name, so
        // the first recording is voice-1.m4a.
        ++starts;
        co_return answer;
    }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    QCoro::Task<std::optional<VoiceRecording>> stop() override {
        VoiceRecording made;
        made.path = QStringLiteral("/tmp/voice/voice-%1.m4a").arg(starts);
        // The length is whatever is set when recording stops, not the time that passed.
        made.duration = length;
        made.waveform = {10, 20, 30};
        co_return made;
    }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> discard(VoiceRecording recording) override {
        // Keeps the path, so a test can tell which recording was thrown away.
        discarded.push_back(recording.path);
        co_return;
    }
    EventStream<double>& amplitude() override { return levels; }
    std::vector<int> waveformSoFar() const override { return {}; }
    QCoro::Task<void> openSettings() override { co_return; }
    int starts = 0;
    VoiceStart answer = VoiceStart::started;
    // Two seconds, long enough for a note to be sent. One test lowers it to 0.4 s to fall under
    // the limit of a second.
    std::chrono::microseconds length{2'000'000};
    std::vector<QString> discarded;
    EventStream<double> levels;
};

struct CommentsPageRig {
    std::shared_ptr<ScreenDiscussion> bridge = std::make_shared<ScreenDiscussion>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ThemeScope scope{Theme::light(true)};
    // A child of the scope, which deletes it, so the rig itself does not.
    CommentsScreen* screen = nullptr;

    QList<QUrl> picked;
    int picks = 0;
    // Points into the recorders, which own the microphone. It is null until open().
    CommentsVoice* voice = nullptr;
    std::shared_ptr<Recorders> recorders;
    std::shared_ptr<ByteCache> thumbnails;  // none: the rows draw no pictures

    // Kept apart from the construction so that a test can first set up the group, the failure, the
    // comments, the picked files or the thumbnails. The timeline is handed over on request alone,
    // and without it the page has no channel message to show as the post.
    void open(bool withPost = false) {
        CommentsScreen::Uses uses;
        uses.comments = groupRef<TelegramGroupOps>(bridge, &ChatService::telegramGroups);
        uses.media = groupRef<MediaOps>(bridge, &ChatService::media);
        uses.pickFiles = [this]() -> QCoro::Task<QList<QUrl>> {
            // Counts how often the page opened the picker. The files are read at that moment, so
            // they can be set at any time before the click.
            ++picks;
            co_return picked;
        };
        auto mic = std::make_unique<CommentsVoice>();
        // Taken before the move below, after which mic is empty.
        voice = mic.get();
        recorders = std::make_shared<Recorders>(std::move(mic), nullptr);
        uses.recorders = [this] { return recorders; };
        if (withPost) uses.timeline = groupRef<TimelineOps>(bridge, &ChatService::timeline);
        uses.groups = groupRef<GroupOps>(bridge, &ChatService::groups);
        // Copied here, so a test that wants pictures has to set the cache before open().
        uses.thumbnails = thumbnails;
        uses.clock = clock;
        screen = new CommentsScreen(uses, QStringLiteral("!news:vantor.chat"), QStringLiteral("$post"), 2, {}, &scope);
        scope.resize(600, 700);
        screen->resize(600, 700);
        // Needed for the visibility checks: in Qt a child is visible only when its parents are
        // shown too.
        scope.show();
        test::settle();
    }
    template <class W>
    W* part(const char* key) const {
        // A hidden part is still found and answers false to isVisible(). Null means that no part
        // has this name and type, so tests which rely on a part check the pointer first.
        return screen->findChild<W*>(QString::fromLatin1(key));
    }
    QStringList rowTexts() const {
        QStringList out;
        // Only message items have a text; the list's other items are skipped.
        for (const ChatItem& item : screen->list()->shown())
            if (const auto* m = std::get_if<MessageItem>(&item)) out << m->message->text;
        return out;
    }
};

TEST(CommentsScreenTest, TheCommentsShowUnderTheirTitleAndASentOneJoinsThem) {
    CommentsPageRig rig;
    rig.open();
    EXPECT_EQ(rig.part<QLabel>("comments-title")->text(), QStringLiteral("2 Comments"));
    EXPECT_FALSE(rig.part<QWidget>("comments-loading")->isVisible());
    EXPECT_TRUE(rig.part<QWidget>("comments-list")->isVisible());
    EXPECT_TRUE(rig.part<QWidget>("comments-input")->isVisible());
    EXPECT_FALSE(rig.part<QWidget>("comments-join")->isVisible());
    EXPECT_TRUE(rig.rowTexts().contains(QStringLiteral("Comment 1")));
    // Found among the message texts, so this line is a message row of its own next to the
    // comments.
    EXPECT_TRUE(rig.rowTexts().contains(QStringLiteral("Discussion started")));

    auto* field = rig.part<QLineEdit>("comments-field");
    ASSERT_TRUE(field && field->isVisible());
    QTest::keyClicks(field, QStringLiteral("Nice post"));
    QTest::mouseClick(rig.part<QPushButton>("comments-send"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(rig.bridge->sentTexts, std::vector<QString>{QStringLiteral("Nice post")});
    // The field is emptied once its text has been handed over, so a second click would not find
    // the same text.
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(rig.rowTexts().contains(QStringLiteral("Nice post")));
    // From 2 to 3: the sent comment is counted without reopening the page.
    EXPECT_EQ(rig.part<QLabel>("comments-title")->text(), QStringLiteral("3 Comments"));
}

TEST(CommentsScreenTest, APhotoCommentsPictureIsAskedByItsOwnAddress) {
    CommentsPageRig rig;
    // With no cache the rows draw no pictures and would ask for none.
    rig.thumbnails = std::make_shared<ByteCache>(ByteCache::kThumbnails);
    TelegramComment photo;
    photo.id = 3;
    photo.senderName = QStringLiteral("Reader 3");
    photo.time = QDateTime(QDate(2026, 3, 5), QTime(10, 3));
    photo.media = CommentMedia{CommentMediaKind::photo, QStringLiteral("mxc://tg/photo-3"), QStringLiteral("p.jpg"),
                               QStringLiteral("image/jpeg"), 320, 240, std::nullopt, std::nullopt};
    // Added before the page opens, so it arrives with the first load.
    rig.bridge->comments.push_back(photo);
    rig.open();
    // Painting is what makes a row ask for its picture. The forced paint does not depend on when
    // the window would draw by itself.
    rig.screen->list()->viewport()->repaint();
    test::settle();
    // One request with the comment's own address, and no second one for the same picture.
    EXPECT_EQ(rig.bridge->picturesAsked, std::vector<QString>{QStringLiteral("mxc://tg/photo-3")});
    // No comment is asked of the message loaders, which know no such event.
    EXPECT_TRUE(std::ranges::none_of(rig.bridge->imagesAsked, [](const QString& id) { return id.startsWith(u"tgc:"); }));
}

TEST(CommentsScreenTest, ACommentOnItsWayIsTheUsersOwn) {
    CommentsPageRig rig;
    ChatDetails details;
    details.chatId = QStringLiteral("!news:vantor.chat");
    details.ownUserId = QStringLiteral("@me:vantor.chat");
    // Emitted before the page opens, so the user's id is known when the pending row is built.
    rig.bridge->details->emit(details);
    rig.open();
    OutgoingFile file;
    file.path = QStringLiteral("/tmp/comments-own/notes.txt");
    file.name = QStringLiteral("notes.txt");
    // The upload waits on its gate, so the row stays in the sending state for the check.
    rig.screen->thread().sendFile(file, CommentMediaKind::file);
    test::settle();
    const auto pending = std::ranges::find_if(rig.screen->list()->shown(), [](const ChatItem& item) {
        const auto* m = std::get_if<MessageItem>(&item);
        return m && m->message->status == MessageStatus::sending;
    });
    ASSERT_NE(pending, rig.screen->list()->shown().end());
    EXPECT_EQ(std::get<MessageItem>(*pending).message->senderId, QStringLiteral("@me:vantor.chat"));
}

// The post's views are fetched some time after it is shown, and its meta line grows when they
// arrive. The test therefore measures the width before and after.
TEST(CommentsScreenTest, ThePostAtTheTopShowsItsViewsAsInTheChannelAndCommentsShowNone) {
    CommentsPageRig rig;
    auto post = std::make_shared<ChatMessage>();
    post->id = QStringLiteral("$post");
    post->kind = MessageKind::text;
    post->text = QStringLiteral("The post");
    post->status = MessageStatus::sent;
    post->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    rig.bridge->channel->emit(MessageList{post});
    rig.open(true);
    rig.scope.activateWindow();
    test::settle();
    ASSERT_TRUE(rig.rowTexts().contains(QStringLiteral("The post")));
    ASSERT_TRUE(rig.screen->views());
    const auto postMeta = [&rig]() -> double {
        MessageListView* list = rig.screen->list();
        // The result is dropped: the call is there for the layout it does, so that the rows read
        // below have their current sizes.
        list->contentHeight();
        // The rows are walked anew each time, since the post's place may change. A row that is no
        // message gives null and is passed over.
        for (std::size_t i = 0; i < list->rowCount(); ++i)
            if (const bubble::MessageRow* row = list->messageRowAt(i); row && row->message().id == QStringLiteral("$post"))
                return row->layout().rect(QStringLiteral("meta")).width();
        // Stands for a post that was not found; the check for a width above 0 would catch it.
        return -1;
    };
    const double metaBefore = postMeta();
    ASSERT_GT(metaBefore, 0);
    // The fake clock moves only when told to, so the delayed request for the counters goes out
    // here and not before.
    rig.clock->advance(std::chrono::milliseconds(400));
    test::settle();
    // Only the post is asked about, never the comments.
    ASSERT_EQ(rig.bridge->countersAsked.size(), 1u);
    EXPECT_EQ(rig.bridge->countersAsked[0], std::vector<QString>{QStringLiteral("$post")});
    EXPECT_EQ(rig.screen->views()->of(QStringLiteral("$post"))->views, std::optional<std::int64_t>(1234));
    // The meta grew by the eye and "1.2K".
    EXPECT_GT(postMeta(), metaBefore + 20);
}

TEST(CommentsScreenTest, AGroupToJoinShowsJoinGroupUntilJoined) {
    CommentsPageRig rig;
    // Not allowed to write, with joining as the way out. This is the one block that brings a
    // button where the others bring a text.
    rig.bridge->group = CommentsGroup{kScreenGroup, false, CommentsBlock::join};
    rig.open();
    auto* join = rig.part<QPushButton>("comments-join");
    ASSERT_TRUE(join && join->isVisible());
    EXPECT_EQ(join->text(), QStringLiteral("JOIN GROUP"));
    EXPECT_FALSE(rig.part<QWidget>("comments-field")->isVisible());
    QTest::mouseClick(join, Qt::LeftButton);
    // Lets the join finish and the page take up the group's new state.
    test::settle();
    // The same button is asked again: it is hidden after the join, not deleted.
    EXPECT_FALSE(join->isVisible());
    EXPECT_TRUE(rig.part<QWidget>("comments-field")->isVisible());
}

// The label takes the place of both the field and the join button. A group that gives no reason
// gets the same text as a closed one, so the user is never left without an explanation.
TEST(CommentsScreenTest, AReasonNotToWriteStandsInPlaceOfTheComposer) {
    const struct {
        std::optional<CommentsBlock> block;
        const char* text;
    } cases[] = {
        {CommentsBlock::banned, "The admins of this group have restricted you from writing here."},
        {CommentsBlock::closed, "Writing messages isn't allowed in this group."},
        {std::nullopt, "Writing messages isn't allowed in this group."},
    };
    for (const auto& c : cases) {
        CommentsPageRig rig;
        rig.bridge->group = CommentsGroup{kScreenGroup, false, c.block};
        rig.open();
        auto* why = rig.part<QLabel>("comments-why-not");
        ASSERT_TRUE(why && why->isVisible());
        EXPECT_EQ(why->text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(rig.part<QWidget>("comments-join")->isVisible());
        EXPECT_FALSE(rig.part<QWidget>("comments-field")->isVisible());
    }
}

TEST(CommentsScreenTest, APostGoneFromTheDiscussionShowsOnlyTheFailure) {
    CommentsPageRig rig;
    // Set before opening, so the very first load fails and no comments are there to be kept on
    // screen.
    rig.bridge->fails = ChatError::commentsGone;
    rig.open();
    auto* failed = rig.part<QLabel>("comments-failed");
    ASSERT_TRUE(failed && failed->isVisible());
    EXPECT_EQ(failed->text(), QStringLiteral("Sorry, this post has been removed from the discussion group."));
    EXPECT_FALSE(rig.part<QWidget>("comments-input")->isVisible());
    EXPECT_FALSE(rig.part<QWidget>("comments-list")->isVisible());
}

TEST(CommentsScreenTest, ACommentsMenuRepliesCopiesAndReacts) {
    CommentsPageRig rig;
    rig.open();
    // Built by the same function that turns comments into rows, so the message has the id under
    // which the page knows this comment.
    const ChatMessage first =
        commentMessage(rig.bridge->comments[0], kScreenGroup, rig.screen->thread().loaded());
    rig.screen->openMenu(first, QPainterPath());
    auto* menu = rig.screen->findChild<PopupMenuFrame*>(QStringLiteral("comment-menu"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->findChild<QWidget*>(QStringLiteral("comment-menu-reply")));
    EXPECT_TRUE(menu->findChild<QWidget*>(QStringLiteral("comment-menu-copy")));
    auto* thumbs = menu->findChild<QPushButton*>(QStringLiteral("comment-react-👍"));
    ASSERT_TRUE(thumbs);
    QTest::mouseClick(thumbs, Qt::LeftButton);
    test::settle();
    // A key with a value sets a reaction; an empty one in this list would mean that none was
    // passed.
    EXPECT_EQ(rig.bridge->reactedKeys, std::vector<std::optional<QString>>{QStringLiteral("👍")});

    // Calls the handler directly with the entry's key, which spares the test the menu's own
    // clicks.
    rig.screen->menuChosen(first, QStringLiteral("reply"));
    ASSERT_TRUE(rig.screen->thread().replyTarget());
    EXPECT_TRUE(rig.part<QWidget>("comments-reply")->isVisible());
    QTest::mouseClick(rig.part<QPushButton>("comments-reply-close"), Qt::LeftButton);
    // No settle() is needed: closing the reply bar clears the target at once.
    EXPECT_FALSE(rig.screen->thread().replyTarget());
    rig.screen->menuChosen(first, QStringLiteral("copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Comment 1"));

    // The post itself, a photo without a caption, opens no menu.
    ChatMessage photo;
    photo.id = QStringLiteral("$post");
    photo.kind = MessageKind::image;
    // Counted and compared, because the menu opened earlier may still be a child of the page, so
    // looking for any menu would prove nothing.
    const std::size_t menus = rig.screen->findChildren<PopupMenuFrame*>().size();
    rig.screen->openMenu(photo, QPainterPath());
    EXPECT_EQ(rig.screen->findChildren<PopupMenuFrame*>().size(), menus);
}

TEST(CommentsScreenTest, TheAttachButtonSendsEachPickedFileAndItsRingCancelsTheUpload) {
    CommentsPageRig rig;
    // Three picks, of which the middle one is a web address and has no local path. It is left out,
    // and two items remain.
    rig.picked = {QUrl::fromLocalFile(QStringLiteral("/tmp/picked/notes.pdf")),
                  QUrl(QStringLiteral("https://example.org/remote.png")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/picked/sea.png"))};
    rig.open();
    auto* attach = rig.part<QPushButton>("comments-attach");
    ASSERT_TRUE(attach && attach->isVisible());
    QTest::mouseClick(attach, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(rig.picks, 1);
    // Only local files; the first goes up, the second waits its turn.
    ASSERT_EQ(rig.screen->thread().pending().size(), 2u);
    EXPECT_EQ(rig.bridge->uploadsStarted, std::vector<QString>{QStringLiteral("notes.pdf")});
    // Refers into the pending list and is read at once, before a cancel changes that list.
    const PendingComment& second = rig.screen->thread().pending()[1];
    EXPECT_EQ(second.kind, std::optional<CommentMediaKind>(CommentMediaKind::file));  // no width from the picker
    // Progress is reported through the callback the page gave, and the row found below has to show
    // it.
    rig.bridge->uploadProgress[0].second(0.25);
    MessageListView* list = rig.screen->list();
    const auto rowOf = [list](const QString& localId) {
        for (std::size_t i = 0; i < list->rowCount(); ++i)
            if (const ChatMessagePtr m = list->messageAt(int(i)); m && m->localId == localId) return int(i);
        // No row has this id. The caller checks for it before using the index.
        return -1;
    };
    const QString first = rig.bridge->uploadProgress[0].first;
    const int at = rowOf(first);
    ASSERT_GE(at, 0);
    ASSERT_TRUE(list->messageAt(at)->progress);
    EXPECT_DOUBLE_EQ(list->messageAt(at)->progress->fraction, 0.25);
    // Describes a tap on the file part of the row, where the progress ring is. Emitting the list's
    // signal with it takes the place of a click at exact coordinates.
    bubble::RowTarget ring;
    ring.scope = bubble::RowScope::file;
    Q_EMIT list->tapped(at, ring);
    test::settle();
    // The tap cancels the upload of its own row and leaves the waiting one alone.
    EXPECT_EQ(rig.bridge->uploadsCancelled, std::vector<QString>{first});
    // The row leaves the page's rows (on screen it fades out on the ticker).
    const auto listed = [&rig](const QString& localId) {
        // Asks the thread and not the list, whose row may stay for as long as its fading lasts.
        for (const ChatMessagePtr& m : rig.screen->thread().messages(AppLocalizations::forRussian(false), {}))
            if (m->localId == localId) return true;
        return false;
    };
    EXPECT_FALSE(listed(first));
    EXPECT_TRUE(listed(rig.bridge->uploadProgress[1].first));
    // The next file goes up now.
    EXPECT_EQ(rig.bridge->uploadsStarted, (std::vector<QString>{QStringLiteral("notes.pdf"), QStringLiteral("sea.png")}));
    // Neither file became a comment: the first was cancelled and the second is still held.
    EXPECT_TRUE(rig.bridge->sentTexts.empty());
    // Let the last one go, so nothing waits when the page leaves.
    rig.bridge->cancelUpload(rig.bridge->uploadProgress[1].first);
    test::settle();
    EXPECT_TRUE(rig.screen->thread().pending().empty());
}

TEST(CommentsScreenTest, NoAttachOrVoiceButtonWhileTheUserCannotWrite) {
    CommentsPageRig closed;
    closed.bridge->group = CommentsGroup{kScreenGroup, false, CommentsBlock::closed};
    closed.open();
    EXPECT_FALSE(closed.part<QWidget>("comments-attach")->isVisible());
    EXPECT_FALSE(closed.part<QWidget>("comments-voice")->isVisible());
}

TEST(CommentsScreenTest, HoldingTheVoiceButtonRecordsANoteThatGoesAsAVoiceComment) {
    CommentsPageRig rig;
    rig.open();
    auto* mic = rig.part<QPushButton>("comments-voice");
    ASSERT_TRUE(mic && mic->isVisible());
    QTest::mousePress(mic, Qt::LeftButton);
    // Lets the recorder's start finish before the release asks it to stop.
    test::settle();
    QTest::mouseRelease(mic, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(rig.voice->starts, 1);
    // The note stays pending because its upload is held, which leaves its details open to
    // inspection.
    ASSERT_EQ(rig.screen->thread().pending().size(), 1u);
    const PendingComment& note = rig.screen->thread().pending()[0];
    EXPECT_EQ(note.kind, std::optional<CommentMediaKind>(CommentMediaKind::voice));
    EXPECT_EQ(note.waveform, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(rig.bridge->uploadsStarted, std::vector<QString>{QStringLiteral("voice-1.m4a")});

    // Shorter than a second: thrown away, nothing sent.
    rig.voice->length = std::chrono::microseconds(400'000);
    QTest::mousePress(mic, Qt::LeftButton);
    test::settle();
    QTest::mouseRelease(mic, Qt::LeftButton);
    test::settle();
    // The second start named this file voice-2, so it is the short one that was thrown away and
    // not the first note.
    EXPECT_EQ(rig.voice->discarded, std::vector<QString>{QStringLiteral("/tmp/voice/voice-2.m4a")});
    // Still the first note, waiting for its upload.
    EXPECT_EQ(rig.screen->thread().pending().size(), 1u);
    // Removes the first note, so that the last check can expect an empty queue.
    rig.bridge->cancelUpload(rig.bridge->uploadProgress[0].first);
    test::settle();

    // No microphone: told so, nothing recorded.
    rig.voice->answer = VoiceStart::denied;
    QTest::mousePress(mic, Qt::LeftButton);
    test::settle();
    QTest::mouseRelease(mic, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), std::optional<QString>(QStringLiteral("No access to the microphone")));
    // The refused start left nothing behind, and the release that followed it sent nothing.
    EXPECT_TRUE(rig.screen->thread().pending().empty());
}

} // namespace
} // namespace comments_screen_cases
} // namespace tolm
