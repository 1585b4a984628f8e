// Stories named by messages in the painted rows: the preview's size, a
// shared story drawn as its preview while it lives and as the expired line
// once it is gone, a story reply's quote, a mention's cell and its expired
// form, and taps on any of them reported as the story scope.

#include "features/chat/story_rows.h"

#include "widgets/avatar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <map>

namespace tolm::bubble {
namespace {

// Answers for stories from its own fields, with no loading involved, so a test sets a story's fate
// before the row is laid out.
class FakeStories final : public StoryCellSource {
public:
    StoryCellState state(const StoryRef& story) const override {
        ++asked;
        StoryCellState s;
        // Two roads lead to gone: the flag the reference carries itself, and an id put into the
        // set afterwards. The second lets a story die without touching the message.
        s.gone = story.expired || gone.count(story.id);
        s.peerName = peerName;
        return s;
    }
    std::optional<QImage> still(const StoryRef&, QSize pixels) const override {
        // The still is there at the first call, at exactly the pixels asked for. Its opaque red
        // means a drawn preview leaves pixels that paints() can find.
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }
    // Holds story ids alone, without the peer; 4 is the id storyMessage gives its story.
    std::set<std::int64_t> gone;
    QString peerName;  // the story info's
    // Mutable because state() is const and still counts its calls.
    mutable int asked = 0;
};

// Serves both as the messages' time and as the present moment given to paint, so the drawn time
// does not hang on the day the test is run.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0));

// Builds the one story these tests share, id 4 of peer 9. The reference's name and mxid are not
// filled in here; a test that needs them sets them on the returned message.
ChatMessage storyMessage(bool mention, bool own = false) {
    ChatMessage m;
    m.id = QStringLiteral("$s1");
    m.senderId = QStringLiteral("@tg_9:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.time = kNoon;
    m.kind = MessageKind::telegramService;
    m.status = MessageStatus::sent;
    StoryRef ref;
    ref.peer = 9;
    ref.id = 4;
    ref.mention = mention;
    ref.own = own;
    ref.with = QStringLiteral("Bob");
    ref.media = StoryMedia::photo;
    m.story = ref;
    // A mention is also flagged as a line, while a shared story is not, so the one argument
    // switches both fields.
    m.asLine = mention;
    return m;
}

RowContext contextWith(const StoryCellSource* stories) {
    // The context keeps only the theme's address. The static reference keeps that address good for
    // the whole run, even if light() were to return a value.
    static const Theme& theme = Theme::light(true);
    RowContext c;
    c.theme = &theme;
    c.window = {1200, 800};
    // May be null, which is how a row without any story source is tested. Otherwise the source
    // must outlive the context, as it is not owned.
    c.stories = stories;
    return c;
}

// Tells whether the row draws anything at all. The image takes its size from the layout, so
// resizeGetHeight has to be called first; the height is held to at least 1 so that a flat layout
// still gives an image.
bool paints(MessageRow& row, const RowContext& context) {
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Cleared to transparent, a pixel with some alpha can
    // come only from the row.
    image.fill(Qt::transparent);
    QPainter p(&image);
    row.paint(p, context, kNoon);
    // The painter is ended before the pixels are read, so that its drawing is finished.
    p.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

TEST(StoryRows, PreviewSize) {
    const struct {
        double available;
        // The height follows the width at 16 to 9: 1000 available gives 300 wide and so 533.33
        // high, 400 gives 212 and 376.89, and no width gives an empty size.
        QSizeF size;
    } cases[] = {{1000, {300, 300 * 16.0 / 9.0}}, {400, {212, 212 * 16.0 / 9.0}}, {0, {0, 0}}};
    for (const auto& c : cases) {
        const QSizeF size = storyPictureSize({c.available, 800});
        EXPECT_DOUBLE_EQ(size.width(), c.size.width()) << c.available;
        EXPECT_DOUBLE_EQ(size.height(), c.size.height()) << c.available;
    }
    // Written out as plain numbers, because the table works out its heights with a formula of its
    // own and a wrong ratio could be repeated there.
    EXPECT_NEAR(storyPictureSize({1000, 800}).height(), 533.33, 0.01);
    EXPECT_NEAR(storyPictureSize({400, 800}).height(), 376.89, 0.01);
}

TEST(StoryRows, ASharedStoryIsItsPreviewUntilItIsGone) {
    FakeStories stories;
    struct Case {
        const char* name;
        bool expired;
        bool gone;
        bool source;
        // Two flags, not one and its opposite: without a source the row has neither the picture
        // nor the expired line.
        bool picture;
        bool expiredLine;
    };
    for (const Case& c : {Case{"alive", false, false, true, true, false},
                          Case{"marked expired", true, false, true, false, true},
                          Case{"the still said gone", false, true, true, false, true},
                          Case{"no source: the words", false, false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        ChatMessage m = storyMessage(false);
        m.story->expired = c.expired;
        // One source serves all the cases, so the id a former case put in must not carry over.
        stories.gone.clear();
        if (c.gone) stories.gone.insert(4);
        MessageRow row({m}, RunFlags{});
        const RowContext ctx = contextWith(c.source ? &stories : nullptr);
        row.resizeGetHeight(800, ctx);
        EXPECT_EQ(row.layout().has(QStringLiteral("story-picture")), c.picture);
        EXPECT_EQ(row.layout().has(QStringLiteral("story-expired")), c.expiredLine);
        // Holds in every case, also without a source, where the row falls back to words.
        EXPECT_TRUE(paints(row, ctx));
        if (c.picture) {
            const QRectF r = row.layout().rect(QStringLiteral("story-picture"));
            const RowTarget target = row.targetAt(r.center());
            EXPECT_EQ(target.scope, RowScope::story);
            EXPECT_EQ(target.eventId, m.id);
            // The preview is measured from the context's window of 1200 by 800, not from the 800
            // the row was laid out at.
            EXPECT_DOUBLE_EQ(r.width(), storyPictureSize({1200, 800}).width());
        }
    }
}

TEST(StoryRows, ASharedStoryIsHeadedForwardedStoryWithItsAuthor) {
    FakeStories stories;
    stories.peerName = QStringLiteral("Info Name");
    const struct {
        const char* name;
        QString refName;
        std::optional<QString> mxid;
        // A gone story loses its header too, even though the reference still names the author.
        bool gone;
        bool header;
        QString origin;
    } cases[] = {
        {"named by the reference", QStringLiteral("Ann"), QStringLiteral("@tg_9:vantor.chat"), false, true,
         QStringLiteral("Ann")},
        {"named by the story's info", QString(), std::nullopt, false, true, QStringLiteral("Info Name")},
        {"gone: the expired line alone", QStringLiteral("Ann"), std::nullopt, true, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatMessage m = storyMessage(false);
        m.story->name = c.refName;
        m.story->mxid = c.mxid;
        stories.gone.clear();
        if (c.gone) stories.gone.insert(4);
        MessageRow row({m}, RunFlags{});
        const RowContext ctx = contextWith(&stories);
        row.resizeGetHeight(800, ctx);
        ASSERT_EQ(row.layout().has(QStringLiteral("story-forward")), c.header);
        EXPECT_TRUE(paints(row, ctx));
        // Without a header there is no rectangle to measure or tap, so the gone case ends here.
        if (!c.header) continue;
        const QRectF header = row.layout().rect(QStringLiteral("story-forward"));
        // The header ends at or above the top of the preview, so the two never share a tap.
        EXPECT_LE(header.bottom(), row.layout().rect(QStringLiteral("story-picture")).top());
        // Asked with the same state the row gets from the source. The reference's name is used
        // when it has one; an empty one gives way to the peer name, here "Info Name".
        EXPECT_EQ(storyForwardOrigin(*m.story, ctx.stories->state(*m.story)).name, c.origin);
        // Only an author with an id shows an avatar; a tap on the header opens the author.
        EXPECT_EQ(row.layout().has(QStringLiteral("story-forward-avatar")), c.mxid.has_value());
        const RowTarget target = row.targetAt(header.topLeft() + QPointF(2, 2));
        EXPECT_EQ(target.scope, RowScope::forward);
        // An author without an id still gives the forward scope, but with an empty value.
        EXPECT_EQ(target.value, c.mxid.value_or(QString()));
    }
    EXPECT_EQ(storyForwardLabel(false), QStringLiteral("Forwarded story"));
    EXPECT_EQ(storyForwardLabel(true), QStringLiteral("Пересланная история"));
}

TEST(StoryRows, TheForwardedStoryHeaderTakesTheAuthorsColourWhenIncoming) {
    const Theme& theme = Theme::light(true);
    const ThemeColors& tc = theme.colors;
    const ForwardedFrom known{QStringLiteral("Ann"), QStringLiteral("@tg_9:vantor.chat"), std::nullopt};
    // Has the same name as the known author and lacks only the id, so a difference in colour can
    // come from the id alone.
    const ForwardedFrom unknown{QStringLiteral("Ann"), std::nullopt, std::nullopt};
    const struct {
        bool own;
        const ForwardedFrom* origin;
        // An own message takes the link colour whoever the author is. An incoming one takes the
        // colour picked by the author's id, or the general name colour when there is no id.
        QColor colour;
    } cases[] = {
        {true, &known, tc.bubbleOutLink},
        {true, &unknown, tc.bubbleOutLink},
        {false, &known, tc.nameColor(avatarColorIndex(QStringLiteral("@tg_9:vantor.chat")))},
        {false, &unknown, tc.bubbleInName},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storyForwardColour(c.own, *c.origin, theme), c.colour) << c.own << c.origin->userId.has_value();
}

TEST(StoryRows, AStoryThatTurnsOutGoneIsLaidOutAgain) {
    FakeStories stories;
    MessageRow row({storyMessage(false)}, RunFlags{});
    const RowContext ctx = contextWith(&stories);
    row.resizeGetHeight(800, ctx);
    ASSERT_TRUE(row.layout().has(QStringLiteral("story-picture")));
    // Neither the message nor the width of 800 changes between the two calls, only the source's
    // answer. A row that reused its layout whenever the width was equal would keep the picture and
    // fail here.
    stories.gone.insert(4);
    row.resizeGetHeight(800, ctx);
    EXPECT_FALSE(row.layout().has(QStringLiteral("story-picture")));
    EXPECT_TRUE(row.layout().has(QStringLiteral("story-expired")));
}

TEST(StoryRows, AReplyToAStoryQuotesItAndTapsOpenIt) {
    FakeStories stories;
    ChatMessage m = storyMessage(false);
    m.kind = MessageKind::text;
    m.text = QStringLiteral("Nice!");
    // Copied before the reset below; the other way round the reply would get an empty reference.
    m.repliedStory = m.story;
    m.story.reset();
    MessageRow row({m}, RunFlags{});
    const RowContext ctx = contextWith(&stories);
    row.resizeGetHeight(800, ctx);
    ASSERT_TRUE(row.layout().has(QStringLiteral("story-reply")));
    EXPECT_TRUE(row.layout().has(QStringLiteral("text")));
    const RowTarget target = row.targetAt(row.layout().rect(QStringLiteral("story-reply")).center());
    EXPECT_EQ(target.scope, RowScope::story);
    // Only the start is compared, since the part under the middle may be a piece inside the quote.
    EXPECT_TRUE(target.part.startsWith(QStringLiteral("story-reply")));
    EXPECT_TRUE(paints(row, ctx));
}

TEST(StoryRows, AMentionIsItsOwnCellAndItsExpiredLine) {
    FakeStories stories;
    const RowContext ctx = contextWith(&stories);
    MessageRow alive({storyMessage(true)}, RunFlags{});
    alive.resizeGetHeight(800, ctx);
    for (const char* part : {"story-mention", "story-mention-still", "story-mention-text", "story-mention-view"})
        EXPECT_TRUE(alive.layout().has(QString::fromLatin1(part))) << part;
    const QRectF box = alive.layout().rect(QStringLiteral("story-mention"));
    EXPECT_DOUBLE_EQ(box.width(), storyMentionWidth(1200));
    EXPECT_DOUBLE_EQ(alive.layout().rect(QStringLiteral("story-mention-still")).width(), storyMentionStill(1200));
    // The box sits in the middle of the 800 wide row, hence 400, while its width is worked out
    // from the window's 1200.
    EXPECT_NEAR(box.center().x(), 400, 0.5);
    EXPECT_EQ(alive.targetAt(alive.layout().rect(QStringLiteral("story-mention-view")).center()).scope, RowScope::story);
    EXPECT_TRUE(paints(alive, ctx));

    ChatMessage m = storyMessage(true);
    // Expired through the reference's own flag; the source's set stays empty.
    m.story->expired = true;
    MessageRow gone({m}, RunFlags{});
    gone.resizeGetHeight(800, ctx);
    EXPECT_TRUE(gone.layout().has(QStringLiteral("story-mention-expired")));
    EXPECT_FALSE(gone.layout().has(QStringLiteral("story-mention")));
    // The expired form takes no taps.
    EXPECT_NE(gone.targetAt(gone.layout().rect(QStringLiteral("story-mention-expired")).center()).scope, RowScope::story);
    EXPECT_TRUE(paints(gone, ctx));
}

TEST(StoryRows, MentionTexts) {
    ChatMessage theirs = storyMessage(true);
    // With the name emptied, "Ann" in the texts below can come only from the message's sender.
    theirs.story->name = QString();
    EXPECT_EQ(storyMentionText(theirs, false), QStringLiteral("Ann mentioned you in a story"));
    EXPECT_EQ(storyMentionText(theirs, true), QStringLiteral("Ann упомянул(а) вас в истории"));
    // An own mention names the person in the reference's "with" field, Bob, instead of the sender.
    ChatMessage mine = storyMessage(true, true);
    EXPECT_EQ(storyMentionText(mine, false), QStringLiteral("You mentioned Bob in a story"));
    EXPECT_EQ(storyMentionGoneText(mine, false),
              QStringLiteral("The story where you mentioned Bob is no longer available"));
    EXPECT_EQ(storyMentionGoneText(theirs, true), QStringLiteral("История, в которой вас упомянули, больше недоступна"));
    StoryCellState state;
    state.loading = true;
    EXPECT_EQ(storyReplyText(state, false), QStringLiteral("Loading…"));
    // Loading is still set from above, so this also shows that gone wins over loading.
    state.gone = true;
    EXPECT_EQ(storyReplyText(state, true), QStringLiteral("Истёкшая история"));
}

} // namespace
} // namespace tolm::bubble
