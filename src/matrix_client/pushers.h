#pragma once
// Pushers: where the home server sends push notifications for this account
// (GET /pushers, POST /pushers/set).

#include "matrix_client/api.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

struct Pusher {
    QString pushkey;
    QString kind = QStringLiteral("http"); // "http" or "email"
    QString appId;
    QString appDisplayName;
    QString deviceDisplayName;
    QString lang;
    std::optional<QString> profileTag;
    // For http pushers: {"format": "event_id_only", "url": <gateway notify URL>}.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();

    // Tolerant: none without a pushkey or an app id.
    static std::optional<Pusher> fromJson(const nlohmann::json& json);
    // Keys in the order app_id, pushkey, app_display_name, data,
    // device_display_name, kind, lang, then profile_tag when set.
    nlohmann::ordered_json toJson() const;
    bool operator==(const Pusher&) const = default;

    // The data of an http pusher that gets only event ids.
    static nlohmann::ordered_json httpData(const QString& gatewayUrl,
                                           const QString& format = QStringLiteral("event_id_only"));
};

QCoro::Task<std::vector<Pusher>> getPushers(MatrixApi& api);
// Adds or replaces the pusher; append keeps other users' pushers with the same pushkey.
QCoro::Task<void> setPusher(MatrixApi& api, Pusher pusher, bool append = false);
// Deletes it: {"app_id", "pushkey", "kind": null}.
QCoro::Task<void> deletePusher(MatrixApi& api, QString appId, QString pushkey, RequestOptions options = {});

} // namespace tolm::mx
