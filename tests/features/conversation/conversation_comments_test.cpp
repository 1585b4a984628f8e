// The comments button under a channel's posts: it shows where the post's
// counters carry a comments count (an album's from any of its messages),
// widens a short bubble to its own width, reads the count in the plural of
// the language or invites a comment, and a tap opens the post's comments
// page as a section under the event id that carries the comments.

#include "features/conversation/conversation_comments.h"

#include "features/chat/bubble_list_view.h"
#include "features/chat/post_comments_button.h"
#include "features/conversation/post_counters.h"
#include "support/fake_clock.h"
#include "support/settle.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tolm {
namespace conversation_comments_cases {
namespace {

QString postNo(int n) { return QStringLiteral("$cpost%1").arg(n); }

// The number serves as id and as the minute of the time, so posts made in rising order are also in
// time order. It has to stay below 60 for the time to be valid.
ChatMessage channelPostNo(int n, const QString& text = QStringLiteral("Hi")) {
    ChatMessage m;
    m.id = postNo(n);
    m.text = text;
    m.status = MessageStatus::sent;
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, n));
    return m;
}

// Wires a real counters controller and a real bubble list to the comments code, with a fake clock
// and a map of answers in place of the network. The lambdas hold this, so a rig must stay where it
// was built. Member order matters: scope is declared last among the owners, so it is destroyed
// first and takes the list with it while comments and counters still exist.
struct ButtonRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::map<QString, PostCounters> answers;
    PostCountersController counters{clock, [] { return true; },
                                    [this](std::vector<QString> ids)
                                        -> QCoro::Task<std::optional<std::vector<PostCounters>>> {
                                        std::vector<PostCounters> out;
                                        // Ids without a prepared answer are left out of the reply
                                        // instead of coming back as empty counters.
                                        for (const QString& id : ids)
                                            if (const auto it = answers.find(id); it != answers.end())
                                                out.push_back(it->second);
                                        co_return out;
                                    }};
    std::vector<Section> opened;
    ConversationComments comments{ConversationComments::Uses{QStringLiteral("!news:vantor.chat"),
                                                             [this] { return &counters; },
                                                             [this](const Section& s) { opened.push_back(s); }}};
    ThemeScope scope{Theme::light(true)};
    // Owned by scope as its Qt parent, so the rig does not delete it.
    bubble::BubbleListView* list = new bubble::BubbleListView(&scope);

    ButtonRig() {
        scope.resize(700, 600);
        list->resize(700, 600);
        // Installed before any row is added, so rows can ask for their comments from their first
        // layout on.
        comments.install(*list);
    }
    // A missing count and a count of 0 mean different things here: without a count the post has no
    // comments button, while 0 still shows one that invites a comment. Views are fixed at 10,
    // which the album test relies on to tell its messages apart.
    void answer(const QString& id, std::optional<std::int64_t> count, int repliers = 0) {
        PostCounters c;
        c.eventId = id;
        c.views = 10;
        c.comments = count;
        for (int i = 0; i < repliers; ++i) c.recent.push_back({QStringLiteral("Reader %1").arg(i), std::nullopt});
        answers[id] = c;
    }
    // The order matters. Showing the ids queues them, moving the clock lets the controller's
    // delayed request go out, and settling runs the coroutine that stores the reply. Then the list
    // is told to read the counters again, and contentHeight() is called for the layout it causes,
    // its value being unused.
    void fetch(const std::vector<QString>& ids) {
        for (const QString& id : ids) counters.show(id);
        clock->advance(400ms);
        test::settle();
        list->postCountersChanged();
        list->contentHeight();
    }
    // The index must be that of a row already added, as the pointer is dereferenced directly.
    const bubble::MessageRow& row(std::size_t i) const { return *list->messageRowAt(i); }
};

