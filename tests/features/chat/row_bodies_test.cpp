#include "content/emoji_only.h"
#include "features/chat/bubble_widths.h"
#include "features/chat/kind_bodies.h"
#include "features/chat/message_row.h"
#include "features/chat/reaction_chips.h"
#include "features/chat/row_gaps.h"
#include "features/chat/under_bubble.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <QPainter>

#include <QFontMetricsF>
#include <QUrl>

#include <cmath>
#include <set>

namespace tolm::bubble {
namespace {

// One fixed moment serves both as the time of the messages and as the time handed to paint, so
// nothing drawn depends on when the tests run.
const QDateTime kRowsNoon(QDate(2026, 3, 5), QTime(12, 0));

// The plainest text message, which tests then turn into other kinds by setting fields on it. The
// id and sender are the same for each message made here, so a callback keyed by id can't tell two
// of them apart.
ChatMessage rowsMessage(const QString& text, bool mine = false) {
    ChatMessage m;
    m.id = QStringLiteral("$r1");
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.text = text;
    m.time = kRowsNoon;
    m.isMine = mine;
    return m;
}

// The context keeps a pointer to the theme, not a copy, so the theme has to outlive each layout,
// paint or tap made with it. The window is separate from the row's width: most desktop tests lay a
// row out at 800 inside this 1200 wide window, and phone tests must replace both theme and window.
RowContext rowsContext(const Theme& theme = Theme::light(true)) {
    RowContext c;
    c.theme = &theme;
    c.window = {1200, 800};
    return c;
}

// The colours painted inside a box of the row.
std::set<QRgb> colorsIn(MessageRow& row, const RowContext& ctx, const QRectF& box) {
    // The row must have been laid out first, since the image takes its size from the layout. The
    // height is kept at 1 or more because a QImage with a zero side is null and could not be
    // painted on.
    QImage image(int(row.layout().width), int(std::max(1.0, row.layout().height)), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Cleared first, whatever the row leaves unpainted reads
    // as transparent instead of as a random colour that could satisfy or spoil a check.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended, and let go of the image, before
        // the pixels are read below.
        QPainter p(&image);
        row.paint(p, ctx, kRowsNoon);
    }
    std::set<QRgb> out;
    // The box is widened to whole pixels, then cut to the image, because pixel() accepts only
    // coordinates inside it. A box wholly outside gives an empty set.
    const QRect r = box.toAlignedRect().intersected(image.rect());
    // QRect's right() and bottom() name the last pixel inside, not the one after it, so both loops
    // include their end.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) out.insert(image.pixel(x, y));
    return out;
}

// Each case is checked twice, once on the function that picks the gaps and once on a laid out row,
// so a row that stops using the function's answer fails even while the function stays right.
TEST(RowGaps, ByPlaceInTheRun) {
    struct Case {
        const char* name;
        bool first, last;
        double top, bottom;
    };
    // The top gap depends only on being first: 3 if so, else 1. The bottom one depends on both
    // flags: 1 when more of the run follows, 4 for the last of several, but 3 for a lone message,
    // which is first and last at once.
    for (const Case& c : {Case{"a lone message", true, true, 3, 3}, Case{"the first of a run", true, false, 3, 1},
                          Case{"in the middle", false, false, 1, 1}, Case{"the last of a run", false, true, 1, 4}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bubbleRowGaps(c.first, c.last), (RowGaps{c.top, c.bottom}));
        // The row keeps them around its bubble.
        MessageRow row({rowsMessage(QStringLiteral("hello"))}, RunFlags{c.first, c.last, false});
        row.resizeGetHeight(800, rowsContext());
        const QRectF bubble = row.layout().rect(QStringLiteral("bubble"));
        // The layout's coordinates begin at the row's own top edge, so the bubble's top is the gap
        // above it, and the rest of the row's height under the bubble is the gap below.
        EXPECT_DOUBLE_EQ(bubble.top(), c.top);
        EXPECT_DOUBLE_EQ(row.layout().height - bubble.bottom(), c.bottom);
    }
}

TEST(RowGaps, TheRunsAvatarReachesIntoTheGapBelowItsLastRow) {
    MessageRow row({rowsMessage(QStringLiteral("hello"))}, RunFlags{false, true, true});
    row.resizeGetHeight(800, rowsContext());
    const QRectF bubble = row.layout().rect(QStringLiteral("bubble"));
    const QRectF avatar = row.layout().rect(QStringLiteral("avatar"));
    // The row ends gapBelowLast under the bubble and the avatar ends avatarAboveRowEnd above that
    // end. The sum is written from the bubble so that the test fails if the avatar is aligned to
    // the bubble's bottom instead of the row's.
    EXPECT_DOUBLE_EQ(avatar.bottom(), bubble.bottom() + kMessageRowMetrics.gapBelowLast - kMessageRowMetrics.avatarAboveRowEnd);
}

// One message per kind goes through the same checks: the kind's own body exists, lies in the
// bubble and holds its pieces, and the plain text label is absent.
TEST(KindBodies, EachKindGetsItsBodyInsteadOfALabel) {
    ChatMessage music = rowsMessage(QString());
    music.kind = MessageKind::audio;
    music.attachment = Attachment{};
    music.attachment->name = QStringLiteral("song.mp3");
    music.attachment->duration = std::chrono::milliseconds(185000);

    ChatMessage place = rowsMessage(QString());
    place.kind = MessageKind::location;
    place.geoUri = QStringLiteral("geo:52.52,13.405");
    place.venue = Venue{QStringLiteral("Alexanderplatz"), QStringLiteral("Berlin")};

    // Same position and same venue as the place above; only the live flag differs. That alone must
    // switch the body from the map bubble to the card.
    ChatMessage live = place;
    live.isLive = true;

    // The kind is left as rowsMessage made it, so the shared contact itself has to select the
    // body. The message also has a text, which makes the later check for no text label a real one
    // here.
    ChatMessage contact = rowsMessage(QStringLiteral("Bob Stone"));
    contact.contact = SharedContact{QStringLiteral("Bob"), QStringLiteral("Stone"), QStringLiteral("79001234567"),
                                    std::nullopt, std::nullopt};

    ChatMessage call = rowsMessage(QString(), true);
    // The call is a service line, yet it is expected in a bubble with a body of its own like the
    // other kinds.
    call.kind = MessageKind::telegramService;
    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = ChatNetwork::vantor;
    line.outgoing = true;
    line.duration = std::chrono::seconds(75);
    call.service = line;

    struct Case {
        const char* name;
        ChatMessage message;
        QString body;
        std::vector<QString> pieces;
        // Whether the row has a time box of its own, which then must end at the body's right edge.
        // Only the call note has none.
        bool timeInBody;
    };
    const Case cases[] = {
        {"music", music, QStringLiteral("music"),
         {QStringLiteral("music-disc"), QStringLiteral("music-title"), QStringLiteral("music-performer"),
          QStringLiteral("music-time")},
         true},
        {"a place on the map", place, QStringLiteral("location-bubble"),
         {QStringLiteral("location-map"), QStringLiteral("location-venue-title"), QStringLiteral("location-venue-address")},
         true},
        {"a live place", live, QStringLiteral("location-card"), {QStringLiteral("location-disc")}, true},
        {"a shared contact", contact, QStringLiteral("contact-bubble"),
         {QStringLiteral("contact-avatar"), QStringLiteral("contact-name"), QStringLiteral("contact-phone"),
          QStringLiteral("contact-add")},
         true},
        {"a call note", call, QStringLiteral("call-log"),
         {QStringLiteral("call-log-title"), QStringLiteral("call-log-arrow"), QStringLiteral("call-log-time"),
          QStringLiteral("call-log-icon")},
         false},
    };
    const RowContext ctx = rowsContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRow row({c.message}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const RowLayout& layout = row.layout();
        // An assertion that stops the test, because the boxes read below mean nothing when the
        // body is missing.
        ASSERT_TRUE(layout.has(c.body));
        EXPECT_FALSE(layout.has(QStringLiteral("text"))) << "no one-line label of its kind";
        const QRectF body = layout.rect(c.body);
        EXPECT_TRUE(layout.rect(QStringLiteral("bubble")).contains(body));
        for (const QString& piece : c.pieces) {
            SCOPED_TRACE(piece.toStdString());
            ASSERT_TRUE(layout.has(piece));
            // Half a pixel of slack on each side absorbs rounding, so a piece may touch the body's
            // edge but not visibly leave it.
            EXPECT_TRUE(body.adjusted(-0.5, -0.5, 0.5, 0.5).contains(layout.rect(piece)));
        }
        // The time stands inside the body at its end, or (a call note) not at all.
        EXPECT_EQ(layout.has(QStringLiteral("meta")), c.timeInBody);
        if (c.timeInBody) {
            const QRectF meta = layout.rect(QStringLiteral("meta"));
            EXPECT_TRUE(body.adjusted(-0.5, -0.5, 0.5, 0.5).contains(meta));
            EXPECT_NEAR(meta.right(), body.right(), 0.5);
        }
    }
}

// The other half of the rule for call notes: without reactions the row has no separate time box,
// but once there are chips the time comes back and stands below them.
TEST(KindBodies, ACallNoteWithReactionsShowsItsTimeAfterTheChips) {
    ChatMessage call = rowsMessage(QString());
    call.kind = MessageKind::telegramService;
    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = ChatNetwork::vantor;
    line.callEnd = TelegramCallEnd::missed;
    call.service = line;
    call.reactions = {Reaction{QStringLiteral("👍"), 1, false, {}}};
    MessageRow row({call}, RunFlags{});
    row.resizeGetHeight(800, rowsContext());
    ASSERT_TRUE(row.layout().has(QStringLiteral("meta")));
    // The time's top may not lie above the chip's bottom, apart from half a pixel for rounding, so
    // it can't share the chip's line.
    EXPECT_GE(row.layout().rect(QStringLiteral("meta")).top(),
              row.layout().rect(QStringLiteral("reaction-👍")).bottom() - 0.5);
}

// Taps are aimed at the centre of a named box, so each check covers both where the box is and what
// stands there. The rows are laid out first, as the boxes and targets come from that layout.
TEST(KindBodies, TapsReachOnlyWhatIsBuilt) {
    // A place that cannot be drawn hands its address to the system's maps.
    ChatMessage live = rowsMessage(QString());
    live.kind = MessageKind::location;
    live.geoUri = QStringLiteral("geo:52.52,13.405");
    live.isLive = true;
    MessageRow card({live}, RunFlags{});
    card.resizeGetHeight(800, rowsContext());
    // A live place has a disc and no map, and a tap on the disc gives a link target carrying the
    // message's geo address unchanged.
    const RowTarget onCard = card.targetAt(card.layout().rect(QStringLiteral("location-disc")).center());
    EXPECT_EQ(onCard.scope, RowScope::link);
    EXPECT_EQ(onCard.link, QUrl(QStringLiteral("geo:52.52,13.405")));

    // A place on the map opens its view: the map and the venue's lines lead there.
    ChatMessage place = live;
    // Still the same coordinates; without the live flag the row shows the map, and the target
    // changes from a link to the place itself.
    place.isLive = false;
    place.venue = Venue{QStringLiteral("Brandenburg Gate"), QStringLiteral("Pariser Platz")};
    MessageRow placed({place}, RunFlags{});
    placed.resizeGetHeight(800, rowsContext());
    for (const char* part : {"location-map", "location-venue-title", "location-venue-address"})
        EXPECT_EQ(placed.targetAt(placed.layout().rect(QString::fromLatin1(part)).center()).scope, RowScope::place) << part;

    // A contact without an account here: adding it copies its number.
    ChatMessage contact = rowsMessage(QString());
    // The number is stored without a plus sign. The targets below are expected to return it with
    // one, so the plus is added on the way from the message to the tap.
    contact.contact = SharedContact{QStringLiteral("Bob"), QString(), QStringLiteral("79001234567"), std::nullopt,
                                    std::nullopt};
    MessageRow row({contact}, RunFlags{});
    row.resizeGetHeight(800, rowsContext());
    // With no account on the contact there is nobody to write to, so the add button falls back to
    // the phone number.
    const RowTarget add = row.targetAt(row.layout().rect(QStringLiteral("contact-add")).center());
    EXPECT_EQ(add.scope, RowScope::copyPhone);
    EXPECT_EQ(add.value, QStringLiteral("+79001234567"));
    // Its number offers to call or to copy it.
    const RowTarget number = row.targetAt(row.layout().rect(QStringLiteral("contact-phone")).center());
    EXPECT_EQ(number.scope, RowScope::contactNumber);
    EXPECT_EQ(number.value, QStringLiteral("+79001234567"));

    // One with an account here is written to, and adding it saves a name
    // for it in the contact editor. The music disc plays the track.
    contact.contact->mxid = QStringLiteral("@bob:vantor.chat");
    MessageRow withAccount({contact}, RunFlags{});
    RowContext signedIn = rowsContext();
    // The own user id is needed for the account to count: contactOpens answers false while that id
    // is empty, whatever account the contact has.
    signedIn.ownUserId = QStringLiteral("@me:vantor.chat");
    withAccount.resizeGetHeight(800, signedIn);
    ASSERT_TRUE(withAccount.layout().has(QStringLiteral("contact-add")));
    // The same button as before now carries the account's id instead of the number, because the
    // contact has an account that can be reached.
    const RowTarget save = withAccount.targetAt(withAccount.layout().rect(QStringLiteral("contact-add")).center());
    EXPECT_EQ(save.scope, RowScope::addContact);
    EXPECT_EQ(save.value, QStringLiteral("@bob:vantor.chat"));
    ASSERT_TRUE(withAccount.layout().has(QStringLiteral("contact-message")));
    const RowTarget write = withAccount.targetAt(withAccount.layout().rect(QStringLiteral("contact-message")).center());
    EXPECT_EQ(write.scope, RowScope::openContact);
    EXPECT_EQ(write.value, QStringLiteral("@bob:vantor.chat"));
    ChatMessage music = rowsMessage(QString());
    music.kind = MessageKind::audio;
    // The attachment is empty, with no name, size or duration, and the track must still get a disc
    // that can be tapped. The tap has the same scope as a voice message's.
    music.attachment = Attachment{};
    MessageRow track({music}, RunFlags{});
    track.resizeGetHeight(800, rowsContext());
    EXPECT_EQ(track.targetAt(track.layout().rect(QStringLiteral("music-disc")).center()).scope, RowScope::voice);
}

// Settles when a contact can be written to: the account is on the user's own server, is not the
// user's own, and, if it stands for a Telegram user, the chat is a Telegram one. First comes the
// function on its own, then a row for an account that fails.
TEST(KindBodies, AContactIsWrittenToWhereItHasAnAccountThisChatCanReach) {
    struct Case {
        const char* name;
        std::optional<QString> contact;
        bool telegramChat;
        bool opens;
    };
    // The two Telegram ghosts are the same id and differ only in the chat, so the chat decides.
    // The WhatsApp ghost shows that a Telegram chat opens the way for Telegram ghosts alone, not
    // for those of another network.
    const std::vector<Case> cases = {
        {"a user of the own server", QStringLiteral("@bob:vantor.chat"), false, true},
        {"no account", std::nullopt, false, false},
        {"the user's own", QStringLiteral("@me:vantor.chat"), false, false},
        {"another server", QStringLiteral("@bob:elsewhere.org"), false, false},
        {"a Telegram ghost outside Telegram", QStringLiteral("@telegram=_123:vantor.chat"), false, false},
        {"a Telegram ghost in a Telegram chat", QStringLiteral("@telegram=_123:vantor.chat"), true, true},
        {"a WhatsApp ghost, even in a Telegram chat", QStringLiteral("@whatsapp=_79001234567:vantor.chat"), true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(contactOpens(c.contact, QStringLiteral("@me:vantor.chat"), c.telegramChat), c.opens) << c.name;
    // The contact is the one from the first case, which does open; only the own id is empty. With
    // no own id there is no own server to compare with.
    EXPECT_FALSE(contactOpens(QStringLiteral("@bob:vantor.chat"), QString(), false)) << "signed out";

    // A contact of another server with a phone: the one button copies it,
    // across the whole row.
    ChatMessage shared = rowsMessage(QString());
    // The account is set but out of reach, so the row must behave as if there were only the phone:
    // an id being present is not enough for the write button.
    shared.contact = SharedContact{QStringLiteral("Bob"), QString(), QStringLiteral("79001234567"), std::nullopt,
                                   QStringLiteral("@bob:elsewhere.org")};
    RowContext ctx = rowsContext();
    ctx.ownUserId = QStringLiteral("@me:vantor.chat");
    MessageRow row({shared}, RunFlags{});
    row.resizeGetHeight(800, ctx);
    EXPECT_FALSE(row.layout().has(QStringLiteral("contact-message")));
    // With no second button to share the line with, the remaining one takes the contact body's
    // full desktop width.
    EXPECT_NEAR(row.layout().rect(QStringLiteral("contact-add")).width(), kMessageRowMetrics.kind.contactDesktopWidth, 0.5);
}

// While a track is being fetched its line shows two sizes instead of a time. That line is longer,
// and it must fit without being squeezed and without the body growing past its maximum.
TEST(KindBodies, AMusicTimeLineBeingFetchedFitsBesideTheMetaOfAnOwnTrack) {
    ChatMessage track = rowsMessage(QString(), true);
    track.kind = MessageKind::audio;
    track.status = MessageStatus::read;
    track.attachment = Attachment{};
    track.attachment->name = QStringLiteral("Demo take 3.flac");
    // 95 * 16000 is 1,520,000 bytes. At 0.4 fetched that is 608,000 bytes, or 593.75 KB at 1024
    // bytes each, shown as 593.8 KB; the whole is about 1.45 MB, shown as 1.4 MB.
    track.attachment->size = 95 * 16000;
    track.attachment->duration = std::chrono::milliseconds(95000);
    RowContext ctx = rowsContext();
    // Answers with the same half-fetched state for whatever id it is asked about, which is enough
    // as there is one row. The 0.4 is the fetched share that the sizes in the line are worked out
    // from.
    ctx.voice.of = [](const QString&) -> std::optional<VoiceRowState> {
        return VoiceRowState{false, true, 0.4, std::chrono::milliseconds(0), std::nullopt};
    };
    MessageRow row({track}, RunFlags{});
    row.resizeGetHeight(800, ctx);
    // Built from the same message and state as the row's own line, so the text measured below is
    // the text the row has to make room for.
    const QString line = musicTimeLine(track, ctx.voice.stateOf(track.id), false);
    EXPECT_EQ(line, QStringLiteral("593.8 KB / 1.4 MB"));
    const QRectF time = row.layout().rect(QStringLiteral("music-time"));
    // The box must be at least as wide as the whole line in the bubble info font; a narrower one
    // would cut the sizes.
    EXPECT_GE(time.width(), QFontMetricsF(Theme::light(true).text.bubbleInfo.font()).horizontalAdvance(line));
    EXPECT_LE(row.layout().rect(QStringLiteral("music")).width(), kMessageRowMetrics.kind.musicMaxWidth + 0.5);
}

TEST(KindBodies, ARoundVideoIsACircleWithoutABubble) {
    for (const bool desk : {true, false}) {
        SCOPED_TRACE(desk ? "desktop" : "phone");
        ChatMessage round = rowsMessage(QString(), true);
        round.kind = MessageKind::roundVideo;
        round.attachment = Attachment{};
        round.attachment->duration = std::chrono::milliseconds(12000);
        RowContext ctx = rowsContext(Theme::light(desk));
        // The row's width follows the window on the phone, 390 for both, while on the desktop the
        // row is 800 in a window of 1200.
        ctx.window = desk ? QSizeF(1200, 800) : QSizeF(390, 800);
        MessageRow row({round}, RunFlags{});
        row.resizeGetHeight(desk ? 800 : 390, ctx);
        const RowLayout& layout = row.layout();
        EXPECT_TRUE(layout.bubbleless);
        ASSERT_TRUE(layout.has(QStringLiteral("round-video")));
        const QRectF circle = layout.rect(QStringLiteral("round-video"));
        // The desktop side is a fixed metric. On the phone it is a share of the width: 0.6 * 390 =
        // 234.
        EXPECT_DOUBLE_EQ(circle.width(), desk ? kMessageRowMetrics.kind.roundDesktopSide : 0.6 * 390);
        EXPECT_DOUBLE_EQ(circle.width(), circle.height());
        EXPECT_DOUBLE_EQ(layout.width - circle.right(), kMessageRowMetrics.ownBubblelessInset);
        // The time pill over its lower right, the menu's outline the circle.
        EXPECT_TRUE(circle.contains(layout.rect(QStringLiteral("meta"))));
        EXPECT_TRUE(row.menuOutline().contains(circle.center()));
        // A point 4 in from the corner of the box lies inside the square but outside the circle.
        // With a side of 234 the radius is 117, while the point is 113 * 1.414, about 160, from
        // the centre. An outline that was merely the box would contain it.
        EXPECT_FALSE(row.menuOutline().contains(circle.topLeft() + QPointF(4, 4)));
    }
}

// Whether a chip shows faces or a count, and the order of the faces. An empty list from facesOf
// means the chip shows its count.
TEST(ReactionChips, FacesByChatKindAndCounts) {
    const Person ann{QStringLiteral("@ann:v"), QStringLiteral("Ann"), std::nullopt, std::nullopt};
    const Person bob{QStringLiteral("@bob:v"), QStringLiteral("Bob"), std::nullopt, std::nullopt};
    const Person me{QStringLiteral("@me:v"), QStringLiteral("Me"), std::nullopt, std::nullopt};
    const QString own = me.mxid;
    struct Case {
        const char* name;
        Reaction reaction;
        bool inGroup;
        std::int64_t total;
        std::vector<QString> faces;
    };
    // In a group faces need a total of at most 3 on the message: {ann, bob} comes out as bob, ann
    // at 3 and empty at 4. Two cases are empty whatever the chat: four on one chip, and fewer
    // people listed than the count says, as 2 listed of 3. A direct chat ignores the total, so 9
    // changes nothing.
    const Case cases[] = {
        {"a group, few reactions: latest first", Reaction{QStringLiteral("👍"), 2, false, {ann, bob}}, true, 3,
         {bob.mxid, ann.mxid}},
        {"a group, four on the message: counts", Reaction{QStringLiteral("👍"), 2, false, {ann, bob}}, true, 4, {}},
        {"four on one chip", Reaction{QStringLiteral("👍"), 4, false, {ann, bob, me, ann}}, false, 4, {}},
        {"an incomplete list", Reaction{QStringLiteral("👍"), 3, false, {ann, bob}}, true, 3, {}},
        {"a direct chat: the user first, whatever the total", Reaction{QStringLiteral("👍"), 2, true, {ann, me}}, false,
         9, {me.mxid, ann.mxid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> got;
        // The ids are compared as an ordered list, so the right people in the wrong order fail as
        // well.
        for (const Person& p : facesOf(c.reaction, c.inGroup, own, c.total)) got.push_back(p.mxid);
        EXPECT_EQ(got, c.faces);
    }
}

TEST(ReactionChips, ChipsByLook) {
    const Person ann{QStringLiteral("@ann:v"), QStringLiteral("Ann"), std::nullopt, std::nullopt};
    const Person bob{QStringLiteral("@bob:v"), QStringLiteral("Bob"), std::nullopt, std::nullopt};
    // One reaction of each sort: the first lists as many people as it counts and gets faces, the
    // second counts one but lists nobody and gets a number.
    const std::vector<Reaction> reactions{Reaction{QStringLiteral("👍"), 2, false, {ann, bob}},
                                          Reaction{QStringLiteral("🔥"), 1, false, {}}};
    for (const bool desk : {true, false}) {
        SCOPED_TRACE(desk ? "desktop" : "phone");
        const ChipLook& look = chipLook(desk);
        // 500 is wide enough for both chips on one line, which the check of the space between them
        // relies on.
        const ReactionChips chips = layoutReactionChips(reactions, Theme::light(desk), true, QString(), 500);
        ASSERT_EQ(chips.chips.size(), 2u);
        EXPECT_DOUBLE_EQ(chips.chips[0].rect.height(), look.height);
        // Two faces: the glyph, the gap, one step and a face.
        EXPECT_EQ(chips.chips[0].faces.size(), 2u);
        // The second face starts one step after the first, so n faces take n - 1 steps and one
        // face: for two, a single step plus a face. It is a lower bound, with 0.01 for rounding.
        EXPECT_GE(chips.chips[0].rect.width(),
                  look.insetBefore + look.glyphBox + look.gapFaces + look.faceStep + look.face + look.insetAfterFaces - 0.01);
        EXPECT_TRUE(chips.chips[1].faces.empty()) << "no people listed: the count";
        EXPECT_GE(chips.chips[1].rect.width(), look.minWidth);
        // The space is counted from the right edge of the first chip, so it holds however wide the
        // faces make it.
        EXPECT_DOUBLE_EQ(chips.chips[1].rect.left(), chips.chips[0].rect.right() + kMessageRowMetrics.reactions.chipSpacing);
    }
    // Chips wrap with the same spacing between lines.
    const ReactionChips narrow = layoutReactionChips(reactions, Theme::light(true), true, QString(), 60);
    EXPECT_DOUBLE_EQ(narrow.chips[1].rect.top(), chipLook(true).height + kMessageRowMetrics.reactions.chipSpacing);
}

// The signature has no box of its own; it widens the time's box. So the test compares the widths
// of that box in three posts that differ only in their author.
TEST(RowMeta, AChannelPostsSignatureStandsBeforeItsTime) {
    ChatMessage plain = rowsMessage(QStringLiteral("news"));
    ChatMessage signed_ = plain;
    signed_.author = QStringLiteral("Anna");
    ChatMessage longName = plain;
    // Sixty of the widest letters, far more than the limit in any usual font, so the cut is sure
    // to apply.
    longName.author = QString(60, QLatin1Char('W'));
    const RowContext ctx = rowsContext();
    MessageRow a({plain}, RunFlags{});
    MessageRow b({signed_}, RunFlags{});
    MessageRow c({longName}, RunFlags{});
    a.resizeGetHeight(800, ctx);
    b.resizeGetHeight(800, ctx);
    c.resizeGetHeight(800, ctx);
    const double plainW = a.layout().rect(QStringLiteral("meta")).width();
    EXPECT_GT(b.layout().rect(QStringLiteral("meta")).width(), plainW + 20);
    // A long signature is cut at 140.
    EXPECT_LE(c.layout().rect(QStringLiteral("meta")).width(),
              plainW + 140 + QFontMetricsF(ctx.theme->text.bubbleTime.font()).horizontalAdvance(QStringLiteral(", ")) + 0.5);
}

TEST(LargeEmoji, AFewEmojiAloneStandWithoutABubble) {
    const RowContext ctx = rowsContext();
    MessageRow big({rowsMessage(QString::fromUtf8("😀😀"), true)}, RunFlags{});
    big.resizeGetHeight(800, ctx);
    EXPECT_TRUE(big.layout().bubbleless);
    ASSERT_TRUE(big.layout().has(QStringLiteral("emoji-text")));
    EXPECT_FALSE(big.layout().has(QStringLiteral("bubble")));
    const QRectF text = big.layout().rect(QStringLiteral("emoji-text"));
    // The product is 35.578125, the height of the box for two emoji on one line.
    EXPECT_NEAR(text.height(), 30.9375 * 1.15, 0.01);
    EXPECT_DOUBLE_EQ(800 - text.right(), kMessageRowMetrics.ownBubblelessInset);
    // The time pill under the emoji, at the end, inset from the bottom of its row.
    const auto& em = kMessageRowMetrics.largeEmoji;
    const QRectF meta = big.layout().rect(QStringLiteral("meta"));
    // The time has a strip of emojiTimeRow under the emoji. The pill's bottom is found from the
    // strip's lower end, going up by the inset, so a taller strip moves the pill down with it.
    EXPECT_NEAR(meta.bottom(), text.bottom() + kMessageRowMetrics.emojiTimeRow - em.timeInset, 0.01);
    EXPECT_NEAR(meta.right(), text.right() - em.timeInset, 0.01);

    // With the setting off, or with a word among the emoji, a bubble.
    RowContext off = ctx;
    // Only the setting differs from the first row: the same two emoji must then get an ordinary
    // bubble.
    off.largeEmoji = false;
    MessageRow small({rowsMessage(QString::fromUtf8("😀😀"), true)}, RunFlags{});
    small.resizeGetHeight(800, off);
    EXPECT_TRUE(small.layout().has(QStringLiteral("bubble")));
    MessageRow mixed({rowsMessage(QString::fromUtf8("😀 yes"), true)}, RunFlags{});
    mixed.resizeGetHeight(800, ctx);
    EXPECT_TRUE(mixed.layout().has(QStringLiteral("bubble")));
}

// A text of custom emoji (and plain ones among them), as a formatted body.
ChatMessage customEmojiMessage(int custom, int plain, bool mine) {
    // Both forms are built side by side and have to hold the same emoji in the same order, custom
    // ones first. Each custom emoji gets its index in its address, e0, e1 and so on, which lets a
    // test tell later which one was drawn where.
    QString html, body;
    for (int i = 0; i < custom; ++i) {
        html += QStringLiteral("<img data-mx-emoticon src=\"mxc://vantor.chat/e%1\" alt=\"🙂\">").arg(i);
        body += QString::fromUtf8("🙂");
    }
    for (int i = 0; i < plain; ++i) {
        html += QString::fromUtf8("😀");
        body += QString::fromUtf8("😀");
    }
    ChatMessage m = rowsMessage(body, mine);
    m.html = html;
    return m;
}

// Follows custom emoji from measuring to painting: the side chosen for their number, their places
// in a line, and the very boxes handed to the painter.
TEST(LargeEmoji, CustomEmojiAloneStandWithoutABubbleAtTheSideOfTheirCount) {
    struct Case {
        const char* name;
        bool desktop;
        int custom, plain;
        // The expected side before the app's scale is applied; the checks multiply it by k.
        double side;
    };
    // The count covers all emoji, and the flag says whether all of them are custom. Two custom and
    // two plain are therefore looked up as 4 with false, not as 2 with true.
    const Case cases[] = {
        {"three custom on the desktop", true, 3, 0, desktopCustomEmojiSide(3, true)},
        {"four custom on the desktop", true, 4, 0, desktopCustomEmojiSide(4, true)},
        {"two custom and two plain on the desktop", true, 2, 2, desktopCustomEmojiSide(4, false)},
        {"two custom on the phone", false, 2, 0, phoneCustomEmojiSide(2, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Theme& theme = Theme::light(c.desktop);
        RowContext ctx = rowsContext(theme);
        ctx.window = c.desktop ? QSizeF(1200, 800) : QSizeF(390, 800);
        const double k = theme.metrics.appScale();
        std::vector<std::pair<QRectF, QString>> drawn;
        // The callback stands in for the real painter and records each box with the address it was
        // asked to draw. It holds the list by reference, so the list has to outlive the painting.
        ctx.customEmoji = [&drawn](QPainter&, const QRectF& box, const InlineEmoji& emoji) {
            drawn.emplace_back(box, emoji.address);
        };
        MessageRow row({customEmojiMessage(c.custom, c.plain, true)}, RunFlags{});
        row.resizeGetHeight(ctx.window.width(), ctx);
        EXPECT_TRUE(row.layout().bubbleless);
        EXPECT_FALSE(row.layout().has(QStringLiteral("bubble")));
        const QRectF text = row.layout().rect(QStringLiteral("emoji-text"));
        ASSERT_FALSE(text.isNull());
        EXPECT_NEAR(ctx.window.width() - text.right(), kMessageRowMetrics.ownBubblelessInset * k, 0.01);
        std::vector<QRectF> customs;
        for (const EmojiPiece& piece : row.emojiPieces()) {
            EXPECT_TRUE(text.adjusted(-0.01, -0.01, 0.01, 0.01).contains(piece.rect));
            // Plain emoji are drawn as text, so they must lie inside the text's box like the rest
            // but are not held to the custom side.
            if (!piece.custom) continue;
            customs.push_back(piece.rect);
            EXPECT_NEAR(piece.rect.width(), c.side * k, 0.01);
            EXPECT_NEAR(piece.rect.height(), c.side * k, 0.01);
        }
        // The count must be right before the lists are compared by index below.
        ASSERT_EQ(int(customs.size()), c.custom);
        // Side by side on one line.
        for (std::size_t i = 1; i < customs.size(); ++i)
            EXPECT_NEAR(customs[i].left(), customs[i - 1].right(), 0.01);
        // Each custom emoji is drawn in its box, through the list's painter.
        colorsIn(row, ctx, text);
        // The picture made above is thrown away; painting was wanted for its calls. Equal counts
        // show that each custom emoji was drawn once, that plain ones don't go through the
        // callback, and that laying out the row drew nothing.
        ASSERT_EQ(drawn.size(), customs.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // Compared exactly, without slack: painting has to use the boxes from the layout
            // rather than work them out again.
            EXPECT_EQ(drawn[i].first, customs[i]);
            EXPECT_EQ(drawn[i].second, QStringLiteral("mxc://vantor.chat/e%1").arg(i));
        }
    }
}

// One custom emoji alone follows a rule of its own. It takes a picture's square, named "emoji" and
// not "emoji-text", and its time lies over the picture instead of under it.
TEST(LargeEmoji, ASingleCustomEmojiIsAPictureWithItsTimeOverItsCorner) {
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        const Theme& theme = Theme::light(desktop);
        RowContext ctx = rowsContext(theme);
        ctx.window = desktop ? QSizeF(1200, 800) : QSizeF(390, 800);
        const double k = theme.metrics.appScale();
        std::vector<QRectF> drawn;
        ctx.customEmoji = [&drawn](QPainter&, const QRectF& box, const InlineEmoji&) { drawn.push_back(box); };
        MessageRow row({customEmojiMessage(1, 0, false)}, RunFlags{});
        row.resizeGetHeight(ctx.window.width(), ctx);
        EXPECT_FALSE(row.layout().has(QStringLiteral("bubble")));
        const QRectF picture = row.layout().rect(QStringLiteral("emoji"));
        // On the phone the side is a share of the sticker's. stickerSide works in unscaled units,
        // so the window is divided by k going in and the result multiplied by k in the checks
        // below.
        const double side = desktop ? kMessageRowMetrics.emojiSquareDesktopSide
                                    : stickerSide(ctx.window / k, false) * kMessageRowMetrics.emojiSquarePhoneShare;
        EXPECT_NEAR(picture.width(), side * k, 0.01);
        EXPECT_NEAR(picture.height(), side * k, 0.01);
        EXPECT_NEAR(picture.left(), kMessageRowMetrics.otherBubblelessInset * k, 0.01);
        const QRectF meta = row.layout().rect(QStringLiteral("meta"));
        // The time ends the same inset from the right and from the bottom edge, both measured
        // inward from the picture's corner.
        EXPECT_NEAR(picture.right() - meta.right(), kMessageRowMetrics.stickerPillInset * k, 0.01);
        EXPECT_NEAR(picture.bottom() - meta.bottom(), kMessageRowMetrics.stickerPillInset * k, 0.01);
        colorsIn(row, ctx, picture);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], picture);
    }
}

// Takes the message by value and returns the changed copy, so calls can be nested in a table of
// cases. The event id is what a tap on the quote has to give back.
ChatMessage withReplyTo(ChatMessage m, const QString& words) {
    m.replyTo = ReplyPreview{};
    m.replyTo->eventId = QStringLiteral("$asked");
    m.replyTo->senderName = QStringLiteral("Carol");
    m.replyTo->text = words;
    return m;
}

// Also used for round videos through the kind. The equal sides make the content square, so its
// shape plays no part in where a quote stands.
ChatMessage stickerMessage(bool mine, MessageKind kind = MessageKind::sticker) {
    ChatMessage m = rowsMessage(QString(), mine);
    m.kind = kind;
    m.attachment = Attachment{};
    m.attachment->width = 512;
    m.attachment->height = 512;
    return m;
}

// Beside a sticker, a round video or a single custom emoji: before an own
// one from the left of the space it leaves, after the others', top-aligned.
TEST(BubblelessReplies, TheQuoteStandsBesideTheContentOnItsPill) {
    // The content field names the box the quote is measured against, which is different for
    // stickers, round videos and custom emoji. The rest of the checks are shared.
    struct Case {
        const char* name;
        ChatMessage message;
        const char* content;
    };
    const QString words = QStringLiteral("the quoted words");
    const Case cases[] = {
        {"own sticker", withReplyTo(stickerMessage(true), words), "sticker"},
        {"their sticker", withReplyTo(stickerMessage(false), words), "sticker"},
        {"own round video", withReplyTo(stickerMessage(true, MessageKind::roundVideo), words), "round-video"},
        {"their round video", withReplyTo(stickerMessage(false, MessageKind::roundVideo), words), "round-video"},
        {"own custom emoji", withReplyTo(customEmojiMessage(1, 0, true), words), "emoji"},
        {"their custom emoji", withReplyTo(customEmojiMessage(1, 0, false), words), "emoji"},
    };
    const RowContext ctx = rowsContext();
    const double k = ctx.theme->metrics.appScale();
    const auto& mm = kMessageRowMetrics;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRow row({c.message}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const QRectF content = row.layout().rect(QString::fromUtf8(c.content));
        const QRectF quote = row.layout().rect(QStringLiteral("reply"));
        ASSERT_FALSE(content.isNull());
        ASSERT_FALSE(quote.isNull());
        EXPECT_NEAR(quote.top(), content.top() + mm.bubblelessQuoteTop * k, 0.01);
        if (c.message.isMine) {
            // Close before the content, however wide the row.
            EXPECT_NEAR(quote.right(), content.left() - mm.ownBubblelessQuoteGap * k, 0.01);
            // The quote is placed from the content leftwards, so this is the limit on its other
            // side: a long one may not run out past the start of the row.
            EXPECT_GE(quote.left(), mm.ownBubblelessQuoteStart * k - 0.01);
        } else {
            EXPECT_NEAR(quote.left(), content.right() + mm.otherBubblelessQuoteGap * k, 0.01);
        }
        EXPECT_LE(quote.width(), mm.bubblelessQuoteDesktopMax * k + 0.01);
        // The quote is wider than its words in the quote font, so these short words are shown
        // whole. The upper limit is checked just above.
        EXPECT_GT(quote.width(), QFontMetricsF(ctx.theme->text.quoteText.font()).horizontalAdvance(words));
        EXPECT_LE(quote.bottom(), row.layout().height);
        // A tap on it jumps to the replied message.
        const RowTarget target = row.targetAt(quote.center());
        EXPECT_EQ(target.scope, RowScope::reply);
        EXPECT_EQ(target.value, QStringLiteral("$asked"));
        // Drawn on the service pill over the wallpaper.
        const std::set<QRgb> colours = colorsIn(row, ctx, quote.adjusted(1, quote.height() / 2, -quote.width() + 3, 0));
        // The exact colour can be expected because the image starts out transparent, with no
        // wallpaper for the pill to mix with. On failure the number of colours found is printed,
        // which tells an empty strip from a wrong colour.
        EXPECT_TRUE(colours.count(ctx.theme->colors.servicePill.rgba())) << colours.size();
    }
}

TEST(BubblelessReplies, OnThePhoneAStickersQuoteKeepsToTheStickerQuoteWidth) {
    const Theme& theme = Theme::light(false);
    RowContext ctx = rowsContext(theme);
    ctx.window = {390, 800};
    const double k = theme.metrics.appScale();
    // Long enough to reach the limit, so the quote's width equals the maximum and can be checked
    // exactly instead of only as a bound.
    const QString longWords = QStringLiteral("a reply long enough to be cut at the width the sticker leaves it");
    for (const bool mine : {true, false}) {
        SCOPED_TRACE(mine ? "own" : "theirs");
        MessageRow row({withReplyTo(stickerMessage(mine), longWords)}, RunFlags{});
        row.resizeGetHeight(390, ctx);
        const QRectF sticker = row.layout().rect(QStringLiteral("sticker"));
        const QRectF quote = row.layout().rect(QStringLiteral("reply"));
        ASSERT_FALSE(quote.isNull());
        // The limit depends on the sticker's width as well as the window's. Both are divided by k
        // for the function, which works unscaled, and its answer is scaled back.
        EXPECT_NEAR(quote.width(), stickerQuoteMaxWidth(ctx.window / k, false, sticker.width() / k) * k, 0.01);
        // Strict on both sides: even touching the sticker counts as a failure.
        EXPECT_TRUE(mine ? quote.right() < sticker.left() : quote.left() > sticker.right());
    }
}

// Large emoji are wide like text, so the quote goes above them rather than beside them, lined up
// with the edge of the row on the sender's side.
TEST(BubblelessReplies, LargeEmojiShowTheirQuoteAbove) {
    const RowContext ctx = rowsContext();
    const double k = ctx.theme->metrics.appScale();
    const auto& mm = kMessageRowMetrics;
    const QString longWords = QStringLiteral("a reply long enough to be cut at the most the quote above emoji takes");
    for (const bool mine : {true, false}) {
        SCOPED_TRACE(mine ? "own" : "theirs");
        MessageRow row({withReplyTo(rowsMessage(QString::fromUtf8("😀😀"), mine), longWords)}, RunFlags{});
        row.resizeGetHeight(800, ctx);
        const QRectF text = row.layout().rect(QStringLiteral("emoji-text"));
        const QRectF quote = row.layout().rect(QStringLiteral("reply"));
        ASSERT_FALSE(quote.isNull());
        EXPECT_NEAR(quote.bottom() + mm.emojiQuoteGap * k, text.top(), 0.01);
        // The words are longer than the limit, so the quote takes exactly emojiQuoteMax.
        EXPECT_NEAR(quote.width(), mm.emojiQuoteMax * k, 0.01);
        if (mine) EXPECT_NEAR(quote.right(), 800 - mm.ownBubblelessInset * k, 0.01);
        else EXPECT_NEAR(quote.left(), mm.otherBubblelessInset * k, 0.01);
        EXPECT_EQ(row.targetAt(quote.center()).scope, RowScope::reply);
    }
}

TEST(LargeEmoji, ASingleEmojiWithItsAnimationReadyTakesASquareAndOthersStayText) {
    QStringList asked;
    RowContext ctx = rowsContext();
    // Says an animation is ready for the thumb alone and notes each emoji asked about. The
    // contexts copied from this one further down keep the same callback and so the same answer.
    ctx.media.emojiAnimated = [&](const QString& emoji) {
        asked << emoji;
        return emoji == QString::fromUtf8("👍");
    };
    // The spaces around the emoji are the point: the callback compares for equality, so the
    // animation appears only if the row trims the text before asking.
    MessageRow one({rowsMessage(QString::fromUtf8(" 👍 "), true)}, RunFlags{});
    one.resizeGetHeight(800, ctx);
    ASSERT_TRUE(one.layout().has(QStringLiteral("emoji-animation")));
    EXPECT_FALSE(one.layout().has(QStringLiteral("emoji-text")));
    EXPECT_FALSE(one.layout().has(QStringLiteral("bubble")));
    EXPECT_TRUE(asked.contains(QString::fromUtf8("👍")));  // looked up trimmed
    const QRectF square = one.layout().rect(QStringLiteral("emoji-animation"));
    EXPECT_DOUBLE_EQ(square.width(), kMessageRowMetrics.emojiSquareDesktopSide);
    EXPECT_DOUBLE_EQ(square.height(), kMessageRowMetrics.emojiSquareDesktopSide);
    EXPECT_DOUBLE_EQ(800 - square.right(), kMessageRowMetrics.ownBubblelessInset);
    // The time pill over its lower right corner.
    const QRectF meta = one.layout().rect(QStringLiteral("meta"));
    EXPECT_NEAR(meta.right(), square.right() - kMessageRowMetrics.stickerPillInset, 0.01);
    EXPECT_NEAR(meta.bottom(), square.bottom() - kMessageRowMetrics.stickerPillInset, 0.01);

    // The phone takes five eighths of the sticker side.
    const Theme& phone = Theme::light(false);
    // A copy with only theme and window replaced, so the phone row asks the same callback as the
    // desktop one.
    RowContext onPhone = ctx;
    onPhone.theme = &phone;
    onPhone.window = {390, 800};
    MessageRow small({rowsMessage(QString::fromUtf8("👍"))}, RunFlags{});
    small.resizeGetHeight(390, onPhone);
    EXPECT_NEAR(small.layout().rect(QStringLiteral("emoji-animation")).width(),
                stickerSide(QSizeF(390, 800) / phone.metrics.appScale(), false) * 0.625 * phone.metrics.appScale(),
                0.01);

    // Two emoji, one without an animation, and the setting off stay text.
    struct Case {
        const char* text;
        bool large;
    };
    // Each case takes away one condition: there is more than one emoji, the callback answers no
    // for it, or large emoji are turned off. Any one of them is enough to lose the animation.
    for (const Case& c : {Case{"👍👍", true}, Case{"😀", true}, Case{"👍", false}}) {
        SCOPED_TRACE(c.text);
        RowContext other = ctx;
        other.largeEmoji = c.large;
        MessageRow row({rowsMessage(QString::fromUtf8(c.text))}, RunFlags{});
        row.resizeGetHeight(800, other);
        EXPECT_FALSE(row.layout().has(QStringLiteral("emoji-animation")));
    }
}

TEST(LargeEmoji, AnAnimationThatArrivesLaterMeasuresTheRowAgain) {
    bool ready = false;
    RowContext ctx = rowsContext();
    // Reads the flag through a reference, so setting it later changes the answer of the very
    // context the row was measured with, as when an animation finishes loading.
    ctx.media.emojiAnimated = [&](const QString&) { return ready; };
    MessageRow row({rowsMessage(QString::fromUtf8("👍"))}, RunFlags{});
    row.resizeGetHeight(800, ctx);
    EXPECT_TRUE(row.layout().has(QStringLiteral("emoji-text")));
    // Must hold first: if the height were never taken as known, the check after the flag changes
    // would pass without proving anything.
    ASSERT_TRUE(row.knownHeight(800, ctx));
    ready = true;
    // Width and context are the same as before; only the callback's answer has changed. The row
    // has to notice that, or a list that trusts known heights would go on showing it at the size
    // of the text.
    EXPECT_FALSE(row.knownHeight(800, ctx));
    row.resizeGetHeight(800, ctx);
    EXPECT_TRUE(row.layout().has(QStringLiteral("emoji-animation")));
}

TEST(LinkPreviewRows, ThePagesPictureLargeUnderTheTextsOrSmallBesideThem) {
    ChatMessage m = rowsMessage(QStringLiteral("https://example.org/a"));
    LinkPreview lp;
    lp.url = QStringLiteral("https://example.org/a");
    lp.siteName = QStringLiteral("Example");
    lp.title = QStringLiteral("A page");
    lp.image = QStringLiteral("mxc://example.org/pic");
    // A picture of 4:1, wider than the 3:1 at which it is to be shown. Its height then follows
    // from the width alone: a block 315 wide leaves 300 for the picture, which is 100 high.
    lp.imageWidth = 4000;
    lp.imageHeight = 1000;
    m.linkPreview = lp;
    QStringList asked;
    RowContext ctx = rowsContext();
    // Returns at once a picture of the size asked for, filled with one green. Finding that green
    // in the painted block proves that the picture itself was drawn, not just room left for it.
    ctx.pictures = [&](const QString& key, QSize size) -> std::optional<QImage> {
        asked << key;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(0, 200, 0));
        return image;
    };
    MessageRow textOnly({rowsMessage(QStringLiteral("https://example.org/a"))}, RunFlags{});
    ChatMessage noPicture = m;
    // The same preview without its picture gives the height of the texts alone, which both the
    // large and the small form are measured against.
    noPicture.linkPreview->image.reset();
    MessageRow without({noPicture}, RunFlags{});
    MessageRow large({m}, RunFlags{});
    without.resizeGetHeight(800, ctx);
    large.resizeGetHeight(800, ctx);
    const QRectF plainBlock = without.layout().rect(QStringLiteral("preview"));
    const QRectF block = large.layout().rect(QStringLiteral("preview"));
    // 4000 x 1000 shows at 3:1 across the block.
    EXPECT_NEAR(block.height() - plainBlock.height(), kMessageRowMetrics.previewPictureTop + (block.width() - 15) / 3, 1);
    // The right height alone could be an empty gap, so the painted colour is checked too.
    EXPECT_TRUE(colorsIn(large, ctx, block).count(qRgb(0, 200, 0)));
    EXPECT_TRUE(asked.contains(QStringLiteral("mxc://example.org/pic")));

    // An article with a text shows it small, in a square.
    m.linkPreview->type = QStringLiteral("article");
    MessageRow small({m}, RunFlags{});
    small.resizeGetHeight(800, ctx);
    // A small picture stands beside the texts, so it adds no height unless it is taller than they
    // are. The block is as high as the larger of the two: the texts, or the picture with its
    // padding above and below.
    EXPECT_NEAR(small.layout().rect(QStringLiteral("preview")).height(), std::max(plainBlock.height(), kMessageRowMetrics.previewSmall + 2 * kMessageRowMetrics.previewSmallPad), 0.5);
    EXPECT_TRUE(colorsIn(small, ctx, small.layout().rect(QStringLiteral("preview"))).count(qRgb(0, 200, 0)));
}

} // namespace
} // namespace tolm::bubble

namespace tolm::bubble {
namespace {

// The panel is as wide as the body less 6, or as its buttons want if that is more, but no wider
// than the space less 6. The whole slot is the panel plus that 6.
TEST(UnderBubble, ThePanelTakesTheBodyOrItsButtonsWidthWhicheverIsLarger) {
    struct Case {
        const char* name;
        double bubbleW;
        double wanted;
        bool outgoing;
        double panelX, panelW, slotW;
    };
    // With 400 to spare: a body of 206 gives max(200, 100) = 200; one of 106 gives max(100, 250) =
    // 250 and a slot of 256; a wish for 900 is cut to 394 and a slot of 400. The 6 lies on the
    // left, or on the right when outgoing, where the panel starts at 0.
    for (const Case& c : {Case{"buttons narrower than the body", 206, 100, false, 6, 200, 206},
                          Case{"a bubble narrower than its buttons", 106, 250, false, 6, 250, 256},
                          Case{"the same, outgoing", 106, 250, true, 0, 250, 256},
                          Case{"wanting more than there is", 106, 900, false, 6, 394, 400}}) {
        SCOPED_TRACE(c.name);
        const UnderBubblePlaces places =
            placeUnderBubble(QSizeF(c.bubbleW, 40), 30, c.outgoing, 400, [&](double) { return c.wanted; });
        EXPECT_DOUBLE_EQ(places.panel.width(), c.panelW);
        EXPECT_DOUBLE_EQ(places.panel.left(), c.panelX);
        EXPECT_DOUBLE_EQ(places.size.width(), c.slotW);
        // The panel begins right where the body of 40 ends, with no gap, and its own 30 makes the
        // total 70.
        EXPECT_DOUBLE_EQ(places.panel.top(), 40);
        EXPECT_DOUBLE_EQ(places.size.height(), 70);
        // An outgoing panel ends 6 before the right edge, under the body.
        if (c.outgoing) {
            // In the outgoing case the slot is 256, so the panel ends at 250 while the narrower
            // bubble is pushed to the right edge, at 256.
            EXPECT_DOUBLE_EQ(places.panel.right(), places.size.width() - 6);
            EXPECT_DOUBLE_EQ(places.bubble.right(), places.size.width());
        }
    }
}

} // namespace
} // namespace tolm::bubble

namespace tolm::bubble {
namespace {

// Without a bubble to hold them the chips hang under the content itself, lined up with the edge of
// the circle on the sender's side.
TEST(BubblelessRows, ReactionsStandUnderTheContentOnTheWallpaper) {
    for (const bool mine : {false, true}) {
        SCOPED_TRACE(mine ? "own" : "theirs");
        ChatMessage round = rowsMessage(QString(), mine);
        round.kind = MessageKind::roundVideo;
        round.attachment = Attachment{};
        // Two chips, because for an own message it is the last one that has to meet the circle's
        // right edge, while for others it is the first one that meets the left edge.
        round.reactions = {Reaction{QStringLiteral("👍"), 2, false, {}}, Reaction{QStringLiteral("🔥"), 1, true, {}}};
        MessageRow row({round}, RunFlags{});
        row.resizeGetHeight(800, rowsContext());
        const QRectF circle = row.layout().rect(QStringLiteral("round-video"));
        const QRectF first = row.layout().rect(QStringLiteral("reaction-👍"));
        const QRectF second = row.layout().rect(QStringLiteral("reaction-🔥"));
        ASSERT_FALSE(first.isNull());
        EXPECT_DOUBLE_EQ(first.top(), circle.bottom() + kMessageRowMetrics.reactions.bubblelessGap);
        // On the sender's side of the circle.
        if (mine)
            EXPECT_DOUBLE_EQ(second.right(), circle.right());
        else
            EXPECT_DOUBLE_EQ(first.left(), circle.left());
        // The chips are the lowest thing in the row, and 3 is left under them; the time, which
        // lies over the circle, adds no height.
        EXPECT_DOUBLE_EQ(row.layout().height, first.bottom() + 3);
        EXPECT_EQ(row.targetAt(first.center()).scope, RowScope::reaction);
    }
}

} // namespace
} // namespace tolm::bubble
