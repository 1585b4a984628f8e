/*
 * Fills a bubble list with one fixed conversation that goes through the less common message
 * bodies, a row or two for each. Each message starts from sampleMessage, gets the fields that
 * select its body, and is added at once with flags for its place in a run. The rows are added in
 * the order of their times, from 9:00 to 9:40.
 */
#pragma once
// Sample rows of the bodies by kind for the screen pictures: music, places,
// a shared contact, call notes, a round video, large emoji, covered text,
// reactions with faces, a link preview with its picture, a signed post.

#include "bubble_samples.h"

namespace tolm::screens {

// In RunFlags the first value is set on the first row of a run and the second on the last: the
// three rows from 9:00 show this, and a row standing alone sets both. The third is set on Ann's
// rows; the other senders keep the defaults.
inline void fillKinds(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    // The same id stands in the thumbs-up reaction further down, which makes that reaction the
    // user's own.
    list.setReactionPeople(true, QStringLiteral("@me:vantor.chat"));
    // Plain text, not worked out from the messages, which are given only a time of day.
    list.addDate(QStringLiteral("5 March"));

    ChatMessage music = sampleMessage(QStringLiteral("Ann"), QString(), false, QTime(9, 0));
    music.kind = MessageKind::audio;
    // The attachment is empty until a value is put in, and its fields may be written only after
    // that.
    music.attachment = Attachment{};
    music.attachment->name = QStringLiteral("Harbour Lights.mp3");
    // 214000 ms is 3 min 34 s.
    music.attachment->duration = std::chrono::milliseconds(214000);
    list.addMessage({music}, RunFlags{true, false, true});

    ChatMessage place = sampleMessage(QStringLiteral("Ann"), QString(), false, QTime(9, 1));
    place.kind = MessageKind::location;
    place.geoUri = QStringLiteral("geo:52.5219,13.4132");
    place.venue = Venue{QStringLiteral("Alexanderplatz"), QStringLiteral("10178 Berlin, Germany")};
    list.addMessage({place}, RunFlags{false, false, true});

    // A copy keeps the kind, the coordinates and the time of the place above. It needs an id of
    // its own, or two rows would share one, and it drops the venue so that only the position is
    // left.
    ChatMessage live = place;
    live.id = QStringLiteral("$live");
    live.isLive = true;
    live.venue.reset();
    list.addMessage({live}, RunFlags{false, true, true});

    ChatMessage contact = sampleMessage(QStringLiteral("Me"), QStringLiteral("Bob Stone"), true, QTime(9, 3));
    contact.contact = SharedContact{QStringLiteral("Bob"), QStringLiteral("Stone"), QStringLiteral("79001234567"),
                                    std::nullopt, std::nullopt};
    list.addMessage({contact}, RunFlags{});
    // A contact with an account here: written to from the chat.
    ChatMessage member = sampleMessage(QStringLiteral("Ann"), QStringLiteral("Olga Sokolova"), false, QTime(9, 3));
    member.contact = SharedContact{QStringLiteral("Olga"), QStringLiteral("Sokolova"), QStringLiteral("79007654321"),
                                   std::nullopt, QStringLiteral("@olga:vantor.chat")};
    list.addMessage({member}, RunFlags{true, true, true});

    TelegramService call;
    call.kind = TelegramServiceKind::call;
    call.network = ChatNetwork::vantor;
    call.outgoing = true;
    // 3660 s is 1 h 1 min, so the duration has an hour part.
    call.duration = std::chrono::seconds(3660);
    ChatMessage outgoing = sampleMessage(QStringLiteral("Me"), QString(), true, QTime(9, 10));
    outgoing.kind = MessageKind::telegramService;
    outgoing.service = call;
    list.addMessage({outgoing}, RunFlags{});
    ChatMessage missed = sampleMessage(QStringLiteral("Ann"), QString(), false, QTime(9, 12));
    missed.kind = MessageKind::telegramService;
    // The same call value is changed for the second row, after the first was added. Kind and
    // network carry over; the duration has to be cleared, or the missed call would still have the
    // hour of the first.
    call.outgoing = false;
    call.video = true;
    call.duration.reset();
    call.callEnd = TelegramCallEnd::missed;
    missed.service = call;
    list.addMessage({missed}, RunFlags{true, true, true});

    ChatMessage round = sampleMessage(QStringLiteral("Me"), QString(), true, QTime(9, 20));
    round.kind = MessageKind::roundVideo;
    round.attachment = Attachment{};
    round.attachment->hasThumbnail = true;
    round.attachment->duration = std::chrono::milliseconds(17000);
    list.addMessage({round}, RunFlags{});

    // No field marks large emoji: the text consists of two emoji and nothing else. Its reaction
    // has a count but names no people, unlike those of the next message.
    ChatMessage party = sampleMessage(QStringLiteral("Ann"), QString::fromUtf8("🎉🎂"), false, QTime(9, 21));
    party.reactions = {Reaction{QString::fromUtf8("❤️"), 1, true, {}}};
    list.addMessage({party}, RunFlags{true, true, true});

    ChatMessage spoiler = sampleMessage(QStringLiteral("Ann"), QStringLiteral("The murderer was the gardener"), false,
                                        QTime(9, 22));
    // Only the last two words are covered. The html repeats the plain text word for word, so the
    // two must be changed together.
    spoiler.html = QStringLiteral("The murderer was <span data-mx-spoiler>the gardener</span>");
    const Person ann{QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann"), std::nullopt, std::nullopt};
    const Person bob{QStringLiteral("@bob:vantor.chat"), QStringLiteral("Bob"), std::nullopt, std::nullopt};
    // The count equals the number of people listed: two here, one in the next.
    spoiler.reactions = {Reaction{QString::fromUtf8("😱"), 2, false, {ann, bob}},
                         Reaction{QString::fromUtf8("👍"), 1, true, {Person{QStringLiteral("@me:vantor.chat"),
                                                                             QStringLiteral("Me"), std::nullopt,
                                                                             std::nullopt}}}};
    list.addMessage({spoiler}, RunFlags{true, true, true});

    ChatMessage link = sampleMessage(QStringLiteral("Me"), QStringLiteral("https://example.org/coast"), true,
                                     QTime(9, 30));
    LinkPreview lp;
    // The preview's address is taken from the message text, so the two cannot drift apart.
    lp.url = link.text;
    lp.siteName = QStringLiteral("Example Travel");
    lp.title = QStringLiteral("The coast line, stop by stop");
    lp.description = QStringLiteral("Twelve stations between the harbour and the cliffs.");
    lp.image = QStringLiteral("mxc://example.org/coast");
    lp.imageWidth = 1600;
    lp.imageHeight = 900;
    link.linkPreview = lp;
    list.addMessage({link}, RunFlags{});

    ChatMessage post = sampleMessage(QStringLiteral("News"), QStringLiteral("The line reopens on Monday."), false,
                                     QTime(9, 40));
    // The signature is separate from the sender, which stays the channel's name.
    post.author = QStringLiteral("Anna Berg");
    post.isEdited = true;
    list.addMessage({post}, RunFlags{});
}

} // namespace tolm::screens
