// A chat's shared media and links: which tab a message falls in, the
// addresses found in a text, and pages read from a scripted history.

#include "service_fixture.h"

#include "data/matrix/shared_media.h"
#include "data/shared_media.h"

#include <QUrlQuery>

namespace tolm::test::shared_media_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!media:hs.test");
// Holds the room id percent-encoded, as it stands in the request path: ! becomes %21 and the colon
// %3A. It must stay in step with kRoom.
const QString kMessages = QStringLiteral("/_matrix/client/v3/rooms/%21media%3Ahs.test/messages");
const QString kOther = QStringLiteral("@other:hs.test");

// The kind decides first, and text matters for plain text messages alone: a sticker or location
// that carries an address gets no tab. A gif without an attachment gets none either, although its
// text is an address. The scheme may be in capitals, but a bare host such as example.org is not a
// link.
TEST(SharedKinds, EachKindFallsInItsTab) {
    struct Case {
        MessageKind kind;
        bool attachment;
        const char* text;
        std::optional<SharedKind> tab;
    };
    const std::vector<Case> cases = {
        {MessageKind::image, true, "", SharedKind::media},
        {MessageKind::video, true, "", SharedKind::media},
        {MessageKind::roundVideo, true, "", SharedKind::media},
        {MessageKind::gif, true, "", SharedKind::media},
        {MessageKind::gif, false, "https://media.klipy.com/a.mp4", std::nullopt},
        {MessageKind::file, true, "", SharedKind::files},
        {MessageKind::audio, true, "", SharedKind::files},
        {MessageKind::voice, true, "", SharedKind::voice},
        {MessageKind::text, false, "see HTTPS://Example.org/x", SharedKind::links},
        {MessageKind::text, false, "no address here, example.org", std::nullopt},
        {MessageKind::sticker, true, "https://x.org", std::nullopt},
        {MessageKind::location, false, "https://maps.example.org", std::nullopt},
    };
    for (const auto& c : cases) {
        ChatMessage m;
        m.kind = c.kind;
        m.text = QString::fromUtf8(c.text);
        // An empty Attachment is enough here: the tab depends on there being one, not on its
        // contents.
        if (c.attachment) m.attachment = Attachment{};
        EXPECT_EQ(sharedKindOf(m), c.tab) << int(c.kind) << " " << c.text;
    }
}

// Links come back as written, with their case kept and repeats included. A double quote, a closing
// angle bracket and a no-break space each end an address, while a closing parenthesis stays part
// of it. A scheme with one slash, or with nothing after its two slashes, gives no link, and
// letters outside ASCII are accepted.
TEST(SharedKinds, AddressesEndAtWhiteSpaceAndTheThreeSigns) {
    struct Case {
        const char* text;
        std::vector<QString> links;
    };
    const std::vector<Case> cases = {
        {"HTTP://A.example/Path?q=1 next", {QStringLiteral("HTTP://A.example/Path?q=1")}},
        {"<a href=\"https://b.example/x\">", {QStringLiteral("https://b.example/x")}},
        {"(https://c.example)>tail", {QStringLiteral("https://c.example)")}},
        {"twice https://d.example and https://d.example",
         {QStringLiteral("https://d.example"), QStringLiteral("https://d.example")}},
        {"no-break\xC2\xA0space https://e.example/\xC2\xA0rest", {QStringLiteral("https://e.example/")}},
        {"ftp://f.example https:/g.example http://", {}},
        {"Https://\xD0\xBF\xD1\x80\xD0\xB8.example/\xD0\xB9", {QString::fromUtf8("Https://\xD0\xBF\xD1\x80\xD0\xB8.example/\xD0\xB9")}},
    };
    for (const auto& c : cases) EXPECT_EQ(linksIn(QString::fromUtf8(c.text)), c.links) << c.text;
}

// The url in the content is what the contains_url filter of the media tab asks for; textEvent()
// has none.
json imageEvent(const QString& id, qint64 ts = 5000) {
    return {{"type", "m.room.message"},
            {"event_id", id.toStdString()},
            {"sender", kOther.toStdString()},
            {"origin_server_ts", ts},
            {"room_id", kRoom.toStdString()},
            {"content", {{"msgtype", "m.image"}, {"body", "a.png"}, {"url", "mxc://hs.test/a"}}}};
}

