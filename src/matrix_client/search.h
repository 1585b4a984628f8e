#pragma once
// Server-side search: room events (POST /search) and the user directory
// (POST /user_directory/search).

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

class MatrixApi;

struct EventSearch {
    QString term;
    // A room event filter ({"rooms": [...], "senders": [...], "limit": 20});
    // null for none.
    nlohmann::json filter;
    std::vector<QString> keys{QStringLiteral("content.body")};
    QString orderBy = QStringLiteral("recent"); // or "rank"
    std::optional<QString> nextBatch;
};

struct EventSearchPage {
    std::vector<nlohmann::json> events; // the results' events, in the server's order
    std::optional<qint64> count;
    std::optional<QString> nextBatch;
    std::vector<QString> highlights;
};

QCoro::Task<EventSearchPage> searchRoomEvents(MatrixApi& api, EventSearch search);

struct DirectoryUser {
    QString userId;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    bool operator==(const DirectoryUser&) const = default;
};

struct DirectoryPage {
    std::vector<DirectoryUser> results;
    bool limited = false;
};

// limit: none lets the server choose.
QCoro::Task<DirectoryPage> searchUserDirectory(MatrixApi& api, QString term,
                                               std::optional<int> limit = std::nullopt);

} // namespace tolm::mx
