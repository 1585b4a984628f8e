// A sticker sent and the sticker shelf kept across a restart, on the real
// home server.

#include "support/service_rig.h"

#include "data/matrix/stickers.h"
#include "matrix_client/room.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class StickersLive : public HomeserverTest {};

// The newest events of the room, as its member reads them from the server.
json newestEvents(const Homeserver& hs, const HomeserverLogin& who, const QString& roomId) {
    QUrlQuery query;
    // Backwards from the newest event, so a sticker just sent falls within the 20 asked for
    // however long the room's history is.
    query.addQueryItem(QStringLiteral("dir"), QStringLiteral("b"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    return hs.call("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(roomId) + "/messages", std::nullopt,
                   who.accessToken, query)["chunk"];
}

} // namespace

TEST_F(StickersLive, AStickerIsSentAndTheShelfIsKept) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("stickers")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString chat = hs().createRoom(me, json{{"name", "Stickers"}});
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));

    Sticker sticker;
    sticker.id = QStringLiteral("s1");
    sticker.pack = QStringLiteral("cats");
    sticker.mxc = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/cat");
    sticker.emoji = QStringLiteral("🐱");
    sticker.mimeType = QStringLiteral("image/webp");
    sticker.width = 512;
    sticker.height = 256;
    rig.finish(rig.service->stickers().sendSticker(chat, sticker, std::nullopt));
    json sent;
    ASSERT_TRUE(rig.until([&] {
        // sent stays null until a sticker turns up, and that null keeps the wait going. The loop
        // has no break, so with several stickers the oldest of the page would win; this room has
        // one.
        for (const auto& e : newestEvents(hs(), me, chat))
            if (e["type"] == "m.sticker") sent = e;
        return !sent.is_null();
    }));
    EXPECT_EQ(sent["content"]["url"], sticker.mxc.toStdString());
    // The sticker is 512 wide but goes out with a width of 256, so the event must not simply copy
    // the sticker's own size.
    EXPECT_EQ(sent["content"]["info"]["w"], 256);
    EXPECT_EQ(sent["content"]["com.vantor.sticker"]["pack"], "cats");

    StickerShelf shelf;
    shelf.installed = {QStringLiteral("cats")};
    shelf.recent = {{QStringLiteral("cats"), QStringLiteral("s1")}};
    shelf.faved = {sticker};
    rig.finish(rig.service->stickers().saveStickerShelf(shelf));
    EXPECT_EQ(rig.finish(rig.service->stickers().stickerShelf()), shelf) << "read back at once";

    // A new run on the same store reads it from the account data.
    run(rig.make().session().init());
    // Both parts are needed: the chats can be known from the store, but the shelf can only be
    // compared once the client holds its account data.
    ASSERT_TRUE(rig.until([&] { return rig.chatsKnown() && rig.client().accountData(QStringLiteral("com.vantor.stickers")); }));
    const StickerShelf back = rig.finish(rig.service->stickers().stickerShelf());
    EXPECT_EQ(back, shelf);
    ASSERT_EQ(back.faved.size(), 1u);
    // The faved sticker comes back with its details and not just its pack and id, and its width is
    // the original 512, not the 256 of the sent event.
    EXPECT_EQ(back.faved[0].emoji, sticker.emoji);
    EXPECT_EQ(back.faved[0].width, 512);
}
