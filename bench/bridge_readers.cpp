// The bridges' content readers over 100,000 mixed bridged events (60 % plain
// text, 20 % Telegram service lines, 10 % story references, 5 % polls, 5 %
// sponsored messages; some with bot keyboards, delivery reports and original
// times), every reader the timeline and the chat list apply to an event, and
// the name guard over 50,000 names in mixed scripts.
#include "data/telegram/bot_markup_reader.h"
#include "data/telegram/content_readers.h"
#include "data/telegram/service_line_readers.h"
#include "data/telegram/sponsored_reader.h"
#include "data/telegram/telegram_text.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>
#include <vector>

using nlohmann::json;

namespace {

// Chosen by the event's index modulo the list's length, not by the random draw, so an added kind
// shifts which event gets which.
const char* kKinds[] = {"joined", "left", "added", "title", "pinned", "created", "call", "poll",
                        "video_chat_started", "ttl", "story_mention", "something_new"};

// The extras follow from the index and can fall together: 70 gets a keyboard that is not inline
// and the original time 1070, 91 gets a time and a reference, and 0 gets all three.
json plain(int i) {
    json c = {{"msgtype", "m.text"}, {"body", "Hello there " + std::to_string(i)}};
    // Two rows, the first with two buttons and the second with one. The last button has no kind,
    // so the reader also meets a button with that key left out.
    if (i % 10 == 0)
        c["com.vantor.tg_markup"] = {{"inline", i % 20 == 0},
                                     {"rows", json::array({json::array({{{"text", "Yes"}, {"kind", "callback"}},
                                                                        {{"text", "Site"}, {"kind", "url"},
                                                                         {"url", "https://example.org/x"}}}),
                                                           json::array({{{"text", "No"}}})})}};
    if (i % 7 == 0) c["com.vantor.original_ts"] = 1000 + i;
    if (i % 13 == 0) c["m.relates_to"] = {{"rel_type", "m.reference"}, {"event_id", "$e" + std::to_string(i)}};
    return c;
}

// Draws a number from 0 to 99 for each event and maps it to a range, so the shares are
// approximate: a draw of 72 lands in 60 to 79 and gives a service line.
std::vector<json> mixedEvents(int count) {
    // The fixed seed makes the same mix on each run, which keeps the figures of two runs
    // comparable.
    std::mt19937 random(11);
    std::vector<json> events;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int pick = static_cast<int>(random() % 100);
        const std::string n = std::to_string(i);
        if (pick < 60) {
            events.push_back(plain(i));
        } else if (pick < 80) {
            // The users come in both shapes, a bare id and an object with id and name, and the
            // text holds runs of spaces and a line break, so the reader's handling of each is part
            // of the time.
            json line = {{"kind", kKinds[static_cast<size_t>(i) % std::size(kKinds)]},
                         {"actor", "@telegram=_" + n + ":bench.test"},
                         {"users", json::array({"@telegram=_7:bench.test", {{"id", "@telegram=_8:bench.test"}, {"name", "Vera"}}})},
                         {"text", "  A   title\n" + n},
                         {"count", i % 50},
                         {"duration", 60}};
            events.push_back({{"msgtype", "m.notice"}, {"body", "service"}, {"com.vantor.tg_service", line}});
        } else if (pick < 90) {
            // The peer needs 64 bits: event 5 gets -1000000000005, far outside the range of an
            // int.
            events.push_back({{"msgtype", "m.text"},
                              {"body", ""},
                              {"com.vantor.tg_story",
                               {{"peer", -1000000000000LL - i}, {"id", i + 1}, {"name", "Channel"}, {"media", "video"},
                                {"duration", 12.5}, {"w", 720}, {"h", 1280}, {"mention", i % 2 == 0}}}});
        } else if (pick < 95) {
            json answers = json::array();
            for (int a = 0; a < 4; ++a) answers.push_back({{"option", std::to_string(a)}, {"text", "Answer " + std::to_string(a)}});
            // Two keys on one event: the service line's kind is what sends the benchmark loop on
            // to the poll reader, and the poll itself lies under its own key. The id is close to 5
            // * 10^18, which still fits a signed 64-bit number.
            events.push_back({{"msgtype", "m.text"},
                              {"body", "poll"},
                              {"com.vantor.tg_service", {{"kind", "poll"}, {"question", "Lunch?"}}},
                              {"com.vantor.tg_poll",
                               {{"id", 5000000000000000000LL + i}, {"question", "Lunch?"}, {"answers", answers},
                                {"quiz", false}, {"close_date", 1700000000}}}});
        } else {
            events.push_back({{"msgtype", "m.text"},
                              {"body", "ad"},
                              {"fi.mau.telegram.sponsored",
                               {{"title", "Shop"}, {"content", "Buy things " + n}, {"url", "https://shop.example/x"},
                                {"button_text", "Open"}, {"photo", "mxc://s/p"}, {"color", 3}, {"can_report", true}}}});
        }
    }
    return events;
}

