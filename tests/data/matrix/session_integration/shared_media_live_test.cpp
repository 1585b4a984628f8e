// A chat's shared media and links paged from the real home server's history.

#include "support/service_rig.h"

#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using nlohmann::json;

namespace {

class SharedMediaLive : public HomeserverTest {};

QString sendEvent(const Homeserver& hs, const HomeserverLogin& who, const QString& roomId, const char* type,
                  const json& content) {
    // The number makes each transaction id new, /live1, then /live2. A repeated id would be taken
    // by the server as a resend, and it would answer with the earlier event's id instead of
    // storing a second event.
    static int serial = 0;
    const QString path = "/_matrix/client/v3/rooms/" + Homeserver::segment(roomId) + "/send/" + QString::fromLatin1(type) +
                         "/live" + QString::number(++serial);
    return QString::fromStdString(hs.call("PUT", path, content, who.accessToken)["event_id"].get<std::string>());
}

} // namespace

TEST_F(SharedMediaLive, MediaAndLinksArePagedFromTheServer) {
    ServiceRig rig(hs());
    run(rig.make().session().init());
    rig.signIn(Homeserver::uniqueLocalpart(QStringLiteral("shared")));
    const HomeserverLogin me{rig.client().userId(), rig.accessToken(), {}};
    const QString chat = hs().createRoom(me, json{{"name", "Shared"}});
    const QString photo = sendEvent(hs(), me, chat, "m.room.message",
                                    {{"msgtype", "m.image"}, {"body", "a.png"}, {"url", "mxc://" + hs().serverName().toStdString() + "/a"}});
    // The scheme is in capitals, so the link is found only if the match ignores case. The plain
    // text sent next belongs in neither list.
    const QString link = hs().sendText(me, chat, QStringLiteral("read HTTPS://example.org/a now"));
    hs().sendText(me, chat, QStringLiteral("just words"));
    const QString file = sendEvent(hs(), me, chat, "m.room.message",
                                   {{"msgtype", "m.file"}, {"body", "b.pdf"}, {"url", "mxc://" + hs().serverName().toStdString() + "/b"}});
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));

    // The last argument picks the list: false gives pictures and files, true gives messages with
    // links. Of the four messages sent, two belong here, the file sent last coming first.
    const SharedPage media = rig.finish(rig.service->sharedMedia().loadShared(chat, std::nullopt, false));
    ASSERT_EQ(media.items.size(), 2u);
    EXPECT_EQ(media.items[0]->id, file) << "newest first";
    EXPECT_EQ(media.items[1]->id, photo);
    // An empty next says there is no further page, so paging can stop here.
    EXPECT_FALSE(media.next.has_value()) << "the whole history was read";
    EXPECT_TRUE(rig.core().eventCache().contains(photo)) << "kept for later operations";

    const SharedPage links = rig.finish(rig.service->sharedMedia().loadShared(chat, std::nullopt, true));
    ASSERT_EQ(links.items.size(), 1u);
    EXPECT_EQ(links.items[0]->id, link);
}
