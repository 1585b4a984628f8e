#pragma once
// The value records the chat service hands to the screens, and the small pure
// routines over them. Every record is immutable once made; the chat models
// (ChatSummary, ChatMessage) are shared read-only and compared by identity.

#include "content/link_preview.h"
#include "content/message_content.h"
#include "content/model_enums.h"
#include "content/shared_contact.h"
#include "content/stickers.h"
#include "data/drafts.h"
#include "data/message_poll.h"
#include "data/message_story.h"
#include "data/places.h"
#include "data/rates.h"
#include "data/telegram_bots.h"
#include "data/telegram_service.h"
#include "data/update_announcement.h"

#include <QByteArray>
#include <QHash>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// The user ids of the service's two own accounts on the home server.
struct ServiceAccountIds {
    QString officialBot;  // "@vantor=bot:<domain>"
    QString agent;        // "@vantor=agent:<domain>"

    static ServiceAccountIds forDomain(const QString& domain);
};

// The last message of a chat as the chat list shows it.
struct LastMessage {
    bool isMine = false;
    QString senderName;
    MessageKind kind = MessageKind::text;
    std::optional<QString> topic;  // forum rows: the topic it was posted in
    bool inGeneralTopic = false;
    std::optional<TelegramService> service;
    QString text;  // spoilers masked
    MessageStatus status = MessageStatus::sent;

    bool operator==(const LastMessage&) const = default;

    LastMessage inTopic(std::optional<QString> topicTitle, bool general) const;
};

struct ChatSummary;
using ChatSummaryPtr = std::shared_ptr<const ChatSummary>;

// Fields for ChatSummary::copyWith; an absent member keeps the field. The
// nested optionals tell "set to none" from "keep".
struct ChatSummaryChanges {
    std::optional<std::optional<ChatDraft>> draft;
    std::optional<std::optional<LastMessage>> lastMessage;
    std::optional<std::optional<QDateTime>> lastActivity;
    std::optional<std::int64_t> unreadCount;
    std::optional<std::int64_t> mentionCount;
    std::optional<bool> isPinned;
    std::optional<std::vector<QString>> typing;
    std::optional<bool> isMuted;
    std::optional<bool> markedUnread;
};

// One chat-list row. No value equality: the chat-list feed reuses unchanged
// rows, and lists are compared element by element by identity.
struct ChatSummary {
    QString id;
    QString title;
    bool isDirect = false;
    std::optional<LastMessage> lastMessage;
    std::optional<QDateTime> lastActivity;
    std::int64_t unreadCount = 0;
    std::optional<ChatDraft> draft;
    std::int64_t mentionCount = 0;
    bool isPinned = false;
    std::optional<double> pinOrder;
    bool isArchived = false;
    bool isSaved = false;
    std::vector<QString> typing;
    std::int64_t memberCount = 0;
    std::optional<QString> partnerId;
    std::optional<QString> avatarUrl;
    bool isMuted = false;
    std::optional<QDateTime> mutedUntil;
    bool canSend = false;
    bool canReact = false;
    bool canRedact = false;
    ChatNetwork network = ChatNetwork::vantor;
    std::optional<QString> receiver;
    std::optional<QString> telegramChatId;
    bool isTelegramSaved = false;
    bool isForum = false;
    std::optional<QString> forumId;
    std::optional<QString> forumTitle;
    bool isGeneralTopic = false;
    bool isBroadcast = false;
    bool markedUnread = false;
    // m.room.encryption is set: this app does not write there.
    bool isEncrypted = false;

    ChatSummary copyWith(const ChatSummaryChanges& changes) const;

    // The later of the last activity and the time of a draft that counts.
    std::optional<QDateTime> sortDate() const;
    // The draft to show in the row, when it should be shown.
    std::optional<ChatDraft> shownDraft() const;
    bool isOfficial(const ServiceAccountIds& ids) const;
    bool isAgent(const ServiceAccountIds& ids) const;
    bool isVerified(const ServiceAccountIds& ids) const { return isOfficial(ids) || isAgent(ids); }
};

