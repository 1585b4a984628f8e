// The demo's stand-ins that the app's own clients ask, against the loopback
// fake and the real home server: a Telegram forum's topics made as real
// rooms and edited, the sticker API's packs with pictures in the home
// server's media store, and own groups' invite links that a second user
// checks only while the room is open.

#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/telegram_chat_routes.h"
#include "data/directory_client.h"
#include "data/stickers_client.h"
#include "matrix_client/http_client.h"
#include "support/failure_of.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using nlohmann::json;

namespace tolm::test::chat_host_routes_test_cases {
namespace {

using namespace std::chrono_literals;

// The fixture registers this login for the user, and makeForum() writes it into the rooms as their
// receiver. The two have to agree, or the forum would not belong to the user.
const QString kLogin = QStringLiteral("777000333");

// The sticker and directory clients start from this address. The media proxy lies outside /api/v1,
// so its test builds the address itself.
QUrl apiOf(const FakeBridge& fake) { return QUrl(fake.base().toString() + QStringLiteral("/api/v1")); }

AccessTokenSource tokenOf(const HomeserverUser& user) {
    return [t = user.login.accessToken] { return std::optional<QString>(t); };
}

// The Telegram error code a task is refused with; empty for another end.
template <class T>
QString refusalCodeOf(QCoro::Task<T> task) {
    // TelegramRefusal is caught first, so what reaches the second handler is a failure without a
    // Telegram code. The other ends return a phrase that equals no code, so a failed comparison
    // prints what happened instead.
    try {
        run(std::move(task));
    } catch (const TelegramRefusal& refusal) {
        return refusal.code();
    } catch (const ChatException& e) {
        return QStringLiteral("not a refusal: ") + e.message().value_or(QString());
    }
    return QStringLiteral("not refused");
}

// Two users stand on the same home server, and only the first is given a Telegram login. The
// second plays the outsider: someone else's login, another fetcher of media, or the guest of a
// link.
class ChatHostRoutesLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fake = FakeBridge::start(hs(), FakeBridge::Options{.portals = false});
        user = hs().registerUser(QStringLiteral("chost"));
        other = hs().registerUser(QStringLiteral("chost"));
        // The last argument says the bridge already has the user's device, so no test here needs a
        // login token.
        fake->setLogins(QStringLiteral("telegram"), user.userId, json::array({{{"id", kLogin.toStdString()}}}), true);
    }

    std::unique_ptr<TelegramBridgeClient> telegramOf(const HomeserverUser& who) const {
        return std::make_unique<TelegramBridgeClient>(tokenOf(who), [u = who.userId] { return u; },
                                                      std::make_shared<mx::QtHttpClient>(),
                                                      fake->bridgeBase(QStringLiteral("telegram")), 20s);
    }

    // A forum of the user's login as the bridge's bot makes it: the space and its first topic.
    std::pair<QString, QString> makeForum() {
        // The rooms are created by the bridge's bot and not by the user, so that the bot is their
        // creator and the user an invited member.
        const HomeserverLogin bot = hs().loginWithJwt(QStringLiteral("telegrambot"));
        // Builds the m.bridge state that ties a room to a Telegram chat: the channel id names the
        // portal, and the receiver is the login it belongs to.
        auto bridge = [&](const char* portal) {
            return json{{"type", "m.bridge"}, {"state_key", "telegram"},
                        {"content", {{"protocol", {{"id", "telegram"}}},
                                     {"channel", {{"id", portal}, {"fi.mau.receiver", kLogin.toStdString()}}}}}};
        };
        // The part after the last colon tells the rooms of one forum apart: -1 is the space and 1
        // the first topic. Topics created later go on from there, with 2 and then 3.
        const QString space = hs().createRoom(bot, {{"name", "Forum"}, {"creation_content", {{"type", "m.space"}}},
                                                    {"invite", {user.userId.toStdString()}},
                                                    {"initial_state", {bridge("channel:1009008007:-1")}}});
        const QString general = hs().createRoom(bot, {{"name", "General"}, {"invite", {user.userId.toStdString()}},
                                                      {"initial_state", {bridge("channel:1009008007:1")}}});
        // The bot has only invited the user to both rooms, so the user still has to join them.
        hs().join(user.login, space);
        hs().join(user.login, general);
        return {space, general};
    }

