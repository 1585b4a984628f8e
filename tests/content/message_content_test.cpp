/*
 * Checks the functions that read Matrix event content, and some that write it: message kinds,
 * reply fallbacks, captions, contacts, forwards, albums, stickers, GIFs and link previews. The
 * tests build JSON by hand, call one reader and compare its result. A recurring rule is that a
 * member of the wrong type counts as absent or makes the reader return nothing, and that it
 * doesn't throw. Where a writer exists, its output is read back or compared as JSON. The reply and
 * gif helpers supply the content that several tests vary.
 */
#include "content/emoji_refs.h"
#include "content/link_preview.h"
#include "content/message_content.h"
#include "content/shared_contact.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>

using namespace tolm;
using nlohmann::json;

namespace {

// Takes the content by value and returns it with a reply relation added, so the caller's object
// stays unchanged.
json reply(json content) {
    content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$e"}}}};
    return content;
}

// A null argument means no still image, and the key is then left out altogether. The fractional
// width is deliberate input for the rounding check in the GIF test.
json gif(json still = nullptr) {
    json g = {{"v", 1},
              {"provider", "klipy"},
              {"id", "g1"},
              {"slug", "cat"},
              {"mp4", {{"url", "https://static.klipy.com/a.mp4"}, {"w", 320.6}, {"h", 200}}}};
    if (!still.is_null()) g["still"] = still;
    return {{"msgtype", "m.text"}, {"body", "https://static.klipy.com/a.mp4"}, {"com.vantor.gif", g}};
}

} // namespace

TEST(MessageKind, TableOfEvents) {
    struct Case {
        const char* type;
        json content;
        // Passed on as the argument that tells whether the event belongs to a Telegram chat, which
        // changes the meaning of some flags.
        bool telegram;
        MessageKind kind;
    };
    // The two video flags differ: the round one counts everywhere, the GIF one just when the
    // telegram argument is set. The table runs the same GIF content both ways to show it.
    const json roundInfo = {{"msgtype", "m.video"}, {"info", {{"fi.mau.telegram.round_message", true}}}};
    const json gifVideo = {{"msgtype", "m.video"}, {"info", {{"fi.mau.gif", true}}}};
    // A null conf_id is treated as missing, but a null voice marker still makes the audio a voice
    // message, since there the key's presence decides. A missing or non-string msgtype falls back
    // to text. The GIF flag must be a real boolean, so the string "true" leaves a video, and a GIF
    // object with version 2 is ignored.
    const Case cases[] = {
        {"m.room.encrypted", json::object(), false, MessageKind::encrypted},
        {"m.sticker", json::object(), false, MessageKind::sticker},
        {"m.call.invite", json::object(), false, MessageKind::telegramService},
        {"m.call.invite", {{"conf_id", "c"}}, false, MessageKind::other},
        {"m.call.invite", {{"conf_id", nullptr}}, false, MessageKind::telegramService},
        {"m.reaction", json::object(), false, MessageKind::other},
        {"m.room.message", json::object(), false, MessageKind::text},
        {"m.room.message", {{"msgtype", 5}}, false, MessageKind::text},
        {"m.room.message", {{"msgtype", "m.emote"}}, false, MessageKind::text},
        {"m.room.message", {{"msgtype", "m.audio"}, {"org.matrix.msc3245.voice", nullptr}}, false, MessageKind::voice},
        {"m.room.message", {{"msgtype", "m.audio"}}, false, MessageKind::audio},
        {"m.room.message", gifVideo, true, MessageKind::gif},
        {"m.room.message", gifVideo, false, MessageKind::video},
        {"m.room.message", roundInfo, false, MessageKind::roundVideo},
        {"m.room.message", {{"msgtype", "m.video"}, {"info", {{"fi.mau.gif", "true"}}}}, true, MessageKind::video},
        {"m.room.message", gif(), false, MessageKind::gif},
        {"m.room.message", {{"msgtype", "m.text"}, {"com.vantor.gif", {{"v", 2}}}}, false, MessageKind::text},
        {"m.room.message", {{"msgtype", "m.text"}, {"com.vantor.tg_service", {{"kind", "pinned"}}}}, true,
         MessageKind::telegramService},
        {"m.room.message", {{"msgtype", "m.server_notice"}}, false, MessageKind::other},
    };
    // The dumped content identifies the row, because many rows share the same event type.
    for (const auto& c : cases)
        EXPECT_EQ(messageKindOf(QString::fromLatin1(c.type), c.content, false, c.telegram, false), c.kind)
            << c.type << " " << c.content.dump();
}

