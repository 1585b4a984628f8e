/*
 * Declares the life of a scheduled message: queued as text or a file, listed, then edited, moved,
 * sent early or deleted by the ids it has in its chat. Contacts and locations share the list but
 * take no time.
 */
#pragma once
// Scheduled messages, contacts and locations.

#include "content/mentions.h"
#include "content/shared_contact.h"
#include "content/text_styles.h"
#include "data/chat_service_core.h"
#include "data/chat_service_types.h"
#include "data/models.h"
#include "data/places.h"
#include "data/scheduled.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

// Notes between entries need block comments, since a line comment would swallow the spliced lines
// after it. In scheduledMessages nullopt and an empty vector are different answers, so test the
// optional before the size. Sending now and deleting take several ids, editing and rescheduling
// one.
#define TOLM_SCHEDULED_OPS(OP) \
    OP(fails, scheduleText, (QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji, \
        std::vector<Mention> mentions, std::optional<QString> replyToId, StyleRanges styles), \
       QCoro::Task<void>) \
    OP(fails, scheduleFile, (QString chatId, OutgoingFile file, ScheduleAt at, std::optional<QString> replyToId), \
       QCoro::Task<void>) \
    /* In send order; none when the chat cannot list them. */ \
    OP(fails, scheduledMessages, (QString chatId), QCoro::Task<std::optional<std::vector<ScheduledMessage>>>) \
    OP(fails, editScheduledText, (QString chatId, QString id, QString text), QCoro::Task<void>) \
    OP(fails, rescheduleMessage, (QString chatId, QString id, QDateTime time), QCoro::Task<void>) \
    OP(fails, sendScheduledNow, (QString chatId, std::vector<QString> ids), QCoro::Task<void>) \
    OP(fails, deleteScheduled, (QString chatId, std::vector<QString> ids), QCoro::Task<void>) \
    OP(fails, sendContact, (QString chatId, SharedContact contact, std::optional<QString> replyToId), \
       QCoro::Task<void>) \
    OP(fails, sendLocation, (QString chatId, GeoPoint point, std::optional<QString> replyToId), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Scheduled, TOLM_SCHEDULED_OPS)

} // namespace tolm
