#pragma once
// The pictures of system notifications, drawn off screen into PNG bytes: the
// chat's picture cut into a circle, else the initials on the chat's colour
// gradient, or the saved-messages bookmark; chats of other networks get the
// network badge at the lower left. Results are cached (4 MiB), requests for
// one picture share one drawing, and a picture that gives nothing is not
// asked for again. Drawing and decoding run on a worker thread.

#include "base/completion.h"
#include "base/task_scope.h"
#include "base/worker.h"
#include "features/notifications/notification_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class Clock;

class NotificationAvatars {
public:
    static constexpr std::size_t kCacheBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kFetchLimit{1500};

    // The encoded bytes of a picture address, or none; may fail.
    using Loader = std::function<QCoro::Task<std::optional<QByteArray>>(QString address)>;

    explicit NotificationAvatars(Loader loader, std::shared_ptr<Clock> clock = nullptr);
    ~NotificationAvatars();

    // A size × size PNG of the avatar, or none when it cannot be drawn.
    QCoro::Task<std::optional<QByteArray>> png(NotificationAvatar avatar, bool dark, int size);
    // The picture cut into a circle of the given size; none when it cannot be decoded.
    static std::optional<QByteArray> circle(const QByteArray& bytes, int size);

    std::size_t cachedBytes() const { return cachedBytes_; }
    bool failed(const QString& address) const { return failed_.count(address) > 0; }
    // How many pictures were drawn (each key once while it is being drawn).
    int drawings() const { return drawings_; }

private:
    QCoro::Task<std::optional<QByteArray>> plain(const NotificationAvatar& avatar, bool dark, int size);
    QCoro::Task<std::optional<QByteArray>> picture(QString address, int size);
    QCoro::Task<void> drawPicture(QString address, int size, QString key, Completion<std::optional<QByteArray>> done);
    QCoro::Task<std::optional<QByteArray>> keep(QString key, std::function<std::optional<QByteArray>()> draw);
    std::optional<QByteArray> cached(const QString& key);
    void store(const QString& key, const QByteArray& bytes);

    Loader loader_;
    std::shared_ptr<Clock> clock_;
    std::list<std::pair<QString, QByteArray>> lru_;  // most recent first
    std::map<QString, std::list<std::pair<QString, QByteArray>>::iterator> index_;
    std::size_t cachedBytes_ = 0;
    std::map<QString, Completion<std::optional<QByteArray>>> inFlight_;
    std::set<QString> failed_;
    int drawings_ = 0;
    Worker painter_{QStringLiteral("notification-avatars")};
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