TEST(ReplyFallback, StrippedOnlyForRealReplies) {
    // The fallback is a block of quoted lines closed by a blank line. Everything up to and
    // including that line is removed.
    const QString body = QStringLiteral("> <@a:s> hello\n> more\n\nmy answer");
    EXPECT_EQ(textWithoutReply(QStringLiteral("m.room.message"), reply({{"body", body.toStdString()}})),
              QStringLiteral("my answer"));
    // The event ID is a number, so this isn't a reply and the quoted text belongs to the message
    // itself.
    json noId = {{"body", body.toStdString()}, {"m.relates_to", {{"m.in_reply_to", {{"event_id", 5}}}}}};
    EXPECT_EQ(textWithoutReply(QStringLiteral("m.room.message"), noId), body);
    // The quote of an emote has a star before the sender, and the line ends may be CRLF.
    EXPECT_EQ(withoutReplyFallback(QStringLiteral("> * <@a:s> waves\r\n\r\nok"), reply(json::object())),
              QStringLiteral("ok"));
    // Without the closing blank line nothing is cut, otherwise a part of the answer could be lost.
    EXPECT_EQ(withoutReplyFallback(QStringLiteral("> <@a:s> no blank line\nok"), reply(json::object())),
              QStringLiteral("> <@a:s> no blank line\nok"));
}

TEST(ReplyFallback, CraftedCrlfQuotesAreLinear) {
    // Forty CRLF "> " lines without the closing blank line: a backtracking
    // matcher explores 2^40 ways here.
    QString body = QStringLiteral("> <@a:s> x\r\n");
    for (int i = 0; i < 40; ++i) body += QStringLiteral("> \r\n");
    body += QStringLiteral("tail");
    EXPECT_EQ(withoutReplyFallback(body, reply(json::object())), body);
    QString good = body;
    // Removes the four letters of "tail" and puts a blank line in their place, so the same forty
    // lines now form a complete fallback.
    good.chop(4);
    good += QStringLiteral("\r\nrest");
    EXPECT_EQ(withoutReplyFallback(good, reply(json::object())), QStringLiteral("rest"));
    // The length checks that the scan copes with many lines in one pass. The first line ends with
    // LF and the others with CRLF, so both may occur in one body.
    QString huge = QStringLiteral("> <@a:s> x\n");
    for (int i = 0; i < 20000; ++i) huge += QStringLiteral("> \r\n");
    EXPECT_EQ(withoutReplyFallback(huge + QStringLiteral("\nz"), reply(json::object())), QStringLiteral("z"));
}

TEST(Caption, FollowsTheFileNameRule) {
    // A body equal to the file name is just the name. Without a filename member the body itself
    // serves as the name, so there is no caption either.
    EXPECT_EQ(captionOf({{"body", "a.jpg"}, {"filename", "a.jpg"}}), QString());
    EXPECT_EQ(captionOf({{"body", "nice"}}), QString());
    EXPECT_EQ(captionOf({{"body", "nice"}, {"filename", "a.jpg"}}), QStringLiteral("nice"));
    const json image = {{"msgtype", "m.image"}, {"body", "nice"}, {"filename", "a.jpg"},
                        {"format", "org.matrix.custom.html"}, {"formatted_body", "<b>nice</b>"}};
    EXPECT_EQ(captionHtmlOf(image), QStringLiteral("<b>nice</b>"));
    // Differs from the image in its msgtype alone, which moves the HTML from captionHtmlOf to
    // formattedHtmlOf.
    json text = image;
    text["msgtype"] = "m.text";
    EXPECT_FALSE(captionHtmlOf(text));
    EXPECT_EQ(formattedHtmlOf(text), QStringLiteral("<b>nice</b>"));
    // The contact key alone, even with an empty object, suppresses the formatted text, because a
    // contact is shown from its own fields.
    text["com.vantor.contact"] = json::object();
    EXPECT_FALSE(formattedHtmlOf(text));
}

