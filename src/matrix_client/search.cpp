/*
 * Turns search arguments into a JSON body, posts it through MatrixApi and copies the wanted answer
 * fields into a page struct. The two searches share no state and send one request a call; to go on
 * with an event search, a caller puts the nextBatch of one page into the next EventSearch. Nothing
 * is caught here, so an exception from the request reaches the awaiting caller.
 */
#include "matrix_client/search.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"

namespace tolm::mx {


// search is a copy in the coroutine frame, but api is a reference and must live until the task is
// done.
QCoro::Task<EventSearchPage> searchRoomEvents(MatrixApi& api, EventSearch search) {
    nlohmann::json keys = nlohmann::json::array();
    for (const auto& key : search.keys)
        keys.push_back(key.toStdString());
    nlohmann::json criteria = {
        {"search_term", search.term.toStdString()},
        {"keys", std::move(keys)},
        {"order_by", search.orderBy.toStdString()},
    };
    if (search.filter.is_object())
        criteria["filter"] = search.filter;
    Query query;
    if (search.nextBatch)
        query.emplace_back(QStringLiteral("next_batch"), *search.nextBatch);
    // The doubled braces make an object; {"room_events", criteria} in single ones would become an
    // array of two items.
    nlohmann::json body = {{"search_categories", {{"room_events", std::move(criteria)}}}};
    const nlohmann::json answer = co_await api.request("POST", ApiPath::v3() / "search", std::move(query), std::move(body));

    const nlohmann::json roomEvents = fields::object(fields::object(answer, "search_categories"), "room_events");
    EventSearchPage page;
    for (const nlohmann::json& result : fields::objects(roomEvents, "results")) {
        const nlohmann::json event = fields::object(result, "result");
        if (!event.empty())
            page.events.push_back(event);
    }
    // The server's figure, which can differ from events.size(): it may span further pages, and
    // results without an event were skipped.
    page.count = fields::integer(roomEvents, "count");
    page.nextBatch = fields::text(roomEvents, "next_batch");
    page.highlights = fields::texts(roomEvents, "highlights");
    co_return page;
}

QCoro::Task<DirectoryPage> searchUserDirectory(MatrixApi& api, QString term, std::optional<int> limit) {
    nlohmann::json body = {{"search_term", term.toStdString()}};
    if (limit)
        body["limit"] = *limit;
    const nlohmann::json answer =
        co_await api.request("POST", ApiPath::v3() / "user_directory" / "search", {}, std::move(body));
    DirectoryPage page;
    page.limited = fields::boolean(answer, "limited").value_or(false);
    for (const nlohmann::json& item : fields::objects(answer, "results")) {
        DirectoryUser user;
        user.userId = fields::textOr(item, "user_id");
        if (user.userId.isEmpty())
            continue;
        user.displayName = fields::text(item, "display_name");
        user.avatarUrl = fields::text(item, "avatar_url");
        page.results.push_back(std::move(user));
    }
    co_return page;
}

} // namespace tolm::mx