// A user in lists and pickers. Equal by mxid alone.
struct Person {
    QString mxid;
    QString name;
    std::optional<QString> avatar;
    std::optional<QString> username;  // directory user name

    bool operator==(const Person& other) const { return mxid == other.mxid; }
};

// The file of a message.
struct Attachment {
    QString name;
    std::optional<std::int64_t> size;
    std::optional<QString> mimeType;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::chrono::milliseconds> duration;
    std::vector<int> waveform;  // each 0..1024
    bool hasThumbnail = false;
    bool spoiler = false;

    bool operator==(const Attachment&) const = default;
};

// The quoted message above a reply.
struct ReplyPreview {
    std::optional<TelegramQuote> quote;
    QString eventId;
    QString senderName;
    std::optional<TelegramService> service;
    QString senderId;
    QString text;
    MessageKind kind = MessageKind::text;

    bool operator==(const ReplyPreview&) const = default;
};

// One reaction key on a message.
struct Reaction {
    QString key;  // an emoji or an mxc address
    std::int64_t count = 0;
    bool mine = false;
    std::vector<Person> people;

    bool operator==(const Reaction&) const = default;
};

struct UploadProgress {
    double fraction = 0;  // 0..1
    std::optional<std::int64_t> total;

    bool operator==(const UploadProgress&) const = default;
    // "UploadProgress(<fraction> of <total or null>)"
    QString toString() const;
};

struct ChatMessage;
using ChatMessagePtr = std::shared_ptr<const ChatMessage>;
// An open chat's messages, newest first: a new message goes in front
// without moving the others.
using MessageList = std::deque<ChatMessagePtr>;

// One timeline message. No value equality.
struct ChatMessage {
    QString id;
    std::optional<StoryRef> story;
    std::optional<StoryRef> repliedStory;
    bool mentionsMe = false;
    std::optional<Venue> venue;
    bool isLive = false;
    std::optional<SharedContact> contact;
    std::optional<LinkPreview> linkPreview;
    std::optional<QString> previewUrl;
    std::optional<QString> viaBot;
    std::optional<TelegramMarkup> markup;
    std::optional<QString> author;
    std::optional<TelegramPoll> poll;
    std::optional<UploadProgress> progress;
    bool unresolvedReel = false;
    std::optional<AlbumMark> album;
    QString localId;
    QString senderId;
    QString senderName;
    std::optional<QString> senderAvatar;
    QString text;
    QDateTime time;
    bool isMine = false;
    MessageStatus status = MessageStatus::sent;
    MessageKind kind = MessageKind::text;
    std::optional<Attachment> attachment;
    bool isEdited = false;
    std::optional<QDateTime> editedAt;
    std::optional<ForwardedFrom> forwardedFrom;
    std::vector<std::vector<MessageButton>> buttons;
    std::optional<ReplyPreview> replyTo;
    std::vector<Reaction> reactions;
    std::optional<QString> html;
    bool emote = false;  // an action in the third person: shown after the sender's name
    std::optional<UpdateAnnouncement> update;
    bool asLine = false;
    std::optional<TelegramService> service;
    std::optional<QString> geoUri;
    std::optional<WebGif> gif;
    std::optional<StickerRef> sticker;
};

struct ChatMember {
    QString userId;
    QString name;
    std::optional<QString> avatar;
    std::int64_t powerLevel = 0;
    bool invited = false;

    bool operator==(const ChatMember&) const = default;

    // owner above 99, member below 50, else admin.
    MemberRole role() const;
};

// The details of one open chat.
struct ChatDetails {
    QString chatId;
    QString title;
    bool isDirect = false;
    QString ownUserId;
    ChatNetwork network = ChatNetwork::vantor;
    std::optional<QString> avatar;
    std::optional<QString> partnerId;
    std::vector<ChatMember> members;  // in sortedMembers order
    std::int64_t ownLevel = 0;
    std::int64_t kickLevel = 50;
    bool canRename = false;
    bool canChangeAvatar = false;
    bool canInvite = false;
    bool muted = false;
    std::optional<QDateTime> mutedUntil;

    bool operator==(const ChatDetails&) const = default;

