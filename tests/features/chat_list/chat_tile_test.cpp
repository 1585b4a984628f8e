// The chat row: which marks show and which wins, the draft and preview
// lines, and the measured layout of the phone and desktop rows.

#include "features/chat_list/chat_tile.h"

#include "l10n/app_localizations.h"
#include "widgets/badges.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme_scale.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

namespace tolm::test::tile_rows {

using namespace tolm::chatlist;

// Checks the chat row in stages: the marks worked out from a summary, options and context, then
// the preview pieces, then the rectangles the measured row gives by key. The table of marks starts
// from one plain read chat and a fixed clock, so a case states just what it changes. Layout tests
// measure a row first and read the results afterwards, from the returned layout or from the row,
// which keeps the outcome of its last measuring. Expected places come mostly from the shared
// metrics. The last part paints a small glyph into an image and reads its pixels.
QString q(const char* s) { return QString::fromUtf8(s); }
// A fixed clock, a Wednesday at 15:00. Times below are counted from it, so the base chat's
// activity falls at 14:00 and the wanted texts "14:00" and "Wed" do not depend on the day the
// tests run.
const QDateTime kNow(QDate(2026, 3, 11), QTime(15, 0));

// A direct chat with no unread messages, last message or draft, so its marks are the defaults plus
// the activity time. Another mark added here would change what the table's cases have to expect.
ChatSummary base() {
    ChatSummary s;
    s.id = q("!a:hs");
    s.title = q("Anna");
    s.isDirect = true;
    s.canSend = true;
    s.lastActivity = kNow.addSecs(-3600);
    return s;
}

// A message of the user's own, the kind whose status turns into a clock, ticks or a failure. The
// case about someone else's message takes one of these and clears isMine, which shows that the
// status alone is not enough.
LastMessage own(MessageStatus status) {
    LastMessage m;
    m.isMine = true;
    m.text = q("hello");
    m.status = status;
    return m;
}

// The middle field is the reply target, empty here. The default time is one minute before kNow and
// 59 minutes after the base chat's activity, so a time taken from the draft can be told from one
// taken from the activity.
ChatDraft draft(const char* text, QDateTime time = kNow.addSecs(-60)) { return ChatDraft{q(text), std::nullopt, time}; }

// set edits the base chat and expect edits the wanted marks, so a mark that a case does not name
// has to stay at its default.
struct MarksCase {
    const char* name;
    std::function<void(ChatSummary&)> set;
    TileOptions options;
    TileContext context;
    std::function<void(TileMarks&)> expect;  // changes from the plain read row
};

// Sets the clock and leaves the form, three-line and scale fields at their defaults; a test that
// needs others sets them on the copy it gets.
TileContext phone() {
    TileContext c;
    c.now = kNow;
    return c;
}
// Being open matters to the draft: the case with open set wants the draft hidden even though the
// chat has no unread messages.
TileContext desktop(bool open = false) {
    TileContext c = phone();
    c.desktop = true;
    c.open = open;
    return c;
}
// An empty pin leaves the choice to the summary's isPinned, while true or false overrides it. With
// isPinned set, drafts(false) gives no pin, and options without a pin value give one.
TileOptions drafts(std::optional<bool> pin = std::nullopt) {
    TileOptions o;
    o.showDraft = true;
    o.pinned = pin;
    return o;
}

// The trailing place holds one mark, and the cases fix who wins it: the drag handle over a
// failure, a failure over the counter, the counter over the desktop pin. Losing the place does not
// clear the flag: with four unread messages and a failed one, unread, loud and mention stay true
// while trailing is failed.
TEST(ChatTileMarks, WhatShowsAndWhatWins) {
    // The two times repeat the offsets in base() and draft(), 3600 and 60 seconds, and have to
    // change together with them.
    const QDateTime activity = kNow.addSecs(-3600);
    const QDateTime draftTime = kNow.addSecs(-60);
    const std::vector<MarksCase> cases = {
        {"loud unread: counter, accent time", [](ChatSummary& s) { s.unreadCount = 3; }, {}, phone(),
         [](TileMarks& m) { m.unread = m.loud = true; m.trailing = TileTrailing::unread; }},
        {"muted unread: grey counter, not loud", [](ChatSummary& s) { s.unreadCount = 3; s.isMuted = true; }, {}, phone(),
         [](TileMarks& m) { m.unread = m.muted = true; m.trailing = TileTrailing::unread; }},
        {"marked unread without messages: empty counter", [](ChatSummary& s) { s.markedUnread = true; }, {}, phone(),
         [](TileMarks& m) { m.unread = m.loud = true; m.trailing = TileTrailing::unread; }},
        {"mentions add the @ badge", [](ChatSummary& s) { s.unreadCount = 2; s.mentionCount = 1; }, {}, phone(),
         [](TileMarks& m) { m.unread = m.loud = m.mention = true; m.trailing = TileTrailing::unread; }},
        {"failed own message beats the counter and the ticks",
         [](ChatSummary& s) { s.unreadCount = 4; s.mentionCount = 1; s.lastMessage = own(MessageStatus::failed); }, {},
         phone(), [](TileMarks& m) { m.unread = m.loud = m.failed = true; m.trailing = TileTrailing::failed; }},
        {"an error counts as failed", [](ChatSummary& s) { s.lastMessage = own(MessageStatus::error); }, {}, phone(),
         [](TileMarks& m) { m.failed = true; m.trailing = TileTrailing::failed; }},
        {"someone else's failed message is no failure",
         [](ChatSummary& s) { s.lastMessage = own(MessageStatus::failed); s.lastMessage->isMine = false; }, {}, phone(),
         [](TileMarks&) {}},
        {"sending shows the clock", [](ChatSummary& s) { s.lastMessage = own(MessageStatus::sending); }, {}, phone(),
         [](TileMarks& m) { m.delivery = TileDelivery::sending; }},
        {"sent shows one tick", [](ChatSummary& s) { s.lastMessage = own(MessageStatus::sent); }, {}, phone(),
         [](TileMarks& m) { m.delivery = TileDelivery::sent; }},
        {"read shows two ticks", [](ChatSummary& s) { s.lastMessage = own(MessageStatus::read); }, {}, phone(),
         [](TileMarks& m) { m.delivery = TileDelivery::read; }},
        {"saved messages never tick",
         [](ChatSummary& s) { s.isSaved = true; s.lastMessage = own(MessageStatus::read); }, {}, phone(), [](TileMarks&) {}},
        {"the Telegram saved chat never ticks",
         [](ChatSummary& s) { s.isTelegramSaved = true; s.lastMessage = own(MessageStatus::sent); }, {}, phone(),
         [](TileMarks&) {}},
        {"saved messages still show the clock",
         [](ChatSummary& s) { s.isSaved = true; s.lastMessage = own(MessageStatus::sending); }, {}, phone(),
         [](TileMarks& m) { m.delivery = TileDelivery::sending; }},
        {"a draft hides the tick and takes the time",
         [](ChatSummary& s) { s.lastMessage = own(MessageStatus::read); s.draft = draft("soon"); }, drafts(), phone(),
         [draftTime](TileMarks& m) { m.draft = draft("soon"); m.time = draftTime; }},
        {"drafts off: the tick stays",
         [](ChatSummary& s) { s.lastMessage = own(MessageStatus::read); s.draft = draft("soon"); }, {}, phone(),
         [](TileMarks& m) { m.delivery = TileDelivery::read; }},
        {"desktop: unread hides the draft",
         [](ChatSummary& s) { s.unreadCount = 1; s.draft = draft("soon"); }, drafts(), desktop(),
         [](TileMarks& m) { m.unread = m.loud = true; m.trailing = TileTrailing::unread; }},
        {"desktop: the open chat hides the draft", [](ChatSummary& s) { s.draft = draft("soon"); }, drafts(), desktop(true),
         [](TileMarks&) {}},
        {"desktop: a read pinned chat shows the pin", [](ChatSummary&) {}, drafts(true), desktop(),
         [](TileMarks& m) { m.pinned = true; m.trailing = TileTrailing::pinned; }},
        {"desktop: the counter beats the pin", [](ChatSummary& s) { s.unreadCount = 2; }, drafts(true), desktop(),
         [](TileMarks& m) { m.pinned = m.unread = m.loud = true; m.trailing = TileTrailing::unread; }},
        {"phone: the pin lives in the capsule, not the trailing place", [](ChatSummary&) {}, drafts(true), phone(),
         [](TileMarks& m) { m.pinned = true; }},
        {"the caller's pin state beats the summary's", [](ChatSummary& s) { s.isPinned = true; }, drafts(false), desktop(),
         [](TileMarks&) {}},
        {"the summary's pin when the caller gives none", [](ChatSummary& s) { s.isPinned = true; }, {}, desktop(),
         [](TileMarks& m) { m.pinned = true; m.trailing = TileTrailing::pinned; }},
        {"the drag handle beats a failure",
         [](ChatSummary& s) { s.lastMessage = own(MessageStatus::failed); },
         TileOptions{true, false, true, false, {}}, phone(),
         [](TileMarks& m) { m.pinned = m.failed = true; m.trailing = TileTrailing::reorder; }},
        {"no activity and no draft: no time", [](ChatSummary& s) { s.lastActivity.reset(); }, {}, phone(),
         [](TileMarks& m) { m.time.reset(); }},
    };
    for (const MarksCase& c : cases) {
        // The cases share one assertion, so this name is what tells which of them failed.
        SCOPED_TRACE(c.name);
        ChatSummary s = base();
        c.set(s);
        TileMarks want;
        // The activity time belongs to the plain row. The case with a shown draft replaces it, and
        // the last case clears it.
        want.time = activity;
        c.expect(want);
        // Whole values are compared, so a mark that appears uninvited fails the case just as a
        // missing one does.
        EXPECT_EQ(tileMarks(s, c.options, c.context), want);
    }
}

// A line break becomes one space, "\r\n" included, so no double space is left inside the line. A
// text made of breaks alone gives an empty line, and 200 characters are cut to 150.
TEST(ChatTileMarks, DraftLineIsCutFlattenedAndTrimmed) {
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {q("  two\nlines\r\nhere  "), q("two lines here")},
        {QString(200, QLatin1Char('x')), QString(150, QLatin1Char('x'))},
        {q("\n\n"), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(draftLine(c.text), c.line) << c.text.toStdString();
}

// previewPieces takes the draft from the marks, but the typing names and the last message from the
// summary. That is why the draft is set on the marks here and s.draft stays empty. The last
// argument is the number of lines the preview may use.
TEST(ChatTilePreview, PiecesInOrderOfWhatWins) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    ChatSummary s = base();
    s.isDirect = false;
    s.lastMessage = LastMessage{};
    s.lastMessage->senderName = q("Boris Ivanov");
    s.lastMessage->text = q("See the Report now");
    TileMarks plain;

    // The sender's first word as prefix, the match coloured.
    auto pieces = previewPieces(en, s, plain, q("report"), 1);
    // The text splits around the match into "See the ", "Report" and " now", and the prefix makes
    // it four pieces. This has to stop the test on a mismatch, because indexing past the end of a
    // shorter vector is undefined.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].role, PreviewRole::prefix);
    EXPECT_EQ(pieces[1], (PreviewPiece{q("See the "), PreviewRole::text, false}));
    // The query is in lower case: matching ignores case, and the piece keeps the letters as the
    // message has them.
    EXPECT_EQ(pieces[2], (PreviewPiece{q("Report"), PreviewRole::highlight, false}));
    EXPECT_EQ(pieces[3], (PreviewPiece{q(" now"), PreviewRole::text, false}));

    // A draft: the label then the text, on one line or two.
    TileMarks withDraft;
    withDraft.draft = draft("later\nmaybe");
    // On one line the label carries the colon and the space itself, since the text follows it
    // directly.
    EXPECT_EQ(previewPieces(en, s, withDraft, {}, 1),
              (std::vector<PreviewPiece>{{q("Draft: "), PreviewRole::draftLabel, false},
                                         {q("later maybe"), PreviewRole::text, false}}));
    // On two lines the label drops the colon, and the text piece has its last field set, which
    // puts it on a line of its own.
    EXPECT_EQ(previewPieces(ru, s, withDraft, {}, 2),
              (std::vector<PreviewPiece>{{q("Черновик"), PreviewRole::draftLabel, false},
                                         {q("later maybe"), PreviewRole::text, true}}));
    // A bare reply draft: the label alone.
    withDraft.draft = ChatDraft{QString(), q("$ev"), kNow};
    // With no text to introduce, the label loses its colon even in the one-line form.
    EXPECT_EQ(previewPieces(en, s, withDraft, {}, 1),
              (std::vector<PreviewPiece>{{q("Draft"), PreviewRole::draftLabel, false}}));

    // Typing beats the draft.
    s.typing = {q("Boris")};
    withDraft.draft = draft("later");
    pieces = previewPieces(en, s, withDraft, {}, 1);
    // Typing takes over the whole preview: the sender prefix, the draft label and the draft text
    // are gone, which leaves a single piece.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].role, PreviewRole::typing);
}

// The layout comes back by reference from the row, so the row has to outlive it, and it is best
// read before the same row is measured again.
const TileLayout& measure(ChatTileRow& row, double width, const Theme& theme, TileContext context,
                          TileExtras extras = {}) {
    return row.layout(width, theme, context, AppLocalizations::forLanguageTag(u"en"), extras);
}

// Under the interface scale the row, its avatar, marks and gaps grow with
// its text, and the name, time and preview stay inside the row.
TEST(ChatTileLayout, TheRowGrowsWithItsTextAtAScale) {
    ChatSummary s = base();
    // The unread count and the read message together put both a counter and ticks into the layout,
    // as both are looked up below.
    s.unreadCount = 5;
    s.lastMessage = own(MessageStatus::read);
    for (const bool desk : {true, false}) {
        for (const double k : {1.0, 1.25, 1.5}) {
            SCOPED_TRACE(testing::Message() << (desk ? "desktop " : "phone ") << k);
            // The scale reaches the row by two ways, through the theme for its text and through
            // c.scale for its sizes. They have to carry the same factor, or text and boxes would
            // grow apart.
            const Theme theme = scaledTheme(Theme::light(desk), k);
            ChatTileRow row(std::make_shared<const ChatSummary>(s), drafts(true));
            TileContext c = desk ? desktop() : phone();
            c.scale = k;
            // The width grows too, from 420 to 630 at 1.5, so the row keeps the same room relative
            // to its text at each scale.
            const TileLayout& l = measure(row, 420 * k, theme, c);
            const ChatRowFormMetrics& form = desk ? kChatListMetrics.desktopRow : kChatListMetrics.phoneRow;
            EXPECT_DOUBLE_EQ(l.height, form.height * k);
            // tileHeight knows the context alone, without a row or a theme, and still has to give
            // the height that measuring gives.
            EXPECT_DOUBLE_EQ(tileHeight(c), l.height);
            const QRectF avatar = l.rect(q("avatar"));
            EXPECT_DOUBLE_EQ(avatar.width(), form.avatar * k);
            EXPECT_DOUBLE_EQ(avatar.left(), form.avatarLeft * k);
            EXPECT_DOUBLE_EQ(l.rect(q("title")).left(), form.textStart * k);
            EXPECT_DOUBLE_EQ(l.rect(q("chat-unread")).height(), (desk ? BadgeSize::desktop : BadgeSize::chat).height * k);
            EXPECT_DOUBLE_EQ(l.rect(q("chat-read")).height(), kChatListMetrics.rowMarks.delivery * k);
            for (const char* key : {"title", "time", "preview", "chat-unread", "avatar"}) {
                SCOPED_TRACE(key);
                const QRectF r = l.rect(q(key));
                // A null rectangle has its top and bottom at 0 and would pass both bounds below,
                // so it is ruled out first.
                ASSERT_FALSE(r.isNull());
                EXPECT_GE(r.top(), 0);
                EXPECT_LE(r.bottom(), l.height);
            }
            // The small allowance is for rounding in the sums, not for a visible overlap.
            EXPECT_LE(l.rect(q("title")).bottom(), l.rect(q("preview")).top() + 1e-6);
        }
    }
    // The narrow desktop row shows the avatar alone, at the scale too.
    ChatTileRow row(std::make_shared<const ChatSummary>(s), drafts());
    TileContext c = desktop();
    c.scale = 1.5;
    // The width of 135 is what 90 becomes at 1.5, so the narrow form must still be chosen although
    // the row is wider in plain pixels.
    const TileLayout& narrow = measure(row, 90 * 1.5, scaledTheme(Theme::light(true), 1.5), c);
    EXPECT_TRUE(narrow.narrow);
    EXPECT_DOUBLE_EQ(narrow.rect(q("avatar")).width(), kChatListMetrics.desktopRow.avatar * 1.5);
}

TEST(ChatTileLayout, PhoneRowsByForm) {
    const Theme& theme = Theme::light(false);
    ChatSummary s = base();
    s.unreadCount = 5;
    s.mentionCount = 2;
    // One row object is measured in both forms, so a changed threeLines in the context has to be
    // enough to bring a new layout.
    ChatTileRow row(std::make_shared<const ChatSummary>(s), drafts(true));
    const struct {
        bool threeLines;
        ChatRowFormMetrics form;
    } forms[] = {
        {false, kChatListMetrics.phoneRow},
        {true, kChatListMetrics.phoneRowThreeLines},
    };
    for (const auto& [threeLines, f] : forms) {
        SCOPED_TRACE(threeLines);
        TileContext c = phone();
        c.threeLines = threeLines;
        const TileLayout& l = measure(row, 390, theme, c);
        // At scale 1 the values taken straight from the metrics are compared exactly; edges found
        // by adding or subtracting get a tolerance.
        EXPECT_EQ(l.height, f.height);
        EXPECT_EQ(l.rect(q("avatar")), QRectF(f.avatarLeft, f.avatarTop, f.avatar, f.avatar));
        EXPECT_EQ(l.rect(q("preview")).top(), f.previewTop);
        // The counter ends at the preview's end, the "@" before it.
        const QRectF unread = l.rect(q("chat-unread"));
        EXPECT_NEAR(unread.right(), 390 - f.previewEnd, 1e-6);
        EXPECT_EQ(unread.top(), f.trailingTop);
        const QRectF mention = l.rect(q("chat-mention"));
        EXPECT_NEAR(mention.right(), unread.left() - kChatListMetrics.rowMarks.mentionGap, 1e-6);
        // The places follow from one another, from the end inwards: the counter, a gap, the "@", a
        // gap, then the preview. The preview may stop earlier but may not pass that edge, or its
        // text would run under the badges.
        EXPECT_LE(l.rect(q("preview")).right(), mention.left() - kChatListMetrics.rowMarks.trailingGap + 1e-6);
        // Pinned: the capsule ends nearer the end and holds the time.
        const QRectF capsule = l.rect(q("chat-pinned"));
        EXPECT_NEAR(capsule.right(), 390 - kChatListMetrics.rowMarks.pinEnd, 1e-6);
        EXPECT_EQ(capsule.height(), kChatListMetrics.rowMarks.pinCapsuleHeight);
        // Just the centre of the time is asked to lie in the capsule, while the glyph has to fit
        // inside it whole.
        EXPECT_TRUE(capsule.contains(l.rect(q("time")).center()));
        EXPECT_TRUE(capsule.contains(l.rect(q("chat-pin-glyph"))));
        const auto& rm = kChatListMetrics.rowMarks;
        EXPECT_NEAR(l.rect(q("chat-pin-glyph")).left() - capsule.left(), rm.pinCapsuleSide, 1e-6) << "the pin at the capsule's start";
        EXPECT_NEAR(capsule.right() - l.rect(q("time")).right(), rm.pinCapsuleTimeEnd, 1e-6) << "the time before its end";
    }
}

// The two forms treat a title that is too long differently. The phone keeps the full string and
// fades it, and the desktop shortens the string itself so that it ends in U+2026. In both, the
// title has to stop a gap before the time, and each form has its own gap.
TEST(ChatTileLayout, LongTitleFadesOnPhoneAndEllipsisOnDesktop) {
    ChatSummary s = base();
    s.title = q("A very long chat title that cannot possibly fit in a narrow row at all");
    const auto chat = std::make_shared<const ChatSummary>(s);

    ChatTileRow onPhone(chat, {});
    const TileLayout& p = measure(onPhone, 300, Theme::light(false), phone());
    // titleFades and titleText are asked after measuring, because the answer depends on the room
    // the given width leaves.
    EXPECT_TRUE(onPhone.titleFades());
    EXPECT_EQ(onPhone.titleText(), s.title);
    EXPECT_LE(p.rect(q("title")).right(), p.rect(q("time")).left() - kChatListMetrics.rowMarks.titleGap + 1e-6);

    ChatTileRow onDesktop(chat, {});
    const TileLayout& d = measure(onDesktop, 300, Theme::light(true), desktop());
    EXPECT_FALSE(onDesktop.titleFades());
    EXPECT_TRUE(onDesktop.titleText().endsWith(QChar(0x2026)));
    EXPECT_LE(d.rect(q("title")).right(), d.rect(q("time")).left() - kChatListMetrics.rowMarks.titleGapDesktop + 1e-6);

    // A short title is drawn plainly.
    ChatTileRow shortRow(std::make_shared<const ChatSummary>(base()), {});
    // The returned layout is not needed; the call gives the row a measured title to ask about.
    measure(shortRow, 300, Theme::light(false), phone());
    EXPECT_FALSE(shortRow.titleFades());
    EXPECT_EQ(shortRow.titleText(), q("Anna"));
}

TEST(ChatTileLayout, MarksOfTheTitleRow) {
    ChatSummary s = base();
    s.isMuted = true;
    s.lastMessage = own(MessageStatus::read);
    ChatTileRow row(std::make_shared<const ChatSummary>(s), {});
    // The verified mark is asked for through the first of the extras, while the muted mark comes
    // from the summary's isMuted.
    const TileLayout& l = measure(row, 390, Theme::light(false), phone(), TileExtras{true, false});
    const QRectF title = l.rect(q("title"));
    const QRectF verified = l.rect(q("chat-verified"));
    const QRectF mutedMark = l.rect(q("chat-muted"));
    const ChatRowMarksMetrics& m = kChatListMetrics.rowMarks;
    // The marks stand in a chain, title, verified, muted, each placed from the right edge of the
    // one before. A wrong title width would therefore move both marks.
    EXPECT_NEAR(verified.left(), title.right() + m.verifiedGap, 1e-6);
    EXPECT_EQ(verified.size(), QSizeF(m.verified, m.verified));
    EXPECT_NEAR(mutedMark.left(), verified.right() + m.mutedGap, 1e-6);
    EXPECT_EQ(mutedMark.size(), QSizeF(m.muted, m.muted));
    // The ticks stand a gap before the time.
    EXPECT_NEAR(l.rect(q("chat-read")).right(), l.rect(q("time")).left() - m.deliveryGap, 1e-6);
    // The tick states have keys of their own, and a read message must not leave the sent one in
    // the layout as well.
    EXPECT_FALSE(l.has(q("chat-sent")));

    // The desktop row shows no muted mark: the counter's colour tells it.
    ChatTileRow onDesktop(std::make_shared<const ChatSummary>(s), {});
    EXPECT_FALSE(measure(onDesktop, 390, Theme::light(true), desktop()).has(q("chat-muted")));
}

TEST(ChatTileLayout, DesktopNarrowFormShowsAvatarAndCounter) {
    ChatSummary s = base();
    s.unreadCount = 7;
    s.lastMessage = own(MessageStatus::read);
    ChatTileRow row(std::make_shared<const ChatSummary>(s), {});
    // The limit itself already belongs to the full form: one pixel below desktopNarrowWidth is
    // narrow, and exactly that width is not.
    const struct {
        double width;
        bool narrow;
    } widths[] = {{kChatListMetrics.desktopNarrowWidth - 1, true}, {kChatListMetrics.desktopNarrowWidth, false}, {72, true}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        const TileLayout& l = measure(row, w.width, Theme::light(true), desktop());
        EXPECT_EQ(l.narrow, w.narrow);
        EXPECT_EQ(l.height, kChatListMetrics.desktopRow.height);
        const ChatRowFormMetrics& f = kChatListMetrics.desktopRow;
        // The avatar is expected at one and the same place in both forms, so it does not move when
        // the width crosses the limit.
        const QRectF avatar(f.avatarLeft, f.avatarTop, f.avatar, f.avatar);
        EXPECT_EQ(l.rect(q("avatar")), avatar);
        EXPECT_EQ(l.has(q("title")), !w.narrow);
        EXPECT_EQ(l.has(q("chat-read")), !w.narrow);
        // Without a preview to stand beside, the counter moves to the avatar: the right edges
        // meet, and its top comes from a metric of its own.
        if (w.narrow) {
            EXPECT_NEAR(l.rect(q("chat-unread")).right(), avatar.right(), 1e-6) << "at the avatar's end";
            EXPECT_EQ(l.rect(q("chat-unread")).top(), kChatListMetrics.narrowBadgeTop);
        }
    }
}

TEST(ChatTileLayout, ThreeLinePreviewBreaksAfterTheDraftLabel) {
    ChatSummary s = base();
    s.draft = draft("a draft text");
    ChatTileRow row(std::make_shared<const ChatSummary>(s), drafts());
    TileContext c = phone();
    c.threeLines = true;
    // previewLines() reports what the last measuring left in the row, so this call is needed
    // although its result is dropped.
    measure(row, 390, Theme::light(false), c);
    const auto lines = row.previewLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].front().text, q("Draft"));
    EXPECT_EQ(lines[1].front().text, q("a draft text"));
}

