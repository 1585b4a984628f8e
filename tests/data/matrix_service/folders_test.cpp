// Folders, pins and the archive against a scripted server: the orders
// written, the archive stamp, a newer folder document left alone, and tags
// of the wrong shape.

#include "service_fixture.h"

#include "data/matrix/folders.h"

namespace tolm::test {
namespace {

using nlohmann::json;
using matrix_service::pinOrderOf;
using matrix_service::isArchived;

// Three fixed room ids. Their order in the loop of ordersPut() does not matter, because each
// written path holds just one of them.
const QString kA = QStringLiteral("!a:hs.test");
const QString kB = QStringLiteral("!b:hs.test");
const QString kC = QStringLiteral("!c:hs.test");
// The trailing star covers the whole user branch, so tag writes for each room match it. Tests that
// need one tag or one room have to narrow the matches by path.
const QString kTags = QStringLiteral("/_matrix/client/v3/user/*");
// The user id is percent-encoded here, "@" as %40 and ":" as %3A, unlike the decoded paths that
// ordersPut() compares.
const QString kFolders = QStringLiteral("/_matrix/client/v3/user/%40me%3Ahs.test/account_data/com.vantor.chat_folders");

// Builds a joined room whose account data carries one m.tag event with the given tags. An empty
// object gives an m.tag event without tags, so the room is neither pinned nor archived. The
// timeline is empty unless given; the archive stamp test passes one message.
json tagged(const QString& roomId, json tags, json timeline = json::array()) {
    json j = joinedRoom(roomId, json::array({memberEvent(kMe)}), std::move(timeline));
    // The same id has to be used as in joinedRoom(), since operator[] would otherwise add a
    // second, nearly empty room to the join object.
    j["join"][roomId.toStdString()]["account_data"] = {{"events", json::array({{{"type", "m.tag"}, {"content", {{"tags", std::move(tags)}}}}})}};
    return j;
}

class FoldersTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // Tag writes and removals succeed by default, so a test only has to script what differs.
        http->onJson("PUT", kTags, json::object());
        http->onJson("DELETE", kTags, json::object());
        chatsAreKnown();
    }
    ChatService& contract() { return *service; }
    // The orders put, by room, in order.
    std::vector<std::pair<QString, double>> ordersPut() {
        // Gathers from all recorded requests since http->requests was last cleared, so a test that
        // wants one step's writes clears first.
        std::vector<std::pair<QString, double>> out;
        for (const auto& r : http->requestsTo("PUT", kTags)) {
            // Room ids hold "!" and ":", which may travel percent-encoded; decoding lets the path
            // be compared with the plain ids.
            const QString path = r.url.path(QUrl::FullyDecoded);
            // Other tags must be skipped before the body is read: an archive stamp has no "order",
            // and get<double>() on the resulting null would throw.
            if (!path.endsWith(QStringLiteral("/tags/m.favourite"))) continue;
            for (const auto& id : {kA, kB, kC})
                if (path.contains(id)) out.emplace_back(id, json::parse(r.body.toStdString())["order"].get<double>());
        }
        return out;
    }
};

TEST_F(FoldersTest, PinningGoesOnTopAndRenumbersWhenTheOrdersRunOut) {
    // B is pinned in the main list at 0.5. C is pinned at 3e-9 but also has m.lowpriority, so it
    // counts among the archive's pins.
    applyRooms(rooms({tagged(kA, json::object()), tagged(kB, {{"m.favourite", {{"order", 0.5}, {"color", "red"}}}}),
                      tagged(kC, {{"m.favourite", {{"order", 3e-9}}}, {"m.lowpriority", json::object()}})}));
    // Halfway between 0 and the main list's first pin, 0.5, is 0.25. Had C's 3e-9 been counted, A
    // would have landed near 1.5e-9.
    wait(contract().folders().setPinned(kA, true));
    EXPECT_EQ(pinOrderOf(*room(kA)), 0.25) << "on top of the main list's pins only; shown before the echo";

    wait(contract().folders().setPinned(kC, false));
    EXPECT_FALSE(pinOrderOf(*room(kC)).has_value());
    // With its old pin gone, C is the only pin in the archive and takes the middle of the range
    // from 0 to 1.
    wait(contract().folders().setPinned(kC, true));
    EXPECT_EQ(pinOrderOf(*room(kC)), 0.5) << "the archive's pins are ordered apart";

    // This sync puts A at 2e-9, which leaves almost no room above it, so the next pin on top has
    // to renumber the list.
    applyRooms(rooms({tagged(kA, {{"m.favourite", {{"order", 2e-9}}}})}));
    // Drops the earlier writes, so that ordersPut() shows the renumbering alone.
    http->requests.clear();
    // C is unpinned while still archived, then moved to the main list and pinned there, ahead of A
    // and B. Three pins share the range evenly: 1/4, 2/4 and 3/4.
    wait(contract().folders().setPinned(kC, false));
    wait(contract().folders().setArchived(kC, false));
    wait(contract().folders().setPinned(kC, true));
    // C first, then A (2e-9), then B (0.5): renumbered as quarters.
    EXPECT_EQ(ordersPut(), (std::vector<std::pair<QString, double>>{{kC, 0.25}, {kA, 0.5}, {kB, 0.75}}));
    const auto puts = http->requestsTo("PUT", kTags);
    // B only moves from 0.5 to 0.75, but its write must carry "color" along, since a PUT replaces
    // the whole content of the tag.
    bool keptColour = false;
    for (const auto& r : puts)
        if (r.url.path(QUrl::FullyDecoded).contains(kB)) keptColour = json::parse(r.body.toStdString())["color"] == "red";
    EXPECT_TRUE(keptColour) << "other keys of the tag stay";
}