json textEvent(const QString& id, const char* body, qint64 ts = 5000) {
    return {{"type", "m.room.message"},
            {"event_id", id.toStdString()},
            {"sender", kOther.toStdString()},
            {"origin_server_ts", ts},
            {"room_id", kRoom.toStdString()},
            {"content", {{"msgtype", "m.text"}, {"body", body}}}};
}

class SharedMediaTest : public ServiceFixture {
protected:
    // The room has to be known to the client before its history can be read; the last test shows
    // what happens otherwise.
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe), memberEvent(kOther)}))}));
    }
    ChatService& contract() { return *service; }
    // Answers each history request with the next of pages; "end" names the next page.
    void script(std::vector<json> chunks, bool endless = false) {
        // The handler outlives this call and may be copied, so the chunks and the counter are
        // shared and not captured by value. Each script() call starts again at the first chunk.
        auto all = std::make_shared<std::vector<json>>(std::move(chunks));
        auto n = std::make_shared<std::size_t>(0);
        http->on("GET", kMessages, [all, n, endless](const mx::HttpRequest&) {
            const std::size_t i = (*n)++;
            json answer = {{"start", "s"}, {"chunk", i < all->size() ? (*all)[i] : json::array()}};
            // Without endless, the last chunk carries no "end", which tells the reader that the
            // history is over. With two chunks the first answer names t1 and the second names
            // nothing. With endless there is an "end" even after the chunks run out, when the
            // answers are empty arrays.
            if (endless || i + 1 < all->size()) answer["end"] = "t" + std::to_string(i + 1);
            return mx::HttpResponse{200, QByteArray::fromStdString(answer.dump()), {}};
        });
    }
    std::vector<QString> ids(const SharedPage& page) {
        std::vector<QString> out;
        for (const auto& m : page.items) out.push_back(m->id);
        return out;
    }
};

// The scripted server ignores the filter and returns the same three events both times, so the
// service itself has to drop what does not belong to the tab. The last argument of loadShared()
// picks links when true and media when false.
TEST_F(SharedMediaTest, TheTabsAskTheServerApartAndKeepOnlyTheirOwn) {
    script({json::array({imageEvent(QStringLiteral("$img")), textEvent(QStringLiteral("$link"), "go https://x.example"),
                         textEvent(QStringLiteral("$plain"), "hello")})});
    const SharedPage media = wait(contract().sharedMedia().loadShared(kRoom, std::nullopt, false));
    EXPECT_EQ(ids(media), std::vector<QString>{QStringLiteral("$img")});
    EXPECT_FALSE(media.next.has_value()) << "the history ended";
    script({json::array({imageEvent(QStringLiteral("$img")), textEvent(QStringLiteral("$link"), "go https://x.example"),
                         textEvent(QStringLiteral("$plain"), "hello")})});
    const SharedPage links = wait(contract().sharedMedia().loadShared(kRoom, std::nullopt, true));
    EXPECT_EQ(ids(links), std::vector<QString>{QStringLiteral("$link")});
    const auto asked = http->requestsTo("GET", kMessages);
    // One request per call: the missing "end" stops the reading although the page is far from
    // full.
    ASSERT_EQ(asked.size(), 2u);
    const QUrlQuery first(asked[0].url), second(asked[1].url);
    EXPECT_EQ(first.queryItemValue(QStringLiteral("dir")), QStringLiteral("b"));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    // The filter is JSON inside a query value, so it must be fully decoded before it can be
    // parsed.
    EXPECT_EQ(json::parse(first.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded).toStdString()),
              (json{{"types", json::array({"m.room.message"})}, {"contains_url", true}}));
    EXPECT_EQ(json::parse(second.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded).toStdString()),
              (json{{"types", json::array({"m.room.message"})}}))
        << "the links tab asks for texts too";
}

