/*
 * Sets and removes room tags by sending a PUT or a DELETE to the same address, which tagPath
 * builds for both.
 */
#include "matrix_client/tags.h"

namespace tolm::mx {

namespace {

ApiPath tagPath(const QString& userId, const QString& roomId, const QString& tag) {
    return ApiPath::v3() / "user" / userId / "rooms" / roomId / "tags" / tag;
}

} // namespace

QCoro::Task<> putRoomTag(MatrixApi& api, QString userId, QString roomId, QString tag, nlohmann::json content) {
    // Anything but an object, null included, is replaced by {}, so the body is always an object.
    if (!content.is_object()) content = nlohmann::json::object();
    co_await api.request("PUT", tagPath(userId, roomId, tag), {}, std::move(content));
}

QCoro::Task<> deleteRoomTag(MatrixApi& api, QString userId, QString roomId, QString tag) {
    co_await api.request("DELETE", tagPath(userId, roomId, tag));
}

} // namespace tolm::mx