TEST(ChatTileLayout, LongPreviewEndsInEllipsisWithinItsRoom) {
    ChatSummary s = base();
    s.lastMessage = LastMessage{};
    // One word of 400 letters with no space to break at, so the two-line form has to split it
    // inside the word.
    s.lastMessage->text = QString(400, QLatin1Char('w'));
    for (bool threeLines : {false, true}) {
        ChatTileRow row(std::make_shared<const ChatSummary>(s), {});
        TileContext c = phone();
        c.threeLines = threeLines;
        const TileLayout& l = measure(row, 390, Theme::light(false), c);
        const auto lines = row.previewLines();
        ASSERT_EQ(lines.size(), threeLines ? 2u : 1u);
        // The sum below holds only if this is the font the row measures with, so it is taken from
        // the same chatPreview style.
        const QFontMetricsF metrics(Theme::light(false).text.chatPreview.font());
        for (const auto& line : lines) {
            double width = 0;
            for (const auto& piece : line) width += metrics.horizontalAdvance(piece.text);
            EXPECT_LE(width, l.rect(q("preview")).width() + 1e-6);
        }
        // The cut shows at the very end, in the last piece of the last line.
        EXPECT_TRUE(lines.back().back().text.endsWith(QChar(0x2026)));
    }
}

TEST(ChatTileLayout, MeasuresAgainOnlyWhenSomethingItReadsChanged) {
    auto chat = std::make_shared<const ChatSummary>(base());
    ChatTileRow row(chat, {});
    const Theme& theme = Theme::light(false);
    measure(row, 390, theme, phone());
    EXPECT_EQ(row.timeText(), q("14:00"));
    EXPECT_TRUE(row.measured());
    // The same summary object and options keep the layout.
    row.set(chat, {});
    EXPECT_TRUE(row.measured());
    // A new summary object drops it; so does releasing the row.
    ChatSummary changed = base();
    changed.unreadCount = 1;
    row.set(std::make_shared<const ChatSummary>(changed), {});
    // Dropping the layout measures nothing yet; the next layout call does that work.
    EXPECT_FALSE(row.measured());
    EXPECT_TRUE(measure(row, 390, theme, phone()).has(q("chat-unread")));
    row.release();
    EXPECT_FALSE(row.measured());
    // A new day tells the time as a weekday.
    TileContext nextDay = phone();
    nextDay.now = kNow.addDays(1);
    // The clock now stands at Thursday 15:00, 25 hours after the activity. The released row can be
    // measured again without a new set(), since it still has its summary.
    measure(row, 390, theme, nextDay);
    EXPECT_EQ(row.timeText(), q("Wed"));
}