    // An empty key leaves the path ending in a slash, which addresses the state event with the
    // empty state key, such as m.room.name.
    json stateOf(const HomeserverLogin& who, const QString& room, const QString& type, const QString& key = {}) {
        // All three parts go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, an escape such as %3A in a room id would be taken for the marker %3.
        return hs().call("GET",
                         QStringLiteral("/_matrix/client/v3/rooms/%1/state/%2/%3")
                             .arg(Homeserver::segment(room), type, Homeserver::segment(key)),
                         std::nullopt, who.accessToken);
    }

    std::unique_ptr<FakeBridge> fake;
    HomeserverUser user;
    HomeserverUser other;
};

TEST_F(ChatHostRoutesLive, ACreatedTopicIsARoomOfTheForumThatEditsRenameAndClose) {
    const auto [space, general] = makeForum();
    const auto client = telegramOf(user);
    // Asked about the space, the bridge describes the forum as a whole, so the topic part is
    // empty. Asked about a topic's room further down, it fills that part in.
    const auto forum = run(client->chatInfo(space, kLogin));
    ASSERT_TRUE(forum);
    EXPECT_EQ(forum->kind, TelegramChatKind::forum);
    EXPECT_TRUE(forum->can.createTopics);
    EXPECT_TRUE(forum->can.topics);
    EXPECT_FALSE(forum->topic);

    // The blanks around the name are there on purpose: the room below has to be called Gear
    // without them.
    const auto made = run(telegram_chats::createTopic(*client, space, QStringLiteral("  Gear  "), kLogin));
    ASSERT_TRUE(made);
    const QString topic = *made;
    // The user is only invited to the new topic at this point, so its state is read as the bot,
    // which is in the room. After the join, the user's own token is used.
    const HomeserverLogin bot = hs().loginWithJwt(QStringLiteral("telegrambot"));
    // The bridge's portal of the next topic, named as asked, the user invited.
    EXPECT_EQ(stateOf(bot, topic, QStringLiteral("m.bridge"), QStringLiteral("telegram"))["channel"]["id"], "channel:1009008007:2");
    EXPECT_EQ(stateOf(bot, topic, QStringLiteral("m.room.name"))["name"], "Gear");
    EXPECT_EQ(stateOf(bot, topic, QStringLiteral("m.room.member"), user.userId)["membership"],
              "invite");
    hs().join(user.login, topic);

    // The third and fourth arguments are the closed flag and the name, and nullopt leaves that
    // part as it is. This call only renames; the next one only closes.
    run(telegram_chats::editTopic(*client, topic, kLogin, std::nullopt, QStringLiteral("Gear and food")));
    EXPECT_EQ(stateOf(user.login, topic, QStringLiteral("m.room.name"))["name"], "Gear and food");
    run(telegram_chats::editTopic(*client, topic, kLogin, true, std::nullopt));
    const auto closed = run(client->chatInfo(topic, kLogin));
    ASSERT_TRUE(closed && closed->topic);
    EXPECT_TRUE(closed->topic->closed);
    // Closing a closed topic is Telegram's "not modified".
    EXPECT_EQ(refusalCodeOf(telegram_chats::editTopic(*client, topic, kLogin, true, std::nullopt)),
              QStringLiteral("TOPIC_NOT_MODIFIED"));
    // False opens the topic again, which is different from nullopt, where the flag would not be
    // touched.
    run(telegram_chats::editTopic(*client, topic, kLogin, false, std::nullopt));
    EXPECT_FALSE(run(client->chatInfo(topic, kLogin))->topic->closed);

    // A third topic takes the next id; a blank name makes nothing.
    const auto third = run(telegram_chats::createTopic(*client, space, QStringLiteral("Routes"), kLogin));
    ASSERT_TRUE(third);
    EXPECT_EQ(stateOf(bot, *third, QStringLiteral("m.bridge"), QStringLiteral("telegram"))["channel"]["id"], "channel:1009008007:3");
    // A single blank is nothing once trimmed, so it is refused like an empty title.
    EXPECT_EQ(refusalCodeOf(telegram_chats::createTopic(*client, space, QStringLiteral(" "), kLogin)),
              QStringLiteral("TOPIC_TITLE_EMPTY"));
    // A topic is made in the forum, not in a topic.
    EXPECT_EQ(refusalCodeOf(telegram_chats::createTopic(*client, general, QStringLiteral("x"), kLogin)),
              QStringLiteral("TOPIC_ID_INVALID"));
}