TEST(MessageBody, ContactsWinAndEmptyBodiesSayTheType) {
    // An empty body is replaced by a sentence that names the event type, so the message never
    // shows as blank.
    EXPECT_EQ(messageBody(QStringLiteral("m.room.message"), {{"body", ""}}),
              QStringLiteral("Unknown message format of type \"m.room.message\""));
    // The last name moves up when the first one is empty, the digits get a plus sign, and the
    // written body is not used.
    const json contact = {{"body", "ignored"},
                          {"com.vantor.contact", {{"first_name", ""}, {"last_name", "Ivanova"}, {"phone", "79001234567"}}}};
    EXPECT_EQ(messageBody(QStringLiteral("m.room.message"), contact), QStringLiteral("Ivanova\n+79001234567"));
}

TEST(AnnouncedText, ByKind) {
    const json spoiler = {{"msgtype", "m.text"},
                          {"body", "a secret"},
                          {"format", "org.matrix.custom.html"},
                          {"formatted_body", "a <span data-mx-spoiler>secret</span>"}};
    // The two checks together show that the text before the spoiler stays and the spoiler's own
    // words don't come through as they were.
    EXPECT_EQ(announcedText(QStringLiteral("m.room.message"), spoiler, MessageKind::text).left(2), QStringLiteral("a "));
    EXPECT_NE(announcedText(QStringLiteral("m.room.message"), spoiler, MessageKind::text), QStringLiteral("a secret"));
    // A body that isn't a string gives an empty text, and a location gives one even with a proper
    // body.
    EXPECT_EQ(announcedText(QStringLiteral("m.sticker"), {{"body", 3}}, MessageKind::sticker), QString());
    EXPECT_EQ(announcedText(QStringLiteral("m.room.message"), {{"body", "x"}}, MessageKind::location), QString());
}

TEST(SmallReaders, SilentVideoCallMusicAndNames) {
    EXPECT_TRUE(sentSilently({{"com.vantor.silent", true}}));
    // The flag must be the boolean true; the string doesn't count.
    EXPECT_FALSE(sentSilently({{"com.vantor.silent", "true"}}));
    // The stream metadata takes precedence over the SDP. It names a stream without saying anything
    // about video, so the call is not a video call although the SDP has a video line.
    const json onlyUnknownStreams = {{"org.matrix.msc3077.sdp_stream_metadata", {{"s", {{"purpose", "m.usermedia"}}}}},
                                     {"offer", {{"sdp", "m=audio\nm=video"}}}};
    EXPECT_FALSE(callInviteIsVideo(onlyUnknownStreams));
    EXPECT_TRUE(callInviteIsVideo({{"org.matrix.msc3077.sdp_stream_metadata", {{"s", {{"video_muted", false}}}}}}));
    // With no metadata present, an m=video line in the SDP decides.
    EXPECT_TRUE(callInviteIsVideo({{"offer", {{"sdp", "v=0\nm=video 9"}}}}));
    // Common spellings of a type are mapped to one name, with case ignored, and types outside the
    // music list give nothing.
    EXPECT_EQ(musicTypeOf(QStringLiteral("Audio/MP3")), QStringLiteral("audio/mpeg"));
    EXPECT_EQ(musicTypeOf(QStringLiteral("audio/x-m4a")), QStringLiteral("audio/mp4"));
    EXPECT_FALSE(musicTypeOf(QStringLiteral("audio/ogg")));
    // Underscores become spaces and each word gets a capital. The sigil and the server are cut if
    // they are there, so a bare "bob" works as well.
    EXPECT_EQ(localpartName(QStringLiteral("@anna_maria:server")), QStringLiteral("Anna Maria"));
    EXPECT_EQ(localpartName(QStringLiteral("bob")), QStringLiteral("Bob"));
}

