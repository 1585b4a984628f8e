// What Ann's chat service sends, read back from the real home server as
// Bob's plain client reads it: pictures by the desktop send paths with their
// size and thumbnail, replies with their mentions and thread, an edit that
// ends the typing report, music as audio and a forward's origin.
#include "support/borrowed_service.h"
#include "support/service_rig.h"

#include "data/media_still.h"
#include "data/ops/media_ops.h"
#include "data/ops/session_ops.h"
#include "data/ops/timeline_ops.h"
#include "features/input/attach_sending.h"
#include "features/input/composer_bar.h"
#include "features/media/gallery.h"
#include "data/providers.h"
#include "matrix_client/room.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextEdit>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

QByteArray pictureBytes(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 90, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// How a task ended, shared between the task and whoever waits for it. It is held by shared_ptr so
// that it stays valid when the waiter gives up first.
struct Ended {
    bool done = false;
    std::exception_ptr error;
};

// Both parameters are taken by value, so they live in the coroutine's frame; a reference could
// dangle after the first co_await. done is set last and on both paths, so whoever sees it true can
// read error right away, with null meaning success.
QCoro::Task<void> settleInto(QCoro::Task<void> task, std::shared_ptr<Ended> out) {
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Ann's service is the sender under test and Bob is the reader, each with a rig and a login of
// their own on one server. A test sends through finish() or begin(), then fetches the event with
// annsMessage(), which asks the server with Bob's token. So what is checked is the stored event
// and not Ann's local copy.
class OutboundLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or a fatal failure in the base set-up returns only from that function, so it has
        // to be asked for here. Going on would start rigs without a usable server.
        if (IsSkipped() || HasFatalFailure()) return;
        ann = start(QStringLiteral("ann"));
        bob = start(QStringLiteral("bob"));
        chat = chatOfBoth();
    }
    void TearDown() override {
        ann.reset();
        bob.reset();
    }

    std::unique_ptr<ServiceRig> start(const QString& prefix) {
        auto rig = std::make_unique<ServiceRig>(hs());
        auto& made = rig->make();
        run(made.session().init());
        rig->signIn(Homeserver::uniqueLocalpart(prefix));
        rig->client().setSyncSpacing(100ms);
        return rig;
    }
    static HomeserverLogin login(const ServiceRig& rig) { return HomeserverLogin{rig.client().userId(), rig.accessToken(), {}}; }

    // Both rigs are driven during the wait, since one side often waits for what the other one
    // sends. That needs ann and bob to be started, so it is not used before SetUp has made both.
    template <class Pred>
    bool until(Pred pred, int limitMs = 60000) {
        return untilAlongside(pred, {ann.get(), bob.get()}, limitMs);
    }
    // Starts a task without waiting. A QCoro coroutine runs as soon as it is called and goes on
    // after its Task object is dropped, so the returned Ended is the way to learn of its end.
    std::shared_ptr<Ended> begin(QCoro::Task<void> task) {
        auto out = std::make_shared<Ended>();
        settleInto(std::move(task), out);
        return out;
    }
    // Waits for a task and passes its exception on, so a refused send fails the test at the call
    // that made it. With no end within the 60 s of until() it throws as well.
    void finish(QCoro::Task<void> task) {
        auto out = begin(std::move(task));
        if (!until([&] { return out->done; })) throw std::runtime_error("the send never ended");
        if (out->error) std::rethrow_exception(out->error);
    }

    // Joining happens straight on the server, so Ann's own client learns of it with a later sync.
    // The wait asks for membership join, because the room can show up there as an invite first. An
    // EXPECT is used since an ASSERT needs a function that returns void.
    QString chatOfBoth(const QString& name = QStringLiteral("Out")) {
        json body = {{"invite", {ann->client().userId().toStdString()}}, {"name", name.toStdString()}};
        const QString id = hs().createRoom(login(*bob), body);
        hs().join(login(*ann), id);
        EXPECT_TRUE(until([&] {
            auto room = ann->client().room(id);
            return room && room->membership() == mx::Membership::join;
        })) << "the chat never reached Ann";
        return id;
    }

    // The room's messages as Bob's plain client reads them, oldest first.
    std::vector<json> messagesIn(const QString& room) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("dir"), QStringLiteral("b"));
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
        const json page = hs().call("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(room) + "/messages",
                                    std::nullopt, bob->accessToken(), q);
        std::vector<json> out;
        // The server pages backwards, newest first; putting each event at the front turns that
        // round, so c, b, a becomes a, b, c. Only one page of at most 100 events is read.
        for (const auto& e : page["chunk"])
            if (e["type"] == "m.room.message") out.insert(out.begin(), e);
        return out;
    }
    // The first message from Ann whose body is body, once the server has it.
    json annsMessage(const std::string& body, const QString& room = {}) {
        const QString in = room.isEmpty() ? chat : room;
        const std::string annId = ann->client().userId().toStdString();
        // Stays null when the message never arrives, because the result of until() is not looked
        // at. Callers have to check is_object() before they read from it.
        json found;
        until([&] {
            for (const auto& e : messagesIn(in))
                if (e["sender"] == annId && e["content"].value("body", std::string()) == body) {
                    found = e;
                    return true;
                }
            return false;
        });
        return found;
    }
    QByteArray download(const json& url) {
        const QString mxc = QString::fromStdString(url.get<std::string>());
        // mid(6) cuts off the six characters of the mxc scheme and its slashes, which leaves the
        // server name and the media id for the path.
        const RawReply reply = hs().request("GET", "/_matrix/client/v1/media/download/" + mxc.mid(6), {}, std::nullopt,
                                            bob->accessToken(), 60s);
        EXPECT_EQ(reply.status, 200) << reply.describe().toStdString();
        return reply.body;
    }
    QString putFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    TempDir dir;
    std::unique_ptr<ServiceRig> ann;
    std::unique_ptr<ServiceRig> bob;
    QString chat;
};

