// Event-to-message mapping over an open chat's window: 2,000 messages of mixed
// kinds, 30 % with reactions, 10 % edited, 20 % replies to earlier messages.
// The full rebuild (memo, filters, echoes) belongs to the timeline; these
// figures are the mapping's share: a whole window, and one new event.
#include "data/bridges/bridge.h"
#include "data/matrix/message_mapping.h"
#include "matrix_client/event.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <random>
#include <string>
#include <vector>

using nlohmann::json;
using namespace tolm;

namespace {

// The room id goes into the JSON, into Event::fromJson and into the mapping context, so all three
// name the same room.
const QString kRoom = QStringLiteral("!room:example.org");
// The first sender is also ownUserId in contextFor, so about a sixth of the messages are the
// user's own. The two telegram ids take part in both contexts, with and without a bridge room.
const char* const kSenders[] = {"@me:example.org", "@alice:example.org", "@bob:example.org", "@carol:example.org",
                                "@telegram=_1001:example.org", "@telegram=_1002:example.org"};
const char* const kKeys[] = {"👍", "❤️", "😂", "🔥", "🎉"};

json eventJson(const std::string& id, const char* sender, qint64 ts, json content, const char* type = "m.room.message") {
    return {{"type", type}, {"event_id", id}, {"sender", sender}, {"origin_server_ts", ts},
            {"room_id", kRoom.toStdString()}, {"content", std::move(content)}};
}

// One draw from 0 to 99 picks the kind, and the tests run in ascending order, so a kind's share is
// the gap between its limit and the one before: 45 % plain text, 15 % formatted, 15 % images, 5 %
// files, 5 % voice, 7 % video, 4 % locations, 4 % notices. A pick of 83 fails "< 80", passes "<
// 85" and gives a voice message. Every branch sets a string "body", which makeWindow relies on
// when it builds replies.
json contentOf(int i, std::mt19937& random) {
    const int pick = int(random() % 100);
    const std::string n = std::to_string(i);
    if (pick < 45) return {{"msgtype", "m.text"}, {"body", "Message number " + n + ", see https://example.com/p/" + n}};
    if (pick < 60)
        return {{"msgtype", "m.text"},
                {"body", "Formatted " + n + " with a secret"},
                {"format", "org.matrix.custom.html"},
                {"formatted_body", "<b>Formatted</b> " + n + " with a <span data-mx-spoiler>secret</span>"},
                {"m.mentions", {{"user_ids", {"@alice:example.org"}}}}};
    if (pick < 75)
        return {{"msgtype", "m.image"}, {"body", "photo " + n}, {"filename", "IMG_" + n + ".jpg"},
                {"url", "mxc://example.org/img" + n},
                {"info", {{"w", 1280}, {"h", 960}, {"size", 234567}, {"mimetype", "image/jpeg"},
                          {"thumbnail_url", "mxc://example.org/th" + n}}}};
    if (pick < 80)
        return {{"msgtype", "m.file"}, {"body", "report" + n + ".pdf"}, {"filename", "report" + n + ".pdf"},
                {"info", {{"size", 12345}, {"mimetype", "application/pdf"}}}};
    if (pick < 85) {
        json wave = json::array();
        // These 64 draws come from the shared generator, so a voice message shifts all the random
        // choices after it. Changing their number changes the rest of the window.
        for (int k = 0; k < 64; ++k) wave.push_back(int(random() % 1024));
        return {{"msgtype", "m.audio"}, {"body", "Voice message"}, {"org.matrix.msc3245.voice", json::object()},
                {"org.matrix.msc1767.audio", {{"duration", 5300}, {"waveform", wave}}},
                {"info", {{"mimetype", "audio/ogg"}, {"size", 9000}}}};
    }
    if (pick < 92)
        return {{"msgtype", "m.video"}, {"body", "clip" + n + ".mp4"},
                {"info", {{"w", 720}, {"h", 1280}, {"duration", 12000}, {"mimetype", "video/mp4"}}}};
    if (pick < 96) return {{"msgtype", "m.location"}, {"body", "Here"}, {"geo_uri", "geo:55.75,37.61"}};
    return {{"msgtype", "m.notice"}, {"body", "A notice " + n}};
}

struct Fixture {
    std::vector<mx::EventPtr> events;  // newest first, relations included
    std::map<QString, matrix_service::RoomMemberView> members;
    int messages = 0;
};

// The seed is fixed, so every run maps the same window and figures can be compared between builds.
// Adding, removing or reordering a draw gives a different window and breaks comparison with
// earlier figures.
Fixture makeWindow(int count) {
    std::mt19937 random(11);
    Fixture f;
    for (const char* s : kSenders) f.members[QString::fromLatin1(s)] = {QString::fromLatin1(s).mid(1, 5), QStringLiteral("mxc://example.org/av")};
    std::vector<mx::EventPtr> oldestFirst;
    qint64 ts = 1'700'000'000'000;
    for (int i = 0; i < count; ++i) {
        const std::string id = "$m" + std::to_string(i);
        const char* sender = kSenders[random() % std::size(kSenders)];
        json c = contentOf(i, random);
        // The first message has nothing to reply to, and a remainder by zero would be undefined.
        // For later ones the target index lies between 0 and i - 1, so a reply points to an older
        // message that is in the window.
        if (i > 0 && random() % 100 < 20) {
            const std::string target = "$m" + std::to_string(int(random() % unsigned(i)));
            c["m.relates_to"] = {{"m.in_reply_to", {{"event_id", target}}}};
            // The quoted line and the blank line form the reply fallback, so the mapping has one
            // to deal with as in real replies.
            c["body"] = "> <@alice:example.org> earlier\n\n" + c["body"].get<std::string>();
        }
        // The clock only moves forward, so time order and list order agree. A message at T with an
        // edit and two reactions puts those at T+10, T+20 and T+30, and the next message at
        // T+1030.
        oldestFirst.push_back(mx::Event::fromJson(eventJson(id, sender, ts += 1000, c), kRoom));
        ++f.messages;
        if (random() % 100 < 10) {
            // The edit has the original's sender and an id of its own, "$m7e" for "$m7". It is
            // text whatever the original's kind was, and it is not counted in messages.
            json edit = {{"msgtype", "m.text"}, {"body", "* edited " + id},
                         {"m.new_content", {{"msgtype", "m.text"}, {"body", "edited " + id}}},
                         {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", id}}}};
            oldestFirst.push_back(mx::Event::fromJson(eventJson(id + "e", sender, ts += 10, edit), kRoom));
        }
        if (random() % 100 < 30) {
            // One to four reactions with independent senders and keys, so the same person can
            // react twice with the same key.
            const int reactions = 1 + int(random() % 4);
            for (int r = 0; r < reactions; ++r) {
                json rel = {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", id},
                                              {"key", kKeys[random() % std::size(kKeys)]}}}};
                oldestFirst.push_back(mx::Event::fromJson(
                    eventJson(id + "r" + std::to_string(r), kSenders[random() % std::size(kSenders)], ts += 10, rel,
                              "m.reaction"),
                    kRoom));
            }
        }
    }
    // Events were made oldest first so that replies could point backwards; the window wants them
    // newest first.
    f.events.assign(oldestFirst.rbegin(), oldestFirst.rend());
    return f;
}

// The returned context keeps a reference to the fixture inside its member lookup, so the fixture
// must outlive the context and any mapper built from it. The callers here pass the static window.
matrix_service::MappingContext contextFor(const Fixture& f, bool telegram) {
    matrix_service::MappingContext c;
    c.roomId = kRoom;
    c.ownUserId = QStringLiteral("@me:example.org");
    c.ownServerName = QStringLiteral("example.org");
    if (telegram) {
        const BridgeTable table(QStringLiteral("example.org"));
        BridgeRoom room;
        room.bridge = *table.of(ChatNetwork::telegram);
        room.network = ChatNetwork::telegram;
        room.portalId = QStringLiteral("chat:555");
        room.receiver = QStringLiteral("1001");
        c.bridgeRoom = room;
    }
    c.member = [&f](const QString& id) -> std::optional<matrix_service::RoomMemberView> {
        auto it = f.members.find(id);
        if (it == f.members.end()) return std::nullopt;
        return it->second;
    };
    // No saved names and no dropped ids: these two callbacks cost next to nothing and leave the
    // figures to the mapping.
    c.savedName = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    c.dropped = [](const QString&) { return false; };
    // A fixed time instead of the real clock keeps runs alike. It is later than every event of the
    // window, which starts at 1'700'000'000'000 and spans well under an hour.
    c.nowMs = 1'800'000'000'000;
    return c;
}

// Built on the first call and then shared by all benchmarks here, so they measure the same events.
// The callers fetch it before their timed loop, which keeps the building out of the figures.
const Fixture& window2000() {
    static const Fixture f = makeWindow(2000);
    return f;
}

// The index, the mapper and the quoted events are made before the loop and are not timed. The same
// quoted object serves all iterations, so what one pass leaves in it is there for the next.
void mapAll(benchmark::State& state, bool telegram) {
    const Fixture& f = window2000();
    const matrix_service::EventWindow window(f.events);
    const matrix_service::MessageMapper mapper(contextFor(f, telegram));
    matrix_service::QuotedEvents quoted;
    for (auto _ : state) {
        for (const auto& e : f.events) {
            // Edits and reactions are in the list too, so the cost of this test on them is part of
            // the measured time.
            if (!matrix_service::isShownEvent(*e)) continue;
            benchmark::DoNotOptimize(mapper.message(e, &window, &quoted));
        }
    }
    state.counters["messages"] = f.messages;
    // The rate is messages times iterations over time, and kInvert turns it into time per message:
    // 2,000 messages in 4 ms give 500,000 per second, shown as 2 microseconds.
    state.counters["per_message"] =
        benchmark::Counter(f.messages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every message of the window mapped once: a rebuild with no kept messages.
void BM_MapWindow(benchmark::State& state) { mapAll(state, false); }
BENCHMARK(BM_MapWindow)->Unit(benchmark::kMillisecond);

// The same window in a Telegram portal (bridge keys, ghost tests).
void BM_MapWindowTelegramPortal(benchmark::State& state) { mapAll(state, true); }
BENCHMARK(BM_MapWindowTelegramPortal)->Unit(benchmark::kMillisecond);

// One new event on top of the window: what the mapping adds to a rebuild when
// every older message is served by the timeline's memo. The new message
// replies to an old one and carries a reaction, so the lookups run.
void BM_MapOneNewEvent(benchmark::State& state) {
    const Fixture& f = window2000();
    // A copy of the list, because the shared window must stay as it is for the other benchmarks.
    std::vector<mx::EventPtr> events = f.events;
    json c = {{"msgtype", "m.text"}, {"body", "> <@alice:example.org> earlier\n\nthe newest one https://example.com"},
              {"m.relates_to", {{"m.in_reply_to", {{"event_id", "$m10"}}}}}};
    const auto newest = mx::Event::fromJson(eventJson("$new", "@alice:example.org", 1'800'000'000'000, c), kRoom);
    json rel = {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", "$new"}, {"key", "👍"}}}};
    // The message goes in first and its reaction then goes in front of it, which leaves the
    // reaction at index 0 and the message at index 1, still newest first.
    events.insert(events.begin(), newest);
    events.insert(events.begin(),
                  mx::Event::fromJson(eventJson("$newr", "@me:example.org", 1'800'000'000'001, rel, "m.reaction"), kRoom));
    const matrix_service::EventWindow window(events);
    const matrix_service::MessageMapper mapper(contextFor(f, false));
    matrix_service::QuotedEvents quoted;
    // One message is mapped per iteration; building the index over the whole window stays outside
    // the loop.
    for (auto _ : state) benchmark::DoNotOptimize(mapper.message(newest, &window, &quoted));
}
BENCHMARK(BM_MapOneNewEvent)->Unit(benchmark::kMicrosecond);

// Indexing the relations of a plain event list (the open timeline does this
// itself; lists from search and history pages use the window).
void BM_IndexWindow(benchmark::State& state) {
    const Fixture& f = window2000();
    // A temporary index is built and destroyed in each iteration, so both are timed. The events
    // counter is larger than 2,000 because edits and reactions are indexed too: with these shares
    // about 3,700 are expected.
    for (auto _ : state) benchmark::DoNotOptimize(matrix_service::EventWindow(f.events));
    state.counters["events"] = double(f.events.size());
}
BENCHMARK(BM_IndexWindow)->Unit(benchmark::kMillisecond);

} // namespace
