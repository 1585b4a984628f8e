#pragma once
// Room tags of the signed-in user (/user/{userId}/rooms/{roomId}/tags/{tag}).

#include "matrix_client/api.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace tolm::mx {

// PUT the tag with its content (order and any other keys).
QCoro::Task<> putRoomTag(MatrixApi& api, QString userId, QString roomId, QString tag, nlohmann::json content);
// DELETE the tag.
QCoro::Task<> deleteRoomTag(MatrixApi& api, QString userId, QString roomId, QString tag);

} // namespace tolm::mx