TEST(ChatTileLayout, TimeStyleByReadState) {
    const Theme& theme = Theme::light(false);
    TileMarks read;
    TileMarks loud;
    loud.unread = loud.loud = true;
    TileMarks mutedUnread;
    mutedUnread.unread = mutedUnread.muted = true;
    EXPECT_EQ(tileTimeStyle(theme, read), theme.text.chatTime);
    EXPECT_EQ(tileTimeStyle(theme, loud), theme.text.chatTimeUnread);
    // A muted unread chat keeps the style of a read one and changes just its weight to 500; the
    // separate unread style is left to loud chats.
    EXPECT_EQ(tileTimeStyle(theme, mutedUnread), theme.text.chatTime.withWeight(500));
}

} // namespace tolm::test::tile_rows

#include "features/chat_list/tile_glyphs.h"

#include <QImage>
#include <QPainter>

namespace tolm::test::new_chat_glyph {

// A new QImage has uninitialised pixels, so without the transparent fill the alpha of places the
// glyph does not touch would be arbitrary.
QImage glyphAt(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    chatlist::paintNewChatGlyph(p, QRectF(0, 0, side, side), QColor(Qt::red));
    return image;
}

TEST(NewChatGlyph, BubbleWithATransparentPlusScalesWithItsBox) {
    const QImage small = glyphAt(24);
    const QImage large = glyphAt(48);
    // The plus at the circle's centre is cut out; the bubble beside it is filled.
    EXPECT_EQ(qAlpha(small.pixel(12, 11)), 0);
    // The points in the large image are the small one's doubled through the pixel centres: 12.5
    // and 11.5 become 25 and 23.
    EXPECT_EQ(qAlpha(large.pixel(25, 23)), 0);
    // Alpha runs to 255; asking for more than 200 leaves room for smoothed edges.
    EXPECT_GT(qAlpha(small.pixel(6, 6)), 200);
    EXPECT_GT(qAlpha(large.pixel(12, 12)), 200);
    // The tail reaches the lower start corner; the upper end corner is clear.
    EXPECT_GT(qAlpha(large.pixel(7, 41)), 100);
    EXPECT_EQ(qAlpha(large.pixel(46, 1)), 0);
    // Scaled: the large glyph's filled share matches the small one's.
    auto coverage = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
        // The result is a share from 0 to 1 in which a half-transparent pixel counts as half, so
        // images of different sizes can be compared.
        return sum / (255.0 * image.width() * image.height());
    };
    // A glyph that stayed at its small size in the doubled box would have a quarter of the share,
    // far outside this tolerance for a glyph that fills much of its box.
    EXPECT_NEAR(coverage(large), coverage(small), 0.03);
}

} // namespace tolm::test::new_chat_glyph
