/*
 * Turns the bridge's JSON about a bot into a TelegramBotInfo and back, and keeps such infos per
 * chat as one JSON text. TelegramBotInfo::of reads the members through small helpers that give
 * none or a default for a bad value, so one malformed member does not lose the rest.
 * encodeBotChats writes its entries with toJson and decodeBotChats reads them with of, so key
 * names and menu kind words must agree on both sides. Stored text thus passes the same checks as a
 * new answer.
 */
#include "data/telegram/telegram_bot_info.h"

#include "base/json_read.h"

#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tolm {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kBotInfoMaxCommands = 100;
constexpr std::size_t kBotChatsKept = 2000;

// Serves both usernames and commands. The pattern ends in "\z" because "$" would also match before
// a final line break.
bool botInfoNameLike(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}\\z"));
    return pattern.match(text).hasMatch();
}

// Trimmed and cut to limit code points; none for a non-string or blank value.
std::optional<QString> botInfoWords(const Json* value, int limit) {
    if (!value || !value->is_string()) return std::nullopt;
    const QString trimmed = json::qstr(value->get<std::string>()).trimmed();
    // A blank text becomes none, so callers need not tell "missing" from "only white space".
    if (trimmed.isEmpty()) return std::nullopt;
    return firstCodePoints(trimmed, limit);
}

std::optional<QString> botInfoName(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    QString name = json::qstr(value->get<std::string>());
    // One leading "@" is dropped before the check: "@my_bot" gives "my_bot", while "@@my_bot"
    // still holds an "@" and gives none.
    if (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
    if (!botInfoNameLike(name)) return std::nullopt;
    return name;
}

std::optional<QString> botInfoHttps(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const QString text = json::qstr(value->get<std::string>());
    // Strict mode refuses a malformed address instead of repairing it. The checks work on the
    // parsed form, but the text is returned as it was sent.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return text;
}

std::vector<BotCommand> botInfoCommands(const Json* list) {
    std::vector<BotCommand> out;
    if (!list || !list->is_array()) return out;
    std::size_t seen = 0;
    for (const Json& entry : *list) {
        // The limit counts entries looked at, not commands kept: of 120 entries with 3 bad ones
        // among the first 100, 97 commands come out. This also bounds the work on a long list of
        // bad entries.
        if (seen++ == kBotInfoMaxCommands) break;
        const auto command = json::text(entry, "command");
        if (!command || !botInfoNameLike(*command)) continue;
        // The name check lets capitals through, so lowering here is what keeps BotCommand's
        // lower-case rule. A missing description becomes an empty text and the command stays.
        out.push_back({command->toLower(), botInfoWords(json::member(entry, "description"), 256).value_or(QString())});
    }
    return out;
}

// These words are stored, so the first two must stay the ones TelegramBotInfo::of compares with.
// "default" is not compared there: it reads back as standard like any unknown word.
const char* menuKindName(BotMenuKind kind) {
    switch (kind) {
    case BotMenuKind::commands: return "commands";
    case BotMenuKind::webApp: return "web_app";
    case BotMenuKind::standard: break;
    }
    return "default";
}

} // namespace

TelegramBotInfo TelegramBotInfo::of(const Json& value) {
    TelegramBotInfo info;
    if (!value.is_object()) return info;
    info.username = botInfoName(json::member(value, "username")).value_or(QString());
    info.description = botInfoWords(json::member(value, "description"), 512);
    info.descriptionPhoto = json::isTrue(value, "description_photo");
    info.commands = botInfoCommands(json::member(value, "commands"));
    // Without a menu object the kind stays standard and the text none. The text is read even when
    // the kind is unknown.
    if (const Json* menu = json::member(value, "menu"); menu && menu->is_object()) {
        const QString kind = json::text(*menu, "kind").value_or(QString());
        if (kind == QLatin1String("commands")) info.menuKind = BotMenuKind::commands;
        else if (kind == QLatin1String("web_app")) info.menuKind = BotMenuKind::webApp;
        info.menuText = botInfoWords(json::member(*menu, "text"), 64);
    }
    info.inlineMode = json::isTrue(value, "inline");
    info.inlinePlaceholder = botInfoWords(json::member(value, "inline_placeholder"), 64);
    // The one flag that defaults to true: a missing "started" must not make a chat look as if its
    // bot was never started. The other flags are false unless the member is true.
    info.started = json::boolean(value, "started").value_or(true);
    info.blocked = json::isTrue(value, "blocked");
    info.groups = json::isTrue(value, "groups");
    info.privacyUrl = botInfoHttps(json::member(value, "privacy_url"));
    return info;
}

