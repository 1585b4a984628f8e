#pragma once
// What a press on a painted message row means, and the texts a hover shows.

#include "data/models.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tolm::bubble {

// The tap scopes of a row. The screen above decides what each one does; the
// row only says which one a point falls in.
enum class RowScope {
    none,      // outside the row's message
    bubble,    // the bubble (or beside it) without a more precise scope
    link,      // a link in the text or the link preview
    mention,   // a mention of a person
    hashtag,
    command,
    spoiler,   // covered text (a covered picture is uncovered by the list itself)
    reply,     // the reply quote: jump to the replied message
    forward,   // the forward header: open the origin
    media,     // a picture, GIF or video (an album's tile)
    reaction,  // a reaction chip: toggle it
    sender,    // the sender's avatar or name
    file,      // a file row: download and open
    voice,     // the play toggle of a voice note
    transcribe,  // a voice note's transcription button
    speed,     // the playback speed of the voice note that plays
    seek,      // the seek bar of the music that plays: fraction says where
    sticker,
    status,    // the status mark (a failed send asks to retry)
    copyPhone, // a shared contact's number goes to the clipboard (value: the number)
    contactNumber,  // a shared contact's number: call it or copy it (value: the shown number)
    openContact,  // write to a shared contact who has an account here (value: the Matrix id)
    addContact,   // save a name for a shared contact who has an account here (value: the Matrix id)
    callBack,     // an own-network call note: call the chat again (value: "video" for a video call)
    viaBot,       // the "via @bot" label (value: the bot's user name)
    inlineKey,    // a key of a bot's inline keyboard (value: the part's name)
    messageButton,  // a rates bot's button under its message (value: the part's name)
    story,        // a story the message names: a shared story, a story reply or a mention
    comments,     // a channel post's comments button (value: the event id the discussion opens under)
    place,        // a location message's map or venue: open the place's view
    poll,         // a poll's answer or footer (value: the option, "vote" or "view-results")
};

struct RowTarget {
    RowScope scope = RowScope::none;
    QString part;     // the layout part's name
    QString eventId;  // the message (an album tile's own message)
    QUrl link;        // link, mention, hashtag, command
    // A reaction's key, a mention's or the sender's user id, the forward
    // origin's user or room id, the replied event id, a hashtag.
    QString value;
    std::optional<TelegramQuote> quote;  // a reply that quotes a part of the message
    double fraction = 0;                 // along a seek bar, 0..1

    bool operator==(const RowTarget&) const = default;
};

// A message's time with its date, the edit time when known and the author
// signature, one per line (English, or the Russian form for anything else).
QString dateTooltipText(const ChatMessage& message, bool russian,
                        const std::optional<QString>& author = std::nullopt);

} // namespace tolm::bubble