TEST_F(OutboundLive, PicturesFromEveryDesktopPathCarryTheirSizeAndAThumbnail) {
    const QByteArray png = pictureBytes(1600, 1000, "PNG");
    // Paste, drop and the chat's own picker: a file of this machine by its
    // path and name, as the conversation screen makes it.
    OutgoingFile pasted = localOutgoingFile(putFile(QStringLiteral("pasted.png"), png), QStringLiteral("pasted.png"));
    finish(ann->service->media().sendImage(chat, pasted));
    // The attach button's desktop picker.
    const QByteArray jpeg = pictureBytes(1000, 1600, "JPEG");
    std::vector<PickedMedia> picked{PickedMedia{putFile(QStringLiteral("picked.jpg"), jpeg), QStringLiteral("picked.jpg")}};
    finish(sendDesktopFiles(composerGroupsOf(test::borrowed(*ann->service)), chat, std::move(picked), std::nullopt,
                            CancelToken()));

    // Both thumbnail sizes are the picture scaled to fit 800 by 600. For 1600 by 1000 the width
    // decides: factor 0.5 gives 800 by 500. For 1000 by 1600 the height decides: 600 / 1600 is
    // 0.375 and gives 375 by 600. bytes is a reference, so png and jpeg must outlive the table.
    const struct {
        const char* body;
        const QByteArray& bytes;
        const char* mime;
        int w, h, thumbW, thumbH;
    } cases[] = {
        {"pasted.png", png, "image/png", 1600, 1000, 800, 500},
        {"picked.jpg", jpeg, "image/jpeg", 1000, 1600, 375, 600},
    };
    for (const auto& c : cases) {
        const json e = annsMessage(c.body);
        ASSERT_TRUE(e.is_object()) << c.body << " never reached the server";
        const json& content = e["content"];
        EXPECT_EQ(content["msgtype"], "m.image") << c.body;
        const json& info = content["info"];
        EXPECT_EQ(info["mimetype"], c.mime) << c.body;
        EXPECT_EQ(info["w"], c.w) << c.body << ": " << info.dump();
        EXPECT_EQ(info["h"], c.h) << c.body;
        ASSERT_TRUE(info.contains("thumbnail_url")) << c.body << ": " << info.dump();
        const json& thumbInfo = info["thumbnail_info"];
        EXPECT_EQ(thumbInfo["mimetype"], "image/jpeg") << c.body;
        EXPECT_EQ(thumbInfo["w"], c.thumbW) << c.body;
        EXPECT_EQ(thumbInfo["h"], c.thumbH) << c.body;
        const QByteArray thumb = download(info["thumbnail_url"]);
        EXPECT_EQ(thumbInfo["size"], thumb.size()) << c.body;
        EXPECT_EQ(QImage::fromData(thumb).size(), QSize(c.thumbW, c.thumbH)) << c.body;
        EXPECT_EQ(download(content["url"]), c.bytes) << c.body << ": the picture itself goes unchanged";
    }
}