TEST(SharedContactReader, ValidatesCleansAndCuts) {
    // Wraps a bare card in message content, so each case below shows just the fields it is about.
    auto of = [](json card) { return SharedContact::of({{"com.vantor.contact", card}}); };
    auto lastOnly = of({{"last_name", "  Petrova "}, {"phone", "123"}});
    ASSERT_TRUE(lastOnly);
    // The trimmed last name takes the place of the missing first name and is then cleared, so it
    // isn't shown twice.
    EXPECT_EQ(lastOnly->firstName, QStringLiteral("Petrova"));
    EXPECT_EQ(lastOnly->lastName, QString());
    auto phoneOnly = of({{"phone", "79001234567"}});
    ASSERT_TRUE(phoneOnly);
    // With no name at all the phone serves as one. The body therefore has the number on both of
    // its lines.
    EXPECT_EQ(phoneOnly->firstName, QStringLiteral("+79001234567"));
    EXPECT_EQ(contactBody(*phoneOnly), QStringLiteral("+79001234567\n+79001234567"));
    // A card needs at least one valid way to reach the person. Two digits are too few for a phone
    // and "nope" is no user ID, so the name alone doesn't save it.
    EXPECT_FALSE(of({{"first_name", "A"}, {"phone", "12"}, {"mxid", "nope"}}));
    // A peer that isn't all digits is dropped without spoiling the card, as the user ID is valid.
    // The server part may carry a port.
    auto ids = of({{"first_name", "A"}, {"peer", "12a"}, {"mxid", "@a:host:8448"}});
    ASSERT_TRUE(ids);
    EXPECT_FALSE(ids->peer);
    EXPECT_EQ(ids->mxid, QStringLiteral("@a:host:8448"));
    EXPECT_FALSE(of({{"first_name", "A"}, {"mxid", "a:host"}}));
    const QString face = QString::fromUtf8("😀");
    // The name is cut at 64 UTF-16 units. The emoji takes units 64 and 65, so a plain cut would
    // leave half a surrogate pair; the cut moves back to 63.
    auto cut = of({{"first_name", (QString(63, QLatin1Char('a')) + face + QStringLiteral("bbbbb")).toStdString()},
                   {"phone", "+7 900 123"}});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->firstName.size(), 63);
    // A phone that is written with its plus sign keeps its spacing.
    EXPECT_EQ(cut->phone, QStringLiteral("+7 900 123"));
    // Fields without a value, here the last name, the phone and the dropped peer, are left out and
    // not written as null.
    EXPECT_EQ(contactContent(*ids)["com.vantor.contact"], (json{{"first_name", "A"}, {"mxid", "@a:host:8448"}}));
}

TEST(Forwards, OwnFormAndBridgeForms) {
    // The name is trimmed. The user ID lacks its @ and is dropped, yet the forward itself stays
    // valid because it has a name.
    auto own = forwardOf({{"com.vantor.forward", {{"name", "  Ann "}, {"user_id", "ann:s"}}}});
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, (ForwardedFrom{QStringLiteral("Ann"), std::nullopt, std::nullopt}));

    // The HTML supplies the name, with entities decoded exactly once: "&amp;amp;" becomes "&amp;"
    // and must not go on to "&".
    const json bold = {{"body", "Forwarded message from Bob\n> line one\n>\n> two"},
                       {"format", "org.matrix.custom.html"},
                       {"formatted_body", "Forwarded message from <strong>Bob &amp;amp; Co</strong>"}};
    auto split = splitForward(bold);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->second.name, QStringLiteral("Bob &amp; Co"));
    // The quote marks are taken off line by line, so the bare ">" becomes an empty line.
    EXPECT_EQ(split->first["body"], "line one\n\ntwo");
    // The HTML has no quoted block to unwrap. Both format members are removed, otherwise the
    // header line would still show through them.
    EXPECT_FALSE(split->first.contains("format"));
    EXPECT_FALSE(split->first.contains("formatted_body"));

    // The link in the header names the origin: the decoded ID begins with !, so it fills the room
    // and not the user, and the via part is dropped.
    const json link = {{"body", "Forwarded message from Chat\n> hi"},
                       {"formatted_body",
                        "Forwarded message from <a href=\"https://matrix.to/#/%21room%3As?via=s\">Chat</a>"
                        "<br><blockquote data-telegram-forward><b>hi</b></blockquote>"}};
    auto fromRoom = splitForward(link);
    ASSERT_TRUE(fromRoom);
    EXPECT_EQ(fromRoom->second, (ForwardedFrom{QStringLiteral("Chat"), std::nullopt, QStringLiteral("!room:s")}));
    // What remains is the inside of the quote block, without the header.
    EXPECT_EQ(fromRoom->first["formatted_body"], "<b>hi</b>");

    json broken = link;
    // The block is never closed, so the message can't be split reliably and is left whole.
    // unforwarded then returns its input unchanged.
    broken["formatted_body"] = "Forwarded message from Chat<br><blockquote data-telegram-forward><b>hi</b>";
    EXPECT_FALSE(splitForward(broken));
    EXPECT_EQ(unforwarded(broken), broken);

    json badPercent = link;
    // %zz is no valid escape, so the user ID is given up while the name from the link text is
    // kept.
    badPercent["formatted_body"] = "Forwarded message from <a href=\"https://matrix.to/#/@a%zz\">A</a>";
    auto undecodable = splitForward(badPercent);
    ASSERT_TRUE(undecodable);
    EXPECT_EQ(undecodable->second, (ForwardedFrom{QStringLiteral("A"), std::nullopt, std::nullopt}));
}

