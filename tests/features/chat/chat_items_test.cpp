/*
 * Checks how a newest-first message list becomes chat rows: messages, albums folded into one row,
 * run flags and day rows. The first half builds rows from scratch and compares them as short
 * strings or as lists of days. The second half keeps one set of rows alive, feeds it message
 * changes from diffRows, and demands that it equal the rows built whole from the same list. It
 * also checks that the reported row changes explain the step from the old rows to the new. The
 * first half's message maker serves the second half too.
 */
#include "features/chat/chat_items.h"

#include "data/chat_feeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

using namespace tolm;

namespace chat_items_cases {

namespace {

// A message at a local time of 1 March 2026 (day 1) or the next days.
ChatMessage at(const char* id, const char* sender, const char* time, int day = 1) {
    ChatMessage m;
    m.id = QString::fromLatin1(id);
    m.senderId = QString::fromLatin1(sender);
    // Without a time spec QDateTime takes this as local time, so the day rows come out the same in
    // whichever zone the test runs. The time must be written with two digits per part, or the
    // parse yields an invalid time.
    m.time = QDateTime(QDate(2026, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss")));
    return m;
}

ChatMessage inAlbum(ChatMessage m, const char* album, int index) {
    // The last value stays 3 even where a case lists only one or two members of the album.
    m.album = AlbumMark{QString::fromLatin1(album), index, 3};
    return m;
}

// The rows written out, newest first: "D1" for a day row of day 1, else the
// row's message id with its album members in brackets and its run flags
// (F first, L last).
std::string shape(const ChatItemList& items) {
    // A day row follows the messages of its day, because the list runs from newest to oldest. Two
    // joined messages of day 1 therefore read "bL aF D1": the run ends at b, the newer one, and
    // starts at a.
    std::string out;
    for (const ChatItem& item : items) {
        if (!out.empty()) out += ' ';
        if (const auto* d = std::get_if<DateItem>(&item)) {
            out += "D" + std::to_string(d->day.day());
            continue;
        }
        const auto& m = std::get<MessageItem>(item);
        // For an album the id before the brackets is that of the member with the highest index,
        // not of the latest one: p2 is the newest in the out-of-order case, yet the row reads
        // p3[p1p2p3].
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
    // Each message is copied into its own shared const object, so a case's table is never changed
    // through the list.
    for (const ChatMessage& m : messages) out.push_back(std::make_shared<const ChatMessage>(m));
    return out;
}

} // namespace

TEST(ChatItems, RowsRunsAlbumsAndDays) {
    // The four prepared messages differ in what hangs under them or how they are drawn. Only the
    // buttons and the service line break a run here; both markup keyboards leave it whole.
    ChatMessage keyed = at("k", "@a", "10:00:00");
    keyed.markup = TelegramMarkup{};
    keyed.markup->inlineKeyboard = true;
    keyed.markup->rows = {{TelegramButton{}}};
    ChatMessage buttons = at("k", "@a", "10:00:00");  // the rates bot's buttons under it
    buttons.buttons = {{MessageButton{QStringLiteral("Rates"), QStringLiteral("rates"), std::nullopt, std::nullopt}}};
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
    // The limit for joining is inclusive: 300 seconds between messages of one sender give one run,
    // 301 give two. A new day splits a run even when the gap is short, as with 23:58 and 00:01.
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
        {"keys under end the run", {at("b", "@a", "10:01:00"), buttons}, "bFL kFL D1"},
        // (where the chat draws inline keyboards they end it too: InlineKeysRuns)
        {"an inline keyboard not drawn does not", {at("b", "@a", "10:01:00"), keyed}, "bL kF D1"},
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
    // The gaps are 60 seconds from p2 to c and 119 seconds from a to p1, both within the limit.
    // The album row sits inside the run and so carries neither flag.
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
    // The offset grows from one hour to two during the 29th. 22:10 UTC on that day is 00:10 on the
    // 30th, where a fixed one-hour offset would still give 23:10 on the 29th.
    const std::vector<QDateTime> oldestFirst = {utc(27, 23, 30), utc(28, 22, 50), utc(28, 23, 10), utc(29, 21, 50),
                                                utc(29, 22, 10), utc(30, 10, 0),  utc(30, 21, 59), utc(30, 22, 1)};
    std::vector<ChatMessage> newestFirst;
    // The index is unsigned, so the test comes before the decrement; a condition of i >= 0 would
    // never end the loop.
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
        // Comparing with the last day alone is enough, since the messages are in time order and
        // equal days lie next to each other.
        if (expected.empty() || expected.back() != day) expected.push_back(day);
    }
    std::vector<QDate> days;
    for (const ChatItem& item : buildChatItems(listOf(newestFirst)))
        if (const auto* d = std::get_if<DateItem>(&item)) days.push_back(d->day);
    // The zone is restored only after both lists of days are computed, since both depend on local
    // time.
    if (before.isNull()) qunsetenv("TZ");
    else qputenv("TZ", before);
    // The written-out days prove that the zone really took effect. Without this check both lists
    // could agree in a wrong zone: at a fixed one-hour offset the last instant, 22:01 UTC on the
    // 30th, would fall at 23:01 and the 31st would be missing.
    EXPECT_EQ(expected, (std::vector<QDate>{QDate(2026, 3, 31), QDate(2026, 3, 30), QDate(2026, 3, 29),
                                            QDate(2026, 3, 28)}));
    EXPECT_EQ(days, expected);
}

} // namespace chat_items_cases

namespace chat_items_changes {

namespace {

using chat_items_cases::at;

// Keys of rows, for comparing what changed.
std::vector<std::string> keysOf(const ChatItemList& items) {
    // Day keys start with D and message keys are the bare ids, which are numbers in these tests,
    // so the two kinds cannot collide.
    std::vector<std::string> out;
    for (const ChatItem& item : items) {
        if (const auto* d = std::get_if<DateItem>(&item)) out.push_back("D" + d->day.toString().toStdString());
        else out.push_back(std::get<MessageItem>(item).message->id.toStdString());
    }
    return out;
}

// The told changes turn the old rows into the new ones: the rows that stayed
// keep their order and their objects unless told updated.
void expectChangesLead(const ChatItemList& before, const ChatItemList& after,
                       const RowChanges& changes) {
    // Both sides count the rows that stayed. A failed ASSERT leaves only this function, so callers
    // go on unless they look for fatal failures themselves.
    ASSERT_EQ(before.size() - changes.removed.size(), after.size() - changes.inserted.size());
    // With moves the survivors no longer keep their order, so pairing them by position would be
    // wrong and only the counts are checked.
    if (!changes.moved.empty()) return;
    std::vector<std::size_t> staying, stayed;
    // Removed positions refer to the old rows, inserted and updated ones to the new rows. The
    // binary searches need each of these lists in ascending order.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!std::binary_search(changes.removed.begin(), changes.removed.end(), i)) stayed.push_back(i);
    for (std::size_t j = 0; j < after.size(); ++j)
        if (!std::binary_search(changes.inserted.begin(), changes.inserted.end(), j)) staying.push_back(j);
    ASSERT_EQ(staying.size(), stayed.size());
    const auto oldKeys = keysOf(before), newKeys = keysOf(after);
    for (std::size_t k = 0; k < staying.size(); ++k) {
        EXPECT_EQ(oldKeys[stayed[k]], newKeys[staying[k]]);
        const bool updated = std::binary_search(changes.updated.begin(), changes.updated.end(), staying[k]);
        // This checks both directions: a row that differs must be told as updated, and a row told
        // as updated must really differ.
        EXPECT_EQ(!(before[stayed[k]] == after[staying[k]]), updated) << newKeys[staying[k]];
    }
}

// Holds the last message list together with the rows kept for it. The two must stay in step,
// because each change is computed against the stored list and then applied to the stored rows.
struct Chat {
    MessageList messages;
    ChatItems items;
    int next = 100;

