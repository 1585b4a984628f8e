/*
 * Converts a bot start link between its typed form and a generic Section whose values are a list
 * of strings. One botStartLinkOf() builds the link from Telegram link info; botStartSection()
 * writes it out and the other overload reads it back by position, so the writer and reader must
 * keep the same order.
 */
#include "widgets/bot_start_section.h"

#include "base/json_read.h"

#include <nlohmann/json.hpp>

namespace tolm {

namespace {

constexpr int kBotStartValues = 8;

QString orEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }
// Undoes orEmpty(), except that an optional holding an empty string comes back as none.
std::optional<QString> orNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString BotStartLink::shownName() const { return title.isEmpty() ? QLatin1Char('@') + bot.username : title; }

// The peer is preferred, and the username stands in when it is missing.
QString BotStartLink::avatarId() const { return QStringLiteral("tg-bot-") + (peer ? *peer : bot.username); }

BotStartLink botStartLinkOf(const TelegramLinkInfo& info, const QString& link, const std::optional<QString>& account) {
    BotStartLink out;
    out.link = link;
    out.account = account;
    out.title = info.title;
    out.avatar = info.avatar;
    out.peer = info.botPeer;
    out.start = info.start;
    out.started = info.botStarted;
    out.bot = TelegramBotInfo::of(info.bot.value_or(nlohmann::json()));
    return out;
}

Section botStartSection(const BotStartLink& bot) {
    Section section;
    section.kind = SectionKind::botStart;
    section.id = bot.link;
    section.values = {orEmpty(bot.account), bot.title, orEmpty(bot.avatar), orEmpty(bot.peer), orEmpty(bot.start),
                      bot.started ? QStringLiteral("1") : QString(),
                      QString::fromStdString(bot.bot.toJson().dump()), QString()};
    return section;
}

std::optional<BotStartLink> botStartLinkOf(const Section& section) {
    // The size check protects the indexed reads below.
    if (section.kind != SectionKind::botStart || section.values.size() < kBotStartValues) return std::nullopt;
    BotStartLink out;
    out.link = section.id;
    out.account = orNone(section.values[0]);
    out.title = section.values[1];
    out.avatar = orNone(section.values[2]);
    out.peer = orNone(section.values[3]);
    out.start = orNone(section.values[4]);
    out.started = !section.values[5].isEmpty();
    const std::optional<nlohmann::json> bot = json::parse(section.values[6]);
    // Text that doesn't parse is replaced by a null JSON value, so the rest of the link is still
    // returned.
    out.bot = TelegramBotInfo::of(bot.value_or(nlohmann::json()));
    return out;
}

} // namespace tolm