TEST(Forwards, ForwardingKeepsTheFirstOrigin) {
    const json first = forwardContent({{"body", "x"}}, QStringLiteral("@a:s"), QStringLiteral("Ann"));
    EXPECT_EQ(first["com.vantor.forward"], (json{{"name", "Ann"}, {"user_id", "@a:s"}}));
    // Forwards the already forwarded content again. The existing mark wins over the new sender, so
    // a chain of forwards still names Ann.
    const json second = forwardContent(first, QStringLiteral("@b:s"), QStringLiteral("Bob"));
    EXPECT_EQ(second["com.vantor.forward"], (json{{"name", "Ann"}, {"user_id", "@a:s"}}));
}

TEST(Albums, ReadWriteAndGrouping) {
    auto album = [](json count, json index = 0) {
        return albumOf({{"com.vantor.album", {{"id", "abc"}, {"index", index}, {"count", count}}}});
    };
    // An album has two to ten items, and the index must be below the count, so index 3 of 3 is
    // refused.
    EXPECT_FALSE(album(1));
    EXPECT_FALSE(album(11));
    EXPECT_FALSE(album(3, 3));
    // A count of 0 is accepted and lifts the check on the index: 5 passes here.
    EXPECT_EQ(album(0, 5), (AlbumMark{QStringLiteral("abc"), 5, 0}));
    EXPECT_EQ(albumOf(albumContent({QStringLiteral("id"), 1, 3})), (AlbumMark{QStringLiteral("id"), 1, 3}));
    EXPECT_EQ(newAlbumId().size(), 32);
    int ids = 0;
    const auto marks = albumMarksFor(23, [&] { return QString::number(++ids); });
    // 23 items are split into groups of 10, 10 and 3. Item 22 is then the third of the last group,
    // which gives index 2 and count 3.
    ASSERT_EQ(marks.size(), 23u);
    EXPECT_EQ(marks[9]->count, 10);
    EXPECT_EQ(marks[22]->count, 3);
    EXPECT_EQ(marks[22]->index, 2);
    // The eleventh item would be alone in its group. One item is no album, so it gets no mark.
    const auto eleven = albumMarksFor(11, [&] { return QString::number(++ids); });
    EXPECT_TRUE(eleven[9].has_value());
    EXPECT_FALSE(eleven[10].has_value());
}

