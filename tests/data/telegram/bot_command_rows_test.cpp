// The rows the command panel offers and the command or inline query read
// from the field, against tables of typed texts.

#include "data/telegram/bot_chat_commands.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// The description is made from the command, so a row with the wrong description would be noticed.
ChatBot botWith(const QString& peer, const QString& username, std::vector<QString> commands) {
    ChatBot bot;
    bot.peer = peer;
    bot.username = username;
    for (const QString& c : commands) bot.commands.push_back({c, QStringLiteral("about ") + c});
    return bot;
}

// Keeps the order of the rows, so the comparisons below also check that bots and their commands
// stay in the order given.
QStringList textsOf(const std::vector<BotCommandRow>& rows) {
    QStringList out;
    for (const BotCommandRow& row : rows) out << row.text;
    return out;
}

} // namespace

// A row gets "@name" when more than one bot has commands. The silent bot does not count, so a_bot
// alone still gives "/start". A bot without a name does count, which gives "/start@a_bot", but its
// own row stays "/go".
TEST(BotCommandRows, NamesTheBotOnlyWhereSeveralAnswer) {
    const ChatBot a = botWith(QStringLiteral("1"), QStringLiteral("a_bot"), {QStringLiteral("start"), QStringLiteral("help")});
    const ChatBot b = botWith(QStringLiteral("2"), QStringLiteral("b_bot"), {QStringLiteral("stats")});
    const ChatBot silent = botWith(QStringLiteral("3"), QStringLiteral("c_bot"), {});
    const ChatBot nameless = botWith(QStringLiteral("4"), QString(), {QStringLiteral("go")});
    struct Case {
        std::vector<ChatBot> bots;
        QString prefix;
        QStringList texts;
    };
    // The prefix comes without the slash and is matched against the start of the command. With a
    // and b, "st" keeps start and stats and drops help.
    const Case cases[] = {
        {{a}, QString(), {QStringLiteral("/start"), QStringLiteral("/help")}},
        {{a, silent}, QString(), {QStringLiteral("/start"), QStringLiteral("/help")}},
        {{a, b}, QString(), {QStringLiteral("/start@a_bot"), QStringLiteral("/help@a_bot"), QStringLiteral("/stats@b_bot")}},
        {{a, b}, QStringLiteral("st"), {QStringLiteral("/start@a_bot"), QStringLiteral("/stats@b_bot")}},
        {{a, nameless}, QString(), {QStringLiteral("/start@a_bot"), QStringLiteral("/help@a_bot"), QStringLiteral("/go")}},
        {{a}, QStringLiteral("x"), {}},
        {{silent}, QString(), {}},
        {{}, QString(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(textsOf(botCommandRows(c.bots, c.prefix)), c.texts) << c.prefix.toStdString();
}

TEST(BotCommandRows, RowsCarryTheirBotAndDescription) {
    const ChatBot a = botWith(QStringLiteral("1"), QStringLiteral("a_bot"), {QStringLiteral("start")});
    const auto rows = botCommandRows({a}, QStringLiteral("s"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bot.peer, QStringLiteral("1"));
    // The command stays bare here, while the text of a row carries the slash and, where needed,
    // the name of the bot.
    EXPECT_EQ(rows[0].command, QStringLiteral("start"));
    EXPECT_EQ(rows[0].description, QStringLiteral("about start"));
}

TEST(CommandQueryOf, ReadsTheCommandBeforeTheCaret) {
    struct Case {
        QString text;
        // Counts the characters before the caret: 0 is in front of the slash, and for "/start" the
        // highest valid value is 6.
        int caret;
        std::optional<QString> query;
    };
    // The part between slash and caret is the query, in lower case: "/start" with the caret at 3
    // gives "st". A lone slash gives an empty query, which is not the same as none. The text
    // behind the caret counts too: "/start now" gives nothing even at 3, and a caret at 7 in
    // "/start" is out of range.
    const Case cases[] = {
        {QStringLiteral("/"), 1, QString()},
        {QStringLiteral("/St"), 3, QStringLiteral("st")},
        {QStringLiteral("/start"), 3, QStringLiteral("st")},
        {QStringLiteral("/start now"), 6, std::nullopt},
        {QStringLiteral("/start now"), 3, std::nullopt},
        {QStringLiteral("/start"), 0, std::nullopt},
        {QStringLiteral("/start"), 7, std::nullopt},
        {QStringLiteral("start"), 3, std::nullopt},
        {QStringLiteral("/st-art"), 7, std::nullopt},
        {QStringLiteral("/ "), 1, std::nullopt},
        {QStringLiteral("/a\nb"), 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandQueryOf(c.text, c.caret), c.query) << c.text.toStdString() << " at " << c.caret;
}

TEST(InlineBotQueryOf, NameAndQuery) {
    using Pair = std::pair<QString, QString>;
    struct Case {
        QString text;
        std::optional<Pair> found;
    };
    // The space after the name is what makes it a query: "@gif " has an empty one, "@gif" has
    // none. Two letters are too short for a name, three are enough, and a hyphen is refused. Only
    // the first space separates, so "two words" stays whole.
    const Case cases[] = {
        {QStringLiteral("@gif cats"), Pair{QStringLiteral("gif"), QStringLiteral("cats")}},
        {QStringLiteral("@gif "), Pair{QStringLiteral("gif"), QString()}},
        {QStringLiteral("@gi cats"), std::nullopt},
        {QStringLiteral("@gif"), std::nullopt},
        {QStringLiteral("gif cats"), std::nullopt},
        {QStringLiteral("@g-f cats"), std::nullopt},
        {QStringLiteral("@wiki two words"), Pair{QStringLiteral("wiki"), QStringLiteral("two words")}},
    };
    for (const Case& c : cases) EXPECT_EQ(inlineBotQueryOf(c.text), c.found) << c.text.toStdString();
}
