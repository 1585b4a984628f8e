/*
 * Turns the bridge's JSON answers into folder records, keeping what is readable and refusing only
 * an answer that is not an object. Each folder entry is rebuilt from a fixed set of keys, so
 * nothing else the bridge adds to it reaches the record. The same id check guards both the entries
 * and the missing counts.
 */
#include "data/telegram/telegram_folders_reader.h"

#include "base/json_read.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <set>

namespace tolm {

using Json = nlohmann::json;

namespace {

// More folders than Telegram lets an account have is no list to show.
constexpr std::size_t kMostFolders = 100;

constexpr const char* kListKeys[] = {"include", "exclude", "chats", "excluded_chats", "pinned"};

std::optional<Json> entryOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = json::text(value, "id");
    const auto title = json::text(value, "title");
    if (!id || !title || !telegramFolderNumber(*id)) return std::nullopt;
    Json entry = {{"id", value.at("id")}, {"title", value.at("title")}};
    for (const char* key : kListKeys) {
        const Json* list = json::member(value, key);
        if (!list) continue;
        // A list key of the wrong type rejects the whole entry, whereas an absent one is merely
        // left out of the copy.
        if (!list->is_array()) return std::nullopt;
        entry[key] = *list;
    }
    return entry;
}

} // namespace

std::optional<std::int64_t> telegramFolderNumber(const QString& id) {
    // Eighteen digits stay below the largest 64-bit integer, which has 19, so toLongLong cannot
    // overflow; "tg-12" gives 12.
    static const QRegularExpression pattern(QStringLiteral("^tg-([0-9]{1,18})$"));
    const auto match = pattern.match(id);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toLongLong();
}

std::optional<TelegramFolders> readTelegramFolders(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    TelegramFolders out;
    std::set<std::string> seen;
    if (const Json* list = json::member(answer, "folders"); list && list->is_array())
        for (const Json& value : *list) {
            // Counts entries kept, so skipped ones do not use up the limit.
            if (out.folders.size() >= kMostFolders) break;
            auto entry = entryOf(value);
            // The entry is checked before its id is recorded, so a broken entry does not block a
            // later good one with the same id; of two good ones the first wins.
            if (!entry || !seen.insert((*entry)["id"].get<std::string>()).second) continue;
            out.folders.push_back(std::move(*entry));
        }
    out.allAt = json::integer(answer, "all_at").value_or(0);
    if (const Json* list = json::member(answer, "contacts"); list && list->is_array())
        for (const Json& value : *list)
            if (value.is_string() && !value.get_ref<const std::string&>().empty())
                out.contacts.push_back(json::qstr(value.get<std::string>()));
    if (const Json* counts = json::member(answer, "missing"); counts && counts->is_object())
        for (auto it = counts->begin(); it != counts->end(); ++it) {
            const QString id = json::qstr(it.key());
            const auto n = json::integer(it.value());
            if (!telegramFolderNumber(id) || !n || *n < 0) continue;
            // Capped before the cast, which could otherwise change the value: 3000000000 is kept
            // as 2147483647.
            out.missing[id] = static_cast<int>(std::min<std::int64_t>(*n, std::numeric_limits<int>::max()));
        }
    return out;
}

std::optional<TelegramFolderPull> readTelegramFolderPull(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    TelegramFolderPull pull;
    if (const auto n = json::integer(answer, "started"); n && *n >= 1)
        pull.started = static_cast<int>(std::min<std::int64_t>(*n, std::numeric_limits<int>::max()));
    return pull;
}

} // namespace tolm
