// Stickers and GIFs: the content each kind of chat gets, the shelf document
// read tolerantly and written over what other clients keep, and the saved
// shelf answering reads until the server echoes it.

#include "service_fixture.h"

#include "data/matrix/stickers.h"

namespace tolm::test::stickers_cases {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!own:hs.test");
const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
// The user id is written percent-encoded, "@" as %40 and ":" as %3A, because the fake client is
// asked for this path in that form.
const QString kShelfPath = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/com.vantor.stickers");

MediaFile file(const char* mxc, std::optional<QString> mime, std::optional<int> w, std::optional<int> h,
               std::optional<std::int64_t> size) {
    return MediaFile{QString::fromLatin1(mxc), std::move(mime), w, h, size};
}

// Gives each file its own address (own, thumb, webp), so a test can tell from the url alone which
// one was chosen. The sizes differ as well: 1000, 50 and 700 bytes. The thumbnail is 128 by 64
// while the sticker is square, which shows whose sides were used.
Sticker sticker(StickerKind kind, bool thumbnail, bool webp) {
    Sticker s;
    s.id = QStringLiteral("s1");
    s.mxc = QStringLiteral("mxc://hs.test/own");
    s.emoji = QStringLiteral("😀");
    s.pack = QStringLiteral("pack_a");
    s.kind = kind;
    s.width = 512;
    s.height = 512;
    s.size = 1000;
    s.mimeType = kind == StickerKind::animated ? QStringLiteral("application/x-tgsticker")
                 : kind == StickerKind::video  ? QStringLiteral("video/webm")
                                               : QStringLiteral("image/webp");
    if (thumbnail) s.thumbnail = file("mxc://hs.test/thumb", QStringLiteral("image/png"), 128, 64, 50);
    // Carries no type, yet the cases that choose this file expect "image/webp": the type then has
    // to come from stickerContent.
    if (webp) s.animatedWebp = file("mxc://hs.test/webp", std::nullopt, 512, 512, 700);
    return s;
}

// Runs one sticker per row through stickerContent and checks which file the chat is given, what
// type it is announced as, and whether the sticker's own file is still named when another one took
// its place.
TEST(StickerContent, EachChatGetsWhatItCanShow) {
    struct Case {
        const char* name;
        Sticker sticker;
        ChatNetwork network;
        const char* url;
        std::optional<const char*> mimetype;
        // Set just in the rows where the url is not the sticker's own file; otherwise the key has
        // to be absent, not null or a repeat of the url.
        std::optional<const char*> original;  // "com.vantor.sticker"'s "original"
        // Stays false where the thumbnail itself is the main file, and also for the static sticker
        // in Instagram although that one has a thumbnail.
        bool thumbnailUrl;
    };
    // The rows fix an order of choice. A WebP form wins where the chat takes it, so WhatsApp gets
    // it but Instagram falls back to the thumbnail. Without a WebP, WhatsApp gets the still
    // thumbnail. With neither, the sticker's own file goes out, even as application/x-tgsticker,
    // instead of the send failing.
    const std::vector<Case> cases = {
        {"animated in WhatsApp: its still thumbnail", sticker(StickerKind::animated, true, false), ChatNetwork::whatsapp,
         "mxc://hs.test/thumb", "image/png", "mxc://hs.test/own", false},
        {"animated in an own chat: itself", sticker(StickerKind::animated, true, false), ChatNetwork::vantor,
         "mxc://hs.test/own", "application/x-tgsticker", std::nullopt, true},
        {"animated in WhatsApp without a thumbnail: itself", sticker(StickerKind::animated, false, false),
         ChatNetwork::whatsapp, "mxc://hs.test/own", "application/x-tgsticker", std::nullopt, false},
        {"video with WebP in an own chat: the WebP", sticker(StickerKind::video, true, true), ChatNetwork::vantor,
         "mxc://hs.test/webp", "image/webp", "mxc://hs.test/own", true},
        {"video with WebP in Telegram: the WebP", sticker(StickerKind::video, true, true), ChatNetwork::telegram,
         "mxc://hs.test/webp", "image/webp", "mxc://hs.test/own", true},
        {"video with WebP in WhatsApp: the WebP", sticker(StickerKind::video, true, true), ChatNetwork::whatsapp,
         "mxc://hs.test/webp", "image/webp", "mxc://hs.test/own", true},
        {"video with WebP in Instagram: the thumbnail", sticker(StickerKind::video, true, true), ChatNetwork::instagram,
         "mxc://hs.test/thumb", "image/png", "mxc://hs.test/own", false},
        {"video without WebP in WhatsApp: the thumbnail", sticker(StickerKind::video, true, false), ChatNetwork::whatsapp,
         "mxc://hs.test/thumb", "image/png", "mxc://hs.test/own", false},
        {"static in Instagram: itself", sticker(StickerKind::static_, true, false), ChatNetwork::instagram,
         "mxc://hs.test/own", "image/webp", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The content is const, and operator[] on a const json needs the key to exist. That is why
        // the keys that may be missing are asked for with contains() and not compared with null.
        const json content = stickerContent(c.sticker, c.network);
        EXPECT_EQ(content["url"], c.url) << c.name;
        EXPECT_EQ(content["body"], "😀") << c.name;
        if (c.mimetype) EXPECT_EQ(content["info"]["mimetype"], *c.mimetype) << c.name;
        else EXPECT_FALSE(content["info"].contains("mimetype")) << c.name;
        const json& own = content["com.vantor.sticker"];
        EXPECT_EQ(own["v"], 1) << c.name;
        EXPECT_EQ(own["pack"], "pack_a") << c.name;
        EXPECT_EQ(own["id"], "s1") << c.name;
        if (c.original) EXPECT_EQ(own["original"], *c.original) << c.name;
        else EXPECT_FALSE(own.contains("original")) << c.name;
        EXPECT_EQ(content["info"].contains("thumbnail_url"), c.thumbnailUrl) << c.name;
    }
}

// Covers a thumbnail sent as the main file when nothing but its address is known. The sticker's
// 100 by 200 is used and scaled to a longer side of 256: 100 * 256 / 200 = 128, so 128 by 256.
TEST(StickerContent, TheThumbnailOnlyFormScalesTheThumbnailAndDefaultsToWebP) {
    Sticker s = sticker(StickerKind::animated, true, false);
    s.thumbnail = file("mxc://hs.test/thumb", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    s.width = 100;
    s.height = 200;
    const json content = stickerContent(s, ChatNetwork::whatsapp);
    // Comparing the whole object also proves that "size" is left out: the sticker's 1000 bytes
    // belong to another file and must not be reported for the thumbnail.
    EXPECT_EQ(content["info"], (json{{"mimetype", "image/webp"}, {"w", 128}, {"h", 256}}))
        << "the sticker's sides when the thumbnail has none; no size";
    // Here the thumbnail only accompanies the sticker, so its 128 by 64 is passed on as it is;
    // scaled like a main file it would read 256 by 128.
    const json own = stickerContent(sticker(StickerKind::animated, true, false), ChatNetwork::vantor);
    EXPECT_EQ(own["info"]["thumbnail_info"], (json{{"mimetype", "image/png"}, {"w", 128}, {"h", 64}, {"size", 50}}))
        << "the thumbnail's own sides, not scaled";
    // The size is that of the file the url names, 1000 for the sticker itself, not the thumbnail's
    // 50.
    EXPECT_EQ(own["info"]["size"], 1000);
}

// The longer side becomes 256 and the other keeps the proportion, for small images too: 100 by 100
// grows to 256 by 256.
TEST(StickerContent, DisplaySizes) {
    struct Case {
        std::optional<int> w, h;
        std::optional<std::pair<int, int>> size;
    };
    // For 3 by 2 the short side is 2 * 256 / 3 = 170.67, rounded to 171. For 1 by 512 and 2 by
    // 1024 it is 0.5 and comes out as 1, so a very thin image never gets a side of zero. A zero,
    // negative or missing side gives no size at all.
    const std::vector<Case> cases = {
        {512, 256, std::pair{256, 128}}, {256, 512, std::pair{128, 256}}, {100, 100, std::pair{256, 256}},
        {3, 2, std::pair{256, 171}},     {1, 512, std::pair{1, 256}},     {2, 1024, std::pair{1, 256}},
        {0, 256, std::nullopt},          {std::nullopt, 10, std::nullopt}, {-5, 10, std::nullopt},
    };
    // In the failure message -1 stands for a missing side; it is not what the function was given.
    for (const auto& c : cases)
        EXPECT_EQ(stickerDisplaySize(c.w, c.h), c.size)
            << (c.w ? *c.w : -1) << "x" << (c.h ? *c.h : -1);
    Sticker s = sticker(StickerKind::static_, false, false);
    s.width = 512;
    s.height = 256;
    EXPECT_EQ(stickerContent(s, ChatNetwork::vantor)["info"]["w"], 256);
    EXPECT_EQ(stickerContent(s, ChatNetwork::vantor)["info"]["h"], 128);
    // One unusable side drops both "w" and "h", so that a reader is not left with half a size.
    s.height = 0;
    EXPECT_FALSE(stickerContent(s, ChatNetwork::vantor)["info"].contains("w"));
    EXPECT_FALSE(stickerContent(s, ChatNetwork::vantor)["info"].contains("h"));
}

// The id is still "s1" here: an empty pack alone is enough to leave out the whole
// "com.vantor.sticker" key. The body cannot be empty, so "Sticker" takes the place of the missing
// emoji.
TEST(StickerContent, NoPackNoOwnKeyAndNoEmojiASticker) {
    Sticker s = sticker(StickerKind::static_, false, false);
    s.pack.clear();
    s.emoji.clear();
    const json content = stickerContent(s, ChatNetwork::vantor);
    EXPECT_FALSE(content.contains("com.vantor.sticker"));
    EXPECT_EQ(content["body"], "Sticker");
}

// Fills the MP4 completely but the still with an address only, and sets no WebP, so one value
// shows both full and partly known files.
WebGif gif(const QString& url) {
    WebGif g;
    g.id = QStringLiteral("g1");
    g.slug = QStringLiteral("cat-dance");
    g.title = QStringLiteral("Cat");
    g.mp4 = WebFile{url, 320, 240, 5000};
    g.still = WebFile{QStringLiteral("https://media.klipy.com/s.jpg"), std::nullopt, std::nullopt, std::nullopt};
    return g;
}

TEST(GifContent, TheGifKeyAndTelegramsLinkForm) {
    // The address holds an ampersand, double quotes and a less-than sign, the characters that
    // would break the link if they were put into HTML unchanged.
    const WebGif g = gif(QStringLiteral("https://media.klipy.com/a.mp4?x=1&y=\"2\"<"));
    json content = gifContent(g);
    EXPECT_EQ(content["msgtype"], "m.text");
    EXPECT_EQ(content["body"], "https://media.klipy.com/a.mp4?x=1&y=\"2\"<");
    const json& own = content["com.vantor.gif"];
    EXPECT_EQ(own["v"], 1);
    EXPECT_EQ(own["provider"], "klipy");
    EXPECT_EQ(own["mp4"], (json{{"url", "https://media.klipy.com/a.mp4?x=1&y=\"2\"<"}, {"w", 320}, {"h", 240}, {"size", 5000}}));
    // Sides and size that are not known are left out of the object instead of being written as
    // null.
    EXPECT_EQ(own["still"], (json{{"url", "https://media.klipy.com/s.jpg"}}));
    EXPECT_FALSE(own.contains("webp"));
    // gifContent alone makes plain text. The HTML form appears only after addGifLinkFormat, which
    // changes the content in place; that is why it is not const here.
    EXPECT_FALSE(content.contains("format"));
    addGifLinkFormat(content, g);
    EXPECT_EQ(content["format"], "org.matrix.custom.html");
    // Only the HTML is escaped; the body above keeps the raw address. The ampersand already in the
    // address is escaped once, and the entities made for the quotes and the less-than sign are not
    // escaped again.
    EXPECT_EQ(content["formatted_body"],
              "<a href=\"https://media.klipy.com/a.mp4?x=1&amp;y=&quot;2&quot;&lt;\">GIF</a>");
    EXPECT_EQ(webGifOf(gifContent(gif(QStringLiteral("https://media.klipy.com/a.mp4")))),
              std::optional<WebGif>(gif(QStringLiteral("https://media.klipy.com/a.mp4"))))
        << "the message reader reads back what is sent";
}

// Damage is contained at the smallest level: a bad entry is skipped, a key of the wrong type reads
// as an empty list, and a document that is no object reads as an empty shelf. Nothing throws.
TEST(StickerShelfDocument, EveryUnreadablePartReadsAsEmpty) {
    struct Case {
        const char* name;
        json document;
        StickerShelf expected;
    };
    // The one favourite that should survive the last case. The stored entry has no kind, only the
    // type "video/webm", and the kind is worked out from that.
    Sticker faved;
    faved.pack = QStringLiteral("p");
    faved.id = QStringLiteral("i");
    faved.mxc = QStringLiteral("mxc://hs.test/f");
    faved.mimeType = QStringLiteral("video/webm");
    faved.kind = StickerKind::video;
    // In the last case one entry of three is kept: the first has an https address and the third an
    // empty pack. Under "recent" likewise only the first of four stays, as the others lack an id,
    // have a number for the pack, or are no object.
    const std::vector<Case> cases = {
        {"not an object", json::array({1}), {}},
        {"keys that are not lists", {{"installed", "a"}, {"recent", {{"pack", "p"}}}, {"faved", 3}}, {}},
        {"installed: only non-empty texts", {{"installed", {"a", "", 3, nullptr, "b"}}},
         {{QStringLiteral("a"), QStringLiteral("b")}, {}, {}, {}, {}}},
        {"recent: both texts needed", {{"recent", json::array({{{"pack", "p"}, {"id", "i"}}, {{"pack", "p"}}, {{"pack", 1}, {"id", "i"}}, "x"})}},
         {{}, {{QStringLiteral("p"), QStringLiteral("i")}}, {}, {}, {}}},
        {"faved: without an mxc address skipped; kind from the type",
         {{"faved", json::array({{{"pack", "p"}, {"id", "i"}, {"mxc", "https://x"}},
                                 {{"pack", "p"}, {"id", "i"}, {"mxc", "mxc://hs.test/f"}, {"mimetype", "video/webm"}},
                                 {{"pack", ""}, {"id", "i"}, {"mxc", "mxc://hs.test/f"}}})}},
         {{}, {}, {}, {}, {faved}}},
    };
    for (const auto& c : cases) {
        const StickerShelf shelf = stickerShelfOf(c.document);
        EXPECT_EQ(shelf, c.expected) << c.name;
        // The kind is checked by itself, so the case holds whether or not comparing two stickers
        // looks at it.
        if (!shelf.faved.empty()) {
            EXPECT_EQ(shelf.faved[0].kind, c.expected.faved[0].kind) << c.name;
        }
    }
}

// A favourite is stored with its media and not just as pack and id, so it can be shown from the
// document alone. The round trip checks the fields one by one to name the one that was lost.
TEST(StickerShelfDocument, AFavouriteKeepsItsMediaThroughWriteAndRead) {
    Sticker s = sticker(StickerKind::video, true, true);
    StickerShelf shelf;
    shelf.faved = {s};
    shelf.installed = {QStringLiteral("pack_a")};
    // The second argument is the document as it stands. "other" is unknown to the shelf and stays;
    // "installed" belongs to the shelf and is overwritten, even though the old value was a text
    // and not a list.
    const json document = stickerShelfDocument(shelf, {{"other", "kept"}, {"installed", "replaced"}});
    EXPECT_EQ(document["other"], "kept");
    EXPECT_EQ(document["v"], 1);
    const StickerShelf back = stickerShelfOf(document);
    ASSERT_EQ(back.faved.size(), 1u);
    const Sticker& r = back.faved[0];
    EXPECT_EQ(r.kind, StickerKind::video);
    EXPECT_EQ(r.emoji, s.emoji);
    EXPECT_EQ(r.width, s.width);
    EXPECT_EQ(r.size, s.size);
    EXPECT_EQ(r.thumbnail, s.thumbnail);
    EXPECT_EQ(r.animatedWebp, s.animatedWebp);
    EXPECT_EQ(back.installed, shelf.installed);
}

class StickersTest : public ServiceFixture {
protected:
    // Makes one plain room and one that the m.bridge state marks as Telegram, then gives lasting
    // answers for saving the shelf and for sending into any room.
    void SetUp() override {
        start();
        login();
        applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)})),
                          joinedRoom(kPortal, json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kBot),
                                                           stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                                                      {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "channel:42"}}}}, kBot),
                                                           memberEvent(kMe)}))}));
        http->onJson("PUT", kShelfPath, json::object());
        // The handler outlives SetUp, so the counter is shared with it by pointer; a reference to
        // a local would dangle. Sends are answered with $sent1, $sent2 and so on.
        auto serial = std::make_shared<int>(0);
        http->on("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"), [serial](const mx::HttpRequest&) {
            return FakeHttpClient::json({{"event_id", "$sent" + std::to_string(++*serial)}});
        });
    }
    ChatService& contract() { return *service; }
    // Brings the shelf in as account data, the way a sync would, without a request. It takes any
    // content, so it can also play another client's change.
    void echoShelf(json content) {
        apply({{"account_data", {{"events", json::array({{{"type", "com.vantor.stickers"}, {"content", std::move(content)}}})}}}});
    }
    std::vector<mx::HttpRequest> sends(const QString& room) {
        std::vector<mx::HttpRequest> out;
        // Compares the decoded path, because room ids contain "!" and ":" that may be
        // percent-encoded in the request. The slashes on both sides keep an id that is only the
        // beginning of another from matching.
        for (auto& r : http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")))
            if (r.url.path(QUrl::FullyDecoded).contains(QStringLiteral("/rooms/") + room + QStringLiteral("/"))) out.push_back(r);
        return out;
    }
};