TEST(Stickers, OwnKeyWinsAndBridgedIdsEncode) {
    const json bridged = {{"info",
                           {{"fi.mau.bridged_sticker",
                             {{"network", "telegram"}, {"pack_url", "https://t.me/addstickers/Animals"}, {"id", "1"}}}}}};
    // The pack is the last part of the address. The ID is packed as bytes, low byte first, and a
    // run of zeros is written as 00 and its length: three zeros become 00 03 and seven become 00
    // 07. Base64 turns 02 00 03 into AgAD and 01 00 07 into AQAH.
    auto ref = stickerRefOf(bridged);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->pack, QStringLiteral("Animals"));
    // 02 00 00 00 01 00 00 00 00 00 00 00 -> 02 00 03 01 00 07
    EXPECT_EQ(ref->id, QStringLiteral("AgADAQAH"));
    json hyphen = bridged;
    // The own key is invalid because of the hyphen in the pack name. It still takes precedence, so
    // the valid bridged data below it isn't used instead.
    hyphen["com.vantor.sticker"] = {{"pack", "bad-name"}, {"id", "x"}};
    EXPECT_FALSE(stickerRefOf(hyphen));
    // Zero is no ID. The other two are too long or too large: twenty nines exceed the 64-bit
    // maximum of 18446744073709551615.
    EXPECT_FALSE(telegramStickerUniqueId(QStringLiteral("0")));
    EXPECT_FALSE(telegramStickerUniqueId(QString(21, QLatin1Char('1'))));
    EXPECT_FALSE(telegramStickerUniqueId(QStringLiteral("99999999999999999999")));
    json whatsapp = bridged;
    // The packing applies to Telegram IDs, so another network gives no reference even when the
    // rest fits.
    whatsapp["info"]["fi.mau.bridged_sticker"]["network"] = "whatsapp";
    EXPECT_FALSE(stickerRefOf(whatsapp));
}

TEST(Gifs, RenditionsAreChecked) {
    auto g = webGifOf(gif());
    ASSERT_TRUE(g);
    // 320.6 is rounded to the nearest whole number, not cut to 320.
    EXPECT_EQ(g->mp4.width, 321);
    // A missing still is fine, but one on an unlisted host makes the whole GIF invalid, as the
    // check two lines on shows.
    EXPECT_FALSE(g->still);
    EXPECT_TRUE(webGifOf(gif(json{{"url", "https://static.klipy.com/s.webp"}})));
    EXPECT_FALSE(webGifOf(gif(json{{"url", "https://evil.example/s.webp"}})));
    json http = gif();
    http["com.vantor.gif"]["mp4"]["url"] = "http://static.klipy.com/a.mp4";
    EXPECT_FALSE(webGifOf(http));
}

// A GIF service of the app's own settings is named by its origin: only its
// scheme, host and port count, http included; a bare host still needs https.
TEST(Gifs, AnOriginEntryCountsForItsSchemeHostAndPortOnly) {
    // Two entries are full origins and the last is a bare host, which implies https.
    const QStringList hosts = {QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("https://gifs.test"),
                               QStringLiteral("static.klipy.com")};
    // Each refused address differs from an entry in scheme, host or port. A default port equals an
    // absent one, so :443 matches the https origin, and the case of the host is ignored. The path
    // plays no part.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"http://127.0.0.1:8123/media/a.mp4", true},
        {"http://127.0.0.1:8124/media/a.mp4", false},
        {"https://127.0.0.1:8123/media/a.mp4", false},
        {"http://127.0.0.2:8123/media/a.mp4", false},
        {"http://127.0.0.1/media/a.mp4", false},
        {"https://gifs.test/a.mp4", true},
        {"https://GIFS.test:443/a.mp4", true},
        {"https://gifs.test:8443/a.mp4", false},
        {"http://gifs.test/a.mp4", false},
        {"https://static.klipy.com/a.mp4", true},
        {"http://static.klipy.com/a.mp4", false},
        {"ftp://127.0.0.1:8123/a.mp4", false},
    };
    for (const auto& [address, counts] : cases)
        EXPECT_EQ(isGifMediaUrl(QString::fromUtf8(address), hosts), counts) << address;
    json local = gif();
    local["com.vantor.gif"]["mp4"]["url"] = "http://127.0.0.1:8123/media/a.mp4";
    EXPECT_TRUE(webGifOf(local, hosts));
    // Without the list argument the default hosts apply, so an extra origin counts just for
    // callers that pass it.
    EXPECT_FALSE(webGifOf(local)) << "not on the built-in hosts";
}

