// One post's discussion: the first page, paging back to the start line,
// refreshes every 4 s only while in view, joining, sending with replies
// (each comment counted once), failed sends and their retries, reactions
// (taking one back, and a bridge without the route), and the read mark.

#include "features/comments/comments_thread.h"

#include "data/telegram/comment_messages.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <deque>

using namespace std::chrono_literals;

namespace tolm {
namespace comments_thread_cases {
namespace {

// Rows and pages are matched on these values: the fake expects the post id on each listing it
// answers, and `rowIds` gives the post row the same id.
const QString kCommentsChannel = QStringLiteral("!news:vantor.chat");
const QString kCommentsPost = QStringLiteral("$post");
const QString kCommentsGroup = QStringLiteral("-1002000000001");

// Name, text and time derive from the id, so a higher id is also a later comment: id 3 gives
// "Comment 3" at 10:03. Empty text counts as no text and gets the default.
TelegramComment commentNo(std::int64_t id, QString text = {}) {
    TelegramComment c;
    c.id = id;
    c.senderId = QStringLiteral("7000000%1").arg(id);
    c.senderName = QStringLiteral("Reader %1").arg(id);
    c.text = text.isEmpty() ? QStringLiteral("Comment %1").arg(id) : text;
    c.time = QDateTime(QDate(2026, 3, 5), QTime(10, 0)).addSecs(id * 60);
    return c;
}

// The bridge: a discussion of comments by id, pages of `pageSize` from the
// newest, and whatever failures a case sets.
class FakeDiscussion final : public NotBuiltTelegramGroup, public NotBuiltChatService {
public:
    // Registers this object as the answer for `telegramGroups`, which is how the reference built
    // in `ThreadRig` reaches the overrides below.
    FakeDiscussion() {
        Answers answers;
        answers.telegramGroups = this;
        answerWith(answers);
    }

    // The map's ascending order matters: paging trims from the front to drop the oldest, and a new
    // comment's id is taken from the last key.
    std::map<std::int64_t, TelegramComment> comments;
    // Sent along with each page, so a case that changes it after the start is noticed by the
    // thread at its next listing, not before.
    CommentsGroup group{kCommentsGroup, true, std::nullopt};
    std::size_t pageSize = 50;
    std::optional<bool> moreBeforeSays;  // what every page says, when set
    std::int64_t readMax = 0;
    // A set value refuses all calls of its kind until the case resets it; the calls are still
    // recorded.
    std::optional<ChatError> listFails, sendFails, reactFails;
    struct Ask {
        std::optional<std::int64_t> after, before;
    };
    // Cursors of the listings in call order, refused ones included, so its size tells how often
    // the thread asked.
    std::vector<Ask> asks;
    struct Sent {
        QString text;
        std::optional<std::int64_t> replyTo;
    };
    std::vector<Sent> sent;
    std::vector<std::pair<std::int64_t, std::optional<QString>>> reacted;
    std::vector<std::int64_t> readMarks;
    int joins = 0;
    // Holds the bridge's answers to sends (the comment is made already),
    // one gate a send.
    bool holdSends = false;
    std::vector<test::Gate> heldSends;

