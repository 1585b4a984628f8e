/*
 * Reads a bot keyboard from message content into a TelegramMarkup. telegramMarkupOf() walks the
 * rows and hands each key to telegramButtonOf(), which picks its kind by whether the keyboard is
 * inline or a reply keyboard. Bad input costs as little as possible: a bad key or row is skipped,
 * and only a keyboard with nothing left to show or do is dropped.
 */
#include "data/telegram/bot_markup_reader.h"

#include "base/json_read.h"
#include "data/telegram/telegram_bot_answers.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace tolm {

using Json = nlohmann::json;

namespace {

constexpr int kMaxRows = 100;
constexpr int kMaxKeysInRow = 8;



// Writes url or copy only when the key is accepted as that kind. A key whose address may not open,
// or whose copy text is empty, becomes other with neither field set, so it keeps its label and its
// place in the row.
TelegramButtonKind inlineKind(const Json& key, std::optional<QString>& url, std::optional<QString>& copy) {
    using K = TelegramButtonKind;
    const QString kind = json::text(key, "kind").value_or(QString());
    if (kind == QLatin1String("callback")) return K::callback;
    if (kind == QLatin1String("url")) {
        auto address = json::text(key, "url");
        if (!address || !telegramKeyOpens(*address)) return K::other;
        url = std::move(address);
        return K::url;
    }
    if (kind == QLatin1String("copy")) {
        auto text = json::text(key, "copy_text");
        if (!text || text->isEmpty()) return K::other;
        copy = std::move(text);
        return K::copy;
    }
    if (kind == QLatin1String("switch_inline")) return K::switchInline;
    if (kind == QLatin1String("web_app")) return K::webApp;
    if (kind == QLatin1String("game")) return K::game;
    if (kind == QLatin1String("buy")) return K::buy;
    if (kind == QLatin1String("login")) return K::login;
    return K::other;
}

TelegramButtonKind replyKind(const Json& key) {
    using K = TelegramButtonKind;
    const QString kind = json::text(key, "kind").value_or(QString());
    if (kind == QLatin1String("request_contact")) return K::requestContact;
    if (kind == QLatin1String("request_location")) return K::requestLocation;
    if (kind == QLatin1String("request_poll")) return K::requestPoll;
    if (kind == QLatin1String("request_peer")) return K::requestPeer;
    if (kind == QLatin1String("web_app")) return K::webApp;
    // Missing and unknown kinds end here as well, so a reply key with a label is kept whatever its
    // kind says.
    return K::callback;  // a plain text key
}

} // namespace

bool telegramKeyOpens(const QString& address) {
    // Strict mode refuses malformed addresses that the tolerant default would try to repair.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tg")) return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<TelegramButton> telegramButtonOf(const Json& value, int row, int column, bool inlineKey) {
    if (!value.is_object()) return std::nullopt;
    const auto label = json::text(value, "text");
    if (!label) return std::nullopt;
    TelegramButton button;
    button.text = label->trimmed();
    // A label of blanks alone counts as no label.
    if (button.text.isEmpty()) return std::nullopt;
    button.row = row;
    button.column = column;
    if (!inlineKey) {
        button.kind = replyKind(value);
        return button;
    }
    button.kind = inlineKind(value, button.url, button.copyText);
    if (button.kind == TelegramButtonKind::switchInline) {
        button.query = oneLineOf(json::text(value, "query").value_or(QString()), 256);
        button.sameChat = json::isTrue(value, "same_peer");
    }
    return button;
}

std::optional<TelegramMarkup> telegramMarkupOf(const Json& content) {
    const Json* v = json::member(content, "com.vantor.tg_markup");
    if (!v || !v->is_object()) return std::nullopt;
    const auto inlineKeyboard = json::boolean(*v, "inline");
    // A missing flag drops the keyboard, because the kind of every key depends on it.
    if (!inlineKeyboard) return std::nullopt;
    TelegramMarkup markup;
    markup.inlineKeyboard = *inlineKeyboard;
    // Only a reply keyboard can be removed; on an inline one the flag is ignored and the rows are
    // read as usual.
    markup.remove = !markup.inlineKeyboard && json::isTrue(*v, "remove");
    const Json* rows = json::member(*v, "rows");
    if (!markup.remove && rows && rows->is_array()) {
        int r = 0;
        for (const Json& entry : *rows) {
            if (int(markup.rows.size()) >= kMaxRows) break;
            // Counted before the entry is checked, so skipped rows still use up a number: in [[],
            // 5, [key]] the key gets row 2 although its row is the first one kept.
            const int rowAt = r++;
            if (!entry.is_array()) continue;
            std::vector<TelegramButton> keys;
            int c = 0;
            for (const Json& key : entry) {
                // The limit is on keys kept, while c counts every entry: with a bad first entry
                // the next key has column 1.
                if (int(keys.size()) >= kMaxKeysInRow) break;
                if (auto button = telegramButtonOf(key, rowAt, c, markup.inlineKeyboard)) keys.push_back(std::move(*button));
                ++c;
            }
            if (!keys.empty()) markup.rows.push_back(std::move(keys));
        }
    }
    // A removal has no rows by design and must still reach the caller.
    if (markup.rows.empty() && !markup.remove) return std::nullopt;
    if (!markup.inlineKeyboard) {
        markup.oneTime = json::isTrue(*v, "one_time");
        if (auto placeholder = json::text(*v, "placeholder"); placeholder && !placeholder->isEmpty())
            markup.placeholder = oneLineOf(*placeholder, 64);
    }
    return markup;
}

} // namespace tolm
