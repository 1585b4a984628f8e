#pragma once
// The choice between the direct entry to the service's hosts and the relay
// entries. The entry list, its store, the latency probes and the routed HTTP
// client come with the entry routing; this router always goes direct, knows
// only the direct entry and measures nothing.

#include "base/feed.h"
#include "platform/network_kind.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tolm {

// One way to the service. The built-in direct entry has no address; a VLESS
// loopback entry carries a label.
struct ServerEntry {
    QString id;
    QString address;
    int port = 443;
    std::optional<QString> serverName;  // TLS server name, which may be empty
    std::optional<QString> label;

    bool operator==(const ServerEntry&) const = default;
};

inline constexpr const char* kAutoEntryChoice = "auto";
inline constexpr const char* kDirectEntryId = "direct";

struct EntryRouterState {
    QString choice = QString::fromLatin1(kAutoEntryChoice);  // "auto" or an entry id
    QString current = QString::fromLatin1(kDirectEntryId);
    std::map<QString, int> latencyMs;  // by entry id; absent: no answer
    bool checking = false;
    bool checked = false;

    bool operator==(const EntryRouterState&) const = default;
};

class EntryRouter {
public:
    virtual ~EntryRouter() = default;
    // True while the current entry has no proxy address, so media may stream
    // straight from the server.
    virtual bool goesDirect() const { return true; }
    // Starts from the entry remembered for that network kind and checks again.
    virtual void networkChanged(NetworkKind) {}

    // The entries in their order, the direct one among them.
    virtual std::vector<ServerEntry> entries() const { return {ServerEntry{QString::fromLatin1(kDirectEntryId)}}; }
    virtual EntryRouterState state() const { return {}; }
    // Probes every entry; callers share one run.
    virtual QCoro::Task<void> check() { co_return; }
    // Keeps the user's choice ("auto" or an entry id) and checks again.
    virtual QCoro::Task<void> choose(QString) { co_return; }
    // Adopts a fetched entry list when it differs and checks again.
    virtual QCoro::Task<void> useList(QString) { co_return; }
    // Told after every change of the entries or the state.
    EventStream<bool>& changed() { return changed_; }

protected:
    void notifyChanged() { changed_.emit(true); }

private:
    EventStream<bool> changed_;
};

} // namespace tolm