// Optional members that are none are left out, not written as null, and of reads a missing key as
// none again. An empty username is written, fails the name check on reading and so comes back
// empty.
Json TelegramBotInfo::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["username"] = json::str(username);
    if (description) out["description"] = json::str(*description);
    out["description_photo"] = descriptionPhoto;
    auto list = nlohmann::ordered_json::array();
    for (const BotCommand& c : commands)
        list.push_back({{"command", json::str(c.command)}, {"description", json::str(c.description)}});
    out["commands"] = std::move(list);
    nlohmann::ordered_json menu = {{"kind", menuKindName(menuKind)}};
    if (menuText) menu["text"] = json::str(*menuText);
    out["menu"] = std::move(menu);
    out["inline"] = inlineMode;
    if (inlinePlaceholder) out["inline_placeholder"] = json::str(*inlinePlaceholder);
    out["started"] = started;
    out["blocked"] = blocked;
    out["groups"] = groups;
    if (privacyUrl) out["privacy_url"] = json::str(*privacyUrl);
    // The order is kept in the text; the value goes as a plain object.
    return Json::parse(out.dump());
}

// Works on a copy; this info stays unchanged and the caller has to store the result.
TelegramBotInfo TelegramBotInfo::withState(std::optional<bool> isBlocked, std::optional<bool> isStarted) const {
    TelegramBotInfo copy = *this;
    if (isBlocked) copy.blocked = *isBlocked;
    if (isStarted) copy.started = *isStarted;
    return copy;
}

QString encodeBotChats(const BotChatMap& map) {
    // Entries are dropped from the front, where the oldest stand: with 2003 entries skip is 3 and
    // indexes 3 to 2002 are written.
    const std::size_t skip = map.size() > kBotChatsKept ? map.size() - kBotChatsKept : 0;
    // The newest entries last, as kept: an ordered object.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (std::size_t i = skip; i < map.size(); ++i) {
        const auto& [chat, info] = map[i];
        // toJson gives a plain json value, so it goes through text to become an ordered one. A
        // chat listed twice keeps its first place and takes the later value.
        if (info) doc[json::str(chat)] = nlohmann::ordered_json::parse(info->toJson().dump());
        else doc[json::str(chat)] = nullptr;
    }
    return QString::fromStdString(doc.dump());
}

BotChatMap decodeBotChats(const std::optional<QString>& text) {
    BotChatMap map;
    if (!text) return map;
    const std::string raw = text->toStdString();
    // Depth is checked on the raw text, before a tree is built from it.
    if (!json::withinDepth(raw)) return map;
    nlohmann::ordered_json doc;
    try {
        // parse throws on bad JSON, the empty text included; the catch turns that into the empty
        // map.
        doc = nlohmann::ordered_json::parse(raw);
    } catch (const nlohmann::json::exception&) {
        return map;
    }
    if (!doc.is_object()) return map;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // An empty object still means a bot, with default values; null, as encodeBotChats writes
        // it, means "not a bot".
        if (it.value().is_object()) map.emplace_back(json::qstr(it.key()), TelegramBotInfo::of(Json::parse(it.value().dump())));
        else map.emplace_back(json::qstr(it.key()), std::nullopt);
    }
    return map;
}

std::optional<QString> botPeerOf(const std::optional<QString>& userId) {
    if (!userId) return std::nullopt;
    // The colon after the digits is part of the match, so a longer number is refused instead of
    // cut: "@telegram=_123:host" gives "123", 21 digits give none.
    static const QRegularExpression pattern(QStringLiteral("^@telegram=_([0-9]{1,20}):"));
    const auto match = pattern.match(*userId);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

} // namespace tolm
