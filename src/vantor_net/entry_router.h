#pragma once
// The choice between the direct entry to the service's hosts and the relay
// entries. The entry list, its store, the latency probes and the routed HTTP
// client come with the entry routing; this router always goes direct.

#include "platform/network_kind.h"

namespace tolm {

class EntryRouter {
public:
    virtual ~EntryRouter() = default;
    // True while the current entry has no proxy address, so media may stream
    // straight from the server.
    virtual bool goesDirect() const { return true; }
    // Starts from the entry remembered for that network kind and checks again.
    virtual void networkChanged(NetworkKind) {}
};

} // namespace tolm
