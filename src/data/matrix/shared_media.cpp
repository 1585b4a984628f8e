/*
 * Walks a chat's history on the server in chunks and gathers either its links or its other shared
 * media. The public call puts the loading inside the core's guard; the loading turns raw events
 * into messages and keeps those of the wanted kind. No position is remembered between pages: the
 * caller hands back the returned token to go on.
 */
#include "data/matrix/shared_media.h"

#include "data/matrix/core.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/names.h"
#include "data/shared_media.h"
#include "matrix_client/client.h"
#include "matrix_client/event.h"
#include "matrix_client/room.h"
#include "matrix_client/room_history.h"
#include "base/event_types.h"

namespace tolm::matrix_service {

SharedMedia::SharedMedia(Core& shared, std::shared_ptr<mx::Client> client) : Part(shared, std::move(client)) {}
SharedMedia::~SharedMedia() = default;

QCoro::Task<SharedPage> SharedMedia::loadShared(QString chatId, std::optional<QString> from, bool links) {
    auto action = [this, chatId, from, links]() { return load(chatId, from, links); };
    auto guarded = core.guard<SharedPage>(std::move(action), chatId);
    SharedPage page = co_await tasks_.run(std::move(guarded));
    co_return page;
}

QCoro::Task<SharedPage> SharedMedia::load(QString chatId, std::optional<QString> from, bool links) {
    auto room = core.room(chatId);
    const auto portal = core.bridgeRoom(*room);
    mx::MessagesRequest request;
    request.limit = pageSize;
    // The media tabs ask only for events that carry a file; links may be in any text.
    request.filter = {{"types", nlohmann::json::array({mx::event_type::roomMessage})}};
    if (!links) request.filter["contains_url"] = true;
    const MessageMapper mapper(mappingContextFor(core, room));
    QuotedEvents quoted;
    MessageOptions options;
    options.read = true;
    SharedPage page;
    std::optional<QString> token = std::move(from);
    // The target is checked between requests, so a chunk is always used whole: with 29 items kept,
    // a chunk of 100 fitting events gives 129. Five requests may also find nothing; the page is
    // then empty but still carries a token.
    for (int requests = 0; requests < requestLimit && page.items.size() < itemTarget; ++requests) {
        request.from = token;
        auto fetch = mx::roomMessages(client_->api(), chatId, request);
        const mx::MessagesPage answer = co_await tasks_.run(std::move(fetch));
        // The veil is read per chunk: the cleared mark or hidden set may change meanwhile.
        const Veil veil = core.names().veilOf(*room, portal);
        for (const auto& raw : answer.chunk) {
            auto event = mx::Event::fromJson(raw, chatId);
            if (!event || !isMessageEvent(*event) || veil.hides(*event)) continue;
            auto message = mapper.message(event, nullptr, &quoted, options);
            if (!message) continue;
            const auto kind = sharedKindOf(*message);
            // With links set, a photo compares false with true and is skipped; without it, a link
            // is.
            if (!kind || (*kind == SharedKind::links) != links) continue;
            page.items.push_back(message);
            core.keepEvent(event);
        }
        token = answer.end;
        // Clearing the token tells the caller that no older page follows.
        if (!answer.end || answer.chunk.empty()) {
            token.reset();
            break;
        }
    }
    core.trimEventCache(eventCacheLimit);
    page.next = token;
    co_return page;
}

} // namespace tolm::matrix_service
