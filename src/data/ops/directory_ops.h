/*
 * Describes the directory lookups and the change of the own user name as one macro list, which the
 * interface macro at the end takes by name. Each entry gives a tag, a name, the parenthesised
 * parameters and the result type.
 */
#pragma once
// The own network's directory of user names.

#include "data/chat_service_core.h"
#include "data/directory.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

// The result type must stay last: the bare comma in the map of getIdentities splits it into two
// macro arguments.
#define TOLM_DIRECTORY_OPS(OP) \
    OP(fails, checkUsername, (QString name), QCoro::Task<UsernameAvailability>) \
    OP(fails, setUsername, (QString name), QCoro::Task<UserIdentity>) \
    OP(fails, searchUsernames, (QString query), QCoro::Task<std::vector<UserIdentity>>) \
    OP(fails, resolveUser, (QString username), QCoro::Task<std::optional<UserIdentity>>) \
    OP(fails, getIdentities, (std::vector<QString> userIds), QCoro::Task<std::map<QString, UserIdentity>>) \
    OP(fails, getOwnIdentity, (), QCoro::Task<UserIdentity>) \
    OP(fails, everybody, (), QCoro::Task<std::vector<Person>>) \
    OP(fails, verifiedPeople, (), QCoro::Task<std::set<QString>>)

TOLM_CHAT_GROUP_INTERFACE(Directory, TOLM_DIRECTORY_OPS)

} // namespace tolm
