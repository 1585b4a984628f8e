// Pinned chats, the archive and the folder document on the real home
// server: written to the account data, read back after a restart and seen
// by a second device of the same user.

#include "support/service_rig.h"

#include "data/folder_changes.h"
#include "data/matrix/folders.h"
#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;
using matrix_service::isArchived;
using matrix_service::pinOrderOf;

namespace {

class FoldersLive : public HomeserverTest {};

} // namespace

// Checks the same facts twice: first as tags on the server, then through a second service built on
// the same store, which has to load them again.
TEST_F(FoldersLive, PinsInOrderAndTheArchiveLastAcrossARestart) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("pinner")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString a = hs().createRoom(me, json{{"name", "A"}});
    const QString b = hs().createRoom(me, json{{"name", "B"}});
    const QString c = hs().createRoom(me, json{{"name", "C"}});
    // The rooms were made over HTTP, so the client has to see them in a sync before they can be
    // pinned.
    ASSERT_TRUE(rig.until([&] { return rig.client().room(a) && rig.client().room(b) && rig.client().room(c); }));

    // The service of the first run only. After the next make the test goes through rig.service
    // again.
    ChatService* service = rig.service.get();
    // Each change is finished before the next one starts, so the pins are written in a known
    // order.
    rig.finish(service->folders().setPinned(a, true));
    rig.finish(service->folders().setPinned(b, true));
    rig.finish(service->folders().setPinned(c, true));
    // C was pinned just before. Archiving has to remove that pin, so the reorder below names only
    // A and B.
    rig.finish(service->folders().setArchived(c, true));
    // The user drags A to the top: only A's order changes.
    rig.finish(service->folders().reorderPinned({a, b}));
    // The function gets the stored set and returns the one to store. It ignores its input here, so
    // the document ends up with exactly one folder, which the wait after the restart relies on.
    rig.finish(service->folders().updateFolders([](const std::optional<ChatFolders>&) {
        ChatFolders next;
        ChatFolder work;
        work.id = QStringLiteral("work");
        work.name = QStringLiteral("Work");
        next.folders.push_back(work);
        return std::optional<ChatFolders>(next);
    }));
    const QString tagsPath = "/_matrix/client/v3/user/" + Homeserver::segment(me.userId) + "/rooms/";
    const json serverA = hs().call("GET", tagsPath + Homeserver::segment(a) + "/tags", std::nullopt, me.accessToken);
    const json serverB = hs().call("GET", tagsPath + Homeserver::segment(b) + "/tags", std::nullopt, me.accessToken);
    // A lower order stands higher in the list. Only the relation is checked, so the numbers
    // themselves may change.
    EXPECT_LT(serverA["tags"]["m.favourite"]["order"].get<double>(), serverB["tags"]["m.favourite"]["order"].get<double>())
        << "A before B on the server";
    const json serverC = hs().call("GET", tagsPath + Homeserver::segment(c) + "/tags", std::nullopt, me.accessToken);
    EXPECT_FALSE(serverC["tags"].contains("m.favourite")) << "archiving unpins";
    // The time of archiving is kept inside the low priority tag, so removing the tag drops it as
    // well.
    EXPECT_TRUE(serverC["tags"]["m.lowpriority"]["com.vantor.archived_at"].is_number_integer());

    // A new run on the same store, signed in as before.
    run(rig.make().session().init());
    ASSERT_TRUE(rig.until([&] { return rig.chatsKnown() && rig.client().room(c) != nullptr; }));
    // A room can be known before its tags are. Waiting for both pins and the archive mark makes it
    // valid to dereference the orders below.
    ASSERT_TRUE(rig.until([&] {
        auto ra = rig.client().room(a), rb = rig.client().room(b), rc = rig.client().room(c);
        return ra && rb && rc && pinOrderOf(*ra) && pinOrderOf(*rb) && isArchived(*rc);
    }));
    EXPECT_LT(*pinOrderOf(*rig.client().room(a)), *pinOrderOf(*rig.client().room(b)));
    EXPECT_FALSE(pinOrderOf(*rig.client().room(c)).has_value());
    std::vector<std::optional<ChatFolders>> seen;
    auto feed = rig.service->folders().watchFolders();
    auto sub = feed->listen([&](const std::optional<ChatFolders>& f) { seen.push_back(f); });
    // The feed may first give no document, so the wait looks at the newest value and tests it
    // before reading its folders.
    ASSERT_TRUE(rig.until([&] { return !seen.empty() && seen.back() && seen.back()->folders.size() == 1; }));
    EXPECT_EQ(seen.back()->folders[0].name, QStringLiteral("Work"));
}

// The first device adds a folder, the second renames it and moves it to the front, and the first
// must see both. Each side works through its own FolderChanges.
TEST_F(FoldersLive, AFolderMadeAndEditedOnOneDeviceShowsOnTheOther) {
    const QString user = Homeserver::uniqueLocalpart(QStringLiteral("folders"));
    ServiceRig first(hs());
    run(first.make().session().init());
    first.signIn(user);
    ServiceRig second(hs());
    run(second.make().session().init());
    second.signIn(user);
    // Without two different devices the test would not show that a change travels between them.
    ASSERT_NE(first.client().deviceId(), second.client().deviceId());

    // Turns the stored document into the set that is shown. With nothing stored and empty inputs
    // this gives the defaults.
    const FolderChanges::Present present = [](const std::optional<ChatFolders>& stored) {
        return withPresets(stored, PresetInputs{});
    };
    FolderChanges changes(first.service->folders(), present);
    EXPECT_EQ(changes.current(), ChatFolders::defaults()) << "no document yet: the default set";

    ChatFolder work;
    work.id = changes.current().newFolderId();
    work.name = QStringLiteral("Work");
    work.include = {FolderChatType::groups};
    // No such room exists for this user. The id must still come through unchanged, as the
    // comparison on the second device includes it.
    work.chats = {QStringLiteral("!kept:example.org")};
    // The change is visible once this returns, while its task is still open. The task is finished
    // only after the check below, so that check proves the early display.
    auto make = changes.change([work](const ChatFolders& set) { return set.withFolder(work); });
    ASSERT_TRUE(changes.current().folder(work.id)) << "shown before the server answers";
    first.finish(std::move(make));

    FolderChanges seen(second.service->folders(), present);
    ASSERT_TRUE(second.until([&] { return seen.current().folder(work.id) != nullptr; }));
    EXPECT_EQ(*seen.current().folder(work.id), work);
    // Three defaults and the new one. The first change has to store the defaults too, or the
    // second device would get a set without them.
    EXPECT_EQ(seen.current().folders.size(), 4u) << "the three default folders came along";

    const QString id = work.id;
    // The folder lookup is dereferenced unchecked, which the wait above makes valid. The new order
    // names just this id; the folders left out follow behind it.
    second.finish(seen.change([id](const ChatFolders& set) {
        ChatFolder renamed = *set.folder(id);
        renamed.name = QStringLiteral("Office");
        return set.withFolder(renamed).reordered({id});
    }));
    ASSERT_TRUE(first.until([&] {
        const ChatFolder* f = changes.current().folder(id);
        return f && f->name == QStringLiteral("Office");
    }));
    EXPECT_EQ(changes.current().folders.front().id, id) << "the new order too";
    EXPECT_FALSE(changes.editing());
}
