#pragma once
// Telegram stories: a story named by a message, the stories of people and
// channels as the bridge sends them, and the story strip kept under the
// preference key "telegram_stories".
//
// Wire forms (keys the bridge and the stored strip share):
//   peer   {"peer": non-zero id (above 0 a person, below 0 a channel), "name",
//           "first_name", "username", "avatar" (mxc), "room" (room id),
//           "premium", "verified", "group", "replies_locked", "max_read_id",
//           "stories": [story, ...]}
//   story  {"id" (above 0), "date", "expire_date" (seconds since the epoch),
//           "skipped", "close_friends", "pinned", "public", "no_forwards",
//           "expired", "media" "photo"|"video", "duration" (seconds),
//           "caption", "caption_html", "areas": [area, ...],
//           "reaction": reaction, "reactions": [{"reaction", "count"}, ...],
//           "privacy": {"kind", "users"}, "views": {"views", "reactions",
//           "forwards", "recent": [person, ...]}}
//   area   {"kind", "x", "y", "w", "h", "rotation", "radius", "url",
//           "point": {"lat", "lon"}, "title", "address", "reaction", "dark",
//           "flipped", "emoji", "temperature", "color"}
//   reaction {"emoji": text} or {"custom": id of 1 to 20 digits}
//   person {"peer" (above 0), "name", "avatar" (mxc), "mxid"}
// Every reader is tolerant: a bad field takes its default, a bad entry of a
// list is dropped, and a record without its required fields is none.

#include "data/message_story.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace tolm {

// An emoji (1 to 16 characters) or a custom emoji id (1 to 20 digits, kept as text).
struct StoryReaction {
    std::optional<QString> emoji;
    std::optional<QString> custom;

    bool operator==(const StoryReaction&) const = default;
    bool operator<(const StoryReaction& o) const {
        return std::tie(emoji, custom) < std::tie(o.emoji, o.custom);
    }
    static std::optional<StoryReaction> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

enum class StoryAreaKind { post, link, geo, venue, reaction, weather };

struct StoryPoint {
    double lat = 0;
    double lon = 0;
    bool operator==(const StoryPoint&) const = default;
};

// An interactive area of a story, in percent of the story box.
struct StoryArea {
    StoryAreaKind kind = StoryAreaKind::link;
    double x = 0, y = 0;  // the centre
    double w = 0, h = 0;  // above 0
    double rotation = 0;
    std::optional<double> radius;  // only above 0
    QString url;                   // post and link: a web address with a host
    std::optional<StoryPoint> point;  // geo and venue
    QString title;                 // trimmed; a venue needs one
    QString address;               // trimmed
    std::optional<StoryReaction> reaction;  // the reaction kind needs one
    bool dark = false;
    bool flipped = false;
    QString emoji;                 // trimmed; weather needs one
    double temperature = 0;        // weather needs one
    std::uint32_t color = 0;       // ARGB

    bool operator==(const StoryArea&) const = default;
    static std::optional<StoryArea> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

struct StoryPerson {
    std::int64_t peer = 0;  // above 0
    QString name;
    std::optional<QString> avatar;  // mxc://
    std::optional<QString> mxid;    // "@..."

    bool operator==(const StoryPerson&) const = default;
    static std::optional<StoryPerson> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

enum class StoryPrivacyKind { everyone, contacts, closeFriends, selected };

struct StoryPrivacy {
    StoryPrivacyKind kind = StoryPrivacyKind::everyone;
    std::vector<std::int64_t> users;  // excepted (everyone, contacts) or allowed (selected)

    bool operator==(const StoryPrivacy&) const = default;
    bool valid() const { return kind != StoryPrivacyKind::selected || !users.empty(); }
    nlohmann::json toJson() const;
    static std::optional<StoryPrivacy> tryParse(const nlohmann::json& value);
};

struct StoryViews {
    std::int64_t views = 0;
    std::int64_t reactions = 0;
    std::int64_t forwards = 0;
    std::vector<StoryPerson> recent;  // no more than 3

    bool operator==(const StoryViews&) const = default;
    static std::optional<StoryViews> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

enum class StoryLimit { count, week, month, premium };

// Whether a story may be posted now.
struct StoryCanSend {
    std::optional<std::int64_t> remains;
    std::optional<StoryLimit> limit;  // set only when no story may be posted now
    std::optional<QDateTime> until;   // when posting becomes possible again

