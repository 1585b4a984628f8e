/*
 * Keeps a bounded, oldest-first map from file names to media addresses and saves it as one JSON
 * document. The starting state is decoded from the store's initial text. Remembering files edits a
 * copy of the state, passes it through encode and decode, publishes the result and then spawns the
 * save. Lookups read the published state, so they don't wait for the disk.
 */
#include "data/agent_media.h"

#include "base/json_read.h"

#include <algorithm>

namespace tolm {

namespace {

void agentMediaKeepNewest(AgentMediaMap& map) {
    // The oldest entries sit at the front: with 503 entries, end minus 500 is index 3, so the
    // first three go. The size test keeps that iterator from falling before begin.
    if (map.size() > kAgentMediaLimit) map.erase(map.begin(), map.end() - qsizetype(kAgentMediaLimit));
}

} // namespace

AgentMediaMap decodeAgentMedia(const std::optional<QString>& text) {
    AgentMediaMap map;
    if (!text) return map;
    // ordered_json keeps the document's member order, oldest first.
    nlohmann::ordered_json doc;
    try {
        // The depth is checked before parsing, so text nested too deeply gives the empty map
        // without reaching the parser.
        if (!json::withinDepth(text->toStdString())) return map;
        doc = nlohmann::ordered_json::parse(text->toStdString());
    } catch (const std::exception&) {
        return map;
    }
    if (!doc.is_object()) return map;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string()) continue;
        const QString value = json::qstr(it.value().get<std::string>());
        if (!value.startsWith(QStringLiteral("mxc://"))) continue;
        const QString name = json::qstr(it.key());
        // A repeated name keeps its last value at its last place.
        std::erase_if(map, [&](const auto& entry) { return entry.first == name; });
        map.emplace_back(name, value);
    }
    agentMediaKeepNewest(map);
    return map;
}

QString encodeAgentMedia(const AgentMediaMap& map) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    const std::size_t skip = map.size() > kAgentMediaLimit ? map.size() - kAgentMediaLimit : 0;
    for (std::size_t i = skip; i < map.size(); ++i) doc[map[i].first.toStdString()] = map[i].second.toStdString();
    return QString::fromStdString(doc.dump());
}

// The base is initialised before store_, so the initial text is read while the parameter still
// holds the pointer that is moved afterwards.
AgentMedia::AgentMedia(std::shared_ptr<AgentMediaStore> store)
    : Notifier(decodeAgentMedia(store ? store->initial() : std::nullopt)), store_(std::move(store)) {}

void AgentMedia::remember(const std::vector<std::pair<QString, QString>>& files) {
    if (files.empty()) return;
    AgentMediaMap next = state();
    for (const auto& [name, media] : files) {
        std::erase_if(next, [&](const auto& entry) { return entry.first == name; });
        next.emplace_back(name, media);
    }
    const QString text = encodeAgentMedia(next);
    // The round trip gives the state the same rules as a loaded document: entries without an mxc
    // address and those beyond the limit drop out now, not at the next start.
    setState(decodeAgentMedia(text));
    if (!store_) return;
    // The store and text are coroutine parameters, not captures: parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda.
    tasks_.spawn([](std::shared_ptr<AgentMediaStore> store, QString document) -> QCoro::Task<void> {
        try {
            auto saving = store->save(std::move(document));
            co_await std::move(saving);
        } catch (const std::exception& e) {
            // The map stays for the run; only the copy on disk is behind.
            qCWarning(lcPreferenceStores) << "agent media not saved:" << e.what();
        }
    }(store_, encodeAgentMedia(state())));
}

// A std::map iterates in name order, so of the files given together the last name counts as the
// newest.
void AgentMedia::remember(const std::map<QString, QString>& files) {
    remember(std::vector<std::pair<QString, QString>>(files.begin(), files.end()));
}

std::optional<QString> AgentMedia::mediaOf(const QString& name) const {
    for (const auto& [stored, media] : state())
        if (stored == name) return media;
    return std::nullopt;
}

const Provider<std::shared_ptr<AgentMediaStore>> agentMediaStoreProvider(
    QStringLiteral("agentMediaStoreProvider"),
    [](Ref&) -> std::shared_ptr<AgentMediaStore> { return std::make_shared<MemoryAgentMediaStore>(); });

const NotifierProvider<AgentMedia> agentMediaProvider(QStringLiteral("agentMediaProvider"), [](Ref& ref) {
    return std::make_shared<AgentMedia>(ref.watch(agentMediaStoreProvider));
});

} // namespace tolm
