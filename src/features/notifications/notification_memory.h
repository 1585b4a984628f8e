#pragma once
// What notifications show, remembered across restarts: every chat's pile
// and the handled event ids, kept in notifications.json. The centre hands
// a snapshot after every change; the file memory writes them in call order,
// each whole under a ".part" name first and renamed into place.
// NoNotificationMemory remembers nothing and loads no snapshot.

#include "base/registry/registry.h"
#include "features/notifications/notification_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

struct PileSnapshot {
    QString title;
    bool direct = false;
    bool channel = false;
    ChatNetwork network = ChatNetwork::vantor;
    NotificationAvatar avatar;
    std::vector<NotificationLine> lines;  // oldest first
    std::vector<QString> ids;             // in the order taken
    std::optional<QDateTime> alertedAt;
    bool reply = false;

    nlohmann::ordered_json toJson() const;
    // None for a value of the wrong shape, a network it does not know or a
    // malformed line or id.
    static std::optional<PileSnapshot> fromJson(const nlohmann::json& value);
    static std::optional<PileSnapshot> fromJson(const nlohmann::ordered_json& value);
    bool operator==(const PileSnapshot&) const = default;
};

struct NotificationSnapshot {
    std::vector<std::pair<QString, PileSnapshot>> piles;  // in the centre's order
    std::vector<QString> handled;                         // oldest first

    nlohmann::ordered_json toJson() const;
    // Never fails: a wrong shape or version gives the empty snapshot, a
    // damaged pile or id is dropped alone.
    static NotificationSnapshot fromJson(const nlohmann::json& value);
    static NotificationSnapshot fromJson(const nlohmann::ordered_json& value);
    bool operator==(const NotificationSnapshot&) const = default;
};

class NotificationMemory {
public:
    virtual ~NotificationMemory() = default;
    // The remembered snapshot; none when there is none. Never fails.
    virtual QCoro::Task<std::shared_ptr<const NotificationSnapshot>> load() = 0;
    // Completes when this snapshot is written; never fails.
    virtual QCoro::Task<void> save(NotificationSnapshot snapshot) = 0;
};

class NoNotificationMemory final : public NotificationMemory {
public:
    QCoro::Task<std::shared_ptr<const NotificationSnapshot>> load() override {
        co_return std::shared_ptr<const NotificationSnapshot>();
    }
    QCoro::Task<void> save(NotificationSnapshot) override { co_return; }
};

// notifications.json at the given path (mode 0600: it holds message text).
class FileNotificationMemory final : public NotificationMemory {
public:
    explicit FileNotificationMemory(QString path);
    ~FileNotificationMemory() override;
    QCoro::Task<std::shared_ptr<const NotificationSnapshot>> load() override;
    QCoro::Task<void> save(NotificationSnapshot snapshot) override;
    // The text a snapshot is written as.
    static QByteArray encode(const NotificationSnapshot& snapshot);
    // The snapshot of a file's text; the empty one for anything unreadable.
    static NotificationSnapshot decode(const QByteArray& text);

private:
    struct Chain;
    QString path_;
    std::shared_ptr<Chain> chain_;
};

extern const Provider<std::shared_ptr<NotificationMemory>> notificationMemoryProvider;
// The snapshot loaded at start; none by default.
extern const Provider<std::shared_ptr<const NotificationSnapshot>> notificationSnapshotProvider;

} // namespace tolm
