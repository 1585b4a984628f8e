#pragma once
// Which mxc address belongs to each file name the agent service stored, so
// files named in answers can be shown later. Kept in the preference
// document "agent_media": one JSON object, oldest member first, at most 500.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/preference_stores.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// Stored file name -> mxc address, oldest first.
using AgentMediaMap = std::vector<std::pair<QString, QString>>;

inline constexpr std::size_t kAgentMediaLimit = 500;

// Members with string names and "mxc://" values, the newest 500; none or
// text that is not a JSON object gives an empty map.
AgentMediaMap decodeAgentMedia(const std::optional<QString>& text);
QString encodeAgentMedia(const AgentMediaMap& map);

class AgentMediaStore : public DocumentStore<std::optional<QString>, QString> {};

namespace detail {
struct AgentMediaCodec {
    using Interface = AgentMediaStore;
    static constexpr const char* key = "agent_media";
    static std::optional<QString> decode(const std::optional<QString>& t) { return t; }
    static std::optional<QString> encode(const QString& t) { return t; }
    static std::optional<QString> twin() { return std::nullopt; }
};
} // namespace detail

TOLM_PREFERENCE_STORE(AgentMediaStore, AgentMediaCodec)

class AgentMedia final : public Notifier<AgentMediaMap> {
public:
    explicit AgentMedia(std::shared_ptr<AgentMediaStore> store);

    // Each name becomes the newest with its address; saved when anything was given.
    void remember(const std::vector<std::pair<QString, QString>>& files);
    void remember(const std::map<QString, QString>& files);
    std::optional<QString> mediaOf(const QString& name) const;

private:
    std::shared_ptr<AgentMediaStore> store_;
    TaskScope tasks_;
};

// The in-memory store unless the composition root installs the opened one.
extern const Provider<std::shared_ptr<AgentMediaStore>> agentMediaStoreProvider;
extern const NotifierProvider<AgentMedia> agentMediaProvider;

} // namespace tolm
