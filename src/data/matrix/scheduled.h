#pragma once
// Scheduled messages by the home server's delayed events: a message is sent
// now with a delay and the server posts it when the delay runs out. Editing
// and rescheduling make the new delayed event before cancelling the old one,
// so a message is never lost between the two. The same part sends contact
// cards and locations.
//
// Telegram portals keep their scheduled messages on Telegram, through the
// bridge's routes; a bridge without the listing route lists nothing for the
// rest of the run.

#include "base/task_scope.h"
#include "data/matrix/part.h"
#include "data/ops/scheduled_ops.h"
#include "data/places.h"
#include "data/scheduled.h"
#include "matrix_client/delayed_events.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tolm::mx {
class Room;
}

namespace tolm {

// The delay of a message to go at time: whole milliseconds from now, at least 1000.
std::chrono::milliseconds delayUntil(const QDateTime& now, const QDateTime& time);
// A delayed message as listed: its delay id as the id and its send time;
// none for events that are not messages.
std::optional<ScheduledMessage> scheduledOfDelayed(const mx::DelayedEvent& event);
// By send time; those without a time last.
std::vector<ScheduledMessage> scheduledInOrder(std::vector<ScheduledMessage> messages);
// The location content: "m.location" with the body and geo URI at 6 decimals.
nlohmann::json locationContent(const GeoPoint& point);
// A scheduled message's content with a new text: a media message keeps its
// file name as body when the text is empty; formatting follows the new text.
nlohmann::json withScheduledText(nlohmann::json content, const QString& plain, const std::optional<QString>& html);

} // namespace tolm

namespace tolm::matrix_service {

class MediaSending;

class Scheduled final : public Part, public ScheduledOps {
public:
    // sending: the media part, whose part-upload path large files take.
    explicit Scheduled(Core& shared, std::shared_ptr<mx::Client> client, MediaSending* sending = nullptr);
    ~Scheduled() override;

    QCoro::Task<void> scheduleText(QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji,
                                   std::vector<Mention> mentions, std::optional<QString> replyToId,
                                   StyleRanges styles) override;
    QCoro::Task<void> scheduleFile(QString chatId, OutgoingFile file, ScheduleAt at,
                                   std::optional<QString> replyToId) override;
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString chatId) override;
    QCoro::Task<void> editScheduledText(QString chatId, QString id, QString text) override;
    QCoro::Task<void> rescheduleMessage(QString chatId, QString id, QDateTime time) override;
    QCoro::Task<void> sendScheduledNow(QString chatId, std::vector<QString> ids) override;
    QCoro::Task<void> deleteScheduled(QString chatId, std::vector<QString> ids) override;
    QCoro::Task<void> sendContact(QString chatId, SharedContact contact, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendLocation(QString chatId, GeoPoint point, std::optional<QString> replyToId) override;

    // The cached answer of the support probe; none until it answered.
    const std::optional<bool>& delayedSupport() const { return delayedSupport_; }

private:
    using Mapper = std::function<nlohmann::json(nlohmann::json)>;
    // A file in the media repository: through the part-upload service when
    // the media part sends it in parts, else whole.
    struct Uploaded {
        QString mxc;
        QString mime;
        QString name;
        qint64 size = 0;
    };
    QCoro::Task<Uploaded> upload(OutgoingFile file);
    std::shared_ptr<mx::Room> ownRoom(const QString& chatId) const;
    bool isTelegram(const QString& chatId) const;
    // The Telegram side of each operation, for a portal.
    QCoro::Task<void> scheduleTelegramFile(QString chatId, OutgoingFile file, ScheduleAt at,
                                           std::optional<QString> replyToId);
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> listTelegram(QString chatId);
    QCoro::Task<void> delay(std::shared_ptr<mx::Room> room, nlohmann::json content, QDateTime time);
    QCoro::Task<bool> keepsDelayed();
    QCoro::Task<void> scheduleTextIn(QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji,
                                     std::vector<Mention> mentions, std::optional<QString> replyToId,
                                     StyleRanges styles);
    QCoro::Task<void> scheduleFileIn(QString chatId, OutgoingFile file, ScheduleAt at,
                                     std::optional<QString> replyToId);
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> listIn(QString chatId);
    QCoro::Task<void> replaceDelayed(QString chatId, QString delayId, std::optional<Mapper> mapper,
                                     std::optional<QDateTime> time);
    QCoro::Task<void> sendNowIn(QString chatId, std::vector<QString> ids);
    QCoro::Task<void> deleteIn(QString chatId, std::vector<QString> ids);
    QCoro::Task<void> sendContent(QString chatId, nlohmann::json content, std::optional<QString> replyToId);
    QCoro::Task<void> sendIn(QString chatId, nlohmann::json content, std::optional<QString> replyToId);

    MediaSending* sending_;
    std::optional<bool> delayedSupport_;
    TaskScope tasks_;
};

} // namespace tolm::matrix_service