TEST_F(ChatHostRoutesLive, AForumOfAnotherUsersLoginIsNotTheirs) {
    const auto [space, general] = makeForum();
    // The other user gets a working login of their own, so the refusals below are not for lack of
    // one. The forum names 777000333 as its receiver, and this login is 777000444.
    fake->setLogins(QStringLiteral("telegram"), other.userId, json::array({{{"id", "777000444"}}}), true);
    const auto client = telegramOf(other);
    // The exact kind is left open. What counts is that the call fails, and with a kind the client
    // recognises instead of unknown.
    EXPECT_NE(failureOf(client->chatInfo(space, std::nullopt)).error(), ChatError::unknown);
    EXPECT_NE(failureOf(telegram_chats::createTopic(*client, space, QStringLiteral("Mine"), std::nullopt)).error(),
              ChatError::unknown);
    EXPECT_NE(failureOf(telegram_chats::editTopic(*client, general, std::nullopt, true, std::nullopt)).error(),
              ChatError::unknown);
    // Nothing was renamed or made.
    const HomeserverLogin bot = hs().loginWithJwt(QStringLiteral("telegrambot"));
    // The other user was not invited to the room, so its name is read as the bot.
    EXPECT_EQ(stateOf(bot, general, QStringLiteral("m.room.name"))["name"], "General");
}

TEST_F(ChatHostRoutesLive, StickerPacksHavePicturesInTheHomeServersMediaStore) {
    StickersClient stickers(tokenOf(user), std::make_shared<mx::QtHttpClient>(), apiOf(*fake));
    const StickerCatalog catalog = run(stickers.catalog());
    ASSERT_FALSE(catalog.packs.empty());
    for (const StickerPack& p : catalog.packs) EXPECT_TRUE(p.thumbnail) << p.name.toStdString();

    const StickerPackState answer = run(stickers.pack(QStringLiteral("HotCherry")));
    // The pointer leads into answer, so answer has to stay alive as long as ready is used. It is
    // null when the pack came back in another state.
    const auto* ready = std::get_if<StickerPackReady>(&answer);
    ASSERT_NE(ready, nullptr);
    ASSERT_FALSE(ready->pack.stickers.empty());
    const Sticker first = ready->pack.stickers.front();
    EXPECT_FALSE(first.emoji.isEmpty());
    // The picture is a PNG any signed-in user fetches from the home server.
    const QString media = first.mxc.mid(QStringLiteral("mxc://").size());
    const RawReply picture = hs().request("GET", QStringLiteral("/_matrix/client/v1/media/download/") + media, {},
                                          std::nullopt, other.login.accessToken);
    ASSERT_EQ(picture.status, 200);
    EXPECT_TRUE(picture.body.startsWith("\x89PNG"));

    // Brought over by a Telegram link or by name; an unknown one is unavailable.
    const StickerPackState byLink = run(stickers.add(QStringLiteral("https://t.me/addstickers/MrCat")));
    ASSERT_TRUE(std::holds_alternative<StickerPackReady>(byLink));
    EXPECT_EQ(std::get<StickerPackReady>(byLink).pack.name, QStringLiteral("MrCat"));
    // An unknown pack ends in an exception, both when it is added and when it is asked for. It is
    // not one of the states a StickerPackState can hold.
    EXPECT_EQ(failureOf(stickers.add(QStringLiteral("NoSuchPack"))).error(), ChatError::stickerPackUnavailable);
    EXPECT_EQ(failureOf(stickers.pack(QStringLiteral("nosuchpack"))).error(), ChatError::stickerPackUnavailable);
}

