// A sticker chosen in the sticker page and a GIF chosen in the GIF page,
// sent on the real home server and read by the other member of the chat
// with the content each kind carries.

#include "support/service_rig.h"

#include "data/gif_client.h"
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/stickers/gif_page.h"
#include "features/stickers/panel_sending.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_page.h"
#include "features/stickers/sticker_source.h"
#include "matrix_client/room.h"
#include "widgets/theme/theme.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;

namespace panels_live_cases {

using namespace std::chrono_literals;

// The user's shelf on the real server, with one pack the scripted catalogue holds.
class OnePackSource final : public StickerSource {
public:
    // Each pack lookup below answers with this one, whatever name is asked for, so it has to be
    // set before the page is built and starts loading.
    StickerPack only;
    std::vector<Sticker> usedOnes;
    QCoro::Task<std::vector<Sticker>> favorites() override { co_return std::vector<Sticker>{}; }
    QCoro::Task<std::vector<Sticker>> recent() override { co_return std::vector<Sticker>{}; }
    QCoro::Task<std::vector<StickerPack>> packs() override {
        std::vector<StickerPack> out{only};
        co_return out;
    }
    QCoro::Task<std::vector<StickerPack>> trending() override { co_return std::vector<StickerPack>{}; }
    QCoro::Task<std::optional<StickerPack>> pack(QString) override {
        std::optional<StickerPack> out = only;
        co_return out;
    }
    QCoro::Task<StickerPack> fetch(QString, Progress) override {
        StickerPack out = only;
        co_return out;
    }
    QCoro::Task<StickerPack> add(QString) override {
        StickerPack out = only;
        co_return out;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<bool> isAdded(QString) override { co_return true; }
    // Records the sticker in memory and saves nothing. The test reads the list at the end to see
    // that sending reported the use once.
    QCoro::Task<void> used(Sticker s) override {
        usedOnes.push_back(s);
        co_return;
    }
    QCoro::Task<bool> setFavorite(Sticker, bool) override { co_return false; }
    QCoro::Task<bool> isFavorite(StickerRef) override { co_return false; }
};

// Gives the same GIF for trending and for each search, so the page has exactly one tile to click
// whichever list it shows. Reported shares are kept as slugs for the test to compare.
class OneGif final : public GifSource {
public:
    Gif gif;
    std::vector<QString> shares;
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<GifResults> trending(int page) override {
        GifResults r{{gif}, page, false};
        co_return r;
    }
    QCoro::Task<GifResults> search(QString, int page) override {
        GifResults r{{gif}, page, false};
        co_return r;
    }
    QCoro::Task<GifResults> recent() override { co_return GifResults{}; }
    QCoro::Task<void> shared(Gif g, QString) override {
        shares.push_back(g.slug);
        co_return;
    }
};

// Adds nothing to its base and only gives the tests their suite name. The home server comes from
// the base through hs().
class PanelsLive : public HomeserverTest {};

// Reads the room's history backwards, so the first match is the newest event of that type. Only
// the last ten events are looked at, which is enough for this short chat but would miss an older
// one. Without a match it returns a null value, which the caller tells from an event with
// is_object().
nlohmann::json lastEventOf(const Homeserver& hs, const HomeserverLogin& reader, const QString& chat, const char* type) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("dir"), QStringLiteral("b"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("10"));
    const auto page = hs.call("GET", QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(Homeserver::segment(chat)),
                              std::nullopt, reader.accessToken, query);
    // The defaults keep an answer without "chunk", or an event without a type or sender, from
    // throwing: the loop is then empty or passes over the event.
    for (const auto& e : page.value("chunk", nlohmann::json::array()))
        if (e.value("type", "") == type && e.value("sender", "") != "") return e;
    return nlohmann::json();
}

TEST_F(PanelsLive, AStickerAndAGifChosenInThePagesReachTheOtherMember) {
    ServiceRig ann(hs());
    run(ann.make().session().init());
    ann.signIn(Homeserver::uniqueLocalpart(QStringLiteral("stickers")));
    // The raw calls to the server need a login of their own, so it is put together from the
    // signed-in client. The room is thus created by the same user who later sends from the pages.
    const HomeserverLogin annLogin{ann.client().userId(), ann.accessToken(), {}};
    const HomeserverLogin bob = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("reader")));
    const QString chat = hs().createRoom(annLogin, nlohmann::json{{"name", "Stickers"}, {"invite", {bob.userId.toStdString()}}});
    hs().join(bob, chat);
    // The room is made by a direct call, so the client learns of it only by syncing. Sending
    // before that would name a chat the client does not have yet.
    ASSERT_TRUE(ann.until([&] { return ann.client().room(chat) != nullptr; }));

    auto source = std::make_shared<OnePackSource>();
    Sticker cat;
    cat.pack = QStringLiteral("cats");
    cat.id = QStringLiteral("7");
    // No picture is uploaded under this address. The test compares the address as text, so it only
    // needs the right form and the server's own name.
    cat.mxc = QStringLiteral("mxc://") + hs().serverName() + QStringLiteral("/catsticker");
    cat.emoji = QStringLiteral("🐱");
    cat.mimeType = QStringLiteral("image/webp");
    cat.width = 512;
    cat.height = 512;
    source->only = StickerPack{QStringLiteral("cats"), QStringLiteral("Cats"), {cat}, std::nullopt, 1};
    // The rig goes on owning the service, and the empty deleter keeps this pointer from deleting
    // it a second time. The pointer therefore keeps nothing alive: the rig has to outlive whatever
    // was given a copy.
    std::shared_ptr<ChatService> service(ann.service.get(), [](ChatService*) {});
    auto art = std::make_shared<StickerArt>(groupRef<MediaOps>(service, &ChatService::media), std::make_shared<ByteCache>(ByteCache::kStickers),
                                            std::make_shared<LottieLibrary>(), std::make_shared<AnimationBudget>(),
                                            ann.clock);
    // The window is the parent of both pages and deletes them, which is why they are made with a
    // bare new. It is declared after the rig, so it goes first and takes the pages with it while
    // the service still exists.
    ThemeScope window(Theme::light(false));
    window.resize(360, 900);
    // The window gets shown and laid out, which the clicks need, without appearing on a screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* stickers = new StickerPage(source, art, ann.clock, &window);
    stickers->setGeometry(0, 0, 360, 420);
    auto gifs = std::make_shared<OneGif>();
    gifs->gif.id = QStringLiteral("g1");
    gifs->gif.slug = QStringLiteral("dancing-cat");
    gifs->gif.title = QStringLiteral("Dancing cat");
    gifs->gif.preview = WebFile{QStringLiteral("https://static.klipy.com/g1/sm.webp"), 200, 100, {}};
    gifs->gif.video = WebFile{QStringLiteral("https://static.klipy.com/g1/md.mp4"), 400, 200, 90000};
    // Each picture load answers with nothing, so the test fetches no GIF from the network. The
    // tile must be laid out and clickable even without its picture.
    auto pictures = std::make_shared<GifPictures>([](QUrl) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    auto* gifPage = new GifPage(gifs, pictures, ann.clock, std::nullopt, &window);
    gifPage->setGeometry(0, 440, 360, 420);
    window.show();
    // The pages fill from tasks, so right after show() the sticker and the tile have no place yet.
    // A click at the centre of an empty rectangle would miss them.
    ASSERT_TRUE(ann.until([&] { return !stickers->grid()->partRect(QStringLiteral("sticker-7")).isEmpty(); }));
    ASSERT_TRUE(ann.until([&] { return !gifPage->tileRect(QStringLiteral("gif-g1")).isEmpty(); }));

    int sent = 0;
    // The count goes up only after finish() has returned from the send, so waiting on it means
    // waiting for the send and not just for the click. The lambda refers to locals of this test,
    // and the connection ends with the page.
    QObject::connect(stickers, &StickerPage::stickerChosen, stickers, [&](const Sticker& s) {
        ann.finish(sendPanelSticker(groupRef<StickerOps>(service, &ChatService::stickers), source, chat, s));
        ++sent;
    });
    QObject::connect(gifPage, &GifPage::gifChosen, gifPage, [&](const Gif& g, const QString& q) {
        ann.finish(sendPanelGif(groupRef<StickerOps>(service, &ChatService::stickers), gifs, chat, g, q));
        ++sent;
    });
    // The click goes to the viewport, because that is the widget of a scroll area that receives
    // the mouse. The second click waits until this sticker is sent, so the two sends do not
    // overlap.
    QTest::mouseClick(stickers->grid()->viewport(), Qt::LeftButton, {},
                      stickers->grid()->partRect(QStringLiteral("sticker-7")).center().toPoint());
    ASSERT_TRUE(ann.until([&] { return sent == 1; }));
    QTest::mouseClick(gifPage->viewport(), Qt::LeftButton, {}, gifPage->tileRect(QStringLiteral("gif-g1")).center().toPoint());
    ASSERT_TRUE(ann.until([&] { return sent == 2; }));

    nlohmann::json sticker;
    nlohmann::json gif;
    // Both events are read anew on each try, for up to 30000 ms, because they arrive through a
    // real server. The test for the GIF's own field comes last: it may only look inside an event
    // that was found, and it passes over a message of the same type without a GIF.
    ASSERT_TRUE(ann.untilReal([&] {
        sticker = lastEventOf(hs(), bob, chat, "m.sticker");
        gif = lastEventOf(hs(), bob, chat, "m.room.message");
        return sticker.is_object() && gif.is_object() && gif["content"].contains("com.vantor.gif");
    }, 30000)) << "the reader never saw both";
    EXPECT_EQ(sticker["sender"], ann.client().userId().toStdString());
    EXPECT_EQ(sticker["content"]["url"], cat.mxc.toStdString());
    EXPECT_EQ(sticker["content"]["body"], "🐱");
    EXPECT_EQ(sticker["content"]["info"]["mimetype"], "image/webp");
    // The pack and the id travel in a field of their own next to the standard sticker content, so
    // the reader can tell which pack the sticker is from.
    EXPECT_EQ(sticker["content"]["com.vantor.sticker"]["pack"], "cats");
    EXPECT_EQ(sticker["content"]["com.vantor.sticker"]["id"], "7");
    const auto& own = gif["content"]["com.vantor.gif"];
    EXPECT_EQ(own["provider"], "klipy");
    EXPECT_EQ(own["slug"], "dancing-cat");
    EXPECT_EQ(own["mp4"]["url"], "https://static.klipy.com/g1/md.mp4");
    // The body carries the video's link as plain text, so a reader that does not know the extra
    // field still has something to open.
    EXPECT_EQ(gif["content"]["body"], "https://static.klipy.com/g1/md.mp4");
    EXPECT_EQ(source->usedOnes.size(), 1u) << "the sticker counts as recently used";
    EXPECT_EQ(gifs->shares, std::vector<QString>{QStringLiteral("dancing-cat")}) << "the share is reported";
}

} // namespace panels_live_cases