    ChatDetails withMuted(bool value) const;
    std::int64_t joinedCount() const;
    bool canRemove(const ChatMember& member) const;
};

struct UserProfile {
    QString userId;
    QString name;
    std::optional<QString> avatar;
    QString about;

    bool operator==(const UserProfile&) const = default;
};

// An offline user without a last-seen time has no presence record at all.
struct UserPresence {
    bool online = false;
    std::optional<QDateTime> lastSeen;

    bool operator==(const UserPresence&) const = default;

    // The one shared "online" record, with no time.
    static const UserPresence& onlineNow();
};

// One signed-in device.
struct DeviceSession {
    QString deviceId;
    QString displayName;
    std::optional<QDateTime> lastSeen;
    bool isCurrent = false;

    bool operator==(const DeviceSession&) const = default;

    // One of the devices the bridges sign in with.
    bool isBridge() const;
};

// A playable address with the headers its requests need.
struct VideoStream {
    QString uri;
    std::map<QString, QString> headers;

    bool operator==(const VideoStream&) const = default;
};

// Counts for the memory report.
struct ServiceMemory {
    std::int64_t rooms = 0;
    std::int64_t loadedRooms = 0;
    std::int64_t memberEvents = 0;
    std::int64_t openTimelines = 0;

    bool operator==(const ServiceMemory&) const = default;
};

// A page of a search over all chats.
struct FoundInChats {
    std::vector<std::pair<QString, ChatMessagePtr>> found;
    std::optional<QString> next;
};

// One new message worth a notification.
struct IncomingMessage {
    QString chatId;
    std::optional<QString> title;
    bool silent = false;
    bool canReply = false;
    std::optional<QString> forumTitle;
    bool inGeneralTopic = false;
    bool isDirect = false;
    bool isBroadcast = false;
    QString eventId;
    bool expectsPush = false;
    ChatNetwork network = ChatNetwork::vantor;
    std::optional<TelegramService> service;
    QString senderId;
    QString senderName;
    std::optional<QString> senderAvatar;
    std::optional<QString> chatAvatar;
    bool isSaved = false;
    QDateTime time;
    MessageKind kind = MessageKind::text;
    QString text;

    bool operator==(const IncomingMessage&) const = default;
};

// A file picked, pasted or dropped for sending.
struct OutgoingFile {
    QString path;
    QString name;
    bool asDocument = false;
    std::optional<AlbumMark> album;
    QString caption;
    std::optional<QString> mimeType;  // none: looked up from the name's extension
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QByteArray> still;
    int stillWidth = 0;
    int stillHeight = 0;
    // A round video message: a video sent with the round mark in its info.
    bool round = false;

    bool operator==(const OutgoingFile&) const = default;
};

// Hashes consistent with equality: a person by mxid; a stream by its address
// and the number of headers.
inline std::size_t qHash(const Person& person, std::size_t seed = 0) { return ::qHash(person.mxid, seed); }
inline std::size_t qHash(const VideoStream& stream, std::size_t seed = 0) {
    return ::qHash(stream.uri, seed) ^ std::size_t(stream.headers.size());
}

// By role (owner, admin, member), then by lower-cased name.
std::vector<ChatMember> sortedMembers(std::vector<ChatMember> members);

// Tells whether a user id is a ghost user of one of the bridges.
using BridgeGhostTest = std::function<bool(const QString& userId)>;

// The people of the own network's direct chats, one per partner (first row
// wins), sorted by lower-cased name. Partners that are bridge ghosts are left out.
std::vector<Person> contactsOf(const std::vector<ChatSummaryPtr>& chats,
                               const BridgeGhostTest& isBridgeGhost);

// people, then everybody not yet listed and not the own user, sorted by
// lower-cased name.
std::vector<Person> withEverybody(const std::vector<Person>& people,
                                  const std::vector<Person>& everybody, const QString& ownId);

// Own reaction keys (oldest first) to remove before adding a new one, so that
// no more than three stay.
std::vector<QString> reactionsGivingWay(const std::vector<QString>& mine);

} // namespace tolm