// Russian picks the form by the last digits, so 21 reads like 1, while 3 and 5 each take a form of
// their own. Zero is replaced by the invitation in both languages, and 1234 is written without a
// separator.
TEST(PostCommentsButtonTest, LabelsCountInTheLanguagesPluralOrInvite) {
    const struct {
        std::int64_t count;
        bool russian;
        const char* label;
    } cases[] = {
        {0, false, "Leave a comment"}, {0, true, "Прокомментировать"}, {1, false, "1 comment"},
        {1234, false, "1234 comments"}, {1, true, "1 комментарий"},    {3, true, "3 комментария"},
        {5, true, "5 комментариев"},    {21, true, "21 комментарий"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bubble::commentsButtonLabel(c.count, c.russian), QString::fromUtf8(c.label)) << c.count;
}

TEST(PostCommentsButtonTest, FacesShowOnlyWhileThereAreComments) {
    PostCounters c;
    c.comments = 0;
    // Two recent commenters are listed while the count is 0, so the count has to win over the
    // list.
    c.recent = {{QStringLiteral("A"), std::nullopt}, {QStringLiteral("B"), std::nullopt}};
    EXPECT_EQ(bubble::commentFacesShown(c), 0u);
    c.comments = 4;
    EXPECT_EQ(bubble::commentFacesShown(c), 2u);
    // One face is 24 wide and three are 58, which makes 17 for each further face: 24 + 2 * 17.
    // That is less than a whole face, so neighbours overlap. No faces take no width at all.
    EXPECT_EQ(bubble::commentFacesWidth(3, 1), 58);
    EXPECT_EQ(bubble::commentFacesWidth(1, 1), 24);
    EXPECT_EQ(bubble::commentFacesWidth(0, 1), 0);
}

TEST(PostCommentsButtonTest, APostWithACommentsCountGetsTheButtonUnderItsBody) {
    ButtonRig rig;
    rig.list->addMessage({channelPostNo(1)}, bubble::RunFlags{});
    rig.list->addMessage({channelPostNo(2)}, bubble::RunFlags{});
    rig.list->addMessage({channelPostNo(3)}, bubble::RunFlags{});
    rig.list->contentHeight();
    // Measured before the counters arrive and kept as a plain number, to compare with the width
    // after the button has been added.
    const double shortBubble = rig.row(0).layout().rect(QStringLiteral("bubble")).width();
    rig.answer(postNo(1), 1234, 3);
    rig.answer(postNo(2), std::nullopt);  // no discussion: views only
    rig.answer(postNo(3), 0);
    rig.fetch({postNo(1), postNo(2), postNo(3)});

    // Read after fetch(), because the arriving counters change the row's layout.
    const bubble::RowLayout& first = rig.row(0).layout();
    ASSERT_TRUE(first.has(QStringLiteral("comments-button")));
    const QRectF button = first.rect(QStringLiteral("comments-button"));
    const QRectF bubble = first.rect(QStringLiteral("bubble"));
    // The button closes the bubble: their bottom edges coincide, with no padding left below it.
    EXPECT_NEAR(button.bottom(), bubble.bottom(), 0.5);
    EXPECT_NEAR(button.height(), 43, 0.5);
    // "Hi" is narrow: the bubble widens to the button.
    EXPECT_GT(bubble.width(), shortBubble + 40);
    // The second post has counters but no comments count, the third a count of 0. Only the latter
    // gets a button.
    EXPECT_FALSE(rig.row(1).layout().has(QStringLiteral("comments-button")));
    EXPECT_TRUE(rig.row(2).layout().has(QStringLiteral("comments-button")));

    const bubble::RowTarget target = rig.row(0).targetAt(button.center());
    EXPECT_EQ(target.scope, bubble::RowScope::comments);
    // tap() returns whether it took the tap, so the caller can offer other targets to the next
    // handler.
    EXPECT_TRUE(rig.comments.tap(target, rig.row(0).items()));
    ASSERT_EQ(rig.opened.size(), 1u);
    // The section is keyed by the chat and the post and also carries the count and the ids of the
    // row's messages, here a single one.
    EXPECT_EQ(rig.opened[0], postCommentsSection(QStringLiteral("!news:vantor.chat"), postNo(1), 1234, {postNo(1)}));
    // Anything else in the row is not the button's.
    EXPECT_FALSE(rig.comments.tap(rig.row(0).targetAt(first.rect(QStringLiteral("text")).center()),
                                  rig.row(0).items()));
}

TEST(PostCommentsButtonTest, AnAlbumShowsOneButtonFromTheMessageThatCarriesTheComments) {
    ButtonRig rig;
    std::vector<ChatMessage> album;
    for (int i = 1; i <= 2; ++i) {
        ChatMessage photo = channelPostNo(i, QString());
        photo.kind = MessageKind::image;
        photo.attachment = Attachment{QStringLiteral("p.jpg"), 1000, QStringLiteral("image/jpeg"), 800, 600};
        // Both photos carry the same album mark and are added in one call, so they form a single
        // row with index 0.
        photo.album = AlbumMark{QStringLiteral("g1")};
        album.push_back(photo);
    }
    rig.list->addMessage(album, bubble::RunFlags{});
    // Built by hand because answer() would set 10 views. This message needs 50 views and no
    // comments count, so that the merged result shows which message each value came from.
    PostCounters views;
    views.eventId = postNo(1);
    views.views = 50;
    rig.answers[postNo(1)] = views;
    rig.answer(postNo(2), 7, 1);
    rig.fetch({postNo(1), postNo(2)});
    const std::optional<PostCounters> shown = rig.comments.commentsOf({postNo(1), postNo(2)});
    ASSERT_TRUE(shown);
    // The merged counters take the id from the second message, which has the comments, but the 50
    // views from the first rather than the second's own 10. Opening the page under the first id
    // would miss the discussion.
    EXPECT_EQ(shown->eventId, postNo(2));
    EXPECT_EQ(shown->views, std::optional<std::int64_t>(50));
    ASSERT_TRUE(rig.row(0).layout().has(QStringLiteral("comments-button")));
    rig.comments.tap(rig.row(0).targetAt(rig.row(0).layout().rect(QStringLiteral("comments-button")).center()),
                     rig.row(0).items());
    ASSERT_EQ(rig.opened.size(), 1u);
    // The values are in a fixed order: the id that carries the comments, the count as text, then
    // the ids of the whole album. That is why the second post's id appears twice.
    EXPECT_EQ(rig.opened[0].values, (QStringList{postNo(2), QStringLiteral("7"), postNo(1), postNo(2)}));
}

TEST(PostCommentsButtonTest, APostWithoutABubbleShowsTheRoundCounterBesideIt) {
    ButtonRig rig;
    for (int i = 1; i <= 2; ++i) {
        ChatMessage sticker = channelPostNo(i, QString());
        // A sticker is drawn without a bubble, so there is no body for a full-width button to
        // close.
        sticker.kind = MessageKind::sticker;
        sticker.attachment = Attachment{QStringLiteral("s.webp"), 100, QStringLiteral("image/webp"), 512, 512};
        rig.list->addMessage({sticker}, bubble::RunFlags{});
    }
    rig.answer(postNo(1), 1234);
    rig.answer(postNo(2), 0);
    rig.fetch({postNo(1), postNo(2)});
    const bubble::RowLayout& counted = rig.row(0).layout();
    ASSERT_TRUE(counted.has(QStringLiteral("comments-side")));
    EXPECT_FALSE(counted.has(QStringLiteral("comments-button")));
    const QRectF side = counted.rect(QStringLiteral("comments-side"));
    EXPECT_NEAR(side.width(), 32, 0.5);
    // Holding a number makes the counter taller than it is wide, 50 against 32. With a count of 0
    // there is no number and the height drops to 32, as the last check shows.
    EXPECT_NEAR(side.height(), 50, 0.5);
    // After the sticker of someone else's post, bottom-aligned with it.
    EXPECT_GE(side.left(), counted.rect(QStringLiteral("sticker")).right());
    EXPECT_NEAR(side.bottom(), counted.rect(QStringLiteral("sticker")).bottom(), 0.5);
    // The side counter reports the same scope as the button, so tap() needs no separate case for
    // it.
    EXPECT_EQ(rig.row(0).targetAt(side.center()).scope, bubble::RowScope::comments);
    EXPECT_NEAR(rig.row(1).layout().rect(QStringLiteral("comments-side")).height(), 32, 0.5);
}

TEST(PostCommentsButtonTest, PostsOnTheirWayAndChatsWithoutCountersShowNoButton) {
    ButtonRig rig;
    rig.list->addMessage({channelPostNo(1)}, bubble::RunFlags{});
    ChatMessage sending = channelPostNo(2);
    sending.status = MessageStatus::sending;
    rig.list->addMessage({sending}, bubble::RunFlags{});
    // Both posts get the same count of 4, which leaves the sending status as the reason the second
    // has no button.
    rig.answer(postNo(1), 4);
    rig.answer(postNo(2), 4);
    rig.fetch({postNo(1), postNo(2)});
    EXPECT_FALSE(rig.row(1).layout().has(QStringLiteral("comments-button")));

    // Installing a second instance on the same list replaces the rig's source of comments. Its
    // controller is null, so the first post loses its button although the rig still holds a count
    // of 4 for it. Nothing is tapped afterwards, so the callback for opening may stay empty.
    ConversationComments none{ConversationComments::Uses{QStringLiteral("!group:vantor.chat"), [] {
                                                             return static_cast<PostCountersController*>(nullptr);
                                                         },
                                                         {}}};
    none.install(*rig.list);
    rig.list->contentHeight();
    EXPECT_FALSE(rig.row(0).layout().has(QStringLiteral("comments-button")));
}

} // namespace
} // namespace conversation_comments_cases
} // namespace tolm
