/*
 * Reads, sets and deletes the account's pushers, turning each between JSON and a Pusher.
 * getPushers passes each listed object through Pusher::fromJson and leaves out those it rejects.
 * Setting and deleting post to the same address, and a null kind is what makes the request a
 * deletion. Both go through requestOrdered with ordered_json bodies, so the keys leave in the
 * order they were inserted.
 */
#include "matrix_client/pushers.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/ordered_request.h"

namespace tolm::mx {

using nlohmann::ordered_json;

namespace {
ApiPath pushersSet() { return ApiPath::v3() / "pushers" / "set"; }
} // namespace

std::optional<Pusher> Pusher::fromJson(const nlohmann::json& in) {
    Pusher p;
    p.pushkey = fields::textOr(in, "pushkey");
    p.appId = fields::textOr(in, "app_id");
    // The server tells pushers apart by these two values together, so an entry lacking either
    // could not be changed or deleted later.
    if (p.pushkey.isEmpty() || p.appId.isEmpty())
        return std::nullopt;
    p.kind = fields::textOr(in, "kind", QStringLiteral("http"));
    p.appDisplayName = fields::textOr(in, "app_display_name");
    p.deviceDisplayName = fields::textOr(in, "device_display_name");
    p.lang = fields::textOr(in, "lang");
    p.profileTag = fields::text(in, "profile_tag");
    p.data = ordered_json(fields::object(in, "data"));
    return p;
}

ordered_json Pusher::toJson() const {
    ordered_json out = ordered_json::object();
    out["app_id"] = appId.toStdString();
    out["pushkey"] = pushkey.toStdString();
    out["app_display_name"] = appDisplayName.toStdString();
    // Data that is not an object, such as null, is sent as an empty object.
    out["data"] = data.is_object() ? data : ordered_json::object();
    out["device_display_name"] = deviceDisplayName.toStdString();
    out["kind"] = kind.toStdString();
    out["lang"] = lang.toStdString();
    if (profileTag)
        out["profile_tag"] = profileTag->toStdString();
    return out;
}

ordered_json Pusher::httpData(const QString& gatewayUrl, const QString& format) {
    ordered_json data = ordered_json::object();
    data["format"] = format.toStdString();
    data["url"] = gatewayUrl.toStdString();
    return data;
}

QCoro::Task<std::vector<Pusher>> getPushers(MatrixApi& api) {
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "pushers");
    std::vector<Pusher> out;
    for (const nlohmann::json& item : fields::objects(answer, "pushers"))
        if (auto p = Pusher::fromJson(item))
            out.push_back(std::move(*p));
    co_return out;
}

QCoro::Task<void> setPusher(MatrixApi& api, Pusher pusher, bool append) {
    ordered_json body = pusher.toJson();
    // Added after toJson because append belongs to the request and not to the pusher: getPushers
    // never reads it back.
    body["append"] = append;
    co_await requestOrdered(api, "POST", pushersSet(), {}, std::move(body));
}

QCoro::Task<void> deletePusher(MatrixApi& api, QString appId, QString pushkey, RequestOptions options) {
    ordered_json body = ordered_json::object();
    body["app_id"] = appId.toStdString();
    body["pushkey"] = pushkey.toStdString();
    // The key must be present with the value null; leaving it out would not ask for a deletion.
    body["kind"] = nullptr;
    co_await requestOrdered(api, "POST", pushersSet(), {}, std::move(body), std::move(options));
}

} // namespace tolm::mx
