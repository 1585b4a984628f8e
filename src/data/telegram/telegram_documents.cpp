/*
 * Turns the folder record into JSON text and back for the preference store, and supplies the
 * encoders and default providers for folders and stories. Decoding reports no failure: each
 * unreadable part falls back to its empty value, so one damaged field leaves the others usable.
 * The codecs decide whether there is anything to keep, and answer nullopt for a record that should
 * not occupy its key.
 */
#include "data/telegram/telegram_documents.h"

#include "base/json_read.h"
#include "data/providers.h"

namespace tolm {

namespace {

std::optional<json::Json> objectOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    auto value = json::parse(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

// Drops entries that are not objects but checks nothing inside the others; a missing key or a
// non-array gives an empty list.
std::vector<nlohmann::json> objectsIn(const json::Json& doc, const char* key) {
    std::vector<nlohmann::json> out;
    if (const auto* list = json::member(doc, key); list && list->is_array())
        for (const auto& e : *list)
            if (e.is_object()) out.push_back(e);
    return out;
}

} // namespace

TelegramFolders decodeTelegramFolders(const std::optional<QString>& text) {
    TelegramFolders folders;
    auto doc = objectOf(text);
    if (!doc) return folders;
    folders.folders = objectsIn(*doc, "folders");
    folders.allAt = json::integer(*doc, "all_at").value_or(0);
    if (const auto* list = json::member(*doc, "contacts"); list && list->is_array())
        for (const auto& e : *list)
            if (e.is_string()) folders.contacts.push_back(json::qstr(e.get<std::string>()));
    // A count outside 0 to the largest int is dropped here, not capped, so 3000000000 leaves its
    // folder without an entry.
    if (const auto* map = json::member(*doc, "missing"); map && map->is_object())
        for (auto it = map->begin(); it != map->end(); ++it)
            if (auto n = json::integer(it.value()); n && *n >= 0 && std::in_range<int>(*n))
                folders.missing[json::qstr(it.key())] = int(*n);
    return folders;
}

QString encodeTelegramFolders(const TelegramFolders& folders) {
    nlohmann::json doc;
    doc["folders"] = folders.folders;
    doc["all_at"] = folders.allAt;
    // Started as an array so that no contacts are written as [], since an untouched json value
    // would be null.
    auto contacts = nlohmann::json::array();
    for (const auto& c : folders.contacts) contacts.push_back(c.toStdString());
    doc["contacts"] = contacts;
    auto missing = nlohmann::json::object();
    for (const auto& [id, n] : folders.missing) missing[id.toStdString()] = n;
    doc["missing"] = missing;
    return QString::fromStdString(doc.dump());
}

namespace detail {

std::optional<QString> TelegramFoldersCodec::encode(const TelegramFolders& f) {
    // Only the folders count: contacts, missing counts and allAt are not kept when the folder list
    // is empty.
    if (f.folders.empty()) return std::nullopt;
    return encodeTelegramFolders(f);
}

std::optional<QString> TelegramStoriesCodec::encode(const TelegramStories& s) {
    if (s.peers.empty()) return std::nullopt;
    return encodeTelegramStories(s);
}

} // namespace detail

const Provider<std::shared_ptr<TelegramFoldersStore>> telegramFoldersStoreProvider(
    QStringLiteral("telegramFoldersStoreProvider"),
    [](Ref&) -> std::shared_ptr<TelegramFoldersStore> { return std::make_shared<MemoryTelegramFoldersStore>(); });
const Provider<std::shared_ptr<TelegramStoriesStore>> telegramStoriesStoreProvider(
    QStringLiteral("telegramStoriesStoreProvider"),
    [](Ref&) -> std::shared_ptr<TelegramStoriesStore> { return std::make_shared<MemoryTelegramStoriesStore>(); });

} // namespace tolm
