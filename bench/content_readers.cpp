// Message content readers and the formatted-body reader on a realistic mix of
// events, and on hostile bodies that must stay fast.
#include "content/link_preview.h"
#include "content/message_content.h"
#include "content/message_copy.h"
#include "content/message_html.h"
#include "content/shared_contact.h"
#include "content/spoiler_text.h"
#include "content/text_entities.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>
#include <vector>

using nlohmann::json;

namespace {

// Type and content are kept apart because some readers take both and others, such as captionOf,
// only the content.
struct Event {
    QString type;
    json content;
};

// 20 % formatted, 5 % with spoilers, 10 % replies; the rest plain texts and
// media with captions.
std::vector<Event> mixedEvents(int count) {
    // The seed is fixed and the numbers are taken by plain remainder, not through a library
    // distribution, whose results may differ between standard libraries, so every run reads the
    // same events.
    std::mt19937 random(7);
    std::vector<Event> events;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // One draw picks one kind: 0 to 19 formatted, 20 to 24 spoiler, 25 to 34 reply, 35 to 44
        // image, and 45 to 99 keeps the plain text set below.
        const int pick = static_cast<int>(random() % 100);
        json c = {{"msgtype", "m.text"}, {"body", "Hello there, see https://example.com/page?id=" + std::to_string(i)}};
        if (pick < 20) {
            c["format"] = "org.matrix.custom.html";
            c["formatted_body"] = "<p><b>Hello</b> <i>there</i>, see <a href=\"https://example.com/page\">the page</a></p>"
                                  "<ul><li>one</li><li>two <code>x</code></li></ul><blockquote>quoted</blockquote>";
        } else if (pick < 25) {
            c["body"] = "the end is near";
            c["format"] = "org.matrix.custom.html";
            c["formatted_body"] = "the end <span data-mx-spoiler>is near</span>";
        } else if (pick < 35) {
            // The Matrix reply fallback: quoted lines, a blank line, then the answer. The relation
            // set next is what marks the event as a reply.
            c["body"] = "> <@alice:example.org> earlier words\n> second line\n\nmy answer";
            c["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$event" + std::to_string(i)}}}};
        } else if (pick < 45) {
            // The whole content is replaced, so the link text is gone. The body is a caption here
            // because a different filename stands beside it.
            c = {{"msgtype", "m.image"}, {"body", "a caption"}, {"filename", "IMG_1.jpg"},
                 {"com.vantor.album", {{"id", "0123456789abcdef0123456789abcdef"}, {"index", 0}, {"count", 2}}}};
        }
        events.push_back({QStringLiteral("m.room.message"), std::move(c)});
    }
    return events;
}