TEST_F(OutboundLive, RepliesMentionTheirAuthorAndAReplyInAThreadStaysInIt) {
    const QString bobId = bob->client().userId();
    const QString asked = hs().sendText(login(*bob), chat, QStringLiteral("a question"));
    // Written by hand as a threaded message: asked is the thread's root, and is_falling_back marks
    // the reply part as there only for clients that do not know threads.
    const json threadMessage = {{"msgtype", "m.text"},
                                {"body", "in the thread"},
                                {"m.relates_to",
                                 {{"rel_type", "m.thread"},
                                  {"event_id", asked.toStdString()},
                                  {"is_falling_back", true},
                                  {"m.in_reply_to", {{"event_id", asked.toStdString()}}}}}};
    const json put = hs().call("PUT",
                               "/_matrix/client/v3/rooms/" + Homeserver::segment(chat) + "/send/m.room.message/thread1",
                               threadMessage, bob->accessToken());
    const QString inThread = QString::fromStdString(put["event_id"].get<std::string>());

    // text is what Ann types and body what the event must carry as plain text: **bold** answer
    // loses its stars there and gains a formatted_body. The last case replies to Bob's message
    // inside the thread and not to its root.
    const struct {
        const char* body;
        QString text;
        QString to;
        bool html;
        bool thread;
    } cases[] = {
        {"plain answer", QStringLiteral("plain answer"), asked, false, false},
        {"bold answer", QStringLiteral("**bold** answer"), asked, true, false},
        {"answer in the thread", QStringLiteral("answer in the thread"), inThread, false, true},
    };
    for (const auto& c : cases) {
        SendTextOptions options;
        options.replyToId = c.to;
        finish(ann->service->timeline().sendText(chat, c.text, options));
    }
    for (const auto& c : cases) {
        const json e = annsMessage(c.body);
        ASSERT_TRUE(e.is_object()) << c.body << " never reached the server";
        const json& content = e["content"];
        EXPECT_EQ(content["m.mentions"]["user_ids"], json::array({bobId.toStdString()})) << c.body << ": " << content.dump();
        EXPECT_EQ(content.contains("formatted_body"), c.html) << c.body;
        const json& rel = content["m.relates_to"];
        EXPECT_EQ(rel["m.in_reply_to"]["event_id"], c.to.toStdString()) << c.body;
        if (c.thread) {
            EXPECT_EQ(rel["rel_type"], "m.thread") << c.body << ": " << rel.dump();
            // The thread is named by its root, asked, while m.in_reply_to above names inThread,
            // the message answered. is_falling_back is false because this is a true reply within
            // the thread.
            EXPECT_EQ(rel["event_id"], asked.toStdString()) << c.body;
            EXPECT_EQ(rel["is_falling_back"], false) << c.body;
        } else {
            EXPECT_FALSE(rel.contains("rel_type")) << c.body << ": " << rel.dump();
        }
    }
    // The server files the reply in the thread, as other clients list it.
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    const json thread = hs().call("GET",
                                  "/_matrix/client/v1/rooms/" + Homeserver::segment(chat) + "/relations/" +
                                      Homeserver::segment(asked) + "/m.thread",
                                  std::nullopt, bob->accessToken(), q);
    std::vector<std::string> bodies;
    // Bob's own message is in the thread too, so the reply is searched for and the list is not
    // compared whole.
    for (const auto& e : thread["chunk"]) bodies.push_back(e["content"].value("body", std::string()));
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), "answer in the thread"), bodies.end()) << thread.dump();
}

