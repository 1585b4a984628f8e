#pragma once
// The folder through which a background push reader learns what it needs to
// read a pushed event without the chat service: the session (session.json),
// a description of every joined room (rooms.json) and the names the user
// gave people (names.json).
//
// The files carry the access token and message context, so the folder is
// created 0700 and every file 0600, written under a ".part" name and renamed
// into place: a reader sees either the previous or the new whole file.
// Writes run one after another on a worker thread of their own.

#include "content/model_enums.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

class Worker;

struct PushSession {
    QUrl homeserver;
    QString userId;
    QString deviceId;  // "" when the client has none
    QString accessToken;

    bool operator==(const PushSession&) const = default;
    // Keys in the order homeserver, userId, deviceId, accessToken.
    nlohmann::ordered_json toJson() const;
    // None unless all four are texts, userId and accessToken are not empty
    // and homeserver is an https address with a host.
    static std::optional<PushSession> fromJson(const nlohmann::json& json);
};

struct PushTelegramRoom {
    ChatNetwork network = ChatNetwork::telegram;  // never vantor
    std::optional<QString> ownGhost;
    std::optional<std::int64_t> created;  // ms since the epoch
    bool dm = false;
    std::optional<QString> forum;
    std::optional<std::int64_t> forumChannel;

    bool operator==(const PushTelegramRoom&) const = default;
    nlohmann::ordered_json toJson() const;
    static std::optional<PushTelegramRoom> fromJson(const nlohmann::json& json);
};

struct PushRoom {
    QString title;
    bool named = false;
    bool direct = false;
    bool channel = false;
    bool saved = false;
    std::optional<QString> avatar;
    bool ownPicture = false;
    std::optional<QString> partner;
    std::optional<PushTelegramRoom> telegram;
    bool post = false;

    bool operator==(const PushRoom&) const = default;
    nlohmann::ordered_json toJson() const;
    static std::optional<PushRoom> fromJson(const nlohmann::json& json);
};

// Room id -> description, in the order written.
using PushRooms = std::vector<std::pair<QString, PushRoom>>;
using PushNames = std::map<QString, QString>;

class FilePushHandoff {
public:
    // Nothing touches the disk until the first write.
    explicit FilePushHandoff(QString folder);
    ~FilePushHandoff();
    FilePushHandoff(const FilePushHandoff&) = delete;
    FilePushHandoff& operator=(const FilePushHandoff&) = delete;

    const QString& folder() const { return folder_; }

    // Each write runs after the ones before; a failure reaches only its caller.
    QCoro::Task<void> writeSession(PushSession session);
    // Encodes at once, reusing the bytes of rooms written unchanged before.
    QCoro::Task<void> writeRooms(PushRooms rooms);
    QCoro::Task<void> writeNames(PushNames names);
    // Forgets the encoded rooms and deletes the folder after pending writes;
    // nothing there is no failure.
    QCoro::Task<void> clear();

    // Never fail: anything unusable reads as none or empty.
    QCoro::Task<std::optional<PushSession>> readSession();
    QCoro::Task<PushRooms> readRooms();
    QCoro::Task<PushNames> readNames();

    // Rooms encoded anew so far (the others reused their bytes).
    int roomsEncoded() const { return encoded_; }
    // Waits until the file jobs handed out so far are done; their callers
    // resume from the event loop.
    void drain();

private:
    QCoro::Task<void> write(QString name, QByteArray bytes);
    QCoro::Task<QByteArray> read(QString name);

    QString folder_;
    std::map<QString, std::pair<PushRoom, QByteArray>> encodedRooms_;
    int encoded_ = 0;
    std::unique_ptr<Worker> worker_;
};

} // namespace tolm