// Requests go on until the page has at least thirty items or five have been made, and a chunk is
// not cut. With seven images a chunk the count runs 7, 14, 21, 28, so a fifth request is needed
// and the page ends with 35.
TEST_F(SharedMediaTest, APageStopsAfterFiveRequestsOrThirtyItems) {
    struct Case {
        const char* name;
        int imagesPerChunk;
        std::size_t requests;
        std::size_t items;
    };
    const std::vector<Case> cases = {
        {"nothing to keep: five requests", 0, 5, 0},
        {"ten a chunk: three requests, thirty items", 10, 3, 30},
        {"seven a chunk: the whole last chunk is kept", 7, 5, 35},
        {"forty in the first chunk", 40, 1, 40},
    };
    // Runs on through all cases, so no event id comes back in a later chunk or case.
    int serial = 0;
    for (const auto& c : cases) {
        std::vector<json> chunks;
        // Six chunks, one more than the limit, so a sixth request would bring further images and
        // show up in both counts. The text in each chunk must not count as an item.
        for (int r = 0; r < 6; ++r) {
            json chunk = json::array({textEvent(QStringLiteral("$t%1").arg(++serial), "plain")});
            for (int i = 0; i < c.imagesPerChunk; ++i) chunk.push_back(imageEvent(QStringLiteral("$i%1").arg(++serial)));
            chunks.push_back(chunk);
        }
        // The client records requests across all cases, so this count is subtracted below and also
        // serves as the index of this case's first request.
        const auto before = http->requestsTo("GET", kMessages).size();
        script(chunks, true);
        const SharedPage page = wait(contract().sharedMedia().loadShared(kRoom, QStringLiteral("t0"), false));
        const auto asked = http->requestsTo("GET", kMessages);
        EXPECT_EQ(asked.size() - before, c.requests) << c.name;
        EXPECT_EQ(page.items.size(), c.items) << c.name;
        // next is the "end" of the last answer read: after three requests it is t3. Reading from
        // there neither skips nor repeats a chunk.
        EXPECT_EQ(page.next, std::optional<QString>(QStringLiteral("t%1").arg(c.requests))) << c.name;
        EXPECT_EQ(QUrlQuery(asked[before].url).queryItemValue(QStringLiteral("from")), QStringLiteral("t0")) << c.name;
    }
}

// $hidden is newer than the clear mark, so it can be left out just by its id. $cleared has exactly
// the mark's time, 3000, which shows that the mark itself is included.
TEST_F(SharedMediaTest, HiddenAndClearedMessagesNeverShow) {
    applyRooms({{"join",
                 {{kRoom.toStdString(),
                   {{"account_data",
                     {{"events", json::array({{{"type", "com.vantor.hidden_messages"}, {"content", {{"ids", {"$hidden"}}}}},
                                              {{"type", "com.vantor.cleared"}, {"content", {{"ts", 3000}}}}})}}}}}}}});
    script({json::array({imageEvent(QStringLiteral("$kept"), 4000), imageEvent(QStringLiteral("$hidden"), 4000),
                         imageEvent(QStringLiteral("$cleared"), 3000)})});
    const SharedPage page = wait(contract().sharedMedia().loadShared(kRoom, std::nullopt, false));
    EXPECT_EQ(ids(page), std::vector<QString>{QStringLiteral("$kept")});
}

TEST_F(SharedMediaTest, KeptEventsAreCachedAndTheCacheStaysBounded) {
    // One page of 700 (a page keeps its whole chunk), then one more.
    json old = json::array();
    for (int i = 0; i < 700; ++i) old.push_back(imageEvent(QStringLiteral("$old%1").arg(i)));
    script({old});
    wait(contract().sharedMedia().loadShared(kRoom, std::nullopt, false));
    script({json::array({imageEvent(QStringLiteral("$new"))})});
    wait(contract().sharedMedia().loadShared(kRoom, std::nullopt, false));
    // 701 events were kept in all, so 101 had to go: $old0 to $old100. What stays is $old101 to
    // $old699, 599 events, and $new.
    EXPECT_EQ(core().eventCache().size(), 600u);
    EXPECT_TRUE(core().eventCache().contains(QStringLiteral("$new"))) << "the newest stays";
    EXPECT_FALSE(core().eventCache().contains(QStringLiteral("$old0"))) << "the first in goes first";
    EXPECT_TRUE(core().eventCache().contains(QStringLiteral("$old699")));
}

TEST_F(SharedMediaTest, FailuresAndUnknownChats) {
    try {
        // The wildcard check after this block shows that an unknown chat is refused before any
        // room request is sent.
        wait(contract().sharedMedia().loadShared(QStringLiteral("!none:hs.test"), std::nullopt, false));
        FAIL() << "a chat the client does not have";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
    }
    EXPECT_TRUE(http->requestsTo("GET", QStringLiteral("/_matrix/client/v3/rooms/*")).empty());
    // A server error must reach the caller as a ChatException and not pass for an empty page. The
    // test leaves open which error kind it carries.
    http->onceJson("GET", kMessages, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    EXPECT_THROW(wait(contract().sharedMedia().loadShared(kRoom, std::nullopt, false)), ChatException);
}

} // namespace
} // namespace tolm::test::shared_media_cases