    QCoro::Task<CommentsPage> telegramComments(QString, QString postId, std::optional<std::int64_t> after,
                                               std::optional<std::int64_t> before) override {
        // Recorded ahead of the refusal, so a case can count a failed load as one ask and prove
        // that no other followed.
        asks.push_back({after, before});
        if (listFails) throw ChatException(*listFails, QStringLiteral("telegram: refused"));
        EXPECT_EQ(postId, kCommentsPost);
        CommentsPage page;
        page.group = group;
        page.readMaxId = readMax;
        std::vector<TelegramComment> fit;
        // Both cursors are exclusive: with comments 1 to 5, before 4 gives 1, 2 and 3, and after 2
        // gives 3, 4 and 5.
        for (const auto& [id, c] : comments)
            if ((!after || id > *after) && (!before || id < *before)) fit.push_back(c);
        // The newest page before a cursor; the oldest after one.
        if (!after && fit.size() > pageSize) {
            // With comments 1 to 5 and a page size of 2, three are dropped from the front, the
            // page holds 4 and 5, and older ones are announced. A listing with an after cursor is
            // not trimmed.
            page.moreBefore = true;
            fit.erase(fit.begin(), fit.end() - std::ptrdiff_t(pageSize));
        }
        // Applied after the real computation, so a case can make even an empty page claim that
        // older comments exist.
        if (moreBeforeSays) page.moreBefore = *moreBeforeSays;
        page.comments = fit;
        // Counts the whole discussion, not the page, so a page of 2 out of 5 still reports 5.
        page.total = std::int64_t(comments.size());
        co_return page;
    }
    QCoro::Task<void> telegramJoinComments(QString, QString) override {
        ++joins;
        // Joining returns nothing itself; the permission to write becomes visible in the next
        // page.
        group = CommentsGroup{kCommentsGroup, true, std::nullopt};
        co_return;
    }
    // Plain synchronous call, not a coroutine: the mark is recorded before it returns, so a case
    // can check it without settling.
    void telegramReadComments(QString, QString, std::int64_t maxId) override { readMarks.push_back(maxId); }
    QCoro::Task<TelegramComment> telegramSendComment(QString, QString, QString text, std::optional<CommentUpload>,
                                                     std::optional<std::int64_t> replyTo) override {
        // Recorded before the refusal, so a failed send and its successful retry count as two.
        sent.push_back({text, replyTo});
        if (sendFails) throw ChatException(*sendFails, QStringLiteral("telegram: refused"));
        // Takes the id after the highest one, or 1 in an empty discussion: after comments 1 and 2
        // the new one is 3.
        TelegramComment made = commentNo(comments.empty() ? 1 : comments.rbegin()->first + 1, text);
        made.mine = true;
        made.replyTo = replyTo;
        // Stored before the gate, so a refresh can deliver the comment while the answer to its
        // send is still held back.
        comments[made.id] = made;
        if (holdSends) {
            const test::Gate gate;
            // The case opens this stored copy while the coroutine waits on the local one, which
            // works because copies of a gate share their state.
            heldSends.push_back(gate);
            co_await gate;
        }
        co_return made;
    }
    QCoro::Task<std::vector<Reaction>> telegramReactComment(QString, QString, std::int64_t id,
                                                            std::optional<QString> key) override {
        reacted.emplace_back(id, key);
        if (reactFails) throw ChatException(*reactFails, QStringLiteral("telegram: refused"));
        // The answer holds the user's own reaction or nothing, and the stored comment stays as it
        // was. Taking back a thumbs-up counted 3 therefore returns an empty list, not a count of
        // 2.
        std::vector<Reaction> out;
        if (key) out.push_back(Reaction{*key, 1, true, {}});
        co_return out;
    }
};

// The callbacks capture `this`, so a rig must stay where it was built. `thread` is declared last
// and so destroyed first, while the bridge, the clock and the fields its callbacks touch still
// exist.
struct ThreadRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakeDiscussion> bridge = std::make_shared<FakeDiscussion>();
    bool looking = true;
    int changes = 0;
    std::vector<ChatError> told;
    std::unique_ptr<CommentsThread> thread;

