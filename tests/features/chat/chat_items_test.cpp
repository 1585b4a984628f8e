#include "features/chat/chat_items.h"

#include <gtest/gtest.h>

#include <string>

using namespace tolm;

namespace chat_items_cases {

namespace {

// A message at a local time of 1 March 2026 (day 1) or the next days.
ChatMessage at(const char* id, const char* sender, const char* time, int day = 1) {
    ChatMessage m;
    m.id = QString::fromLatin1(id);
    m.senderId = QString::fromLatin1(sender);
    m.time = QDateTime(QDate(2026, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss")));
    return m;
}

ChatMessage inAlbum(ChatMessage m, const char* album, int index) {
    m.album = AlbumMark{QString::fromLatin1(album), index, 3};
    return m;
}

// The rows written out, newest first: "D1" for a day row of day 1, else the
// row's message id with its album members in brackets and its run flags
// (F first, L last).
std::string shape(const std::vector<ChatItem>& items) {
    std::string out;
    for (const ChatItem& item : items) {
        if (!out.empty()) out += ' ';
        if (const auto* d = std::get_if<DateItem>(&item)) {
            out += "D" + std::to_string(d->day.day());
            continue;
        }
        const auto& m = std::get<MessageItem>(item);
        out += m.message->id.toStdString();
        if (!m.album.empty()) {
            out += '[';
            for (const ChatMessagePtr& a : m.album) out += a->id.toStdString();
            out += ']';
        }
        if (m.firstOfRun) out += 'F';
        if (m.lastOfRun) out += 'L';
    }
    return out;
}

MessageList listOf(const std::vector<ChatMessage>& messages) {
    MessageList out;
    for (const ChatMessage& m : messages) out.push_back(std::make_shared<const ChatMessage>(m));
    return out;
}

} // namespace

TEST(ChatItems, RowsRunsAlbumsAndDays) {
    ChatMessage keyed = at("k", "@a", "10:00:00");
    keyed.markup = TelegramMarkup{};
    keyed.markup->inlineKeyboard = true;
    keyed.markup->rows = {{TelegramButton{}}};
    ChatMessage line = at("s", "@a", "10:01:00");
    line.asLine = true;
    ChatMessage replyKeyboard = at("r", "@a", "10:00:00");
    replyKeyboard.markup = TelegramMarkup{};  // not inline: no keys under it
    replyKeyboard.markup->rows = {{TelegramButton{}}};

    struct Case {
        const char* name;
        std::vector<ChatMessage> newestFirst;
        std::string rows;
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"one message", {at("a", "@a", "10:00:00")}, "aFL D1"},
        {"three of one album, out of order",
         {inAlbum(at("p2", "@a", "10:00:02"), "x", 1), inAlbum(at("p3", "@a", "10:00:01"), "x", 2),
          inAlbum(at("p1", "@a", "10:00:00"), "x", 0)},
         "p3[p1p2p3]FL D1"},
        {"one album id, two senders", {inAlbum(at("b", "@b", "10:00:01"), "x", 1), inAlbum(at("a", "@a", "10:00:00"), "x", 0)},
         "bFL aFL D1"},
        {"an album mark alone", {inAlbum(at("a", "@a", "10:00:00"), "x", 0)}, "aFL D1"},
        {"five minutes apart join", {at("b", "@a", "10:05:00"), at("a", "@a", "10:00:00")}, "bL aF D1"},
        {"a second more does not", {at("b", "@a", "10:05:01"), at("a", "@a", "10:00:00")}, "bFL aFL D1"},
        {"across midnight", {at("b", "@a", "00:01:00", 2), at("a", "@a", "23:58:00", 1)}, "bFL D2 aFL D1"},
        {"keys under end the run", {at("b", "@a", "10:01:00"), keyed}, "bFL kFL D1"},
        {"a reply keyboard does not", {at("b", "@a", "10:01:00"), replyKeyboard}, "bL rF D1"},
        {"a service line stands alone", {at("b", "@a", "10:02:00"), line, at("a", "@a", "10:00:00")}, "bFL sFL aFL D1"},
        {"runs of two senders",
         {at("d", "@b", "10:03:00"), at("c", "@b", "10:02:00"), at("b", "@a", "10:01:00"), at("a", "@a", "10:00:00")},
         "dL cF bL aF D1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(buildChatItems(listOf(c.newestFirst))), c.rows);
    }
}

TEST(ChatItems, AnAlbumJoinsTheRunsOfItsNeighbours) {
    // The album's run flags come from its newest and oldest members.
    const std::vector<ChatMessage> list = {at("c", "@a", "10:03:00"), inAlbum(at("p2", "@a", "10:02:00"), "x", 1),
                                           inAlbum(at("p1", "@a", "10:01:59"), "x", 0), at("a", "@a", "10:00:00")};
    EXPECT_EQ(shape(buildChatItems(listOf(list))), "cL p2[p1p2] aF D1");
}

TEST(ChatItems, DayRowsFollowTheLocalCalendarAcrossAClockChange) {
    // Instants in UTC around the night the clocks go forward (29 March 2026
    // in Berlin: that day has 23 hours); each message stands under the day its
    // own local time falls on, however close the instants lie.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    const auto utc = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
    };
    const std::vector<QDateTime> oldestFirst = {utc(27, 23, 30), utc(28, 22, 50), utc(28, 23, 10), utc(29, 21, 50),
                                                utc(29, 22, 10), utc(30, 10, 0),  utc(30, 21, 59), utc(30, 22, 1)};
    std::vector<ChatMessage> newestFirst;
    for (std::size_t i = oldestFirst.size(); i-- > 0;) {
        ChatMessage m;
        m.id = QString::number(i);
        m.senderId = QStringLiteral("@a");
        m.time = oldestFirst[i];
        newestFirst.push_back(m);
    }
    std::vector<QDate> expected;
    for (const ChatMessage& m : newestFirst) {
        const QDate day = m.time.toLocalTime().date();
        if (expected.empty() || expected.back() != day) expected.push_back(day);
    }
    std::vector<QDate> days;
    for (const ChatItem& item : buildChatItems(listOf(newestFirst)))
        if (const auto* d = std::get_if<DateItem>(&item)) days.push_back(d->day);
    if (before.isNull()) qunsetenv("TZ");
    else qputenv("TZ", before);
    EXPECT_EQ(expected, (std::vector<QDate>{QDate(2026, 3, 31), QDate(2026, 3, 30), QDate(2026, 3, 29),
                                            QDate(2026, 3, 28)}));
    EXPECT_EQ(days, expected);
}

} // namespace chat_items_cases