    ChatMessagePtr made(const char* sender, int minute, int day = 3, const char* album = nullptr, int index = 0) {
        ChatMessage m = at("", sender, "10:00:00", day);
        // The counter gives every message a new id, so a message made later is never taken for an
        // earlier one.
        m.id = QString::number(next++);
        // The minute counts from 10:00, so 59 gives 10:59 and the day stays as asked.
        m.time = m.time.addSecs(qint64(minute) * 60);
        if (album) m.album = AlbumMark{QString::fromLatin1(album), index, 3};
        return std::make_shared<const ChatMessage>(m);
    }
    // The service's changes for a new list, then the rows kept from them
    // against the rows built whole.
    void take(MessageList list) {
        // The diff has to be taken before the list is replaced, since it compares the old messages
        // with the new ones.
        const RowChanges changes = diffRows(messages, list, messageKey);
        // This is a copy, because apply changes the kept rows in place and the old ones are still
        // needed for the last check.
        const ChatItemList before = items.items();
        messages = std::move(list);
        items.apply(messages, changes);
        const ChatItemList whole = buildChatItems(messages);
        // Comparing the keys first, fatally, also proves equal lengths, so the index in the next
        // loop stays in range for both lists.
        ASSERT_EQ(keysOf(items.items()), keysOf(whole));
        for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(items.items()[i] == whole[i]) << i;
        // These are row changes, not the message changes passed to apply: one new message can also
        // add a day row or alter a neighbour's flags.
        expectChangesLead(before, items.items(), items.changes());
    }
};

} // namespace

TEST(ChatItemsChanges, KeptRowsEqualRowsBuiltWhole) {
    // Days 1 to 3, runs of two senders, an album of three in the middle.
    struct Step {
        const char* name;
        std::function<void(Chat&, MessageList&)> change;
        std::size_t mostChanged;  // rows told changed at most
    };
    // The steps run in order on the same chat, so positions and limits depend on what earlier
    // steps left behind. Adding, dropping or reordering a step shifts the ones after it.
    const Step steps[] = {
        {"a new message joins the newest run", [](Chat& c, MessageList& l) { l.insert(l.begin(), c.made("@a", 59)); }, 2},
        {"a new sender starts a run", [](Chat& c, MessageList& l) { l.insert(l.begin(), c.made("@b", 59)); }, 2},
        {"a new day", [](Chat& c, MessageList& l) { l.insert(l.begin(), c.made("@b", 0, 4)); }, 3},
        {"a burst of four", [](Chat& c, MessageList& l) {
             for (int k = 0; k < 4; ++k) l.insert(l.begin(), c.made(k % 2 ? "@a" : "@b", 1, 4));
         }, 6},
        {"inserted in the middle", [](Chat& c, MessageList& l) {
             l.insert(l.begin() + 9, c.made("@b", l[9]->time.time().minute(), l[9]->time.date().day()));
         }, 4},
        {"an album member arrives", [](Chat& c, MessageList& l) { l.insert(l.begin() + 12, c.made("@a", 30, 2, "x", 2)); }, 3},
        {"an album member removed", [](Chat&, MessageList& l) { l.erase(l.begin() + 12); }, 3},
        {"the newest removed", [](Chat&, MessageList& l) { l.erase(l.begin()); }, 3},
        {"the oldest removed", [](Chat&, MessageList& l) { l.pop_back(); }, 3},
        {"a day emptied", [](Chat&, MessageList& l) {
             while (!l.empty() && l.front()->time.date().day() == 4) l.erase(l.begin());
         }, 12},
        {"updated far back", [](Chat& c, MessageList& l) {
             // Listed messages are const and shared, so an edit replaces the pointer with a
             // changed copy that keeps its id. The limit of 1 demands an update in place, as a
             // removal plus an insertion would count 2.
             auto m = std::make_shared<ChatMessage>(*l[l.size() - 3]);
             m->text = QStringLiteral("edited");
             l[l.size() - 3] = m;
             (void)c;
         }, 1},
        {"updated at both ends", [](Chat&, MessageList& l) {
             // The two indexes are distinct only while the list holds at least two messages.
             for (std::size_t i : {std::size_t(0), l.size() - 1}) {
                 auto m = std::make_shared<ChatMessage>(*l[i]);
                 m->text = QStringLiteral("again");
                 l[i] = m;
             }
         }, 2},
        {"a move to the top", [](Chat&, MessageList& l) { std::rotate(l.begin(), l.begin() + 5, l.begin() + 6); }, 20},
        {"a reset to another list", [](Chat& c, MessageList& l) {
             // No message survives here, and the new ones have new ids, so the old rows all have
             // to go.
             l.clear();
             for (int k = 0; k < 5; ++k) l.push_back(c.made("@c", 50 - k, 1));
         }, 40},
        {"emptied", [](Chat&, MessageList& l) { l.clear(); }, 40},
        {"filled again", [](Chat& c, MessageList& l) { l.push_back(c.made("@a", 1)); }, 2},
    };
    Chat chat;
    MessageList list;
    // Days and minutes both count down to give newest first. Each day has eight slots from 50 to
    // 1, and slot 29 of day 2 becomes three album members, which makes 8 + 10 + 8 = 26 messages.
    for (int day = 3; day >= 1; --day)
        for (int minute = 50; minute >= 0; minute -= 7) {
            if (day == 2 && minute == 29) {
                for (int k = 0; k < 3; ++k) list.push_back(chat.made("@a", minute, day, "x", k));
                continue;
            }
            list.push_back(chat.made(minute % 3 ? "@a" : "@b", minute, day));
        }
    chat.take(list);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Only the copy is changed, so the chat still holds the old list for the diff. Untouched
        // messages remain the same shared objects in both lists.
        MessageList next = chat.messages;
        step.change(chat, next);
        chat.take(next);
        const RowChanges& c = chat.items.changes();
        // The rows' content is already checked in take; this sum limits the work reported, so that
        // a small change cannot pass as a full rebuild. Filling the empty chat with one message
        // costs 2, the message and its day.
        EXPECT_LE(c.inserted.size() + c.removed.size() + c.updated.size() + c.moved.size(), step.mostChanged);
    }
}

TEST(ChatItemsChanges, RandomChangesKeepTheRowsExact) {
    // Inserts, removals and edits anywhere, with albums and day changes.
    std::mt19937 random(5);
    Chat chat;
    MessageList list;
    // Minutes fall from 59 to 0 while the day drops after every 25 messages, so k = 24 is day 3 at
    // 10:35 and k = 25 is day 2 at 10:34. Every fourth message is from @b, which leaves runs of
    // three from @a.
    for (int k = 0; k < 60; ++k) list.push_back(chat.made(k % 4 ? "@a" : "@b", 59 - k % 60, 3 - k / 25));
    chat.take(list);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        MessageList next = chat.messages;
        const int kind = int(random() % 4);
        // Here the name is a position in the list and hides the message maker of the same name. An
        // empty list gets 0, because a remainder by zero is undefined.
        const std::size_t at = next.empty() ? 0 : random() % next.size();
        // A message inserted at this position takes the day and minute of the one already there,
        // which keeps the list in time order.
        const int day = next.empty() ? 3 : next[at]->time.date().day();
        const int minute = next.empty() ? 0 : next[at]->time.time().minute();
        // An empty list leads to an insertion whatever kind was drawn, since removing or editing
        // would reach past its end.
        if (kind == 0 || next.empty()) {
            const bool album = random() % 3 == 0;
            next.insert(next.begin() + std::ptrdiff_t(at),
                        chat.made(random() % 2 ? "@a" : "@b", minute, day, album ? "y" : nullptr, int(random() % 3)));
        } else if (kind == 1) {
            next.erase(next.begin() + std::ptrdiff_t(at));
        } else if (kind == 2) {
            auto m = std::make_shared<ChatMessage>(*next[at]);
            m->text = QString::number(round);
            next[at] = m;
        } else {
            // Day 4 at 10:59 is the latest time used in this test, so putting it at the front
            // keeps the order however often it happens.
            next.insert(next.begin(), chat.made("@a", 59, 4));
        }
        chat.take(next);
        // A fatal failure inside take returns only from take. Stopping here keeps later rounds
        // from piling further failures on rows that are already wrong.
        if (HasFatalFailure()) return;
    }
}

} // namespace chat_items_changes
