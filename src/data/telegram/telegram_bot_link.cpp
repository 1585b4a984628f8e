/*
 * Reads a tapped address into a bot's name with a start or startgroup value, and builds the public
 * link anew from these parts. telegramBotLink takes the tg and web forms apart by their own rules,
 * then hands name, key and value to botLinkOf, which applies the same checks to both. A link with
 * extra keys is refused as a whole, not read in part.
 */
#include "data/telegram/telegram_bot_link.h"

#include "content/message_content.h"
#include "data/telegram/telegram_chat_answers.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <set>

namespace tolm {

namespace {

// Telegram's path words that are never a bot's name; the one-letter words of
// chat links may be names here, "joinchat" may not.
bool botNameReserved(const QString& lower) {
    // Words are compared in lower case, so the caller must lower the name first, as goodBotName
    // does.
    static const std::set<QString> words{
        QStringLiteral("addstickers"), QStringLiteral("addemoji"), QStringLiteral("addtheme"),
        QStringLiteral("addlist"), QStringLiteral("setlanguage"), QStringLiteral("share"),
        QStringLiteral("msg"), QStringLiteral("login"), QStringLiteral("confirmphone"),
        QStringLiteral("proxy"), QStringLiteral("socks"), QStringLiteral("bg"), QStringLiteral("iv"),
        QStringLiteral("boost"), QStringLiteral("invoice"), QStringLiteral("giftcode"),
        QStringLiteral("contact"), QStringLiteral("stars"), QStringLiteral("nft"), QStringLiteral("call"),
        QStringLiteral("joinchat")};
    return words.count(lower) > 0;
}

bool goodBotName(const QString& name) {
    // A letter first, then 3 to 31 more characters, so a name has 4 to 32.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{3,31}\\z"));
    return shape.match(name).hasMatch() && !botNameReserved(name.toLower());
}

bool botLinkHost(const QString& host) {
    const QString shortHost = QUrl(telegramShortLinkBase()).host();
    return host == shortHost || host == QStringLiteral("www.") + shortHost ||
           host == QLatin1String("telegram.me") || host == QLatin1String("telegram.dog");
}

std::optional<TelegramBotLink> botLinkOf(const QString& name, const QString& key, const QString& value) {
    if (!goodBotName(name)) return std::nullopt;
    TelegramBotLink out;
    out.name = name;
    if (key == QLatin1String("start")) {
        out.start = telegramStartParam(value);
        if (!out.start) return std::nullopt;
        // Name and value go in without percent-encoding, since their patterns leave only letters,
        // digits, "_" and "-". For "MyBot" and "abc" the link ends in "/MyBot?start=abc".
        out.link = telegramShortLinkBase() + QLatin1Char('/') + name + QStringLiteral("?start=") + *out.start;
        return out;
    }
    if (key == QLatin1String("startgroup")) {
        // Unlike "start", an empty value is good here. It is stored as "", which differs from
        // none: the link asks for a group but brings no parameter.
        if (!value.isEmpty() && !telegramStartParam(value)) return std::nullopt;
        out.startGroup = value;
        out.link = telegramShortLinkBase() + QLatin1Char('/') + name + QStringLiteral("?startgroup=") + value;
        return out;
    }
    return std::nullopt;
}

} // namespace

std::optional<TelegramBotLink> telegramBotLink(const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Values are decoded before they are checked, so "%2D" counts as "-".
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (scheme == QLatin1String("tg")) {
        const QString target = url.host().isEmpty() ? url.path() : url.host();
        if (target != QLatin1String("resolve") || items.size() != 2) return std::nullopt;
        QString name;
        std::optional<std::pair<QString, QString>> other;
        for (const auto& [key, value] : items) {
            // The keys may come in either order. A second "domain" lands in other, and botLinkOf
            // then refuses it as an unknown key.
            if (key == QLatin1String("domain") && name.isEmpty()) name = value;
            else if (!other) other = std::make_pair(key, value);
            else return std::nullopt;
        }
        if (name.isEmpty() || !other) return std::nullopt;
        return botLinkOf(name, other->first, other->second);
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (!botLinkHost(url.host().toLower()) || url.hasFragment() || items.size() != 1) return std::nullopt;
    // Empty parts are skipped, so "/MyBot/" still has one segment; "/MyBot/5" has two and is
    // refused.
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() != 1) return std::nullopt;
    return botLinkOf(segments.front(), items.front().first, items.front().second);
}

} // namespace tolm