// Walks through the three states in order: nothing stored, a saved shelf not yet seen in a sync,
// and account data arriving. The last one differs from what was saved, which shows that the saved
// copy gives way to any newer document and does not wait for its own content.
TEST_F(StickersTest, ASavedShelfAnswersReadsUntilTheServerEchoesIt) {
    EXPECT_EQ(wait(contract().stickers().stickerShelf()), StickerShelf{}) << "no document: the empty shelf";
    StickerShelf shelf;
    shelf.installed = {QStringLiteral("pack_a")};
    shelf.recent = {{QStringLiteral("pack_a"), QStringLiteral("s1")}};
    wait(contract().stickers().saveStickerShelf(shelf));
    EXPECT_EQ(wait(contract().stickers().stickerShelf()), shelf) << "before any sync";
    // Another client's change arrives after ours: the account data wins.
    echoShelf({{"installed", {"pack_b"}}});
    StickerShelf other;
    other.installed = {QStringLiteral("pack_b")};
    EXPECT_EQ(wait(contract().stickers().stickerShelf()), other);
}

// Saving starts from the document last received. Keys the shelf knows are replaced, so "installed"
// goes from pack_a to an empty list, written as [] and not left out; "newer_key" goes back
// unchanged.
TEST_F(StickersTest, AKeyAnotherClientAddedSurvivesASave) {
    echoShelf({{"v", 1}, {"installed", {"pack_a"}}, {"newer_key", {{"x", 1}}}});
    StickerShelf shelf;
    shelf.favorites = {{QStringLiteral("pack_a"), QStringLiteral("s9")}};
    wait(contract().stickers().saveStickerShelf(shelf));
    const auto puts = http->requestsTo("PUT", kShelfPath);
    ASSERT_EQ(puts.size(), 1u);
    const json body = json::parse(puts[0].body.toStdString());
    EXPECT_EQ(body["newer_key"], (json{{"x", 1}}));
    EXPECT_EQ(body["installed"], json::array());
    EXPECT_EQ(body["favorites"], json::array({{{"pack", "pack_a"}, {"id", "s9"}}}));
}