TEST_F(FoldersTest, ReorderingWritesOnlyWhatMoved) {
    applyRooms(rooms({tagged(kA, {{"m.favourite", {{"order", 0.2}}}}), tagged(kB, {{"m.favourite", {{"order", 0.4}}}}),
                      tagged(kC, {{"m.favourite", {{"order", 0.6}}}})}));
    // The unknown id matches no room and must neither be written nor shift the others.
    wait(contract().folders().reorderPinned({kA, kB, kC, QStringLiteral("!unknown:hs.test")}));
    EXPECT_TRUE(ordersPut().empty()) << "already in order";
    // Swapping B and C takes a single write: C goes between A at 0.2 and B at 0.4, which gives
    // 0.3, and B keeps its order. The comparison is a near one because the midpoint is computed in
    // floating point.
    wait(contract().folders().reorderPinned({kA, kC, kB}));
    ASSERT_EQ(ordersPut().size(), 1u);
    EXPECT_EQ(ordersPut()[0].first, kC);
    EXPECT_NEAR(ordersPut()[0].second, 0.3, 1e-12) << "between its new neighbours";
}

TEST_F(FoldersTest, ArchivingUnpinsAndStampsTheLastMessage) {
    // The message time 777000 is what the archive stamp must repeat, rather than the time of the
    // call.
    applyRooms(rooms({tagged(kA, {{"m.favourite", {{"order", 0.5}}}}, json::array({message(QStringLiteral("$m"), kMe, QStringLiteral("hi"), 777000)}))}));
    wait(contract().folders().setArchived(kA, true));
    EXPECT_TRUE(isArchived(*room(kA)));
    EXPECT_FALSE(pinOrderOf(*room(kA)).has_value());
    const auto puts = http->requestsTo("PUT", kTags);
    // Exactly one PUT, the stamp, and one DELETE, the pin. The second setArchived() call must
    // leave the PUT count at one.
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(json::parse(puts[0].body.toStdString()), (json{{"com.vantor.archived_at", 777000}}));
    EXPECT_EQ(http->requestsTo("DELETE", kTags).size(), 1u);
    wait(contract().folders().setArchived(kA, true));
    EXPECT_EQ(http->requestsTo("PUT", kTags).size(), 1u) << "already archived: nothing written";
}

// Malformed tags must read as no pin and must not throw. The cases break the shape at three
// depths: the tag map, the content of one tag, and the order value. The text "0.5" is not
// converted to a number.
TEST_F(FoldersTest, TagsOfTheWrongShapeReadAsNone) {
    struct Case {
        const char* name;
        json tagContent;  // the whole m.tag content
        std::optional<double> order;
    };
    const std::vector<Case> cases = {
        {"tags a list", {{"tags", json::array({"m.favourite"})}}, std::nullopt},
        {"order a text", {{"tags", {{"m.favourite", {{"order", "0.5"}}}}}}, std::nullopt},
        {"tag content a list", {{"tags", {{"m.favourite", json::array({0.5})}}}}, std::nullopt},
        {"fine", {{"tags", {{"m.favourite", {{"order", 0.5}}}}}}, 0.5},
    };
    for (const auto& c : cases) {
        json j = joinedRoom(kA, json::array({memberEvent(kMe)}));
        j["join"][kA.toStdString()]["account_data"] = {{"events", json::array({{{"type", "m.tag"}, {"content", c.tagContent}}})}};
        applyRooms(j);
        EXPECT_EQ(pinOrderOf(*room(kA)), c.order) << c.name;
    }
}

TEST_F(FoldersTest, FolderChangesQueueAndANewerDocumentIsLeftAlone) {
    std::vector<std::optional<ChatFolders>> seen;
    auto feed = contract().folders().watchFolders();
    // The listener is told the current value while listen() runs, so one entry is there before
    // anything is asked.
    auto sub = feed->listen([&](const std::optional<ChatFolders>& f) { seen.push_back(f); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has_value()) << "no document yet";

    // A 404 with M_NOT_FOUND means that no document exists yet, which the update function sees as
    // an empty optional rather than as a failure.
    http->onceJson("GET", kFolders, {{"errcode", "M_NOT_FOUND"}, {"error", "none"}}, 404);
    http->onJson("PUT", kFolders, json::object());
    // The function gets the document just read and returns the one to write. The watcher is told
    // after the write, without a sync being applied here.
    wait(contract().folders().updateFolders([](const std::optional<ChatFolders>& f) {
        EXPECT_FALSE(f.has_value());
        ChatFolders next;
        next.keepArchivedUnmuted = true;
        return std::optional<ChatFolders>(next);
    }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1]->keepArchivedUnmuted) << "seen before the server's echo";

    // The document has "v" 2, so the update is refused with notAllowed, even though the function
    // would hand back what it was given. Writing could lose keys such as "future".
    http->onceJson("GET", kFolders, {{"v", 2}, {"future", true}});
    // Taken before the refused update, because the first update has already written once.
    const auto writes = http->requestsTo("PUT", kFolders).size();
    try {
        wait(contract().folders().updateFolders([](const std::optional<ChatFolders>& f) { return f; }));
        FAIL() << "a newer document";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::notAllowed);
    }
    EXPECT_EQ(http->requestsTo("PUT", kFolders).size(), writes);
}

} // namespace
} // namespace tolm::test
