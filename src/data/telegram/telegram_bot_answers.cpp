/*
 * Reads the bridge's answers about Telegram bots: the bots of a chat with their commands, the
 * result of a pressed button, a login link and a started bot. Each parser takes a whole JSON
 * answer and drops or blanks what does not fit, so callers get checked values. Names, descriptions
 * and domains are cut by firstCodePoints, and peer ids and start parameters have to match a strict
 * form, since they are refused rather than repaired.
 */
#include "data/telegram/telegram_bot_answers.h"

#include "base/json_read.h"
#include "data/telegram/bot_markup_reader.h"

#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tolm {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kMaxCommands = 100;

// An empty text passes, so the caller tests for that itself. Only ASCII digits count, whereas
// QChar::isDigit would also accept those of other scripts.
bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool isUsername(const QString& text) {
    // \z matches only at the very end; $ would also match before a trailing line break and let
    // "name\n" through.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}\\z"));
    return pattern.match(text).hasMatch();
}

// Trimmed, cut to limit code points; none for a non-string or blank value.
std::optional<QString> words(const Json& object, const char* key, int limit) {
    const auto value = json::text(object, key);
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return firstCodePoints(trimmed, limit);
}

std::vector<BotCommand> commandsOf(const Json& list) {
    std::vector<BotCommand> out;
    if (!list.is_array()) return out;
    std::size_t seen = 0;
    for (const Json& entry : list) {
        // Counts the entries looked at, not those kept, so a long list of malformed entries is
        // also cut off after 100.
        if (seen++ == kMaxCommands) break;
        const auto command = json::text(entry, "command");
        if (!command || !isUsername(*command)) continue;
        const auto description = json::text(entry, "description");
        out.push_back({command->toLower(), description ? oneLineOf(*description, 256) : QString()});
    }
    return out;
}

// Only the peer is required; a bad username or avatar is left out and the bot is still listed.
std::optional<ChatBot> chatBotOf(const Json& entry) {
    const auto peer = json::text(entry, "peer");
    if (!peer || peer->isEmpty()) return std::nullopt;
    ChatBot bot;
    bot.peer = *peer;
    bot.name = oneLineOf(json::text(entry, "name").value_or(QString()), 64);
    if (auto username = json::text(entry, "username"); username && isUsername(*username)) bot.username = *username;
    if (auto avatar = json::text(entry, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
        bot.avatar = std::move(avatar);
    if (const Json* commands = json::member(entry, "commands")) bot.commands = commandsOf(*commands);
    return bot;
}

bool opensOnTheWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

// Counts a surrogate pair once and never cuts through it. For "a", an emoji of two units and "b"
// with limit 2, the low surrogate is skipped, "b" becomes the third point at index 3, and the
// first 3 units are returned.
QString firstCodePoints(const QString& text, int limit) {
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        if (++points > limit) return text.left(i);
    }
    return text;
}

std::optional<QString> telegramBotPeer(const Json& value) {
    // Tested before the signed case, because is_number_integer() is also true for unsigned values,
    // and one above the signed maximum would not survive the read as int64.
    if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
    // A peer id names a path and a file: digits only, so no sign.
    if (value.is_number_integer()) {
        const auto id = value.get<std::int64_t>();
        return id >= 0 ? std::optional(QString::number(id)) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const QString text = json::qstr(value.get_ref<const std::string&>());
    // The largest unsigned 64-bit number has 20 digits. Only the length is limited, so leading
    // zeros are kept as sent.
    if (text.isEmpty() || text.size() > 20 || !allDigits(text)) return std::nullopt;
    return text;
}

std::optional<QString> botStartParam(const QString& value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\z"));
    if (!pattern.match(value).hasMatch()) return std::nullopt;
    return value;
}

std::optional<QString> botStartParam(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return botStartParam(json::qstr(value.get_ref<const std::string&>()));
}

std::vector<ChatBot> parseChatBots(const Json& answer) {
    std::vector<ChatBot> out;
    const Json* bots = json::member(answer, "bots");
    if (!bots || !bots->is_array()) return out;
    for (const Json& entry : *bots)
        if (auto bot = chatBotOf(entry)) out.push_back(std::move(*bot));
    return out;
}

// A blank text counts as no text, but one with content keeps its outer spaces.
BotCallbackAnswer BotCallbackAnswer::of(const Json& answer) {
    BotCallbackAnswer out;
    if (auto text = json::text(answer, "text"); text && !text->trimmed().isEmpty()) out.text = std::move(text);
    out.alert = json::isTrue(answer, "alert");
    if (auto url = json::text(answer, "url"); url && telegramKeyOpens(*url)) out.url = std::move(url);
    return out;
}

std::optional<BotUrlAuth> botUrlAuthOf(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    // An "ask" map decides alone: when its domain is missing or blank the result is none, and a
    // "url" next to it is not tried.
    if (const Json* ask = json::member(answer, "ask"); ask && ask->is_object()) {
        auto domain = words(*ask, "domain", 255);
        if (!domain) return std::nullopt;
        return BotUrlAsk{std::move(*domain), words(*ask, "bot", 64).value_or(QString()), json::isTrue(*ask, "write")};
    }
    const auto url = json::text(answer, "url");
    if (!url || !opensOnTheWeb(QUrl(*url, QUrl::StrictMode))) return std::nullopt;
    return BotUrlOpen{*url};
}

// The peer and the room are read independently, so a caller may get one without the other, or
// neither.
TelegramBotStart telegramBotStartOf(const Json& answer) {
    TelegramBotStart out;
    if (!answer.is_object()) return out;
    if (const Json* id = json::member(answer, "id")) out.peer = telegramBotPeer(*id);
    if (auto room = json::text(answer, "room"); room && !room->isEmpty()) out.room = std::move(room);
    return out;
}

} // namespace tolm

namespace tolm {

// White space is collapsed before the cut, so runs of spaces and line breaks do not use up the
// limit.
QString oneLineOf(const QString& text, int limit) {
    return firstCodePoints(text.simplified(), limit);
}

} // namespace tolm
