#pragma once
// A processed sync answer, as every listener of the client's sync stream
// receives it: the events are parsed once, off the UI thread, and shared.

#include "matrix_client/event.h"
#include "matrix_client/types.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tolm::mx {

// The longest sync position taken from a server: it goes back in the address
// of every request, and one too long for an address would fail them all.
inline constexpr std::size_t kMaxSyncPosition = 4096;
// The longest room id a server may give (the protocol's limit for ids).
inline constexpr std::size_t kMaxRoomIdBytes = 255;

// A room id as a server may give one: '!' first, UTF-8, at most
// kMaxRoomIdBytes bytes.
bool isRoomId(std::string_view id);

struct SyncRoomUpdate {
    QString roomId;
    Membership membership = Membership::join;
    std::vector<EventPtr> state;      // "state" (or "invite_state" for invites)
    std::vector<EventPtr> timeline;   // oldest first
    bool limited = false;
    QString prevBatch;
    std::vector<EventPtr> ephemeral;  // m.typing, m.receipt, ...
    std::vector<EventPtr> accountData;
    std::optional<int> notificationCount;
    std::optional<int> highlightCount;
    std::optional<RoomSummary> summary;
    // Events older than the timeline (oldest first) that end where the
    // client's held events begin: a longer window of a room already held.
    // They are history, never news. historyToken: where history goes on
    // before them; empty when they reach the room's start.
    std::vector<EventPtr> history;
    QString historyToken;
};

struct SyncUpdate {
    // Empty for a synthetic update that the app fed in itself.
    QString nextBatch;
    // An answer of the sliding sync: nextBatch is its position.
    bool sliding = false;
    std::vector<EventPtr> accountData;
    std::vector<EventPtr> presence;
    std::vector<SyncRoomUpdate> join;
    std::vector<SyncRoomUpdate> invite;
    std::vector<SyncRoomUpdate> leave;

    bool isSynthetic() const { return nextBatch.isEmpty(); }
    // The update of a joined room, or null.
    const SyncRoomUpdate* joined(const QString& roomId) const;
    bool empty() const;

    // Reads a sync answer (its events are moved out of it). Throws MatrixException (malformed) when the answer
    // is not a JSON object or its known parts have the wrong shape; single
    // events that are not objects, and rooms of the wrong shape, are skipped.
    static std::shared_ptr<const SyncUpdate> fromJson(nlohmann::json answer);
    // Reads a sync answer from its text without a tree of the whole answer:
    // each event keeps its own text. The same shapes are malformed as for
    // fromJson, and text that is not JSON; a single event that is not a
    // well-formed object is skipped, and so is a room of the wrong shape.
    // This is the server's answer: marks only the client sets are dropped, a
    // room whose id is no room id is skipped, and a next_batch longer than
    // kMaxSyncPosition is malformed.
    static std::shared_ptr<const SyncUpdate> fromText(std::string_view text);
};

using SyncUpdatePtr = std::shared_ptr<const SyncUpdate>;

} // namespace tolm::mx