// The animated versions of plain emoji: TGS files in the media store, keyed
// by the emoji as the app looks them up (no variation selector).
TEST_F(ChatHostRoutesLive, TheAnimatedEmojiSetHoldsPackedAnimations) {
    StickersClient stickers(tokenOf(user), std::make_shared<mx::QtHttpClient>(), apiOf(*fake));
    const std::map<QString, Sticker> set = run(stickers.emoji());
    ASSERT_TRUE(set.count(QString::fromUtf8("👍")));
    EXPECT_TRUE(set.count(QString::fromUtf8("❤")));
    // The two hearts look alike but differ in the trailing variation selector U+FE0F. A lookup has
    // to drop it first, since the set has no key with it.
    EXPECT_FALSE(set.count(QString::fromUtf8("❤️")));
    // A reference into the map, so the set has to outlive it. The key was checked with a fatal
    // assertion above because at() throws for a missing one.
    const Sticker& thumb = set.at(QString::fromUtf8("👍"));
    EXPECT_EQ(thumb.mimeType, std::optional<QString>(QStringLiteral("application/x-tgsticker")));
    EXPECT_EQ(thumb.kind, StickerKind::animated);
    const RawReply file = hs().request("GET", QStringLiteral("/_matrix/client/v1/media/download/") +
                                                  thumb.mxc.mid(QStringLiteral("mxc://").size()),
                                       {}, std::nullopt, other.login.accessToken);
    ASSERT_EQ(file.status, 200);
    EXPECT_TRUE(file.body.startsWith("\x1f\x8b")) << "gzip, as a TGS file is";
}

// The directory's identities: the home server's people, each by its
// localpart and a number of its own; bots and strangers are left out.
TEST_F(ChatHostRoutesLive, TheDirectoryKnowsTheHomeServersPeopleOnly) {
    DirectoryClient directory(tokenOf(user), std::make_shared<mx::QtHttpClient>(), apiOf(*fake));
    // Takes everything after the first colon, so a port stays part of the server name:
    // @a:localhost:8008 gives localhost:8008.
    const QString server = user.userId.section(u':', 1);
    // The bot signs in first, so it is a real account of this home server. Its absence from the
    // answer then comes from being a bot and not from being unknown.
    hs().loginWithJwt(QStringLiteral("telegrambot"));
    const QString bot = QStringLiteral("@telegrambot:") + server;
    const QString stranger = QStringLiteral("@nobody.here:") + server;
    const auto found = run(directory.users({user.userId, other.userId, bot, stranger}));
    // Four ids were asked for and two come back. The ones left out are simply absent from the map,
    // and the request as a whole does not fail.
    ASSERT_EQ(found.size(), 2u);
    ASSERT_TRUE(found.count(user.userId) && found.count(other.userId));
    const UserIdentity& mine = found.at(user.userId);
    // The user id without its leading @ and without the colon and server.
    EXPECT_EQ(mine.username, user.userId.mid(1).section(u':', 0, 0));
    // The number lies between 100000 and 999999, so it has six digits.
    EXPECT_GE(mine.id, 100000);
    EXPECT_LT(mine.id, 1000000);
    DirectoryClient again(tokenOf(other), std::make_shared<mx::QtHttpClient>(), apiOf(*fake));
    EXPECT_EQ(run(again.users({user.userId})).at(user.userId).id, mine.id) << "the same number for every asker";
}

