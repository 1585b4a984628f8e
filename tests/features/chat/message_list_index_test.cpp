#include "features/chat/message_list_index.h"

#include "data/chat_feeds.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolm::message_list_index_cases {
namespace {

ChatMessagePtr messageOf(const QString& id, const QString& localId = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = id;
    m->localId = localId;
    return m;
}

// The message a walk of the whole list finds, newest first.
ChatMessagePtr walkFind(const MessageList& list, const QString& id) {
    for (const auto& m : list)
        if (m && (m->id == id || (!m->localId.isEmpty() && m->localId == id))) return m;
    return nullptr;
}

TEST(MessageListIndex, FindsWhatAWalkOfTheListFindsReadingOnlyTheChanges) {
    MessageListFeed feed(messageKey);
    MessageListIndex index;
    auto sub = feed.listenChanges([&](const MessageList& messages, const RowChanges& changes) {
        index.apply(messages, changes);
    });
    MessageList list;
    for (int i = 0; i < 3000; ++i) list.push_front(messageOf(QStringLiteral("$m%1").arg(i)));
    feed.emit(list);
    ASSERT_EQ(index.rowsRead(), 3000u);

    const auto echo = messageOf(QStringLiteral("~tx1"), QStringLiteral("~tx1"));
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> present, absent;
        std::size_t mostReads;
    };
    const std::vector<Step> steps = {
        {"a message sent: its echo", [&] { list.push_front(echo); }, {"~tx1"}, {"$sent"}, 1},
        {"the echo becomes the server's event, found by either id",
         [&] { list[0] = messageOf(QStringLiteral("$sent"), QStringLiteral("~tx1")); }, {"$sent", "~tx1"}, {}, 1},
        {"a message newer than the reply target", [&] { list.push_front(messageOf(QStringLiteral("$new"))); },
         {"$new", "$m5"}, {}, 1},
        {"a message deep in the list redacted away",
         [&] { list.erase(list.begin() + 2000); }, {"$m5", "$new"}, {"$m1001"}, 0},
        {"older history paged in",
         [&] {
             list.push_back(messageOf(QStringLiteral("$old1")));
             list.push_back(messageOf(QStringLiteral("$old2")));
         },
         {"$old1", "$old2"}, {}, 2},
        {"the newest goes", [&] { list.pop_front(); }, {"$sent"}, {"$new"}, 0},
        {"rows that change order: read again", [&] { std::swap(list[0], list[1]); }, {"$sent", "$m2999"}, {}, 3010},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        feed.emit(list);
        for (const char* id : step.present) {
            const QString key = QString::fromLatin1(id);
            EXPECT_NE(index.find(key), nullptr) << id;
            EXPECT_EQ(index.find(key), walkFind(list, key)) << id;
        }
        for (const char* id : step.absent) EXPECT_EQ(index.find(QString::fromLatin1(id)), nullptr) << id;
        EXPECT_LE(index.rowsRead(), step.mostReads);
    }
    EXPECT_EQ(index.find(QString()), nullptr);
}

} // namespace
} // namespace tolm::message_list_index_cases
