/*
 * Reads the bridge's answers on made chats, joins and checked links into plain structs. The
 * helpers at the top give none for a missing or ill-typed member, so the readers mostly copy what
 * is left and add their own shape checks. telegramStartParam also serves the bot link reader, so a
 * change to its pattern changes which tapped links are accepted.
 */
#include "data/telegram/telegram_chat_answers.h"

#include "base/json_read.h"

#include <QRegularExpression>

namespace tolm {

namespace {

// A Telegram id the bridge may send as text or as a whole number.
std::optional<QString> idOf(const nlohmann::json& object, const char* key) {
    const auto* v = json::member(object, key);
    if (!v) return std::nullopt;
    // dump writes the whole number in decimal with its sign, so -1001234 becomes "-1001234". A
    // text id is passed on unchecked; callers that need a certain shape test it themselves.
    if (v->is_number_integer()) return QString::fromStdString(v->dump());
    if (!v->is_string()) return std::nullopt;
    QString text = json::qstr(v->get_ref<const std::string&>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> filled(const nlohmann::json& object, const char* key) {
    auto text = json::text(object, key);
    // Trimming is only for the test; the text is returned with its outer white space.
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

} // namespace

const char* telegramNewChatName(TelegramNewChat kind) {
    return kind == TelegramNewChat::channel ? "channel" : "group";
}

std::optional<QString> telegramStartParam(const QString& value) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\z"));
    if (!shape.match(value).hasMatch()) return std::nullopt;
    return value;
}

std::optional<QString> telegramRoomOf(const nlohmann::json& object, const char* key) {
    auto room = json::text(object, key);
    // A lone "!" is refused too: at least one character must follow it.
    if (!room || room->size() < 2 || !room->startsWith(QLatin1Char('!'))) return std::nullopt;
    return room;
}

TelegramCreated TelegramCreated::of(const nlohmann::json& answer) {
    TelegramCreated out;
    if (!answer.is_object()) return out;
    out.room = telegramRoomOf(answer, "room");
    static const QRegularExpression chatId(QStringLiteral("^-[0-9]{1,20}$"));
    // The id must be negative, as "-1001234" is. One of another shape is dropped without touching
    // room or missed.
    if (auto id = idOf(answer, "id"); id && chatId.match(*id).hasMatch()) out.id = id;
    out.missed = parseTelegramMissed(answer);
    return out;
}

TelegramJoin TelegramJoin::of(const nlohmann::json& answer) {
    TelegramJoin out;
    if (!answer.is_object()) return out;
    out.id = idOf(answer, "id");
    out.room = telegramRoomOf(answer, "room");
    out.requested = json::isTrue(answer, "requested");
    return out;
}

std::optional<TelegramLinkInfo> TelegramLinkInfo::tryParse(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto kindName = json::text(answer, "kind");
    const auto kind = kindName ? telegramChatKindNamed(*kindName) : std::nullopt;
    // The kind is the one member that must be good; every later one falls back on its own.
    if (!kind) return std::nullopt;
    TelegramLinkInfo info;
    info.kind = *kind;
    info.title = json::text(answer, "title").value_or(QString());
    info.about = filled(answer, "about");
    if (auto members = json::integer(answer, "members"); members && *members >= 0) info.members = members;
    if (auto avatar = json::text(answer, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
        info.avatar = avatar;
    info.joined = json::isTrue(answer, "joined");
    info.room = telegramRoomOf(answer, "room");
    info.request = json::isTrue(answer, "request");
    // For other kinds the bot fields keep their defaults, even if the answer carries such keys.
    if (info.kind != TelegramChatKind::bot) return info;
    if (const auto* bot = json::member(answer, "bot"); bot && bot->is_object()) {
        info.bot = *bot;
        // Read inside the bot object. A missing "started" is false here, whereas
        // TelegramBotInfo::of takes it as true.
        info.botStarted = json::isTrue(*bot, "started");
    }
    static const QRegularExpression peer(QStringLiteral("^[0-9]{1,20}$"));
    if (auto p = idOf(answer, "peer"); p && peer.match(*p).hasMatch()) info.botPeer = p;
    if (auto start = json::text(answer, "start")) info.start = telegramStartParam(*start);
    // Three results: an empty text stays as "", a good parameter is kept, and a bad one such as "a
    // b" gives none, like a missing key.
    if (auto group = json::text(answer, "startgroup"))
        info.startGroup = group->isEmpty() ? std::optional<QString>(QString()) : telegramStartParam(*group);
    return info;
}

} // namespace tolm
