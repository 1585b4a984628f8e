/*
 * Lists the admin operations once as a macro table and passes that table to
 * TOLM_CHAT_GROUP_INTERFACE under the group name Admin.
 */
#pragma once
// The admin console (person ids are the directory's integer ids).

#include "data/admin.h"
#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

// OP is applied to each row as kind, name, parameters and result type. The parentheses around the
// parameters keep their commas from splitting the row; a result type such as
// QCoro::Task<std::map<A, B>> has no such cover and would arrive as two arguments. Each row but
// the last must end in a backslash.
#define TOLM_ADMIN_OPS(OP) \
    OP(fails, isAdmin, (), QCoro::Task<bool>) \
    OP(fails, adminSummary, (), QCoro::Task<AdminSummary>) \
    OP(fails, adminPeople, (std::optional<QString> cursor, QString query, AdminSort sort), \
       QCoro::Task<AdminPeoplePage>) \
    OP(fails, adminPerson, (std::int64_t id), QCoro::Task<AdminPerson>) \
    OP(fails, adminAct, (std::int64_t id, AdminAction action), QCoro::Task<AdminPerson>) \
    OP(fails, adminJournal, (std::int64_t id), QCoro::Task<AdminJournal>) \
    OP(fails, adminLog, (std::optional<QString> cursor), QCoro::Task<AdminLogPage>) \
    OP(fails, adminServiceAccounts, (), QCoro::Task<std::vector<AdminServiceAccount>>) \
    OP(fails, adminSetServiceHidden, (QString accountKey, bool hidden), QCoro::Task<AdminServiceAccount>) \
    OP(fails, adminSetServiceAvatar, (QString accountKey, std::optional<OutgoingFile> picture), \
       QCoro::Task<AdminServiceAccount>)

TOLM_CHAT_GROUP_INTERFACE(Admin, TOLM_ADMIN_OPS)

} // namespace tolm