    // Fills the bridge with ids 1 to `comments`. `shownTotal` is handed to the thread separately
    // and may differ from what the bridge reports. Nothing is loaded until `start`.
    explicit ThreadRig(int comments = 2, std::int64_t shownTotal = 2) {
        for (int i = 1; i <= comments; ++i) bridge->comments[i] = commentNo(i);
        CommentsThread::Uses uses;
        uses.comments = groupRef<TelegramGroupOps>(bridge, &ChatService::telegramGroups);
        uses.clock = clock;
        // Read at the moment of the call, so a case can flip `looking` midway and the thread
        // notices.
        uses.looking = [this] { return looking; };
        uses.changed = [this] { ++changes; };
        uses.failed = [this](const ChatException& e) { told.push_back(e.error()); };
        thread = std::make_unique<CommentsThread>(std::move(uses), kCommentsChannel, kCommentsPost, shownTotal);
    }
    void start() {
        // Settling lets the first listing finish, so cases see its result or its error right after
        // this returns.
        thread->start();
        test::settle();
    }
    // Passes a post in, because `messages` places it behind the comments once the start of the
    // discussion is reached; a missing post id in the result means older pages remain.
    QStringList rowIds() const {
        QStringList out;
        ChatMessage post;
        post.id = kCommentsPost;
        for (const ChatMessagePtr& m :
             thread->messages(AppLocalizations::forRussian(false), {std::make_shared<const ChatMessage>(post)}))
            out << m->id;
        return out;
    }
    // Gives an empty string when no row has the id, so comparing with a non-empty text also proves
    // the row is there.
    QString rowText(const QString& id) const {
        for (const ChatMessagePtr& m : thread->messages(AppLocalizations::forRussian(false), {}))
            if (m->id == id) return m->text;
        return {};
    }
    // Built from the number alone, without asking the bridge, so it can name a comment before it
    // exists there, such as the one a send will create.
    QString idOf(std::int64_t comment) const { return commentIdOf(commentNo(comment), kCommentsGroup); }
};

TEST(CommentsThreadTest, TheFirstPageShowsThePostTheStartLineAndTheCommentsNewestFirst) {
    ThreadRig rig;
    // Loading is already reported before `start`, so a thread that has not asked yet does not look
    // like an empty discussion.
    EXPECT_TRUE(rig.thread->loading());
    rig.start();
    EXPECT_FALSE(rig.thread->loading());
    EXPECT_TRUE(rig.thread->canSend());
    EXPECT_EQ(rig.rowIds(), (QStringList{rig.idOf(2), rig.idOf(1), QStringLiteral("thread-start"), kCommentsPost}));
    EXPECT_EQ(rig.rowText(QStringLiteral("thread-start")), QStringLiteral("Discussion started"));
    EXPECT_EQ(rig.thread->title(AppLocalizations::forRussian(false)), QStringLiteral("2 Comments"));
}

TEST(CommentsThreadTest, TitlesAndTheStartLineFollowTheTotal) {
    const struct {
        int comments;
        const char* title;
        const char* line;
    } cases[] = {
        {0, "Comments", "No comments here yet..."},
        {1, "1 Comment", "Discussion started"},
        {3, "3 Comments", "Discussion started"},
    };
    for (const auto& c : cases) {
        // The shown total is 0 in all cases, so the numbers in the titles must come from the
        // loaded page.
        ThreadRig rig(c.comments, 0);
        rig.start();
        EXPECT_EQ(rig.thread->title(AppLocalizations::forRussian(false)), QString::fromUtf8(c.title)) << c.comments;
        EXPECT_EQ(rig.rowText(QStringLiteral("thread-start")), QString::fromUtf8(c.line)) << c.comments;
    }
    // Five needs the Russian plural form for many, which differs from the forms for one and for
    // two to four.
    ThreadRig russian(5, 0);
    russian.start();
    EXPECT_EQ(russian.thread->title(AppLocalizations::forRussian(true)), QStringLiteral("5 комментариев"));
}

TEST(CommentsThreadTest, ALongDiscussionShowsNeitherPostNorStartLineUntilTheOldestPageCame) {
    ThreadRig rig(5);
    rig.bridge->pageSize = 2;
    rig.start();
    EXPECT_EQ(rig.rowIds(), (QStringList{rig.idOf(5), rig.idOf(4)}));
    // Raised so that the remaining comments 1 to 3 fit in a single older page.
    rig.bridge->pageSize = 50;
    auto older = rig.thread->older();
    test::settle();
    EXPECT_EQ(rig.bridge->asks.back().before, std::optional<std::int64_t>(4));
    // The fake answers everything before 4 at once: the start shows.
    EXPECT_FALSE(rig.thread->moreBefore());
    // Five comments, the start line and the post.
    EXPECT_EQ(rig.rowIds().size(), 7);
    EXPECT_EQ(rig.rowIds().back(), kCommentsPost);
}

TEST(CommentsThreadTest, AnOlderPageWithoutCommentsEndsThePaging) {
    ThreadRig rig(3);
    rig.bridge->pageSize = 1;
    rig.start();
    rig.bridge->comments.erase(1);  // the older ones are gone meanwhile
    rig.bridge->comments.erase(2);
    // The page is empty yet claims more. If the thread trusted the claim, its cursor would stay at
    // 3 and it would ask for the same page again and again.
    rig.bridge->moreBeforeSays = true;
    auto older = rig.thread->older();
    test::settle();
    EXPECT_FALSE(rig.thread->moreBefore());
    EXPECT_EQ(rig.rowIds(), (QStringList{rig.idOf(3), QStringLiteral("thread-start"), kCommentsPost}));
}

TEST(CommentsThreadTest, AFailedFirstLoadKeepsItsErrorAndNeverRefreshes) {
    ThreadRig rig;
    rig.bridge->listFails = ChatError::commentsGone;
    rig.start();
    ASSERT_TRUE(rig.thread->loadError());
    EXPECT_EQ(rig.thread->loadError()->error(), ChatError::commentsGone);
    EXPECT_FALSE(rig.thread->group());
    // Long enough for five refreshes at 4 s, had the failed load started them.
    rig.clock->advance(20s);
    test::settle();
    EXPECT_EQ(rig.bridge->asks.size(), 1u);
}

TEST(CommentsThreadTest, RefreshesAskAfterTheLastCommentEveryFourSecondsOnlyWhileInView) {
    ThreadRig rig;
    rig.start();
    // The first load has reported changes of its own, so later counts are compared with this one.
    const int changes = rig.changes;
    rig.clock->advance(4s);
    test::settle();
    ASSERT_EQ(rig.bridge->asks.size(), 2u);
    EXPECT_EQ(rig.bridge->asks[1].after, std::optional<std::int64_t>(2));
    // Nothing new: nothing drawn again.
    EXPECT_EQ(rig.changes, changes);
    rig.looking = false;
    // Fifteen refreshes would fit in here, and none may reach the bridge.
    rig.clock->advance(60s);
    test::settle();
    EXPECT_EQ(rig.bridge->asks.size(), 2u);
    rig.looking = true;
    rig.bridge->comments[3] = commentNo(3);
    rig.clock->advance(4s);
    test::settle();
    // One ask after coming back into view: the skipped refreshes are not made up for.
    EXPECT_EQ(rig.bridge->asks.size(), 3u);
    EXPECT_GT(rig.changes, changes);
    EXPECT_EQ(rig.rowIds().front(), rig.idOf(3));
}

TEST(CommentsThreadTest, JoiningTheGroupOpensTheComposer) {
    ThreadRig rig;
    rig.bridge->group = CommentsGroup{kCommentsGroup, false, CommentsBlock::join};
    rig.start();
    EXPECT_FALSE(rig.thread->canSend());
    EXPECT_EQ(rig.thread->group()->block, std::optional<CommentsBlock>(CommentsBlock::join));
    rig.thread->join();
    test::settle();
    EXPECT_EQ(rig.bridge->joins, 1);
    EXPECT_FALSE(rig.thread->joining());
    EXPECT_TRUE(rig.thread->canSend());
}

TEST(CommentsThreadTest, ASentCommentTurnsIntoItsCommentInTheSameRowAndCountsOnce) {
    ThreadRig rig;
    rig.start();
    rig.thread->send(QStringLiteral("  Hello  "));
    rig.thread->send(QStringLiteral("   "));  // blank: nothing
    test::settle();
    ASSERT_EQ(rig.thread->pending().size(), 0u);
    ASSERT_EQ(rig.bridge->sent.size(), 1u);
    EXPECT_EQ(rig.bridge->sent[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(rig.thread->total(), 3);
    const auto rows = rig.thread->messages(AppLocalizations::forRussian(false), {});
    EXPECT_EQ(rows.front()->id, rig.idOf(3));
    // The row keeps its local id while its `id` becomes the real one, so the view can treat it as
    // the same row.
    EXPECT_EQ(rows.front()->localId, QStringLiteral("comment-0"));
    EXPECT_TRUE(rows.front()->isMine);
    // A refresh that brings the same comment again does not count it twice.
    rig.clock->advance(4s);
    test::settle();
    EXPECT_EQ(rig.thread->total(), 3);
    EXPECT_EQ(rig.thread->loaded().size(), 3u);
}

TEST(CommentsThreadTest, CommentsOnTheirWayShowAtOnceAndAreNotCountedTwice) {
    ThreadRig rig;
    rig.start();
    rig.bridge->holdSends = true;
    rig.thread->send(QStringLiteral("One"));
    rig.thread->send(QStringLiteral("Two"));
    // Settling returns with both sends still waiting at their gates, which leaves them pending for
    // the checks below.
    test::settle();
    // Both went out at once, and show as sending, the newest first.
    EXPECT_EQ(rig.bridge->sent.size(), 2u);
    auto rows = rig.thread->messages(AppLocalizations::forRussian(false), {});
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0]->id, QStringLiteral("comment-1"));
    EXPECT_EQ(rows[1]->id, QStringLiteral("comment-0"));
    EXPECT_EQ(rows[0]->status, MessageStatus::sending);
    EXPECT_TRUE(rows[0]->isMine);
    // A refresh brings both before their answers do.
    rig.clock->advance(4s);
    test::settle();
    // Two loaded and two new comments. Adding the pending ones on top of the page's total would
    // give 6.
    EXPECT_EQ(rig.thread->total(), 4);
    for (test::Gate& gate : rig.bridge->heldSends) gate.open();
    test::settle();
    EXPECT_TRUE(rig.thread->pending().empty());
    EXPECT_EQ(rig.thread->total(), 4);
    rows = rig.thread->messages(AppLocalizations::forRussian(false), {});
    // The refresh delivered these comments first, yet the late answers still tie them to the rows
    // they were sent from.
    EXPECT_EQ(rows[0]->localId, QStringLiteral("comment-1"));
    EXPECT_EQ(rows[1]->localId, QStringLiteral("comment-0"));
    EXPECT_EQ(rows[0]->status, MessageStatus::sent);
}

TEST(CommentsThreadTest, AReplyCarriesTheCommentIdAndOnlyCommentsCanBeAnswered) {
    ThreadRig rig;
    rig.start();
    ChatMessage post;
    post.id = kCommentsPost;
    ChatMessage start;
    start.id = QStringLiteral("thread-start");
    EXPECT_FALSE(rig.thread->reply(post));
    EXPECT_FALSE(rig.thread->reply(start));
    const ChatMessage first = commentMessage(commentNo(1), kCommentsGroup, rig.thread->loaded());
    ASSERT_TRUE(rig.thread->reply(first));
    rig.thread->send(QStringLiteral("Me too"));
    // Checked before settling: the target is cleared by the send itself, so a second comment typed
    // right away would not become a reply too.
    EXPECT_FALSE(rig.thread->replyTarget());
    test::settle();
    ASSERT_EQ(rig.bridge->sent.size(), 1u);
    EXPECT_EQ(rig.bridge->sent[0].replyTo, std::optional<std::int64_t>(1));
    const auto rows = rig.thread->messages(AppLocalizations::forRussian(false), {});
    ASSERT_TRUE(rows.front()->replyTo);
    EXPECT_EQ(rows.front()->replyTo->eventId, rig.idOf(1));

    // Nobody replies while the group refuses writing.
    ThreadRig closed;
    closed.bridge->group = CommentsGroup{kCommentsGroup, false, CommentsBlock::closed};
    closed.start();
    EXPECT_FALSE(closed.thread->reply(commentMessage(commentNo(1), kCommentsGroup, closed.thread->loaded())));
}

TEST(CommentsThreadTest, AFailedSendStaysFailedUntilARetrySendsItAgain) {
    ThreadRig rig;
    rig.start();
    rig.bridge->sendFails = ChatError::network;
    rig.thread->send(QStringLiteral("Hello"));
    test::settle();
    ASSERT_EQ(rig.thread->pending().size(), 1u);
    EXPECT_TRUE(rig.thread->pending()[0].failed);
    EXPECT_EQ(rig.told, std::vector<ChatError>{ChatError::network});
    const auto rows = rig.thread->messages(AppLocalizations::forRussian(false), {});
    EXPECT_EQ(rows.front()->status, MessageStatus::error);
    // A refused comment stays visible as a row but does not enter the total.
    EXPECT_EQ(rig.thread->total(), 2);

    EXPECT_FALSE(rig.thread->retry(QStringLiteral("comment-9")));
    rig.bridge->sendFails.reset();
    EXPECT_TRUE(rig.thread->retry(QStringLiteral("comment-0")));
    test::settle();
    EXPECT_TRUE(rig.thread->pending().empty());
    EXPECT_EQ(rig.bridge->sent.size(), 2u);
    EXPECT_EQ(rig.thread->total(), 3);
    // The successful retry took the comment off the pending list, so a second tap finds nothing
    // and cannot post it twice.
    EXPECT_FALSE(rig.thread->retry(QStringLiteral("comment-0")));
}

TEST(CommentsThreadTest, ASendThatNeedsJoiningRefreshesTheGroupAtOnce) {
    ThreadRig rig;
    rig.start();
    rig.bridge->sendFails = ChatError::commentsJoin;
    // Changed after the start, so the thread still believes it may write and lets the send go out.
    rig.bridge->group = CommentsGroup{kCommentsGroup, false, CommentsBlock::join};
    const std::size_t asks = rig.bridge->asks.size();
    rig.thread->send(QStringLiteral("Hello"));
    test::settle();
    // The clock has not moved, so this extra ask comes from the refusal and not from the 4 s
    // refresh.
    EXPECT_EQ(rig.bridge->asks.size(), asks + 1);
    EXPECT_FALSE(rig.thread->canSend());
}

TEST(CommentsThreadTest, ReactingTogglesTheOwnReactionAndAMissingRouteTurnsReactionsOff) {
    ThreadRig rig;
    rig.bridge->comments[1].reactions = {Reaction{QStringLiteral("👍"), 3, true, {}}};
    rig.start();
    const QString first = rig.idOf(1);
    const ChatMessage firstMessage = commentMessage(rig.thread->loaded().at(1), kCommentsGroup, rig.thread->loaded());
    EXPECT_TRUE(rig.thread->offersReactions(firstMessage));
    rig.thread->react(first, QStringLiteral("👍"));  // the user's own: taken back
    test::settle();
    rig.thread->react(first, QStringLiteral("🔥"));
    test::settle();
    ASSERT_EQ(rig.bridge->reacted.size(), 2u);
    EXPECT_EQ(rig.bridge->reacted[0], (std::pair<std::int64_t, std::optional<QString>>{1, std::nullopt}));
    // The first call left no own reaction, so this one sends a key instead of taking one back.
    EXPECT_EQ(rig.bridge->reacted[1].second, std::optional<QString>(QStringLiteral("🔥")));
    EXPECT_EQ(rig.thread->loaded().at(1).reactions.front().key, QStringLiteral("🔥"));
    // The post is no comment.
    rig.thread->react(kCommentsPost, QStringLiteral("🔥"));
    test::settle();
    EXPECT_EQ(rig.bridge->reacted.size(), 2u);

    rig.bridge->reactFails = ChatError::telegramNoRoute;
    rig.thread->react(first, QStringLiteral("👏"));
    test::settle();
    EXPECT_TRUE(rig.thread->reactionsOff());
    // A missing route switches reactions off quietly; the failure callback is not used for it.
    EXPECT_TRUE(rig.told.empty());
    EXPECT_FALSE(rig.thread->offersReactions(firstMessage));
    rig.thread->react(first, QStringLiteral("👏"));
    test::settle();
    // Two answered calls and the one without a route; the last tap stops in the thread.
    EXPECT_EQ(rig.bridge->reacted.size(), 3u);
}

TEST(CommentsThreadTest, LeavingMarksTheHighestLoadedCommentReadOnlyWhenItIsNew) {
    const struct {
        int comments;
        std::int64_t readMax;
        std::vector<std::int64_t> marks;
    } cases[] = {
        {120, 100, {120}},
        {100, 100, {}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        ThreadRig rig(c.comments);
        // Larger than the biggest case, so all 120 comments arrive in the first page and 120 is
        // the highest loaded id.
        rig.bridge->pageSize = 200;
        rig.bridge->readMax = c.readMax;
        rig.start();
        // Destroying the thread is what sends the mark: 120 is above the read 100 and is reported,
        // 100 equals it and is not, and an empty discussion has nothing to report.
        rig.thread.reset();
        EXPECT_EQ(rig.bridge->readMarks, c.marks) << c.comments;
    }
}

} // namespace
} // namespace comments_thread_cases
} // namespace tolm