// The directory's search, resolve, people and verified routes over the
// people the user shares a room with.
TEST_F(ChatHostRoutesLive, TheDirectoryFindsThePeopleTheUserShares) {
    const QString room = hs().createRoom(user.login, {{"preset", "private_chat"}, {"invite", json::array({other.userId.toStdString()})}});
    // An invitation alone would leave the user as the only joined member, so the other one joins
    // before the directory is asked.
    hs().join(other.login, room);
    DirectoryClient directory(tokenOf(user), std::make_shared<mx::QtHttpClient>(), apiOf(*fake));
    const QString name = other.userId.mid(1).section(u':', 0, 0);
    const auto resolved = run(directory.resolve(QLatin1Char('@') + name));
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->userId, other.userId);
    // The same route takes a name with @ or a number written as text, and both lead to one person.
    EXPECT_EQ(run(directory.resolve(QString::number(resolved->id)))->userId, other.userId) << "by the numeric id too";
    // Nobody found is an empty optional and not a failure.
    EXPECT_FALSE(run(directory.resolve(QStringLiteral("@nobody_at_all"))).has_value());
    // The search gets the @ and the first four letters of the name. Both users were registered
    // with the prefix chost, so the first hit also has to be the right one of the two.
    const auto found = run(directory.search(QLatin1Char('@') + name.left(4)));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().userId, other.userId);
    const auto people = run(directory.people());
    ASSERT_EQ(people.size(), 1u) << "the other member, not the user";
    EXPECT_EQ(people[0].identity.userId, other.userId);
    EXPECT_TRUE(run(directory.verified()).empty());
    EXPECT_EQ(run(directory.me()).userId, user.userId);
}

// The media proxy serves the user's files of the home server in ranges,
// for a token the home server knows only.
TEST_F(ChatHostRoutesLive, TheMediaProxyServesRangesForAKnownToken) {
    QByteArray clip(300 * 1024, '\0');
    // The bytes repeat every 251, which does not divide 1024, so a range cut at the wrong place
    // shows different bytes. Byte 0 is 0 but byte 1024 is 20, where a period of 256 would give 0
    // at both.
    for (int i = 0; i < clip.size(); ++i) clip[i] = char(i % 251);
    mx::QtHttpClient http;
    mx::HttpRequest upload;
    upload.method = "POST";
    upload.url = QUrl(hs().baseUrl().toString() + QStringLiteral("/_matrix/media/v3/upload?filename=clip.mp4"));
    upload.headers = {{"Authorization", "Bearer " + user.login.accessToken.toUtf8()}, {"Content-Type", "video/mp4"}};
    upload.body = clip;
    upload.deadline = 30s;
    const mx::HttpResponse uploaded = run(http.send(std::move(upload)));
    ASSERT_EQ(uploaded.status, 200) << uploaded.body.constData();
    // The upload answers with an mxc address. Its authority is the server name, with a port if
    // there is one, and its path is the media id with the leading slash, so the two can be joined
    // without another separator.
    const QUrl mxc(QString::fromStdString(json::parse(uploaded.body.toStdString()).at("content_uri").get<std::string>()));
    const QString address = fake->base().toString() + QStringLiteral("/api/media/v1/download/") +
                            mxc.authority() + mxc.path();
    // An empty range or token leaves its header out altogether, which is how the request without
    // any sign-in is made below.
    const auto ask = [&](const QByteArray& range, const QString& token) {
        mx::HttpRequest request;
        request.url = QUrl(address);
        if (!token.isEmpty()) request.headers.push_back({"Authorization", "Bearer " + token.toUtf8()});
        if (!range.isEmpty()) request.headers.push_back({"Range", range});
        request.deadline = 30s;
        return run(http.send(std::move(request)));
    };
    struct Case {
        QByteArray range;
        int status;
        QByteArray contentRange;
        int first;
        int length;
    };
    const QByteArray size = QByteArray::number(clip.size());
    // The clip has 307200 bytes, so its last index is 307199. From 1000 on means 1000-307199,
    // which is 306200 bytes, and the last hundred are 307100-307199. A range that begins at 307200
    // is one past the end and gets 416 with the size alone.
    const Case cases[] = {
        {"bytes=0-1023", 206, "bytes 0-1023/" + size, 0, 1024},
        {"bytes=1000-", 206, "bytes 1000-" + QByteArray::number(clip.size() - 1) + '/' + size, 1000, int(clip.size() - 1000)},
        {"bytes=-100", 206, "bytes " + QByteArray::number(clip.size() - 100) + '-' + QByteArray::number(clip.size() - 1) + '/' + size,
         int(clip.size() - 100), 100},
        {"bytes=" + size + '-', 416, "bytes */" + size, 0, 0},
    };
    for (const Case& c : cases) {
        const mx::HttpResponse r = ask(c.range, user.login.accessToken);
        EXPECT_EQ(r.status, c.status) << c.range.constData();
        EXPECT_EQ(r.header("Content-Range"), c.contentRange) << c.range.constData();
        // A 416 carries no part of the clip, so first and length mean nothing in that row and the
        // body is not compared.
        if (c.status == 206) {
            EXPECT_EQ(r.body, clip.mid(c.first, c.length)) << c.range.constData();
        }
    }
    // A missing token and an unknown one are both answered with 401, although the range itself is
    // a good one.
    EXPECT_EQ(ask("bytes=0-9", QString()).status, 401);
    EXPECT_EQ(ask("bytes=0-9", QStringLiteral("not-a-token")).status, 401);
}