    bool operator==(const StoryCanSend&) const = default;
    // {"can": true, "remains"} or {"limit", "until"}; none for anything else.
    static std::optional<StoryCanSend> tryParse(const nlohmann::json& answer);
};

struct StoryReportOption {
    QString option;
    QString text;
    bool operator==(const StoryReportOption&) const = default;
};

// One step of reporting a story, from the answer's "result".
struct StoryReport {
    enum class Kind { done, comment, choose };
    Kind kind = Kind::done;
    QString option;                  // comment: the chosen reason
    bool optional = false;           // comment: may be left empty
    std::optional<QString> title;    // choose: trimmed, none when blank
    std::vector<StoryReportOption> options;  // choose: at least one

    bool operator==(const StoryReport&) const = default;
    static std::optional<StoryReport> tryParse(const nlohmann::json& answer);
};

struct TelegramStory {
    std::int64_t id = 0;  // above 0
    QDateTime date;
    QDateTime expiry;
    bool skipped = false;  // only the short form was sent
    bool closeFriends = false;
    bool pinned = false;
    bool isPublic = false;
    bool noForwards = false;
    bool expired = false;
    StoryMedia media = StoryMedia::unknown;
    std::optional<std::chrono::milliseconds> duration;  // videos, above 0
    QString caption;
    std::optional<QString> captionHtml;  // absent when blank
    std::vector<StoryArea> areas;
    std::optional<StoryReaction> reaction;  // the own one
    std::map<StoryReaction, std::int64_t> reactions;
    std::optional<StoryPrivacy> privacy;
    std::optional<StoryViews> views;

    bool operator==(const TelegramStory&) const = default;
    TelegramStory withPinned(bool on) const;
    TelegramStory withPrivacy(std::optional<StoryPrivacy> audience) const;
    // The own reaction set to r, the counts moved with it.
    TelegramStory withReaction(const std::optional<StoryReaction>& r) const;

    static std::optional<TelegramStory> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

struct TelegramStoryPeer {
    std::int64_t peer = 0;  // above 0 a person, below 0 a channel
    QString name;
    QString firstName;
    QString username;
    std::optional<QString> avatar;
    std::optional<QString> room;
    bool premium = false;
    bool verified = false;
    bool group = false;
    bool repliesLocked = false;
    std::int64_t maxRead = 0;
    std::vector<TelegramStory> stories;

    bool operator==(const TelegramStoryPeer&) const = default;
    TelegramStoryPeer copyWith(std::optional<std::int64_t> lastRead,
                               std::optional<std::vector<TelegramStory>> list = std::nullopt) const;
    // The story of the same id replaced; nothing added.
    TelegramStoryPeer withStory(const TelegramStory& story) const;
    bool isUnread(const TelegramStory& story) const { return story.id > maxRead; }
    // A channel's name; a person's first word of the first name, else the name.
    QString label() const;
    // The first unread story; 0 when nothing was read or everything was.
    int startIndex() const;

    static std::optional<TelegramStoryPeer> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

// The story strip. Peers are kept as the objects the bridge delivered, so a
// stored strip keeps keys this build does not read; the typed peers are read
// from them.
struct TelegramStories {
    std::vector<nlohmann::json> peers;

    bool operator==(const TelegramStories&) const = default;
    bool isEmpty() const { return peers.empty(); }
    // The readable peers in order; a peer id given twice counts once.
    std::vector<TelegramStoryPeer> storyPeers() const;
    std::optional<TelegramStoryPeer> peer(std::int64_t id) const;
    // The live stories at t: expired ones and peers left without any dropped;
    // peers with an unread story first, then premium ones, then by the newest story.
    std::vector<TelegramStoryPeer> shown(const QDateTime& t) const;
    // {"peers": [peer, ...]}, keeping the entries that read as peers;
    // anything else is the empty strip.
    static TelegramStories fromJson(const nlohmann::json& value);
    static TelegramStories of(const std::vector<TelegramStoryPeer>& peers);
};

// An absent text, text that is not JSON or JSON that is not an object gives the
// empty strip.
TelegramStories decodeTelegramStories(const std::optional<QString>& text);
QString encodeTelegramStories(const TelegramStories& stories);

// A page (or the joined pages) of a peer's profile stories or the own archive.
struct TelegramPinnedStories {
    std::int64_t count = 0;
    std::vector<std::int64_t> pinnedToTop;
    TelegramStoryPeer peer;

    bool operator==(const TelegramPinnedStories&) const = default;
    static std::optional<TelegramPinnedStories> tryParse(const nlohmann::json& value);
    TelegramPinnedStories followedBy(const TelegramPinnedStories& next) const;
    std::optional<std::int64_t> nextOffset() const;
    std::vector<TelegramStory> ordered() const;
};

enum class StoryReplyField { open, locked, none };

bool storyAllowsShare(const TelegramStory& story, const QDateTime& t);
std::optional<QString> storyLink(const TelegramStoryPeer& peer, const TelegramStory& story);
StoryReplyField storyReply(const TelegramStoryPeer& peer);

} // namespace tolm