TEST_F(OutboundLive, AnEditSentFromTheBarEndsTheTypingReportAtOnce) {
    finish(ann->service->timeline().sendText(chat, QStringLiteral("first words")));
    const json first = annsMessage("first words");
    ASSERT_TRUE(first.is_object());
    const QString editedId = QString::fromStdString(first["event_id"].get<std::string>());

    ProviderScope scope(std::vector<Override>{
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(ann->clock)),
    });
    auto* theme = new ThemeScope(Theme::light(true));
    scope.setChild(theme);
    auto* bar = new ComposerBar(composerGroupsOf(test::borrowed(*ann->service)),
                                ComposerBarUses{recordUsesOf(scope.container())}, nullptr, chat, theme);
    scope.resize(600, 300);
    scope.show();
    // The conversation screen sends an edit the bar hands over.
    std::shared_ptr<Ended> editing;
    // Only starts the edit: this runs inside the key press, and waiting here would hold that up.
    // editing stays null until the bar sends, which is why the wait below checks it first.
    bar->onSend = [&](QString text, StyleRanges styles) {
        editing = begin(ann->service->timeline().editText(chat, editedId, text, styles));
    };
    ComposerView view;
    view.editing = editedId;
    bar->setView(view);
    auto* field = bar->findChild<QTextEdit*>(QStringLiteral("message-field"));
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("better words"));

    const QString annId = ann->client().userId();
    const auto annTypes = [&] {
        auto room = bob->client().room(chat);
        if (!room) return false;
        const auto typing = room->typingUsers();
        return std::find(typing.begin(), typing.end(), annId) != typing.end();
    };
    // Typing has to be seen first, or the later check that it is gone would pass without a report
    // ever having been up.
    ASSERT_TRUE(until(annTypes)) << "Bob's client never saw Ann typing";
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return editing && editing->done; })) << "the edit never went";
    ASSERT_FALSE(editing->error);
    // The server keeps a report for 30 s: well before that it is gone.
    EXPECT_TRUE(until([&] { return !annTypes(); }, 15000)) << "typing stayed up after the edit";
    // An edit's plain body carries a leading star for clients that do not know edits; the text
    // proper is in m.new_content, without it.
    const json edit = annsMessage("* better words");
    ASSERT_TRUE(edit.is_object());
    EXPECT_EQ(edit["content"]["m.relates_to"]["rel_type"], "m.replace");
    EXPECT_EQ(edit["content"]["m.new_content"]["body"], "better words");
}

TEST_F(OutboundLive, MusicGoesAsAudioWithItsLengthAndAForwardNamesItsOrigin) {
    // 200 frames of silence at 128 kbit/s: 5224 ms.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    // 417 bytes times 200 is 83400 bytes, at 128 kbit/s about 5212 ms. An estimate from size and
    // bit rate thus also falls within the 100 ms allowed around 5224.
    const QByteArray song = frame.repeated(200);
    // As the attach picker sends a picked file that is no picture.
    OutgoingFile music = localOutgoingFile(putFile(QStringLiteral("song.mp3"), song), QStringLiteral("song.mp3"));
    auto read = std::make_shared<std::optional<OutgoingFile>>();
    // finish() takes a task without a result, so the file comes out through the shared optional.
    // The lambda captures nothing: parameters are kept in the coroutine's frame, while captures
    // would go with the lambda object.
    finish([](OutgoingFile file, std::shared_ptr<std::optional<OutgoingFile>> out) -> QCoro::Task<void> {
        *out = co_await withMusicLengthOrSame(std::move(file));
    }(music, read));
    ASSERT_TRUE(*read && (*read)->duration) << "the sound's length was read";
    finish(ann->service->media().sendFile(chat, **read));
    const json audio = annsMessage("song.mp3");
    ASSERT_TRUE(audio.is_object());
    EXPECT_EQ(audio["content"]["msgtype"], "m.audio");
    EXPECT_EQ(audio["content"]["info"]["mimetype"], "audio/mpeg");
    EXPECT_NEAR(audio["content"]["info"]["duration"].get<double>(), 5224.0, 100.0) << audio.dump();
    EXPECT_EQ(audio["content"]["info"]["size"], song.size());

    const QString said = hs().sendText(login(*bob), chat, QStringLiteral("worth passing on"));
    const QString other = chatOfBoth(QStringLiteral("Elsewhere"));
    finish(ann->service->timeline().forwardMessage(chat, said, other));
    const json forwarded = annsMessage("worth passing on", other);
    ASSERT_TRUE(forwarded.is_object());
    const json& origin = forwarded["content"]["com.vantor.forward"];
    // Ann is the sender of the new event, so Bob, who wrote the text, has to be named in this
    // block.
    EXPECT_EQ(origin["user_id"], bob->client().userId().toStdString()) << forwarded.dump();
    EXPECT_FALSE(origin.value("name", std::string()).empty());
    EXPECT_FALSE(forwarded["content"].contains("m.relates_to"));
}

} // namespace