TEST(LinkPreviews, FirstLinkUsesBalancedBrackets) {
    // The "!)" at the end is trimmed, while the bracket in the next case is balanced and stays.
    EXPECT_EQ(firstLinkOf(QStringLiteral("look (https://e.com/x!)")), QStringLiteral("https://e.com/x"));
    EXPECT_EQ(firstLinkOf(QStringLiteral("wiki https://en.wikipedia.org/wiki/C_(language).")),
              QStringLiteral("https://en.wikipedia.org/wiki/C_(language)"));
    EXPECT_EQ(firstLinkOf(QStringLiteral("WWW.Example.com/A")), QStringLiteral("https://WWW.Example.com/A"));
    // The localhost link is passed over and the search goes on to the next one.
    EXPECT_EQ(firstLinkOf(QStringLiteral("http://localhost/ then https://b.org")), QStringLiteral("https://b.org"));
    EXPECT_FALSE(firstLinkOf(QStringLiteral("nothing here")));
}

TEST(LinkPreviews, LongTextsAreCutWithoutSplittingACharacter) {
    struct Case {
        const char* name;
        QString text;
        // Expected length in UTF-16 units.
        qsizetype kept;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // Two rows test the edge itself. With kMaxPreviewText - 1 letters the emoji straddles the cut,
    // so both of its halves go. With two letters fewer than the cap and three spaces, the cut
    // leaves two spaces at the end, which are trimmed.
    const std::vector<Case> cases = {
        {"short", QStringLiteral("A page"), 6},
        {"at the cap", QString(kMaxPreviewText, QLatin1Char('x')), kMaxPreviewText},
        {"megabytes", QString(4 << 20, QLatin1Char('x')), kMaxPreviewText},
        {"a pair across the cut", QString(kMaxPreviewText - 1, QLatin1Char('x')) + emoji, kMaxPreviewText - 1},
        {"spaces at the cut", QString(kMaxPreviewText - 2, QLatin1Char('x')) + QStringLiteral("   tail"),
         kMaxPreviewText - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text.toStdString();
        // The same text goes into three members, so one pass shows that they share the limit.
        const auto p = linkPreviewOf(QStringLiteral("https://e.com"),
                                     {{"og:title", text}, {"og:description", text}, {"og:site_name", text}});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->description->size(), c.kept);
        EXPECT_EQ(p->title->size(), c.kept);
        EXPECT_EQ(p->siteName->size(), c.kept);
        // What is kept must be the beginning of the text, not merely a string of the right length.
        EXPECT_TRUE(c.text.startsWith(*p->description));
    }
}

TEST(LinkPreviews, OpenGraphAndBridgedPreviews) {
    // An image or a site name alone isn't enough for a preview.
    EXPECT_FALSE(linkPreviewOf(QStringLiteral("u"), {{"og:image", "https://x/y.png"}}));
    EXPECT_FALSE(linkPreviewOf(QStringLiteral("u"), {{"og:site_name", "S"}}));
    auto p = linkPreviewOf(QStringLiteral("https://www.e.com/a"),
                           {{"og:title", " T "}, {"og:video:duration", 0}, {"video:duration", "42"}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, QStringLiteral("T"));
    EXPECT_EQ(p->duration, std::chrono::seconds(42));
    EXPECT_TRUE(p->isVideo);
    EXPECT_EQ(p->site(), QStringLiteral("e.com"));
    // The type is compared without regard to case, so "Article" asks for the small image.
    auto article = linkPreviewOf(QStringLiteral("u"), {{"og:title", "T"}, {"og:image", "mxc://s/i"}, {"og:type", "Article"}});
    ASSERT_TRUE(article);
    EXPECT_TRUE(article->smallImage());
    // The list is searched for the first usable entry. One has no address, and the next is skipped
    // for its non-string matched_url although og:url would be usable. The third is taken, with the
    // spaces around its address removed.
    const json bridged = {{"com.beeper.linkpreviews",
                           {{{"og:title", "no address"}},
                            {{"matched_url", 5}, {"og:url", "https://a.b"}, {"og:title", "skipped"}},
                            {{"og:url", " https://c.d/x "}, {"og:title", "C"}}}}};
    auto b = bridgedLinkPreviewOf(bridged);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->url, QStringLiteral("https://c.d/x"));
    EXPECT_EQ(linkSiteOf(QStringLiteral("not a url at all")), QString());
}