void BM_MixedEvents(benchmark::State& state) {
    const auto events = mixedEvents(100000);
    for (auto _ : state) {
        for (const Event& e : events) {
            // The kind is worked out once for each event and handed to announcedText below, so its
            // cost is counted once.
            const auto kind = tolm::messageKindOf(e.type, e.content, false, false, false);
            benchmark::DoNotOptimize(tolm::textWithoutReply(e.type, e.content));
            benchmark::DoNotOptimize(tolm::captionOf(e.content));
            benchmark::DoNotOptimize(tolm::forwardOf(e.content));
            benchmark::DoNotOptimize(tolm::albumOf(e.content));
            benchmark::DoNotOptimize(tolm::SharedContact::of(e.content));
            benchmark::DoNotOptimize(tolm::bridgedLinkPreviewOf(e.content));
            benchmark::DoNotOptimize(tolm::announcedText(e.type, e.content, kind));
            // Only the formatted and spoiler events carry a formatted body, about a quarter of the
            // mix, so the HTML parser's share of the time follows that proportion.
            if (auto html = tolm::formattedHtmlOf(e.content)) benchmark::DoNotOptimize(tolm::parseMessageHtml(*html));
        }
    }
    // Counts events, not reader calls: three passes over 100,000 events make 300,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
BENCHMARK(BM_MixedEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

QString nestedLists() {
    QString s;
    // Nothing is closed, so each list opens inside the item before it: 8,000 rounds leave 16,000
    // elements open, and code that recursed once per level would go that deep.
    for (int i = 0; i < 8000; ++i) s += QStringLiteral("<ul><li>item ");
    return s;
}

QString crlfReply() {
    QString s = QStringLiteral("> <@a:s> x\r\n");
    // The blank line that would end the quote never comes, so a search for it runs through all
    // 20,000 quoted lines, with CRLF ends, before it can give up.
    for (int i = 0; i < 20000; ++i) s += QStringLiteral("> \r\n");
    return s + QStringLiteral("no blank line");
}

QString linkLike() {
    // Each 35-character piece mixes an address with three opening brackets and one closing, a
    // mail-like part, a hashtag, a mention and a slash word. Size is checked before adding, so the
    // text ends just past 64 K, at 65,555 characters.
    QString s;
    while (s.size() < 64 * 1024) s += QStringLiteral("https://a.b/(((x.y.z@q.r #t @u /c) ");
    return s;
}

// The letters at both ends keep the 61,440 spaces from being trimmed away. A pattern that retried
// from every space would need about 1.9 billion steps, so quadratic work shows at once.
QString whiteSpace() { return QStringLiteral("a") + QString(60 * 1024, QLatin1Char(' ')) + QStringLiteral("b"); }

void BM_NestedListsHtml(benchmark::State& state) {
    const QString body = nestedLists();
    for (auto _ : state) benchmark::DoNotOptimize(tolm::parseMessageHtml(body));
}
BENCHMARK(BM_NestedListsHtml)->Unit(benchmark::kMillisecond);

// Formatting elements closed by another element's end tag are opened again
// by the parser when text follows: the nesting grows without nested tags.
void BM_MisnestedFormattingHtml(benchmark::State& state) {
    QString body;
    // The differing x values matter: HTML parsers keep at most three identical formatting elements
    // for reopening, but these all count as different. Each "t" reopens every <b> so far, so the
    // nesting grows by one a round, to 3,000.
    for (int i = 0; i < 3000; ++i) body += QStringLiteral("<div><b x=%1></div>t").arg(i);
    for (auto _ : state) benchmark::DoNotOptimize(tolm::parseMessageHtml(body));
}
BENCHMARK(BM_MisnestedFormattingHtml)->Unit(benchmark::kMillisecond);

void BM_CrlfReplyFallback(benchmark::State& state) {
    // The text is turned into UTF-8 because that is what the JSON library stores.
    const json content = {{"body", crlfReply().toStdString()},
                          {"m.relates_to", {{"m.in_reply_to", {{"event_id", "$e"}}}}}};
    for (auto _ : state) benchmark::DoNotOptimize(tolm::textWithoutReply(QStringLiteral("m.room.message"), content));
}
BENCHMARK(BM_CrlfReplyFallback)->Unit(benchmark::kMillisecond);

void BM_LinkLikeText(benchmark::State& state) {
    const QString text = linkLike();
    // The argument turns both link options on or off together. firstLinkOf doesn't take them, so
    // it adds the same work to both results.
    const bool desktop = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolm::linkifyText(text, {desktop, desktop}));
        benchmark::DoNotOptimize(tolm::firstLinkOf(text));
    }
}
BENCHMARK(BM_LinkLikeText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LinkLikeHtml(benchmark::State& state) {
    const QString text = linkLike();
    // The text has no tags or entities, so the parser sees one long run and the link options do
    // the rest.
    for (auto _ : state) benchmark::DoNotOptimize(tolm::parseMessageHtml(text, {true, true}));
}
BENCHMARK(BM_LinkLikeHtml)->Unit(benchmark::kMillisecond);

void BM_LinkLikeEntities(benchmark::State& state) {
    const QString text = linkLike();
    for (auto _ : state) benchmark::DoNotOptimize(tolm::findTextEntities(text, true));
}
BENCHMARK(BM_LinkLikeEntities)->Unit(benchmark::kMillisecond);

void BM_WhiteSpaceHtml(benchmark::State& state) {
    const QString text = whiteSpace();
    for (auto _ : state) benchmark::DoNotOptimize(tolm::parseMessageHtml(text));
}
BENCHMARK(BM_WhiteSpaceHtml)->Unit(benchmark::kMillisecond);

void BM_WhiteSpacePreview(benchmark::State& state) {
    const QString text = whiteSpace() + QStringLiteral("\n");
    for (auto _ : state) benchmark::DoNotOptimize(tolm::copyReplyPreview(text));
}
BENCHMARK(BM_WhiteSpacePreview)->Unit(benchmark::kMillisecond);

void BM_WhiteSpaceSpoiler(benchmark::State& state) {
    // The span puts the whole run of spaces inside the spoiler, while the plain body is a single
    // letter, so the time is spent on the HTML.
    const QString html = QStringLiteral("<span data-mx-spoiler>") + whiteSpace() + QStringLiteral("</span>");
    for (auto _ : state) benchmark::DoNotOptimize(tolm::maskSpoilers(QStringLiteral("x"), html));
}
BENCHMARK(BM_WhiteSpaceSpoiler)->Unit(benchmark::kMillisecond);

void BM_WhiteSpaceEntities(benchmark::State& state) {
    const QString text = whiteSpace();
    // This times linkifyText with both options on; findTextEntities is timed on the link-like text
    // above.
    for (auto _ : state) benchmark::DoNotOptimize(tolm::linkifyText(text, {true, true}));
}
BENCHMARK(BM_WhiteSpaceEntities)->Unit(benchmark::kMillisecond);

} // namespace