TEST_F(ChatHostRoutesLive, AGroupLinkLetsASecondUserInOnlyWhileTheRoomIsOpen) {
    const QString room = hs().createRoom(user.login, {{"name", "Book swap"}, {"preset", "private_chat"}});
    // Both clients are given this host, and the link the owner gets has to begin with it.
    const QString host = QStringLiteral("127.0.0.1");
    DirectoryClient owner(tokenOf(user), std::make_shared<mx::QtHttpClient>(), apiOf(*fake), nullptr, host);
    DirectoryClient guest(tokenOf(other), std::make_shared<mx::QtHttpClient>(), apiOf(*fake), nullptr, host);

    const QString link = run(owner.groupLink(room));
    // The token at the end is 22 characters long, of letters, digits, underscore and hyphen, so it
    // needs no escaping in a path.
    static const QRegularExpression form(QStringLiteral("^https://127\\.0\\.0\\.1/j/[A-Za-z0-9_-]{22}$"));
    ASSERT_TRUE(form.match(link).hasMatch()) << link.toStdString();
    const QString token = link.section(QLatin1Char('/'), -1);
    EXPECT_EQ(run(owner.groupLink(room)), link) << "one link per room";
    // Someone outside the room makes no link for it.
    EXPECT_EQ(failureOf(guest.groupLink(room)).error(), ChatError::notAllowed);

    // Invite-only: the link lets nobody in.
    EXPECT_EQ(failureOf(guest.checkGroupLink(token)).error(), ChatError::telegramLinkGone);
    // Opens the room to everyone. The link is not made anew: the same token that was refused just
    // before now has to work, so the join rule is looked at when the link is checked and not when
    // it is made.
    hs().call("PUT", QStringLiteral("/_matrix/client/v3/rooms/%1/state/m.room.join_rules/").arg(Homeserver::segment(room)),
              json{{"join_rule", "public"}}, user.login.accessToken);
    const GroupLinkInfo info = run(guest.checkGroupLink(token));
    EXPECT_EQ(info.roomId, room);
    EXPECT_EQ(info.title, QStringLiteral("Book swap"));
    // The guest has looked at the link but not joined, so the owner is the one member. After the
    // join, the same link reports joined.
    EXPECT_EQ(info.members, 1);
    EXPECT_FALSE(info.joined);
    hs().join(other.login, room);
    EXPECT_TRUE(run(guest.checkGroupLink(token)).joined);

    // A revoked link is gone; the new one works.
    const QString fresh = run(owner.revokeGroupLink(room));
    EXPECT_NE(fresh, link);
    // The room is still open and the guest is even a member by now, so this failure comes from the
    // revoked token alone.
    EXPECT_EQ(failureOf(guest.checkGroupLink(token)).error(), ChatError::telegramLinkGone);
    EXPECT_EQ(run(guest.checkGroupLink(fresh.section(QLatin1Char('/'), -1))).roomId, room);
    // The token never shows in the fake's record of requests.
    for (const json& seen : fake->requests())
        EXPECT_EQ(seen.dump().find(token.toStdString()), std::string::npos) << seen.dump();
}

} // namespace
} // namespace tolm::test::chat_host_routes_test_cases
