/*
 * Builds Matrix events from JSON and checks the chat message that the mapper makes of each. A Room
 * from the fixture holds what surrounds an event, such as the portal's network, saved names,
 * uploads and locally dropped events. room.map takes the event and, where a test needs them, a
 * window of neighbours listed newest first and options such as the read state. Edits, reactions
 * and replied messages are found in that window, while QuotedEvents supplies replied messages from
 * outside it. The last tests cover the read index and the bridge's delivery reports, which yield
 * the kind of values those options carry.
 */
#include "mapping_fixture.h"

#include "base/completion.h"
#include "data/host_settings.h"
#include "data/matrix/core.h"
#include "support/idle_loop.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolm;
using namespace tolm::test;
using matrix_service::TelegramDelivery;
using mx::SendState;

namespace {

// Used by the tests of kinds and of fields. The duration is in milliseconds, and the samples run
// from 0 to 1024, the range to which waveform values are limited.
const json kVoiceAudio = {{"duration", 4200}, {"waveform", {0, 512, 1024}}};

// --- Kinds ------------------------------------------------------------------------------

TEST(MessageMapping, EachKindWithItsTextAndFile) {
    struct Case {
        const char* name;
        json event;
        MessageKind kind;
        const char* text;
        bool attachment;
        bool portal = false;  // in a Telegram portal
    };
    // There is no filename key, so the body serves as the file's name and the message text stays
    // empty.
    const json image = {{"msgtype", "m.image"}, {"body", "cat.jpg"}, {"url", "mxc://s/a"},
                        {"info", {{"w", 800}, {"h", 600}, {"mimetype", "IMAGE/JPEG"}, {"size", 1234}}}};
    // A filename that differs from the body makes the body a caption. In the file case below the
    // two are equal, so no text is left.
    const json captioned = {{"msgtype", "m.image"}, {"body", "look at this"}, {"filename", "cat.jpg"}};
    const json file = {{"msgtype", "m.file"}, {"body", "report.pdf"}, {"filename", "report.pdf"}};
    // The voice key counts by being present, even as an empty object. The next case has the same
    // m.audio type without the key and is a plain audio file.
    const json voice = {{"msgtype", "m.audio"}, {"body", "Voice"}, {"filename", "Voice"},
                        {"org.matrix.msc3245.voice", json::object()}, {"org.matrix.msc1767.audio", kVoiceAudio}};
    const json audio = {{"msgtype", "m.audio"}, {"body", "song.mp3"}, {"info", {{"duration", 180000}}}};
    const json video = {{"msgtype", "m.video"}, {"body", "clip.mp4"}};
    // The round mark sits inside info, and its case runs outside a portal, so it does not depend
    // on the Telegram network.
    const json round = {{"msgtype", "m.video"}, {"body", "r.mp4"}, {"info", {{"fi.mau.telegram.round_message", true}}}};
    const json sticker = {{"body", "😺"}, {"url", "mxc://s/st"}, {"info", {{"w", 256}, {"h", 256}}}};
    const json gifVideo = {{"msgtype", "m.video"}, {"body", "gif.mp4"}, {"info", {{"fi.mau.gif", true}}}};
    const json location = {{"msgtype", "m.location"}, {"body", "Here"}, {"geo_uri", "geo:1,2"}};
    // An m.notice, like the notice case. The service key in a Telegram portal turns it into a
    // service line, and its body is then not shown as text.
    const json line = {{"msgtype", "m.notice"}, {"body", "Anna left"}, {"com.vantor.tg_service", {{"kind", "left"}}}};
    // A call invite becomes a telegramService message as well, although its case runs outside a
    // portal. The event type m.call.invite decides here.
    const json invite = {{"call_id", "c1"}, {"lifetime", 60000}, {"version", "1"}};
    const Case cases[] = {
        {"text", eventJson("$t", kAnna, 1, content("hello")), MessageKind::text, "hello", false},
        {"notice", eventJson("$n", kAnna, 1, {{"msgtype", "m.notice"}, {"body", "note"}}), MessageKind::text, "note", false},
        {"image", eventJson("$i", kAnna, 1, image), MessageKind::image, "", true},
        {"captioned", eventJson("$c", kAnna, 1, captioned), MessageKind::image, "look at this", true},
        {"file", eventJson("$f", kAnna, 1, file), MessageKind::file, "", true},
        {"voice", eventJson("$v", kAnna, 1, voice), MessageKind::voice, "", true},
        {"audio", eventJson("$a", kAnna, 1, audio), MessageKind::audio, "", true},
        {"video", eventJson("$vi", kAnna, 1, video), MessageKind::video, "", true},
        {"roundVideo", eventJson("$r", kAnna, 1, round), MessageKind::roundVideo, "", true},
        {"sticker", eventJson("$s", kAnna, 1, sticker, "m.sticker"), MessageKind::sticker, "😺", true},
        {"gif", eventJson("$g", kTelegramUser, 1, gifVideo), MessageKind::gif, "", true, true},
        {"location", eventJson("$l", kAnna, 1, location), MessageKind::location, "Here", false},
        {"encrypted", eventJson("$e", kAnna, 1, {{"algorithm", "m.megolm.v1.aes-sha2"}}, "m.room.encrypted"),
         MessageKind::encrypted, "", false},
        {"telegramService", eventJson("$ts", kTelegramUser, 1, line), MessageKind::telegramService, "", false, true},
        {"call", eventJson("$call", kAnna, 1, invite, "m.call.invite"), MessageKind::telegramService, "", false},
        {"other", eventJson("$o", kAnna, 1, {{"msgtype", "m.server_notice"}, {"body", "odd"}}), MessageKind::other,
         "odd", false},
        {"other without body", eventJson("$ob", kAnna, 1, json::object(), "m.room.tombstone"), MessageKind::other,
         "Unknown message format of type \"m.room.tombstone\"", false},
    };
    for (const auto& c : cases) {
        // A new room for each case keeps a portal set for one case from changing the kind found in
        // the next.
        Room room;
        if (c.portal) room.portal(ChatNetwork::telegram);
        const auto m = room.map(event(c.event));
        EXPECT_EQ(m->kind, c.kind) << c.name;
        EXPECT_EQ(m->text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(m->attachment.has_value(), c.attachment) << c.name;
        EXPECT_EQ(m->id, QString::fromStdString(c.event["event_id"])) << c.name;
        // None of these events has a transaction id, so the local id falls back to the event id.
        EXPECT_EQ(m->localId, m->id) << c.name;
    }
}

TEST(MessageMapping, FieldsOfEachKind) {
    Room room;
    const auto image = room.map(message(QStringLiteral("$i"), kAnna, 1000,
        {{"msgtype", "m.image"}, {"body", "look"}, {"filename", "cat.jpg"},
         {"format", "org.matrix.custom.html"}, {"formatted_body", "<b>look</b>"},
         {"com.vantor.album", {{"id", "al"}, {"index", 1}, {"count", 3}}},
         {"info", {{"w", 800.4}, {"h", 600}, {"mimetype", "IMAGE/JPEG"}, {"size", 1234}, {"thumbnail_url", "mxc://s/t"}}}}));
    ASSERT_TRUE(image->attachment);
    // The body is a caption here, so the name has to come from filename.
    EXPECT_EQ(image->attachment->name, QStringLiteral("cat.jpg"));
    // The event says 800.4; sizes are rounded to whole pixels.
    EXPECT_EQ(image->attachment->width, 800);
    EXPECT_EQ(image->attachment->height, 600);
    EXPECT_EQ(image->attachment->size, 1234);
    // The event says IMAGE/JPEG; the type is put into lower case.
    EXPECT_EQ(image->attachment->mimeType, QStringLiteral("image/jpeg"));
    EXPECT_TRUE(image->attachment->hasThumbnail);
    EXPECT_EQ(image->html, QStringLiteral("<b>look</b>"));
    ASSERT_TRUE(image->album);
    EXPECT_EQ(image->album->count, 3);
    // Name and avatar are those of Anna's member state in the room; the event itself carries only
    // her user id.
    EXPECT_EQ(image->senderName, QStringLiteral("Anna"));
    EXPECT_EQ(image->senderAvatar, QStringLiteral("mxc://s/anna"));
    EXPECT_EQ(image->time, QDateTime::fromMSecsSinceEpoch(1000));
    EXPECT_FALSE(image->isMine);

    // The two durations differ on purpose, 9999 in info and 4200 in the audio key, so the result
    // shows which one was read. The sender kMe is what makes isMine true.
    const auto voice = room.map(message(QStringLiteral("$v"), kMe, 1,
        {{"msgtype", "m.audio"}, {"body", "v.ogg"}, {"org.matrix.msc3245.voice", json::object()},
         {"info", {{"duration", 9999}}}, {"org.matrix.msc1767.audio", kVoiceAudio}}));
    EXPECT_EQ(voice->kind, MessageKind::voice);
    EXPECT_EQ(voice->attachment->duration, std::chrono::milliseconds(4200));  // the audio key wins
    EXPECT_EQ(voice->attachment->waveform, (std::vector<int>{0, 512, 1024}));
    EXPECT_TRUE(voice->isMine);

    const auto sticker = room.map(event(eventJson(QStringLiteral("$s"), kAnna, 1,
        {{"body", "😺"}, {"com.vantor.sticker", {{"pack", "cats"}, {"id", "c1"}}},
         {"format", "org.matrix.custom.html"}, {"formatted_body", "<b>x</b>"}}, "m.sticker")));
    ASSERT_TRUE(sticker->sticker);
    EXPECT_EQ(sticker->sticker->pack, QStringLiteral("cats"));
    // A sticker takes no formatted text, although this event carries some.
    EXPECT_FALSE(sticker->html);

    // The web GIF key turns an m.video without a file into a gif message. The address of its video
    // must be on a host that the mapper accepts, which the block below tries with two ports.
    const json webGif = {{"v", 1}, {"provider", "klipy"}, {"id", "g1"}, {"slug", "cat"},
                         {"mp4", {{"url", "https://static.klipy.com/a.mp4"}}}};
    const auto gif = room.map(message(QStringLiteral("$g"), kAnna, 1,
        {{"msgtype", "m.video"}, {"body", "gif"}, {"com.vantor.gif", webGif}}));
    EXPECT_EQ(gif->kind, MessageKind::gif);
    EXPECT_TRUE(gif->gif);
    EXPECT_FALSE(gif->attachment);  // a web GIF has no file of its own
    {
        // One from the GIF service of the run's own GIF host plays; one on
        // another port of that host does not.
        const HostSettings before = activeHosts();
        // The active hosts are shared by the whole process. Only the GIF host changes in this
        // copy, and the old settings return as soon as both messages are mapped, so that later
        // tests find them as they were.
        HostSettings hosts = before;
        hosts.gifHost = QUrl(QStringLiteral("http://127.0.0.1:8123"));
        setActiveHosts(hosts);
        json own = webGif;
        own["mp4"]["url"] = "http://127.0.0.1:8123/media/a.mp4";
        const auto local = room.map(message(QStringLiteral("$g2"), kAnna, 1,
            {{"msgtype", "m.video"}, {"body", "gif"}, {"com.vantor.gif", own}}));
        // Only the port differs, 8124 instead of 8123, so comparing host names alone would let
        // this address through.
        own["mp4"]["url"] = "http://127.0.0.1:8124/media/a.mp4";
        const auto elsewhere = room.map(message(QStringLiteral("$g3"), kAnna, 1,
            {{"msgtype", "m.video"}, {"body", "gif"}, {"com.vantor.gif", own}}));
        // Both messages must be mapped before this point, because the mapper checks the addresses
        // against the hosts active at that moment.
        setActiveHosts(before);
        EXPECT_TRUE(local->gif);
        EXPECT_FALSE(elsewhere->gif);
    }

    const auto place = room.map(message(QStringLiteral("$l"), kAnna, 1,
        {{"msgtype", "m.location"}, {"body", "x"}, {"geo_uri", "geo:55.7,37.6"}, {"com.vantor.live", true},
         {"com.vantor.venue", {{"title", "Cafe"}, {"address", "Main st"}}}}));
    EXPECT_EQ(place->geoUri, QStringLiteral("geo:55.7,37.6"));
    EXPECT_TRUE(place->isLive);
    ASSERT_TRUE(place->venue);
    EXPECT_EQ(place->venue->title, QStringLiteral("Cafe"));
    // The venue's texts are cleaned as a comment's are: one line, 255 units at most.
    const auto messy = room.map(message(QStringLiteral("$l3"), kAnna, 1,
        {{"msgtype", "m.location"}, {"body", "x"}, {"geo_uri", "geo:1,2"},
         {"com.vantor.venue", {{"title", " Caf\u00e9\n\tCentral "}, {"address", std::string(300, 'a')}}}}));
    ASSERT_TRUE(messy->venue);
    EXPECT_EQ(messy->venue->title, QString::fromUtf8("Caf\u00e9 Central"));
    EXPECT_EQ(messy->venue->address, QString(255, QLatin1Char('a')));
    const auto notGeo = room.map(message(QStringLiteral("$l2"), kAnna, 1,
        {{"msgtype", "m.location"}, {"geo_uri", "https://maps/1,2"}, {"com.vantor.live", "yes"}}));
    // A position needs the geo: scheme, so a map link is refused. isLive needs a real boolean; the
    // string yes does not count.
    EXPECT_FALSE(notGeo->geoUri);
    EXPECT_FALSE(notGeo->isLive);

    const auto card = room.map(message(QStringLiteral("$c"), kAnna, 1,
        {{"msgtype", "m.text"}, {"body", "ignored"},
         {"com.vantor.contact", {{"first_name", "Vera"}, {"last_name", "Lee"}, {"phone", "79991234567"}}}}));
    ASSERT_TRUE(card->contact);
    // The contact key supplies the text, beginning with first and last name, and the event's body
    // is dropped.
    EXPECT_TRUE(card->text.startsWith(QStringLiteral("Vera Lee")));
}

// --- Texts --------------------------------------------------------------------------------

TEST(MessageMapping, TextRules) {
    struct Case {
        const char* name;
        json content;
        const char* text;
    };
    // The same forward as plain text and as HTML. The header line and the quote mark must both go,
    // which leaves inner text, and the name in the header ends up in forwardedFrom.
    const json forwarded = {
        {"msgtype", "m.text"},
        {"body", "Forwarded message from Anna\n> inner text"},
        {"format", "org.matrix.custom.html"},
        {"formatted_body", "Forwarded message from <strong>Anna</strong><br><blockquote data-telegram-forward>inner "
                           "text</blockquote>"}};
    // Whether quoted lines are stripped depends on the reply relation: the same body loses them
    // with one and keeps them without, since a user may simply have typed a quote. A file's body
    // without a filename counts as the name and is not shown. An empty text falls back to a line
    // that names the event type.
    const Case cases[] = {
        {"reply fallback removed", withReplyTo(content("> <@anna:s> hi\n\nanswer"), QStringLiteral("$x")), "answer"},
        {"no fallback without a reply", content("> <@anna:s> hi\n\nanswer"), "> <@anna:s> hi\n\nanswer"},
        {"file body equal to its name", {{"msgtype", "m.file"}, {"body", "a.pdf"}, {"filename", "a.pdf"}}, ""},
        {"file with a caption", {{"msgtype", "m.file"}, {"body", "see"}, {"filename", "a.pdf"}}, "see"},
        {"file without a name", {{"msgtype", "m.file"}, {"body", "a.pdf"}}, ""},
        {"bridge forward", forwarded, "inner text"},
        {"emote", {{"msgtype", "m.emote"}, {"body", "waves"}}, "waves"},
        {"empty text", content(""), "Unknown message format of type \"m.room.message\""},
    };
    for (const auto& c : cases) {
        Room room;
        const auto m = room.map(message(QStringLiteral("$1"), kAnna, 1, c.content));
        EXPECT_EQ(m->text, QString::fromUtf8(c.text)) << c.name;
    }
    Room room;
    const auto f = room.map(message(QStringLiteral("$f"), kAnna, 1, forwarded));
    ASSERT_TRUE(f->forwardedFrom);
    EXPECT_EQ(f->forwardedFrom->name, QStringLiteral("Anna"));
}

// --- Attachments ------------------------------------------------------------------------

TEST(MessageMapping, AttachmentBoundsAndFallbacks) {
    // Numbers are rounded and limited to 0 to 1024, and other values are skipped. Six samples thus
    // become four: 2000 gives 1024, -5 gives 0, 3.6 gives 4 and 1024.4 gives 1024, while the
    // string and the null leave no gap.
    const json badAudio = {{"duration", "long"}, {"waveform", {2000, -5, "x", 3.6, nullptr, 1024.4}}};
    // Unlike waveform samples, sizes out of range are not limited but dropped. The width of -3,
    // the height of 1e12 and the size of -1 all end up without a value.
    const auto bad = matrix_service::attachmentOf(*message(QStringLiteral("$1"), kAnna, 1,
        {{"msgtype", "m.audio"}, {"body", ""},
         {"info", {{"w", -3}, {"h", 1e12}, {"size", -1}, {"mimetype", ""}, {"duration", 1500.6},
                   {"thumbnail_file", "x"}}},
         {"file", {{"mimetype", "Audio/OGG"}}}, {"org.matrix.msc1767.audio", badAudio}}));
    EXPECT_EQ(bad.waveform, (std::vector<int>{1024, 0, 4, 1024}));
    EXPECT_FALSE(bad.width);
    EXPECT_FALSE(bad.height);
    EXPECT_FALSE(bad.size);
    EXPECT_EQ(bad.mimeType, QStringLiteral("audio/ogg"));  // from the encrypted file
    // The audio key would come first, but its duration is a string. The 1500.6 in info is used
    // instead and rounded up.
    EXPECT_EQ(bad.duration, std::chrono::milliseconds(1501));
    // A thumbnail file must be an object, so the string x is ignored. The last event in this test
    // has a real one and counts as having a thumbnail.
    EXPECT_FALSE(bad.hasThumbnail);
    // With an empty body and no filename, the name becomes the same fallback line that an empty
    // message shows.
    EXPECT_EQ(bad.name, QStringLiteral("Unknown message format of type \"m.room.message\""));

    const auto noInfo = matrix_service::attachmentOf(*message(QStringLiteral("$2"), kAnna, 1,
        {{"msgtype", "m.file"}, {"body", "a.bin"}, {"info", "broken"}, {"filename", 7}}));
    // A numeric filename is passed over and the body takes its place. An info that is a string is
    // treated as if it were absent.
    EXPECT_EQ(noInfo.name, QStringLiteral("a.bin"));
    EXPECT_FALSE(noInfo.mimeType);
    EXPECT_TRUE(noInfo.waveform.empty());

    const auto thumb = matrix_service::attachmentOf(*message(QStringLiteral("$3"), kAnna, 1,
        {{"msgtype", "m.image"}, {"info", {{"thumbnail_file", {{"url", "mxc://s/t"}}}}}}));
    EXPECT_TRUE(thumb.hasThumbnail);
}

// Three different keys can mark a spoiler, and the Telegram one is read both from the content and
// from info. Flags must be a boolean true: the string "true" and the number 1 leave the image
// open. A content warning counts only with the spoiler type.
TEST(MessageMapping, SpoilerMarks) {
    struct Case {
        json keys;
        bool spoiler;
    };
    const Case cases[] = {
        {{{"page.codeberg.everypizza.msc4193.spoiler", true}}, true},
        {{{"page.codeberg.everypizza.msc4193.spoiler", "true"}}, false},
        {{{"town.robin.msc3725.content_warning", {{"type", "town.robin.msc3725.spoiler"}}}}, true},
        {{{"town.robin.msc3725.content_warning", {{"type", "other"}}}}, false},
        {{{"fi.mau.telegram.spoiler", true}}, true},
        {{{"info", {{"fi.mau.telegram.spoiler", true}}}}, true},
        {{{"info", {{"fi.mau.telegram.spoiler", 1}}}}, false},
        {json::object(), false},
    };
    for (const auto& c : cases) {
        json body = {{"msgtype", "m.image"}, {"body", "p.jpg"}};
        // Every case adds its keys to the same plain image, so the mark is all that differs
        // between them.
        for (auto& [k, v] : c.keys.items()) body[k] = v;
        EXPECT_EQ(matrix_service::isSpoiler(body), c.spoiler) << c.keys.dump();
        Room room;
        // The helper's answer must also reach the attachment of the mapped message.
        EXPECT_EQ(room.map(message(QStringLiteral("$1"), kAnna, 1, body))->attachment->spoiler, c.spoiler);
    }
}

// --- Edits --------------------------------------------------------------------------------

TEST(MessageMapping, ShownByTheNewestEditThatDidNotFail) {
    Room room;
    const auto original = message(QStringLiteral("$m"), kMe, 100, content("first"));
    // The edits lie at 200, 300, 400 and 500, after the original at 100. The newest comes from
    // another sender and the one before it has failed, so the edit at 300 has to win.
    const auto e1 = edit(QStringLiteral("$e1"), QStringLiteral("$m"), kMe, 200, "second");
    const auto e2 = edit(QStringLiteral("$e2"), QStringLiteral("$m"), kMe, 300, "third");
    const auto failed = edit(QStringLiteral("$e3"), QStringLiteral("$m"), kMe, 400, "fourth", SendState::error);
    const auto foreign = edit(QStringLiteral("$e4"), QStringLiteral("$m"), kAnna, 500, "not yours");

    // Window order does not matter: edits are sorted by time.
    const auto m = room.map(original, {foreign, e1, failed, e2, original});
    EXPECT_EQ(m->text, QStringLiteral("third"));
    EXPECT_TRUE(m->isEdited);
    EXPECT_EQ(m->editedAt, QDateTime::fromMSecsSinceEpoch(300));
    EXPECT_EQ(m->status, MessageStatus::error);  // one of its edits failed
    // Identity and place in the chat stay with the original: an edit changes neither the id nor
    // the time.
    EXPECT_EQ(m->id, QStringLiteral("$m"));
    EXPECT_EQ(m->time, QDateTime::fromMSecsSinceEpoch(100));

    // Only a failed edit: the first version, not edited, status error.
    const auto onlyFailed = room.map(original, {failed, original});
    EXPECT_EQ(onlyFailed->text, QStringLiteral("first"));
    EXPECT_FALSE(onlyFailed->isEdited);
    EXPECT_EQ(onlyFailed->status, MessageStatus::error);

    // An edit deleted while being sent is no edit.
    room.dropped.insert(QStringLiteral("$e2"));
    EXPECT_EQ(room.map(original, {e2, e1, original})->text, QStringLiteral("second"));
    // The edit $e2 has to count again from here on. If it stayed dropped, the next check would
    // pass without looking at the redaction.
    room.dropped.clear();

    // A redacted edit is no edit; a redacted message ignores its edits.
    EXPECT_EQ(room.map(original, {redacted(e2), e1, original})->text, QStringLiteral("second"));
    const auto gone = room.map(redacted(original), {e2, e1, redacted(original)});
    EXPECT_FALSE(gone->isEdited);
    // What a redacted message shows instead is left open here; it must only not be the text of an
    // edit.
    EXPECT_NE(gone->text, QStringLiteral("third"));

    // An edit marked not to show as edited.
    const auto quiet = edit(QStringLiteral("$q"), QStringLiteral("$m"), kMe, 600, "silent fix", SendState::synced,
                            {{"com.beeper.dont_render_edited", true}});
    // e1 is an ordinary edit, yet the message does not count as edited. The edit that is shown
    // decides, and here that is the one at 600 with the mark.
    const auto q = room.map(original, {quiet, e1, original});
    EXPECT_EQ(q->text, QStringLiteral("silent fix"));
    EXPECT_FALSE(q->isEdited);
    EXPECT_FALSE(q->editedAt);

    // Search passes the newest edit itself when there is no window.
    matrix_service::QuotedEvents quoted;
    matrix_service::MessageOptions options;
    // These edits stand in for a search through the window, which is null in this call.
    options.edits = std::vector<mx::EventPtr>{e1};
    const auto searched = room.mapper().message(original, nullptr, &quoted, options);
    EXPECT_EQ(searched->text, QStringLiteral("second"));
    EXPECT_TRUE(searched->isEdited);
}

// A change to a message must not become a row of its own, so edits, reactions and redacted events
// are no message events. Stickers and encrypted events count by their type, even with empty
// content.
TEST(MessageMapping, EditEventsAreNeverListed) {
    // A Matrix edit carries a fallback body for clients that do not know edits, here the new text
    // with a star in front: * x.
    const auto e = edit(QStringLiteral("$e"), QStringLiteral("$m"), kMe, 1, "x");
    EXPECT_FALSE(matrix_service::isMessageEvent(*e));
    EXPECT_FALSE(matrix_service::isShownEvent(*e));
    EXPECT_TRUE(matrix_service::isMessageEvent(*message(QStringLiteral("$m"), kMe, 1, content("x"))));
    EXPECT_FALSE(matrix_service::isMessageEvent(*redacted(message(QStringLiteral("$m"), kMe, 1, content("x")))));
    EXPECT_FALSE(matrix_service::isMessageEvent(*reaction(QStringLiteral("$r"), QStringLiteral("$m"), kMe, 1, "👍")));
    EXPECT_TRUE(matrix_service::isMessageEvent(*event(eventJson(QStringLiteral("$s"), kMe, 1, json::object(), "m.sticker"))));
    EXPECT_TRUE(matrix_service::isMessageEvent(*event(eventJson(QStringLiteral("$s"), kMe, 1, json::object(), "m.room.encrypted"))));
    // The plain text of an edit drops the edit marker only when asked.
    EXPECT_EQ(matrix_service::plainTextOf(*e, false, true), QStringLiteral("x"));
    EXPECT_EQ(matrix_service::plainTextOf(*e, false, false), QStringLiteral("* x"));
}

// --- Replies ------------------------------------------------------------------------------

TEST(MessageMapping, ReplyPreviewFromTheWindowWithSpoilersMasked) {
    Room room;
    // The plain body spells the secret out, and only the formatted body marks it as hidden. A
    // preview taken from the plain body would give it away.
    const auto replied = message(QStringLiteral("$q"), kAnna, 100,
        content("secret plan", {{"format", "org.matrix.custom.html"},
                                {"formatted_body", "<span data-mx-spoiler>secret</span> plan"}}));
    const auto fix = edit(QStringLiteral("$qe"), QStringLiteral("$q"), kAnna, 150, "fixed plan");
    const auto reply = message(QStringLiteral("$r"), kMe, 200, withReplyTo(content("> <@anna:s> secret plan\n\nok"),
                                                                           QStringLiteral("$q")));
    const auto m = room.map(reply, {reply, replied});
    ASSERT_TRUE(m->replyTo);
    EXPECT_EQ(m->replyTo->eventId, QStringLiteral("$q"));
    EXPECT_EQ(m->replyTo->senderId, kAnna);
    EXPECT_EQ(m->replyTo->senderName, QStringLiteral("Anna"));
    EXPECT_EQ(m->replyTo->kind, MessageKind::text);
    // Only the hidden span is masked. The rest of the line stays readable, which the check for its
    // ending confirms.
    EXPECT_FALSE(m->replyTo->text.contains(QStringLiteral("secret")));
    EXPECT_TRUE(m->replyTo->text.endsWith(QStringLiteral(" plan")));
    EXPECT_FALSE(m->replyTo->quote);  // only Telegram portals carry quotes
    EXPECT_EQ(m->text, QStringLiteral("ok"));

    // The replied message shows its own newest edit.
    EXPECT_EQ(room.map(reply, {reply, fix, replied})->replyTo->text, QStringLiteral("fixed plan"));
    // A redacted replied message gives no preview.
    EXPECT_FALSE(room.map(reply, {reply, redacted(replied)})->replyTo);
}

// Mapping does not wait for a replied message. The first miss makes the quoted map call its fetch
// function and remember the id, and the message is built without a preview. Later builds find the
// id there and do not ask again.
TEST(MessageMapping, ReplyOutsideTheWindowIsFetchedOnce) {
    Room room;
    std::vector<QString> fetches;
    matrix_service::QuotedEvents quoted([&](const QString& id) { fetches.push_back(id); });
    const auto reply = message(QStringLiteral("$r"), kMe, 200, withReplyTo(content("ok"), QStringLiteral("$old")));
    // The window holds the reply alone, so the message $old can come only from the quoted map.
    const matrix_service::EventWindow window({reply});
    const auto mapper = room.mapper();

    EXPECT_FALSE(mapper.message(reply, &window, &quoted)->replyTo);
    EXPECT_FALSE(mapper.message(reply, &window, &quoted)->replyTo);
    EXPECT_EQ(fetches, std::vector<QString>{QStringLiteral("$old")});

    // The fetch answers: the next build has the preview.
    quoted.put(QStringLiteral("$old"), message(QStringLiteral("$old"), kBoris, 1, content("long ago")));
    // The mapper and the window are the same as in the two misses above. The filled entry is all
    // it takes for the preview to appear.
    const auto after = mapper.message(reply, &window, &quoted);
    ASSERT_TRUE(after->replyTo);
    EXPECT_EQ(after->replyTo->text, QStringLiteral("long ago"));
    EXPECT_EQ(after->replyTo->senderName, QStringLiteral("Boris"));

    // A fetch that found nothing is not repeated while the map lives.
    const auto lost = message(QStringLiteral("$r2"), kMe, 300, withReplyTo(content("?"), QStringLiteral("$lost")));
    EXPECT_FALSE(mapper.message(lost, &window, &quoted)->replyTo);
    EXPECT_FALSE(mapper.message(lost, &window, &quoted)->replyTo);
    // Two in all, one for $old and one for $lost, after four builds without a preview.
    EXPECT_EQ(fetches.size(), 2u);
}

// Tests the quoted map that runs its own searches: request starts one, entry shows how far it has
// come, and the callback reports that new results are in and the messages can be built again.
TEST(MessageMapping, QuotedEventsFetchInTheBackground) {
    // One pending answer per asked id; the test completes them.
    std::map<QString, Completion<mx::EventPtr>> answers;
    int refreshes = 0;
    // Looking up an id creates its pending answer. References into a std::map stay valid when more
    // entries are added, so several searches can wait side by side.
    const matrix_service::EventFinder find = [&answers](QString id) { return answers[id].wait(); };
    auto quoted = matrix_service::fetchingQuotedEvents(find, [&refreshes] { ++refreshes; });
    // Answers take effect while the event loop runs, so a check on their result has to let the
    // loop come to rest first.
    auto settle = [] { EXPECT_TRUE(test::runUntilIdle()); };

    quoted->request(QStringLiteral("$found"));
    quoted->request(QStringLiteral("$none"));
    quoted->request(QStringLiteral("$fails"));
    quoted->request(QStringLiteral("$found"));  // asked once only
    // The three searches have begun inside request, before the event loop has had a turn.
    EXPECT_EQ(answers.size(), 3u);
    ASSERT_TRUE(quoted->entry(QStringLiteral("$found")));
    EXPECT_FALSE(*quoted->entry(QStringLiteral("$found")));  // pending: an empty entry

    answers[QStringLiteral("$found")].complete(message(QStringLiteral("$found"), kAnna, 1, content("here")));
    answers[QStringLiteral("$none")].complete(nullptr);
    answers[QStringLiteral("$fails")].fail(std::make_exception_ptr(std::runtime_error("offline")));
    settle();
    // Three answers that arrive together cause one refresh, not three.
    EXPECT_EQ(refreshes, 1);
    // An entry has two layers. The outer one exists as soon as the id was asked for, and the inner
    // one holds the event. Nothing found and a failed search both leave the inner one empty, so a
    // lost connection looks like a missing message and no error comes out.
    EXPECT_TRUE(*quoted->entry(QStringLiteral("$found")));
    EXPECT_FALSE(*quoted->entry(QStringLiteral("$none")));
    EXPECT_FALSE(*quoted->entry(QStringLiteral("$fails")));

    // An answer after the chat was closed goes nowhere.
    quoted->request(QStringLiteral("$late"));
    // The map goes away while its search is still waiting, and the answer is completed afterwards.
    // The loop then runs once more so that a late refresh would have had its chance to be counted.
    quoted.reset();
    answers[QStringLiteral("$late")].complete(message(QStringLiteral("$late"), kAnna, 1, content("late")));
    settle();
    EXPECT_EQ(refreshes, 1);
}

// The preview of a service line is carried by its service data, so the preview's text stays empty.
// The quote comes from the reply itself and is checked apart from that: its offset of -1 is
// dropped while the quoted words are kept.
TEST(MessageMapping, ReplyToAServiceLineAndTelegramQuotes) {
    Room room;
    room.portal(ChatNetwork::telegram);
    const auto line = message(QStringLiteral("$l"), kTelegramUser, 1,
        {{"msgtype", "m.notice"}, {"body", "x"}, {"com.vantor.tg_service", {{"kind", "pinned"}, {"actor", kTelegramUser.toStdString()}}}});
    const auto reply = message(QStringLiteral("$r"), kMe, 2,
        withReplyTo(content("yes", {{"com.vantor.tg_quote", {{"text", "pin"}, {"offset", -1}}}}), QStringLiteral("$l")));
    const auto m = room.map(reply, {reply, line});
    ASSERT_TRUE(m->replyTo);
    EXPECT_EQ(m->replyTo->kind, MessageKind::telegramService);
    ASSERT_TRUE(m->replyTo->service);
    EXPECT_EQ(m->replyTo->service->kind, TelegramServiceKind::pinned);
    EXPECT_EQ(m->replyTo->text, QString());
    ASSERT_TRUE(m->replyTo->quote);
    EXPECT_EQ(m->replyTo->quote->text, QStringLiteral("pin"));
    EXPECT_FALSE(m->replyTo->quote->offset);
}

// --- Reactions ----------------------------------------------------------------------------

TEST(MessageMapping, ReactionsAggregatedByDistinctSenders) {
    Room room;
    const QString target = QStringLiteral("$m");
    // A sender for whom the room has no member state, to see which name is shown and whether the
    // member is asked for.
    const QString stranger = QStringLiteral("@stranger:s");
    const auto m = message(target, kAnna, 1, content("hi"));
    // What counts is 👍 from Anna and the stranger, ❤️ from the user and 🔥 from Anna. The remaining
    // entries are failed, withdrawn, repeated or dropped, so a rule that stops working changes a
    // count or adds a group.
    const std::vector<mx::EventPtr> window = {
        reaction(QStringLiteral("$r7"), target, kBoris, 70, "🔥", SendState::error),  // failed: not counted
        reaction(QStringLiteral("$r6"), target, kAnna, 60, "🔥"),
        redacted(reaction(QStringLiteral("$r5"), target, kBoris, 50, "😂")),           // withdrawn
        reaction(QStringLiteral("$r4"), target, kMe, 40, "❤️", SendState::sending),     // still sending: counted
        reaction(QStringLiteral("$r3"), target, kAnna, 30, "👍"),
        reaction(QStringLiteral("$r2"), target, stranger, 20, "👍"),
        reaction(QStringLiteral("$r1"), target, kAnna, 10, "👍"),                       // Anna twice: once
        reaction(QStringLiteral("$r0"), target, kBoris, 5, "😮"),
        m,
    };
    room.dropped.insert(QStringLiteral("$r0"));  // deleted while being sent
    const auto mapped = room.map(m, window);
    ASSERT_EQ(mapped->reactions.size(), 3u);
    // The groups come out by their earliest counted reaction, at 10, 40 and 60, although the
    // window lists the newest first.
    EXPECT_EQ(mapped->reactions[0].key, QStringLiteral("👍"));
    EXPECT_EQ(mapped->reactions[0].count, 2);
    EXPECT_FALSE(mapped->reactions[0].mine);
    ASSERT_EQ(mapped->reactions[0].people.size(), 2u);
    // The people within a group follow the same order: Anna at 10, then the stranger at 20. Her
    // second 👍 at 30 adds nothing.
    EXPECT_EQ(mapped->reactions[0].people[0].mxid, kAnna);
    EXPECT_EQ(mapped->reactions[0].people[0].name, QStringLiteral("Anna"));
    EXPECT_EQ(mapped->reactions[0].people[0].avatar, QStringLiteral("mxc://s/anna"));
    EXPECT_EQ(mapped->reactions[0].people[1].name, QStringLiteral("Stranger"));  // no member state
    EXPECT_EQ(mapped->reactions[1].key, QStringLiteral("❤️"));
    EXPECT_TRUE(mapped->reactions[1].mine);
    EXPECT_EQ(mapped->reactions[2].key, QStringLiteral("🔥"));
    EXPECT_EQ(mapped->reactions[2].count, 1);
    // Only the unknown member is asked for. Until the state arrives, the name is made from the
    // user id, so @stranger:s is shown as Stranger.
    EXPECT_EQ(room.loadRequests, std::vector<QString>{stranger});

    // Without a window there are no reactions.
    matrix_service::QuotedEvents quoted;
    EXPECT_TRUE(room.mapper().message(m, nullptr, &quoted)->reactions.empty());
}

// --- Status -------------------------------------------------------------------------------

TEST(MessageMapping, StatusFirstRuleWins) {
    struct Case {
        const char* name;
        SendState state;
        std::optional<SendState> edit;
        std::optional<TelegramDelivery> delivery;
        bool read;
        MessageStatus status;
    };
    // The rules go from the message's own state to its edit, then to the bridge and last to the
    // read mark. All rows but the last also meet a later rule; a message that is still sending,
    // for example, has a failed edit and is read as well. Changing the order of these four steps
    // therefore breaks at least one row.
    const Case cases[] = {
        {"own send failed", SendState::error, std::nullopt, TelegramDelivery::delivered, true, MessageStatus::error},
        {"still sending", SendState::sending, SendState::error, std::nullopt, true, MessageStatus::sending},
        {"edit failed", SendState::sent, SendState::error, TelegramDelivery::failed, true, MessageStatus::error},
        {"edit sending", SendState::synced, SendState::sending, TelegramDelivery::failed, true, MessageStatus::sending},
        {"bridge failed", SendState::synced, std::nullopt, TelegramDelivery::failed, true, MessageStatus::failed},
        {"bridge pending", SendState::synced, std::nullopt, TelegramDelivery::pending, true, MessageStatus::sending},
        {"read", SendState::synced, SendState::synced, TelegramDelivery::delivered, true, MessageStatus::read},
        {"sent", SendState::sent, std::nullopt, std::nullopt, false, MessageStatus::sent},
    };
    for (const auto& c : cases) {
        Room room;
        const auto m = message(QStringLiteral("$m"), kMe, 1, content("x"), c.state);
        std::vector<mx::EventPtr> window{m};
        // The edit is newer than the message, and a window runs from newest to oldest, so it goes
        // in front.
        if (c.edit) window.insert(window.begin(), edit(QStringLiteral("$e"), QStringLiteral("$m"), kMe, 2, "y", *c.edit));
        matrix_service::MessageOptions options;
        // Read state and delivery are handed in as options. firstReadIndex and DeliveryWalk,
        // tested at the end, work out values of this kind for a whole list.
        options.read = c.read;
        options.delivery = c.delivery;
        EXPECT_EQ(room.map(m, window, options)->status, c.status) << c.name;
    }
}

// The transaction id ties the local echo to its upload: it becomes the local id, and the room
// keeps the upload's progress under it.
TEST(MessageMapping, LocalEchoCarriesItsUploadProgress) {
    Room room;
    json j = eventJson(QStringLiteral("txn1"), kMe, 1, {{"msgtype", "m.image"}, {"body", "a.jpg"}});
    j["unsigned"] = {{"transaction_id", "txn1"}};
    room.uploads[QStringLiteral("txn1")] = UploadProgress{0.5, 100};
    const auto sending = room.map(event(j, SendState::sending));
    EXPECT_EQ(sending->localId, QStringLiteral("txn1"));
    EXPECT_EQ(sending->status, MessageStatus::sending);
    EXPECT_EQ(sending->progress, (UploadProgress{0.5, 100}));
    // The upload entry is still in the room. The state alone, sent instead of sending, takes the
    // progress away.
    EXPECT_FALSE(room.map(event(j, SendState::sent))->progress);
}

// --- Bridges ------------------------------------------------------------------------------

TEST(MessageMapping, AViaNameWithALineBreakIsNoName) {
    Room telegram;
    telegram.portal(ChatNetwork::telegram);
    // The names that end in a line break are the subtle ones: in a regular expression a plain $
    // also matches just before a final line break, so such a name can slip past a pattern that
    // looks strict.
    for (const char* via : {"gif\n", "@gif\n", "gif\nx"}) {
        const auto m = telegram.map(
            message(QStringLiteral("$v"), kTelegramUser, 1000, content("hi", json{{"com.vantor.tg_via", via}})));
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->viaBot) << via;
    }
}

// The same two events go through rooms of different networks, so a difference in the results comes
// from the portal or from who sent the event.
TEST(MessageMapping, BridgeKeysCountOnlyInTheirNetworksPortals) {
    // The bridge's preview is for example.com, while the message text links to x.org. The result
    // thus shows whether a preview came from the key or from the text.
    const json keys = {
        {"com.vantor.tg_markup", {{"inline", true}}},
        {"com.vantor.tg_author", "  The\n  Editor "},
        {"com.vantor.tg_via", "@gif"},
        {"com.vantor.tg_story_reply", {{"peer", 7}, {"id", 1}}},
        {"com.beeper.linkpreviews", {{{"matched_url", "https://example.com/a"}, {"og:title", "Example"}}}},
        {"com.vantor.original_ts", 500},
    };
    // Both events have the same text, keys and time. Only the sender differs: one from the
    // bridge's side of the portal, one the user.
    const auto fromGhost = message(QStringLiteral("$1"), kTelegramUser, 1000, content("see https://x.org/p", keys));
    const auto fromMe = message(QStringLiteral("$2"), kMe, 1000, content("see https://x.org/p", keys));

    Room own;  // own network: every bridge key is ignored
    const auto o = own.map(fromGhost);
    EXPECT_FALSE(o->author);
    EXPECT_FALSE(o->viaBot);
    EXPECT_FALSE(o->repliedStory);
    EXPECT_FALSE(o->linkPreview);
    // With the bridge's preview ignored, the link found in the text is offered for a preview
    // instead.
    EXPECT_EQ(o->previewUrl, QStringLiteral("https://x.org/p"));
    EXPECT_EQ(own.map(fromMe)->time, QDateTime::fromMSecsSinceEpoch(1000));

    Room telegram;
    telegram.portal(ChatNetwork::telegram);
    const auto t = telegram.map(fromGhost);
    // Line breaks and runs of spaces in the author's signature shrink to single spaces, with none
    // at the ends. The bot's name below loses its leading @.
    EXPECT_EQ(t->author, QStringLiteral("The Editor"));
    EXPECT_EQ(t->viaBot, QStringLiteral("gif"));
    ASSERT_TRUE(t->repliedStory);
    ASSERT_TRUE(t->linkPreview);
    EXPECT_EQ(t->linkPreview->title, QStringLiteral("Example"));
    // The bridge's preview takes the place of the link in the text, so no address is left to look
    // up.
    EXPECT_FALSE(t->previewUrl);
    EXPECT_EQ(t->time, QDateTime::fromMSecsSinceEpoch(1000));  // only own messages keep their original time
    const auto mine = telegram.map(fromMe);
    EXPECT_EQ(mine->time, QDateTime::fromMSecsSinceEpoch(500));
    EXPECT_FALSE(mine->author);                                 // not from the bridge's side
    EXPECT_EQ(mine->viaBot, QStringLiteral("gif"));             // the user's own inline-bot message

    Room whatsapp;
    whatsapp.portal(ChatNetwork::whatsapp);
    const auto w = whatsapp.map(fromGhost);
    EXPECT_FALSE(w->author);
    EXPECT_FALSE(w->repliedStory);
    EXPECT_TRUE(w->linkPreview);  // the bridges' previews count in every portal

    // A Telegram service key outside a Telegram portal is plain text.
    const json line = {{"msgtype", "m.notice"}, {"body", "Anna joined"}, {"com.vantor.tg_service", {{"kind", "joined"}}}};
    EXPECT_EQ(own.map(message(QStringLiteral("$3"), kAnna, 1, line))->kind, MessageKind::text);
    EXPECT_EQ(whatsapp.map(message(QStringLiteral("$3"), kAnna, 1, line))->kind, MessageKind::text);
    const auto inTelegram = telegram.map(message(QStringLiteral("$3"), kTelegramUser, 1, line));
    EXPECT_EQ(inTelegram->kind, MessageKind::telegramService);
    EXPECT_TRUE(inTelegram->asLine);
    EXPECT_EQ(inTelegram->text, QString());
    // quietLine judges the bare event without mapping it and must agree with asLine. The same
    // event in a room outside Telegram is not quiet.
    EXPECT_TRUE(telegram.mapper().quietLine(*message(QStringLiteral("$3"), kTelegramUser, 1, line)));
    EXPECT_FALSE(own.mapper().quietLine(*message(QStringLiteral("$3"), kTelegramUser, 1, line)));

    // No preview when the sender asked for none.
    EXPECT_FALSE(own.map(message(QStringLiteral("$4"), kAnna, 1,
        content("https://x.org", {{"com.vantor.no_preview", true}})))->previewUrl);
}

TEST(MessageMapping, BotKeyboardsComeFromTheBridgeSideOfTelegramPortals) {
    // Two rows, Yes beside No and then Later. The arrays are spelled out with json::array because
    // nested braces alone can be taken for the key and value pairs of an object.
    const json keyboard = {
        {"inline", false},
        {"one_time", true},
        {"rows", json::array({json::array({{{"text", "Yes"}}, {{"text", "No"}}}), json::array({{{"text", "Later"}}})})}};
    const json keys = {{"com.vantor.tg_markup", keyboard}};
    Room telegram;
    telegram.portal(ChatNetwork::telegram);
    const auto fromBot = telegram.map(message(QStringLiteral("$1"), kTelegramUser, 1, content("Pick one", keys)));
    ASSERT_TRUE(fromBot->markup);
    EXPECT_FALSE(fromBot->markup->inlineKeyboard);
    EXPECT_TRUE(fromBot->markup->oneTime);
    // This check stops the test if it fails, since the next line reads from the second row.
    ASSERT_EQ(fromBot->markup->rows.size(), 2u);
    EXPECT_EQ(fromBot->markup->rows[1][0].text, QStringLiteral("Later"));
    // Not from the bridge's side, or not in a Telegram portal: no keyboard.
    EXPECT_FALSE(telegram.map(message(QStringLiteral("$2"), kMe, 1, content("Pick one", keys)))->markup);
    Room own;
    EXPECT_FALSE(own.map(message(QStringLiteral("$3"), kTelegramUser, 1, content("Pick one", keys)))->markup);
    // A malformed keyboard leaves the message as it is.
    const auto broken = telegram.map(
        message(QStringLiteral("$4"), kTelegramUser, 1, content("Pick one", {{"com.vantor.tg_markup", "rows"}})));
    EXPECT_FALSE(broken->markup);
    EXPECT_EQ(broken->text, QStringLiteral("Pick one"));
}

TEST(MessageMapping, PortalOwnPuppetStoriesPollsAndReels) {
    Room telegram;
    telegram.portal(ChatNetwork::telegram);
    // The puppet's id differs from kMe, but in the portal its messages count as the user's own.
    const auto byPuppet = telegram.map(message(QStringLiteral("$1"), kPuppet, 1, content("from my phone")));
    EXPECT_TRUE(byPuppet->isMine);
    EXPECT_FALSE(byPuppet->mentionsMe);

    // There is no service key and the body is empty. The story key with its mention flag is enough
    // to make this a service line of the kind storyMention.
    const json mention = {{"msgtype", "m.text"}, {"body", ""},
                          {"com.vantor.tg_story", {{"peer", 7}, {"id", 3}, {"mention", true}, {"name", "Anna"}}}};
    const auto story = telegram.map(message(QStringLiteral("$2"), kTelegramUser, 1, mention));
    EXPECT_EQ(story->kind, MessageKind::telegramService);
    ASSERT_TRUE(story->story);
    EXPECT_TRUE(story->asLine);
    EXPECT_EQ(story->service->kind, TelegramServiceKind::storyMention);

    // The event carries a service key as well as the poll itself. With the poll's data there, the
    // message is not reduced to a line, unlike the other service messages in these tests.
    const json poll = {{"msgtype", "m.text"}, {"body", "Poll"},
                       {"com.vantor.tg_service", {{"kind", "poll"}, {"question", "Lunch?"}}},
                       {"com.vantor.tg_poll", {{"id", "p1"}, {"question", "Lunch?"},
                                               {"answers", {{{"option", "0"}, {"text", "Yes"}}, {{"option", "1"}, {"text", "No"}}}}}}};
    const auto p = telegram.map(message(QStringLiteral("$3"), kTelegramUser, 1, poll));
    ASSERT_TRUE(p->poll);
    EXPECT_EQ(p->poll->answers.size(), 2u);
    EXPECT_FALSE(p->asLine);

    const json reel = {{"msgtype", "m.image"}, {"body", "reel"}, {"com.beeper.unresolved_media", json::object()},
                       {"external_url", "https://www.instagram.com/reel/Cabc/"}};
    Room instagram;
    instagram.portal(ChatNetwork::instagram);
    // The same event is tried in two portals, and only the Instagram one treats it as an
    // unresolved reel.
    EXPECT_TRUE(instagram.map(message(QStringLiteral("$4"), kAnna, 1, reel))->unresolvedReel);
    EXPECT_FALSE(telegram.map(message(QStringLiteral("$4"), kAnna, 1, reel))->unresolvedReel);
}

TEST(MessageMapping, LinesMentionsAndTheAgent) {
    Room room;
    const QString agent = QStringLiteral("@vantor=agent:s");
    // The key alone does not make a line; the sender must be the agent. The agent is known by the
    // full user id, so the same name on the server evil does not pass for it.
    const json pill = content("Thinking…", {{"com.vantor.agent", {{"pill", true}}}});
    EXPECT_TRUE(room.map(message(QStringLiteral("$1"), agent, 1, pill))->asLine);
    EXPECT_FALSE(room.map(message(QStringLiteral("$2"), kAnna, 1, pill))->asLine);
    EXPECT_FALSE(room.map(message(QStringLiteral("$3"), QStringLiteral("@vantor=agent:evil"), 1, pill))->asLine);

    struct Case {
        QString sender;
        json mentions;
        bool mentionsMe;
    };
    // user_ids has to be a list that contains the user's id; the same id as a bare string is
    // ignored. A mention of the whole room counts in messages of others but not in the user's own.
    const Case cases[] = {
        {kAnna, {{"user_ids", {"@me:s"}}}, true},
        {kAnna, {{"room", true}}, true},
        {kAnna, {{"user_ids", {"@someone:s"}}}, false},
        {kAnna, {{"user_ids", "@me:s"}}, false},
        {kMe, {{"room", true}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(room.map(message(QStringLiteral("$m"), c.sender, 1, content("hi", {{"m.mentions", c.mentions}})))
                      ->mentionsMe,
                  c.mentionsMe)
            << c.mentions.dump();

    // A saved name wins over the member's display name.
    room.saved[kAnna] = QStringLiteral("Annie");
    EXPECT_EQ(room.map(message(QStringLiteral("$n"), kAnna, 1, content("x")))->senderName, QStringLiteral("Annie"));
    // A member avatar that is no mxc address is no avatar.
    EXPECT_FALSE(room.map(message(QStringLiteral("$b"), kBoris, 1, content("x")))->senderAvatar);
}

// --- Malformed content ---------------------------------------------------------------------

TEST(MessageMapping, MalformedEventsMapWithoutFailing) {
    struct Case {
        const char* name;
        json event;
        MessageKind kind;
    };
    // Senders can put any JSON into an event. The kind still follows from the event type and a
    // readable msgtype, with text as the result for a room message whose msgtype is missing or
    // mistyped. A broken detail does not change the kind: a call with a numeric id is still a
    // call.
    const Case cases[] = {
        {"no content", {{"type", "m.room.message"}, {"event_id", "$1"}, {"sender", "@a:s"}}, MessageKind::text},
        {"content not an object", {{"type", "m.room.message"}, {"event_id", "$2"}, {"content", "text"}}, MessageKind::text},
        {"mistyped body and msgtype", eventJson("$3", kAnna, 1, {{"msgtype", 3}, {"body", {1, 2}}}), MessageKind::text},
        {"mistyped media fields",
         eventJson("$4", kAnna, 1, {{"msgtype", "m.image"}, {"body", 5}, {"info", {{"w", "wide"}, {"h", nullptr}}},
                                    {"filename", false}, {"url", 9}}),
         MessageKind::image},
        {"mistyped relation", eventJson("$5", kAnna, 1, {{"msgtype", "m.text"}, {"body", "x"}, {"m.relates_to", "$x"}}),
         MessageKind::text},
        {"mistyped reply target",
         eventJson("$6", kAnna, 1, {{"body", "x"}, {"m.relates_to", {{"m.in_reply_to", {{"event_id", 4}}}}}}),
         MessageKind::text},
        {"mistyped location", eventJson("$7", kAnna, 1, {{"msgtype", "m.location"}, {"geo_uri", 7}, {"com.vantor.venue", "Cafe"}}),
         MessageKind::location},
        {"mistyped call", eventJson("$8", kAnna, 1, {{"call_id", 5}, {"lifetime", "long"}, {"offer", 3}}, "m.call.invite"),
         MessageKind::telegramService},
        {"mistyped sticker", eventJson("$9", kAnna, 1, {{"body", 1}, {"info", 2}}, "m.sticker"), MessageKind::sticker},
        {"mistyped forward", eventJson("$10", kAnna, 1, {{"body", "Forwarded message from x"}, {"formatted_body", 5}}),
         MessageKind::text},
        {"mistyped keys everywhere",
         eventJson("$11", kMe, 1, {{"msgtype", "m.text"}, {"body", "x"}, {"m.mentions", 1}, {"com.vantor.contact", 2},
                                   {"com.vantor.forward", 3}, {"com.vantor.buttons", 4}, {"com.vantor.agent", 5},
                                   {"com.vantor.original_ts", "x"}, {"com.vantor.gif", 6}}),
         MessageKind::text},
    };
    for (const auto& c : cases) {
        // A Telegram portal makes the mapper look at more keys, so each event runs both outside
        // and inside one.
        for (const bool portal : {false, true}) {
            Room room;
            if (portal) room.portal(ChatNetwork::telegram);
            ChatMessagePtr m;
            // This check has to end the test when it fails, because the lines below read from the
            // mapped message.
            ASSERT_NO_THROW(m = room.map(event(c.event))) << c.name;
            EXPECT_EQ(m->kind, c.kind) << c.name;
            // This includes the cases where the relation or the reply's target has the wrong type:
            // they are mapped as messages that reply to nothing.
            EXPECT_FALSE(m->replyTo) << c.name;
            EXPECT_TRUE(m->reactions.empty()) << c.name;
        }
    }
    Room room;
    // A null event is accepted too, together with a null window and no quoted map.
    EXPECT_NO_THROW(room.mapper().message(nullptr, nullptr, nullptr));
}

// --- Read marks and deliveries --------------------------------------------------------------

TEST(ReadMarks, FirstReadIndex) {
    // The user appears under two ids, the Matrix account and the puppet. Messages from either one
    // say nothing about what others have read.
    const std::set<QString> me{kMe, kPuppet};
    // Index 0 is the newest message. The result is the lowest index from which everything onward
    // counts as read, or the size of the list when nothing does.
    const std::vector<mx::EventPtr> events = {
        message(QStringLiteral("$4"), kMe, 4, content("d")),
        message(QStringLiteral("$3"), kMe, 3, content("c")),
        message(QStringLiteral("$2"), kAnna, 2, content("b")),
        message(QStringLiteral("$1"), kMe, 1, content("a")),
    };
    // Another member wrote after $1: it and everything older count as read.
    EXPECT_EQ(matrix_service::firstReadIndex(events, me, {}), 2u);
    // A receipt on $3 moves the mark up.
    EXPECT_EQ(matrix_service::firstReadIndex(events, me, {QStringLiteral("$3")}), 1u);
    // A puppet's message is the user's own and reads nothing.
    const std::vector<mx::EventPtr> own = {message(QStringLiteral("$5"), kPuppet, 5, content("e")), events[0]};
    // Here 2 is the size of the list, so neither message is read.
    EXPECT_EQ(matrix_service::firstReadIndex(own, me, {}), 2u);
    // A reaction of someone else reads what is older.
    const std::vector<mx::EventPtr> reacted = {reaction(QStringLiteral("$r"), QStringLiteral("$4"), kAnna, 6, "👍"), events[0]};
    // The reaction stands at index 0, so $4 behind it at index 1 is covered.
    EXPECT_EQ(matrix_service::firstReadIndex(reacted, me, {}), 0u);
}

TEST(Deliveries, ReportsAndTheWalk) {
    // All reports bear the same time, 9, so their place in the list decides which one is newest.
    // Each names the message it is about through an m.reference relation.
    auto report = [](const char* id, const char* target, const char* status, const QString& sender = kTelegramBot) {
        return event(eventJson(QString::fromLatin1(id), sender, 9,
                               {{"status", status},
                                {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", target}}}},
                               "com.beeper.message_send_status"));
    };
    const std::vector<mx::EventPtr> events = {
        report("$s5", "$a", "SUCCESS"),          // newest report of $a wins
        report("$s4", "$a", "FAIL_RETRIABLE"),
        report("$s3", "$b", "FAIL_PERMANENT"),
        report("$s2", "$c", "PENDING"),
        report("$s1", "$d", "WHATEVER"),
        report("$s0", "$e", "SUCCESS", kAnna),   // not the bridge's bot
    };
    const auto reports = matrix_service::deliveriesIn(events, kTelegramBot);
    // $d has a status that is not known, and $e was reported by someone other than the bot. Both
    // are left out, which leaves $a, $b and $c.
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.at(QStringLiteral("$a")), TelegramDelivery::delivered);
    EXPECT_EQ(reports.at(QStringLiteral("$b")), TelegramDelivery::failed);
    EXPECT_EQ(reports.at(QStringLiteral("$c")), TelegramDelivery::pending);

    // Newest first: $n1 has no report (pending); $n2 delivered; older ones without reports follow it;
    // $b keeps its failure; a double-puppeted message and others' messages get nothing.
    std::map<QString, TelegramDelivery> inList{{QStringLiteral("$n2"), TelegramDelivery::delivered},
                                               {QStringLiteral("$b"), TelegramDelivery::failed}};
    // The walk takes the reports of the list, a lookup for kept reports, the start of the session
    // (50), the user's id and whether the room is a portal. Messages must be fed to it from newest
    // to oldest, because one delivered message vouches for the older ones that follow.
    matrix_service::DeliveryWalk walk(inList, [](const QString&) { return std::optional<TelegramDelivery>(); }, 50, kMe, true);
    // Sent at 100, after the session began at 50, with no report and nothing newer delivered, so
    // the answer is still open.
    EXPECT_EQ(walk.next(*message(QStringLiteral("$n1"), kMe, 100, content("x"))), TelegramDelivery::pending);
    EXPECT_EQ(walk.next(*message(QStringLiteral("$x"), kAnna, 95, content("x"))), std::nullopt);
    EXPECT_EQ(walk.next(*message(QStringLiteral("$sending"), kMe, 94, content("x"), SendState::sending)), std::nullopt);
    EXPECT_EQ(walk.next(*message(QStringLiteral("$n2"), kMe, 90, content("x"))), TelegramDelivery::delivered);
    EXPECT_EQ(walk.next(*message(QStringLiteral("$n3"), kMe, 80, content("x"))), TelegramDelivery::delivered);
    EXPECT_EQ(walk.next(*message(QStringLiteral("$b"), kMe, 70, content("x"))), TelegramDelivery::failed);
    // The double-puppet key marks a message that the bridge itself placed under the user's
    // account, so there is no delivery to wait for.
    EXPECT_EQ(walk.next(*message(QStringLiteral("$dp"), kMe, 60, content("x", {{"fi.mau.double_puppet_source", "x"}}))),
              std::nullopt);

    // Before the session started, with nothing newer delivered: delivered.
    matrix_service::DeliveryWalk old({}, {}, 50, kMe, true);
    // With no reports and an empty lookup, the start at 50 decides. The message at 60 came later
    // and waits for its report; the one at 40 came before and counts as delivered.
    EXPECT_EQ(old.next(*message(QStringLiteral("$n"), kMe, 60, content("x"))), TelegramDelivery::pending);
    EXPECT_EQ(old.next(*message(QStringLiteral("$o"), kMe, 40, content("x"))), TelegramDelivery::delivered);
    // Kept reports from sync answer before the implied ones.
    matrix_service::DeliveryWalk kept({}, [](const QString& id) -> std::optional<TelegramDelivery> {
        return id == QLatin1String("$k") ? std::optional(TelegramDelivery::failed) : std::nullopt;
    }, 0, kMe, true);
    // The session starts at 0 here, so without the kept report this message would be pending.
    EXPECT_EQ(kept.next(*message(QStringLiteral("$k"), kMe, 60, content("x"))), TelegramDelivery::failed);
    // Outside a portal nothing is delivered by a bridge.
    matrix_service::DeliveryWalk ownNetwork({}, {}, 0, kMe, false);
    // The last constructor argument is false. With true, this message would be pending, as $n is
    // in the walk that starts at 50.
    EXPECT_EQ(ownNetwork.next(*message(QStringLiteral("$n"), kMe, 60, content("x"))), std::nullopt);
}

} // namespace
