// The forward picker's rows: saved messages first (or its placeholder),
// chats that take messages from every network and the archive, forums only
// with a topic that takes messages, topics in their order, and the search.

#include "data/forward_targets.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Starts from a chat that can be sent to and was active at 1000 ms, then lets the change run last,
// so that each test states only what differs and can override any default.
ChatSummaryPtr chat(const QString& id, auto change) {
    auto s = std::make_shared<ChatSummary>();
    s->id = id;
    s->title = id;
    s->canSend = true;
    s->lastActivity = QDateTime::fromMSecsSinceEpoch(1000);
    change(*s);
    return s;
}
auto plain = [](ChatSummary&) {};

// Reduces rows to their ids in row order, so that one comparison checks both the selection and the
// order.
std::vector<QString> ids(const std::vector<ChatSummaryPtr>& rows) {
    std::vector<QString> out;
    for (const auto& r : rows) out.push_back(r->id);
    return out;
}

TEST(ForwardTargets, TheAllTabOffersWhatTakesMessages) {
    // Both forums can be sent to themselves, so only their topics tell them apart: "forum" has an
    // open topic and stays, "dead-forum" has only a closed one and goes.
    const std::vector<ChatSummaryPtr> chats = {
        chat(QStringLiteral("a"), plain),
        chat(QStringLiteral("mute"), [](ChatSummary& s) { s.canSend = false; }),
        chat(QStringLiteral("tg"), [](ChatSummary& s) { s.network = ChatNetwork::telegram; }),
        chat(QStringLiteral("forum"), [](ChatSummary& s) { s.isForum = true; }),
        chat(QStringLiteral("topic"), [](ChatSummary& s) { s.forumId = QStringLiteral("forum"); }),
        chat(QStringLiteral("dead-forum"), [](ChatSummary& s) { s.isForum = true; }),
        chat(QStringLiteral("closed-topic"), [](ChatSummary& s) { s.forumId = QStringLiteral("dead-forum"); s.canSend = false; }),
        chat(QStringLiteral("old"), [](ChatSummary& s) { s.isArchived = true; s.lastActivity = QDateTime::fromMSecsSinceEpoch(5000); }),
    };
    const auto rows = forwardTargets(chats, ChatFolders{});
    // Taking front() or back() of an empty vector is undefined, so the test has to stop here if
    // there are no rows.
    ASSERT_FALSE(rows.empty());
    // No chat in the list is the saved one, so the first row is made up by forwardTargets: it has
    // an empty id and only isSaved tells what it stands for. Callers must not treat it as a real
    // chat.
    EXPECT_TRUE(rows.front()->id.isEmpty() && rows.front()->isSaved) << "the placeholder leads without saved messages";
    const auto got = ids(rows);
    auto has = [&](const char* id) { return std::find(got.begin(), got.end(), QString::fromLatin1(id)) != got.end(); };
    EXPECT_TRUE(has("a"));
    EXPECT_TRUE(has("tg")) << "every network is offered";
    EXPECT_TRUE(has("forum"));
    EXPECT_FALSE(has("dead-forum"));
    EXPECT_FALSE(has("mute"));
    EXPECT_FALSE(has("topic")) << "topics are rows of their forum only";
    // "old" was active at 5000 ms and the others at 1000, so ordering by time alone would put it
    // ahead of them. Being last shows that the archive is kept apart.
    EXPECT_EQ(got.back(), QStringLiteral("old")) << "the archive comes after the main list";

    // A copy, because the plain list is compared again at the end of the test and must stay
    // without saved messages.
    auto withSaved = chats;
    withSaved.push_back(chat(QStringLiteral("me"), [](ChatSummary& s) { s.isSaved = true; }));
    const auto savedRows = ids(forwardTargets(withSaved, ChatFolders{}));
    EXPECT_EQ(savedRows.front(), QStringLiteral("me"));
    // The saved chat is appended last and has to move to the front, not be shown there and once
    // more among the ordinary rows.
    EXPECT_EQ(std::count(savedRows.begin(), savedRows.end(), QStringLiteral("me")), 1);

    ChatFolders folders;
    // The folders are empty, so the id "gone" matches none. The result has to equal the earlier
    // rows in order too, not just in content.
    EXPECT_EQ(ids(forwardTargets(chats, folders, QStringLiteral("gone"))), got) << "a deleted folder falls back to all";
}

TEST(ForwardTargets, TopicsAndSearch) {
    auto at = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); };
    // The times are chosen against the input order. The pinned topic is the oldest at 0 and still
    // leads, then 9 goes before 1, and the topic without any activity comes last. The closed topic
    // and the one of forum "g" drop out.
    const std::vector<ChatSummaryPtr> chats = {
        chat(QStringLiteral("t-old"), [&](ChatSummary& s) { s.forumId = QStringLiteral("f"); s.lastActivity = at(1); }),
        chat(QStringLiteral("t-none"), [&](ChatSummary& s) { s.forumId = QStringLiteral("f"); s.lastActivity.reset(); }),
        chat(QStringLiteral("t-new"), [&](ChatSummary& s) { s.forumId = QStringLiteral("f"); s.lastActivity = at(9); }),
        chat(QStringLiteral("t-pin"), [&](ChatSummary& s) { s.forumId = QStringLiteral("f"); s.isPinned = true; s.lastActivity = at(0); }),
        chat(QStringLiteral("t-closed"), [&](ChatSummary& s) { s.forumId = QStringLiteral("f"); s.canSend = false; }),
        chat(QStringLiteral("other"), [&](ChatSummary& s) { s.forumId = QStringLiteral("g"); }),
    };
    EXPECT_EQ(ids(forwardTopics(chats, QStringLiteral("f"))),
              (std::vector<QString>{QStringLiteral("t-pin"), QStringLiteral("t-new"), QStringLiteral("t-old"), QStringLiteral("t-none")}));

    auto title = [](const ChatSummary& s) { return s.title; };
    // The query is trimmed and compared without regard to case, so "  T-N " finds titles with
    // "t-n". The hits keep the input order: t-none stays before t-new, the reverse of what
    // forwardTopics gives.
    EXPECT_EQ(ids(forwardSearch(chats, QStringLiteral("  T-N "), title)),
              (std::vector<QString>{QStringLiteral("t-none"), QStringLiteral("t-new")}));
    // A query of spaces filters nothing. All six chats come back, the closed topic too, so the
    // search does not check canSend: the caller passes it rows that are already selected.
    EXPECT_EQ(forwardSearch(chats, QStringLiteral("   "), title).size(), chats.size());
}

} // namespace
} // namespace tolm::test