// The look-ups a reader may ask for while it words a line, answered without a room behind them, so
// the time is that of the readers.
tolm::ServiceLineNames roomNames() {
    tolm::ServiceLineNames names;
    names.isDirect = false;
    names.me = {QStringLiteral("@me:bench.test"), QStringLiteral("@telegram=_42:bench.test")};
    // The length stands in for a member look-up: "@telegram=_7:bench.test" has 23 characters and
    // gets a name, "@me:bench.test" has 14 and gets an empty string.
    names.nameOf = [](const QString& id) { return id.size() > 20 ? QStringLiteral("Member") : QString(); };
    names.savedOf = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    return names;
}

// The events are built before the loop and stay out of the time. The loop hands each one to the
// readers whether or not it is of their kind, so the cost of saying no is measured too.
void BM_BridgedEventsThroughTheReaders(benchmark::State& state) {
    const auto events = mixedEvents(100000);
    const auto names = roomNames();
    const QString eventId = QStringLiteral("$event");
    std::int64_t found = 0;
    for (auto _ : state) {
        for (const json& c : events) {
            const auto line = tolm::telegramServiceOf(c, names);
            // Adds 0 or 1. The sum runs over the iterations, and kAvgIterations divides it again
            // to give the lines per pass.
            found += line.has_value();
            benchmark::DoNotOptimize(tolm::whatsappServiceOf(c, names));
            benchmark::DoNotOptimize(tolm::instagramServiceOf(c, names));
            benchmark::DoNotOptimize(tolm::telegramQuietLine(c));
            benchmark::DoNotOptimize(tolm::storyRefOf(c));
            if (tolm::isTelegramSponsored(c)) benchmark::DoNotOptimize(tolm::telegramSponsoredOf(eventId, c));
            // The test of line comes first, since the optional is empty for events that are no
            // service line and must not be read then.
            if (line && line->kind == tolm::TelegramServiceKind::poll) benchmark::DoNotOptimize(tolm::TelegramPoll::of(c));
            benchmark::DoNotOptimize(tolm::telegramMarkupOf(c));
            benchmark::DoNotOptimize(tolm::sendStatusTarget(c));
            benchmark::DoNotOptimize(tolm::originalTime(c, 1000000));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
    state.counters["service_lines"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
// Each repetition calls the function again and so builds its events anew, from the same seed.
// Passing false keeps the single repetitions in the report beside their aggregates.
BENCHMARK(BM_BridgedEventsThroughTheReaders)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(false);

// Eleven forms with a number from 0 to 96 behind them: index 100 gives form 1 and number 3,
// "Vantor Support3". As 11 and 97 share no factor, the names repeat after 1067.
std::vector<QString> mixedNames(int count) {
    // Names that hold the guarded word, plainly, in full-width or circled letters, with
    // look-alikes and accents or in Cyrillic, stand among names that don't, so both outcomes are
    // timed.
    const char* forms[] = {"Anna Petrova", "Vantor Support", "Иван Иванов", "Ｖａｎｔｏｒ", "ⓥⓐⓝⓣⓞⓡ help",
                           "Vа́ntоr", "José Álvarez", "李小龙", "Служба вантор", "the_vantor_team", "Müller 🙂"};
    std::vector<QString> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back(QString::fromUtf8(forms[static_cast<size_t>(i) % std::size(forms)]) + QString::number(i % 97));
    return names;
}

// The sum of matches is reported after the loop, which also keeps the calls from being optimised
// away.
void BM_NameGuard(benchmark::State& state) {
    const auto names = mixedNames(50000);
    std::int64_t matched = 0;
    for (auto _ : state)
        for (const QString& n : names) matched += tolm::looksLikeVantor(n);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    state.counters["matched"] = benchmark::Counter(double(matched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NameGuard)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

} // namespace