TEST_F(StickersTest, AFailedSaveKeepsTheOldShelf) {
    echoShelf({{"installed", {"pack_a"}}});
    // This single 500 is answered ahead of the lasting success set up in SetUp. A saved shelf may
    // answer reads only once the server has accepted it; otherwise pack_b would show here and be
    // lost later.
    http->onceJson("PUT", kShelfPath, {{"errcode", "M_UNKNOWN"}, {"error", "down"}}, 500);
    StickerShelf shelf;
    shelf.installed = {QStringLiteral("pack_b")};
    EXPECT_THROW(wait(contract().stickers().saveStickerShelf(shelf)), ChatException);
    EXPECT_EQ(wait(contract().stickers().stickerShelf()).installed, std::vector<QString>{QStringLiteral("pack_a")});
}

// The exception is caught by hand to look at its error code. The count at the end shows that the
// refusal comes before any request and is not the server's.
TEST_F(StickersTest, SavingSignedOutIsRefused) {
    wait(contract().session().logout());
    try {
        wait(contract().stickers().saveStickerShelf({}));
        FAIL() << "saved while signed out";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::signInRejected);
    }
    EXPECT_TRUE(http->requestsTo("PUT", kShelfPath).empty());
}

TEST_F(StickersTest, StickersAndGifsGoOutAsTheirEventTypes) {
    wait(contract().stickers().sendSticker(kRoom, sticker(StickerKind::static_, false, false), std::nullopt));
    wait(contract().stickers().sendGif(kRoom, gif(QStringLiteral("https://media.klipy.com/a.mp4")), std::nullopt));
    wait(contract().stickers().sendGif(kPortal, gif(QStringLiteral("https://media.klipy.com/a.mp4")), std::nullopt));
    // Completes without an exception even though the room is not known; the total at the end of
    // the test shows that nothing went out.
    wait(contract().stickers().sendSticker(QStringLiteral("!unknown:hs.test"), sticker(StickerKind::static_, false, false), std::nullopt));
    const auto own = sends(kRoom);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(own[0].url.path().contains(QStringLiteral("/send/m.sticker/")));
    EXPECT_EQ(json::parse(own[0].body.toStdString())["url"], "mxc://hs.test/own");
    EXPECT_TRUE(own[1].url.path().contains(QStringLiteral("/send/m.room.message/")));
    EXPECT_FALSE(json::parse(own[1].body.toStdString()).contains("format")) << "no link form outside Telegram";
    // The same GIF as in the plain room, but here the room's bridge makes sendGif add the HTML
    // link. The caller passes only the room and does not choose the form.
    const auto portal = sends(kPortal);
    ASSERT_EQ(portal.size(), 1u);
    EXPECT_EQ(json::parse(portal[0].body.toStdString())["formatted_body"], "<a href=\"https://media.klipy.com/a.mp4\">GIF</a>");
    // Counts over all rooms: two for the plain room and one for the portal. The handler answers
    // for any room, so a send into the unknown one would be recorded and make four.
    EXPECT_EQ(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).size(), 3u)
        << "nothing is sent to a chat the client does not have";
}

} // namespace
} // namespace tolm::test::stickers_cases
