#pragma once
// Service lines of the bridged networks and own groups, as message records.

#include "content/model_enums.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

enum class TelegramServiceKind {
    joined, joinedByLink, joinedByRequest, added, left, removed, titleChanged, photoChanged,
    photoRemoved, pinned, unpinned, kept, unkept, groupCreated, upgraded, topicCreated,
    topicEdited, autoDelete, boost, poll, call, videoChat, videoChatScheduled, videoChatInvited,
    videoChatStarted, videoChatEnded, game, viewOnce, tooLarge, mediaFailed, empty, unsupported,
    story, storyMention, otp, album, liveLocation, historySent, event, eventCanceled,
    undecryptable, invite,
};

enum class TelegramCallEnd { missed, busy, hangup, disconnect };

enum class TelegramMedia { photo, video, voice, file };

// A person named by a service line.
struct TelegramServicePerson {
    QString id;
    QString name;

    bool operator==(const TelegramServicePerson&) const = default;
};

struct TelegramService {
    TelegramServiceKind kind = TelegramServiceKind::unsupported;
    std::optional<TelegramServicePerson> actor;
    bool mine = false;                        // the actor is the user
    std::vector<TelegramServicePerson> people;
    bool targetIsMe = false;                  // exactly one target and it is the user
    std::int64_t count = 0;
    std::optional<bool> closed;
    bool channel = false;
    std::optional<QString> eventId;
    ChatNetwork network = ChatNetwork::telegram;
    int imageCount = 0;
    int videoCount = 0;
    QString text;
    bool quiz = false;
    bool video = false;
    bool outgoing = false;
    std::optional<TelegramCallEnd> callEnd;
    std::optional<std::chrono::seconds> duration;  // only when positive
    std::optional<QDateTime> startTime;
    std::vector<TelegramServicePerson> invited;
    bool invitedIsMe = false;
    std::optional<TelegramMedia> media;

    bool operator==(const TelegramService&) const = default;

    // Lines shown centred instead of as a bubble.
    bool isLine() const;
};

} // namespace tolm
