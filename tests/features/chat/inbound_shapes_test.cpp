// What a message row and the chat list show for the event shapes other
// Matrix clients send: each event goes through the mapping into a painted
// row, and the row's words, marks, picture shape, place and chips are read
// back from its layout.
#include "data/matrix/mapping_fixture.h"
#include "features/chat/message_row.h"
#include "features/chat/reaction_chips.h"
#include "widgets/reaction_glyph.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tolm::test {
namespace {

using nlohmann::json;

constexpr const char* kHtml = "org.matrix.custom.html";

// The cases give body and html different markup, such as Markdown stars against strong tags. A row
// that read the plain body would show the stars and fail.
json formatted(const char* msgtype, const char* body, const char* html) {
    return {{"msgtype", msgtype}, {"body", body}, {"format", kHtml}, {"formatted_body", html}};
}

// Sender and time are the same for every event built here, so the cases differ by content and type
// alone. Pass type for events that are not ordinary room messages, such as the poll.
mx::EventPtr event(const char* id, json content, const char* type = "m.room.message") {
    return mapping::event(eventJson(QString::fromLatin1(id), kAnna, 1000, std::move(content), type));
}

// The runs of the row's text that carry a mark, as "mark \"words\"".
QStringList marksOf(const FormattedText& text) {
    QStringList out;
    for (const TextBlock& block : text.blocks())
        for (const TextRun& run : block.runs) {
            // One run can add several entries, in the order mono, bold, colour. Other styles are
            // not reported, which is why "bold and it" lists its bold run and says nothing of the
            // italic one.
            const RunStyle& s = run.style;
            if (s.code) out << QStringLiteral("mono \"%1\"").arg(run.text);
            if (s.bold) out << QStringLiteral("bold \"%1\"").arg(run.text);
            // The colour is written as six hex digits padded with zeros, so 0x0000ff reads as
            // 0000ff rather than ff.
            if (s.color) out << QStringLiteral("colour #%1 \"%2\"").arg(*s.color, 6, 16, QLatin1Char('0')).arg(run.text);
        }
    return out;
}

struct Shape {
    const char* name;
    std::vector<mx::EventPtr> events;  // newest first; the first is the one shown
    const char* shows;
};

// What the timeline and the chat list show for the first event: "no row",
// or its parts joined by " | ".
QString shownFor(const Shape& shape, QSize decodedPicture) {
    const mx::EventPtr& e = shape.events.front();
    // The redacted case ends here, before mapping, so an event that fails this check needs no row
    // at all.
    if (!matrix_service::isShownEvent(*e)) return QStringLiteral("no row");
    Room room;
    // The whole list goes along because a row can draw on its neighbours: the quote comes from the
    // event replied to and the chip from the reaction event.
    const ChatMessagePtr m = room.map(e, shape.events);
    const Theme& theme = Theme::light(true);
    bubble::RowContext ctx;
    ctx.theme = &theme;
    ctx.window = {1200, 800};
    // Gives the same decoded size for whatever picture is asked about. An empty optional means the
    // picture has not been decoded yet.
    ctx.pictureShapes = [&](const QString&) -> std::optional<QSize> { return decodedPicture; };
    bubble::MessageRow row({*m}, bubble::RunFlags{});
    // The layout read below is the result of this measuring, so it has to come first.
    row.resizeGetHeight(800, ctx);
    const bubble::RowLayout& layout = row.layout();

    QStringList parts{messageKindName(m->kind)};
    if (m->replyTo) parts << QStringLiteral("quote \"%1\"").arg(m->replyTo->text);
    if (layout.has(QStringLiteral("media"))) {
        const QRectF media = layout.rect(QStringLiteral("media"));
        // The shape is written as width over height with two decimals, so a box in the proportion
        // 800 by 600 reads 1.33:1.
        parts << QStringLiteral("picture %1:1").arg(media.width() / media.height(), 0, 'f', 2);
    }
    if (m->venue) parts << QStringLiteral("place \"%1\"").arg(m->venue->title);
    // A picture without a caption has no text here, and its expectation then has no text part.
    if (const FormattedText* text = row.text()) {
        parts << QStringLiteral("text \"%1\"").arg(text->drawnText());
        parts << marksOf(*text);
    }
    const bubble::ChipLook& look = bubble::chipLook(true);
    for (const Reaction& r : m->reactions) {
        const QRectF chip = layout.rect(QStringLiteral("reaction-") + r.key);
        // A chip is whole when its box is at least as wide as its glyph needs. This catches a long
        // text reaction squeezed into a box meant for one emoji.
        const bool whole = chip.width() >= reactionGlyphWidth(r.key, look.glyphBox, look.emojiSize);
        parts << QStringLiteral("chip \"%1\" %2").arg(r.key, whole ? QStringLiteral("whole") : QStringLiteral("cut"));
    }
    // The chat list's words are made from the event, not from the row, so the two can differ: the
    // emote's row reads "* Anna waves hello" and its list entry "waves hello".
    parts << QStringLiteral("list \"%1\"").arg(matrix_service::listTextOf(*e, m->kind));
    return parts.join(QStringLiteral(" | "));
}

TEST(InboundShapes, EachShapeShowsWhatOtherClientsShow) {
    // The description names the place, and the body is still drawn as the row's text. The list
    // text is empty for this kind.
    const json location = {
        {"msgtype", "m.location"},
        {"body", "Location geo:51.5008,-0.1247;u=35 at 2026-03-05T12:00:00.000Z"},
        {"geo_uri", "geo:51.5008,-0.1247;u=35"},
        {"org.matrix.msc3488.location", {{"uri", "geo:51.5008,-0.1247;u=35"}, {"description", "Big Ben"}}},
        {"org.matrix.msc3488.asset", {{"type", "m.pin"}}},
        {"org.matrix.msc3488.ts", 1772712000000},
        {"org.matrix.msc1767.text", "Location geo:51.5008,-0.1247;u=35 at 2026-03-05T12:00:00.000Z"}};
    // The row falls back to the top-level text, which already holds the question and the numbered
    // answers; the structured answers do not show in the expectation.
    const json poll = {
        {"org.matrix.msc3381.poll.start",
         {{"question", {{"org.matrix.msc1767.text", "Lunch?"}, {"body", "Lunch?"}, {"msgtype", "m.text"}}},
          {"kind", "org.matrix.msc3381.poll.disclosed"},
          {"max_selections", 1},
          {"answers", json::array({{{"id", "a"}, {"org.matrix.msc1767.text", "Pizza"}},
                                   {{"id", "b"}, {"org.matrix.msc1767.text", "Soup"}}})}}},
        {"org.matrix.msc1767.text", "Lunch?\n1. Pizza\n2. Soup"}};
    // The info has no w and h, so the expected 2.00:1 can come only from the decoded size of 1600
    // by 800. The body repeats a file name and is not shown as a caption.
    const json wideImage = {{"msgtype", "m.image"},
                            {"body", "wide.png"},
                            {"url", "mxc://s/wide"},
                            {"info", {{"mimetype", "image/png"}, {"size", 31337}}}};
    // With a separate filename the body is a caption, so it is drawn as text and also becomes the
    // list text. The size of 800 by 600 stated in the event wins over the decoded 1600 by 800,
    // giving 1.33:1.
    json captioned = formatted("m.image", "Look **here**", "Look <strong>here</strong>");
    captioned["filename"] = "cat.jpg";
    captioned["url"] = "mxc://s/cat";
    captioned["info"] = {{"mimetype", "image/jpeg"}, {"w", 800}, {"h", 600}, {"size", 4096}};
    // Quoted by the reply case as "Deploy at 5pm", without stars, backticks or tags. The reply's
    // own body carries no quoted lines, so the quote must be looked up from this event.
    const mx::EventPtr original =
        event("$orig", formatted("m.text", "**Deploy** at `5pm`", "<strong>Deploy</strong> at <code>5pm</code>"));
    const mx::EventPtr target = event("$t", content("Ship it?"));

    // The expectations are compared as whole strings, so a missing, extra or reordered part fails.
    // Line breaks inside the raw strings are part of the expected text, as in the poll and the
    // table.
    const Shape shapes[] = {
        {"emote", {event("$e", formatted("m.emote", "waves **hello**", "waves <strong>hello</strong>"))},
         R"(text | text "* Anna waves hello" | bold "hello" | list "waves hello")"},
        {"poll start", {event("$p", poll, "org.matrix.msc3381.poll.start")},
         R"(other | text "Lunch?
1. Pizza
2. Soup" | list "Lunch?
1. Pizza
2. Soup")"},
        {"picture without w and h", {event("$i", wideImage)}, R"(image | picture 2.00:1 | list "")"},
        {"inline code", {event("$c", formatted("m.text", "run `ls -la` now", "run <code>ls -la</code> now"))},
         R"(text | text "run ls -la now" | mono "ls -la" | list "run ls -la now")"},
        {"table",
         {event("$tb", formatted("m.text", "| Name | Age |\n| --- | --- |\n| Ann | 30 |",
                                 "<table>\n<thead>\n<tr>\n<th>Name</th>\n<th>Age</th>\n</tr>\n</thead>\n<tbody>\n"
                                 "<tr>\n<td>Ann</td>\n<td>30</td>\n</tr>\n</tbody>\n</table>\n"))},
         R"(text | text "Name | Age
Ann | 30" | bold "Name" | bold "Age" | list "Name | Age
Ann | 30")"},
        {"redacted", {redacted(event("$r", content("secret")))}, "no row"},
        {"notice", {event("$n", formatted("m.notice", "Build **passed**", "Build <strong>passed</strong>"))},
         R"(text | text "Build passed" | bold "passed" | list "Build passed")"},
        {"location", {event("$l", location)},
         R"(location | place "Big Ben" | text "Location geo:51.5008,-0.1247;u=35 at 2026-03-05T12:00:00.000Z" | list "")"},
        {"long text reaction", {target, reaction("$x", "$t", kBoris, 2000, "Agreed, ship it")},
         R"(text | text "Ship it?" | chip "Agreed, ship it" whole | list "Ship it?")"},
        {"reply without fallback", {event("$re", withReplyTo(content("ok"), "$orig")), original},
         R"(text | quote "Deploy at 5pm" | text "ok" | list "ok")"},
        {"formatted preview",
         {event("$f", formatted("m.text", "**bold** and _it_", "<strong>bold</strong> and <em>it</em>"))},
         R"(text | text "bold and it" | bold "bold" | list "bold and it")"},
        {"caption", {event("$cap", captioned)},
         R"(image | picture 1.33:1 | text "Look here" | bold "here" | list "Look here")"},
        {"font colour",
         {event("$col", formatted("m.text", "red text", "<font data-mx-color=\"#ff0000\">red</font> text"))},
         R"(text | text "red text" | colour #ff0000 "red" | list "red text")"},
    };
    // The same decoded size goes to each case, and shape.name says which one failed.
    for (const Shape& shape : shapes)
        EXPECT_EQ(shownFor(shape, QSize(1600, 800)), QString::fromUtf8(shape.shows)) << shape.name;
}

// Until its picture is decoded, a picture without a size keeps the square.
TEST(InboundShapes, APictureWithoutSizeIsSquareUntilItsBytesTellTheShape) {
    const Shape shape{"picture", {event("$i", {{"msgtype", "m.image"}, {"body", "a.png"}, {"url", "mxc://s/a"}})}, ""};
    Room room;
    // No other events are passed, since a lone picture has nothing to look up.
    const ChatMessagePtr m = room.map(shape.events.front());
    const Theme& theme = Theme::light(true);
    bubble::RowContext ctx;
    ctx.theme = &theme;
    ctx.window = {1200, 800};
    // The lambda captures this by reference, so assigning it later changes what the same context
    // answers, as when a download finishes.
    std::optional<QSize> decoded;
    ctx.pictureShapes = [&](const QString&) { return decoded; };
    bubble::MessageRow row({*m}, bubble::RunFlags{});
    row.resizeGetHeight(800, ctx);
    const QRectF square = row.layout().rect(QStringLiteral("media"));
    EXPECT_NEAR(square.width(), square.height(), 0.5);
    // 600 by 1200 is half as wide as high, far enough from the square to show that the row was
    // measured again.
    decoded = QSize(600, 1200);
    row.resizeGetHeight(800, ctx);  // the same width: the learnt shape alone measures again
    const QRectF tall = row.layout().rect(QStringLiteral("media"));
    EXPECT_NEAR(tall.width() / tall.height(), 0.5, 0.01);
}

} // namespace
} // namespace tolm::test
