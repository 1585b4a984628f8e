// The GIF page over a scripted GIF source: the inline request's form, the
// justified rows, the typing pause, the feeds kept across queries, the
// failure note, paging that stops, the fixed query, the picture hosts, and
// the sending path of a chosen sticker or GIF.

#include "features/stickers/gif_page.h"

#include "features/stickers/panel_sending.h"
#include "features/stickers/sticker_source.h"
#include "sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/failure_of.h"
#include "support/run_task.h"
#include "widgets/search_pill.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Drives a GifPage with a scripted source, a fake clock and a fetch that only records addresses,
// then checks which requests were made and where tiles lie. Typing starts a pause on the fake
// clock, so a test advances the clock first and then settles the event queue before it looks at
// the result. Settling takes several rounds because a resumed coroutine can post further events.
// The last parts send chosen items through the fake chat service and repeat the layout checks at
// several scales.
void settleGifs() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
}

// Everything follows from the id, so a test can predict it: "g" gets the slug "s-g" and a video
// file named g.mp4. The default size is square, which gives the tiles of one row equal widths.
Gif gifNamed(const QString& id, int w = 100, int h = 100) {
    Gif g;
    g.id = id;
    g.slug = QStringLiteral("s-") + id;
    g.preview = WebFile{QStringLiteral("https://static.klipy.com/") + id + QStringLiteral(".webp"), w, h, {}};
    g.video = WebFile{QStringLiteral("https://static.klipy.com/") + id + QStringLiteral(".mp4"), w, h, 1000};
    return g;
}

// Trending and search both go through answer(), with an empty query standing for trending, so one
// list holds the feed requests in order.
class ScriptedGifs final : public GifSource {
public:
    std::vector<std::pair<QString, int>> asked;  // query ("" trending), page
    std::optional<ChatException> fails;
    int perPage = 3;
    // This stays true even when perPage is 0, which lets a test offer an empty page that claims a
    // next one.
    bool more = true;
    std::vector<Gif> recentGifs;
    std::vector<std::pair<QString, QString>> shares;

    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<GifResults> trending(int page) override {
        auto out = answer(QString(), page);
        co_return out;
    }
    QCoro::Task<GifResults> search(QString query, int page) override {
        auto out = answer(query, page);
        co_return out;
    }
    // Recent GIFs are not logged in asked, so counts of asked speak of trending and search alone.
    QCoro::Task<GifResults> recent() override {
        GifResults r{recentGifs, 1, false};
        co_return r;
    }
    QCoro::Task<void> shared(Gif gif, QString query) override {
        shares.emplace_back(gif.slug, query);
        co_return;
    }

private:
    GifResults answer(const QString& query, int page) {
        // Logged before the failure is thrown, so a failed request counts too.
        asked.emplace_back(query, page);
        if (fails) throw *fails;
        GifResults r;
        // Ids are the query, the page, a dash and the index. Trending page 1 gives "1-0", "1-1"
        // and "1-2", and a search for "cat" gives "cat1-0" and so on. Ids of different feeds and
        // pages thus stay apart.
        for (int i = 0; i < perPage; ++i) r.gifs.push_back(gifNamed(query + QString::number(page) + QLatin1Char('-') + QString::number(i)));
        r.page = page;
        r.hasNext = more;
        return r;
    }
};

// The scope is the page's parent and owns it, so page is a plain pointer. The scope is declared
// after the source, clock and pictures, and is therefore destroyed before them.
struct GifRig {
    std::shared_ptr<ScriptedGifs> gifs = std::make_shared<ScriptedGifs>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::vector<QUrl> fetched;
    std::shared_ptr<GifPictures> pictures = std::make_shared<GifPictures>([this](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
        // The address is recorded and no bytes are returned, so tiles keep their layout without a
        // picture ever loading.
        fetched.push_back(url);
        co_return std::nullopt;
    });
    ThemeScope scope{Theme::light(false)};
    GifPage* page = nullptr;

    void open(std::optional<QString> fixed = std::nullopt) {
        // Both sizes are set before the window is shown, so the first layout already has the
        // 360-pixel width that the row checks count on.
        scope.resize(360, 500);
        page = new GifPage(gifs, pictures, clock, fixed, &scope);
        page->resize(360, 500);
        scope.show();
        settleGifs();
    }
    void type(const QString& text) {
        QLineEdit* field = page->search()->field();
        field->setText(text);
        // QLineEdit::setText does not emit textEdited, which is kept for edits by the user. The
        // signal is sent by hand to make the change count as typing.
        Q_EMIT field->textEdited(text);
    }
};

TEST(GifInline, TheRequestForm) {
    struct Case {
        const char* text;
        std::optional<const char*> query;
    };
    // The prefix is case-sensitive, must come first apart from leading spaces, and must end there,
    // so "@gifs" is no request. A bare "@gif" gives an empty query, which differs from nullopt.
    // Line breaks inside the query are kept.
    const std::vector<Case> cases = {
        {"@gif", ""},
        {"  @gif   cats  ", "cats"},
        {"@gif\ncats\nand dogs", "cats\nand dogs"},
        {"@gifs", std::nullopt},
        {"@GIF cats", std::nullopt},
        {"hi @gif cats", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto q = gifInlineQuery(QString::fromUtf8(c.text));
        if (c.query) EXPECT_EQ(q, std::optional<QString>(QString::fromUtf8(*c.query))) << c.text;
        else EXPECT_FALSE(q.has_value()) << c.text;
    }
}

TEST(GifRows, RowsFillTheWidth) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> previews;
        double width;
        std::vector<std::vector<double>> rows;
    };
    // A short last row is stretched as well: of four squares at 360, three take 120 each and the
    // fourth takes all 360. A 5:1 preview is held to the page width of 300. A preview of size 0 by
    // 0 counts as square, so it shares 250 equally with its neighbour, 125 each.
    const std::vector<Case> cases = {
        {"four squares", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 360, {{120, 120, 120}, {360}}},
        {"a wide one", {{5, 1}}, 300, {{300}}},
        {"no size", {{0, 0}, {1, 1}}, 250, {{125, 125}}},
    };
    for (const auto& c : cases) {
        std::vector<Gif> gifs;
        for (const auto& [w, h] : c.previews) gifs.push_back(gifNamed(QString::number(gifs.size()), w, h));
        std::vector<std::vector<double>> got;
        for (const auto& row : gifRows(gifs, c.width)) {
            got.emplace_back();
            for (const auto& [i, w] : row) got.back().push_back(w);
        }
        EXPECT_EQ(got, c.rows) << c.name;
    }
}

TEST(GifPage, TypingSearchesOnceAndTheTrendingFeedIsKept) {
    GifRig rig;
    rig.gifs->recentGifs = {gifNamed(QStringLiteral("r"))};
    rig.open();
    // Opening asks for trending page 1 and nothing more, although the source says that another
    // page exists.
    ASSERT_EQ(rig.gifs->asked.size(), 1u);
    EXPECT_FALSE(rig.page->tileRect(QStringLiteral("recent-gif-r")).isEmpty());
    // Each edit restarts the pause. The gaps of 100 ms are too short to end it, so "c" and "ca"
    // are never asked for, and only the 300 ms after "cat" lets one search through.
    rig.type(QStringLiteral("c"));
    rig.clock->advance(100ms);
    rig.type(QStringLiteral("ca"));
    rig.clock->advance(100ms);
    rig.type(QStringLiteral("cat"));
    rig.clock->advance(300ms);
    settleGifs();
    ASSERT_EQ(rig.gifs->asked.size(), 2u);
    EXPECT_EQ(rig.gifs->asked[1], (std::pair<QString, int>{QStringLiteral("cat"), 1}));
    EXPECT_TRUE(rig.page->tileRect(QStringLiteral("recent-gif-r")).isEmpty()) << "no recent GIFs while searching";
    rig.type(QStringLiteral("cat "));
    rig.clock->advance(300ms);
    settleGifs();
    EXPECT_EQ(rig.gifs->asked.size(), 2u) << "the trimmed query is unchanged";
    rig.type(QString());
    rig.clock->advance(300ms);
    settleGifs();
    EXPECT_EQ(rig.gifs->asked.size(), 2u) << "the trending feed shows again without a request";
    EXPECT_EQ(rig.page->shownGifs().size(), 3u);
    EXPECT_FALSE(rig.page->tileRect(QStringLiteral("recent-gif-r")).isEmpty());

    QSignalSpy chosen(rig.page, &GifPage::gifChosen);
    // The tile key is "gif-" plus the id, so "gif-1-0" is the first trending GIF. Recent GIFs have
    // a prefix of their own, which keeps a GIF present in both lists from sharing a key.
    QTest::mouseClick(rig.page->viewport(), Qt::LeftButton, {}, rig.page->tileRect(QStringLiteral("gif-1-0")).center().toPoint());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<Gif>().id, QStringLiteral("1-0"));
    // The signal carries the query along with the GIF, and for the trending feed that is empty.
    EXPECT_EQ(chosen[0][1].toString(), QString());
}

TEST(GifPage, AFailureStaysUntilTheQueryChanges) {
    GifRig rig;
    rig.open();
    // Set only after opening, so the trending feed has loaded and the failure belongs to the
    // search alone.
    rig.gifs->fails = ChatException(ChatError::rateLimited);
    rig.type(QStringLiteral("dogs"));
    rig.clock->advance(300ms);
    settleGifs();
    const QString text = rig.page->note();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(rig.page->error(), std::optional<ChatError>(ChatError::rateLimited));
    // From here the source would answer again, so a note that survives the scroll is held by the
    // feed and is not the result of a second failure.
    rig.gifs->fails.reset();
    rig.page->verticalScrollBar()->setValue(rig.page->verticalScrollBar()->maximum());
    settleGifs();
    EXPECT_EQ(rig.page->note(), text) << "a later load of the same feed leaves the note";
    rig.type(QStringLiteral("cats"));
    rig.clock->advance(300ms);
    settleGifs();
    EXPECT_EQ(rig.page->note(), QString());
}

TEST(GifPage, AFailureIsSaidAsTheGifPagesOwnNote) {
    struct Case {
        ChatError error;
        const char* note;
    };
    const Case cases[] = {
        {ChatError::stickerPackUnavailable, "No GIFs found"},  // never a sticker text on the GIF page
        {ChatError::network, nullptr},                         // the shared error text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.error));
        GifRig rig;
        // The failure is in place before the page opens, so it strikes the very first trending
        // request.
        rig.gifs->fails = ChatException(c.error);
        rig.open();
        settleGifs();
        if (c.note) {
            EXPECT_EQ(rig.page->note(), QString::fromLatin1(c.note));
        } else {
            // The shared wording is not repeated here. The case only asks that there is a note and
            // that it is not the sticker panel's.
            EXPECT_FALSE(rig.page->note().isEmpty());
            EXPECT_NE(rig.page->note(), QStringLiteral("No stickers found"));
        }
    }
}

TEST(GifPage, PagingStopsOnAnEmptyPage) {
    GifRig rig;
    rig.gifs->perPage = 0;
    rig.open();
    settleGifs();
    EXPECT_EQ(rig.page->note(), QStringLiteral("No GIFs found"));
    // Scrolling to the end is what would ask for the next page, so the request count has to stay
    // at 1 after it.
    rig.page->verticalScrollBar()->setValue(rig.page->verticalScrollBar()->maximum());
    settleGifs();
    EXPECT_EQ(rig.gifs->asked.size(), 1u) << "a page that says more but holds none stops paging";
}

TEST(GifPage, AFixedQueryHasNoSearchFieldAndIsFollowed) {
    GifRig rig;
    rig.open(QStringLiteral(" cats "));
    EXPECT_EQ(rig.page->search(), nullptr);
    ASSERT_EQ(rig.gifs->asked.size(), 1u);
    EXPECT_EQ(rig.gifs->asked[0].first, QStringLiteral("cats"));
    rig.page->setFixedQuery(QStringLiteral("dogs"));
    rig.clock->advance(300ms);
    settleGifs();
    // The last request is compared rather than the number of them, so the test does not fix how
    // many are made on the way to the new query.
    EXPECT_EQ(rig.gifs->asked.back().first, QStringLiteral("dogs"));
}

TEST(GifPage, TilePicturesComeOnlyFromTheServiceHosts) {
    GifRig rig;
    rig.open();
    // Tiles ask for their pictures when they are painted, so the repaint makes sure that there are
    // addresses to check.
    rig.page->viewport()->repaint();
    settleGifs();
    ASSERT_FALSE(rig.fetched.empty());
    for (const QUrl& url : rig.fetched) EXPECT_EQ(url.host(), QStringLiteral("static.klipy.com"));
    // This fetch would deliver bytes if it were called. With asked() still at 0, the foreign
    // address was turned down before the fetch and did not fail in it.
    GifPictures pictures([](QUrl) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("x"); });
    EXPECT_TRUE(pictures.picture(QStringLiteral("https://evil.test/a.webp"), {10, 10}).isNull());
    EXPECT_EQ(pictures.asked(), 0);
}

TEST(PanelSending, WhatIsChosenGoesThroughTheChatService) {
    auto service = std::make_shared<FakeStickerService>();
    auto clock = std::make_shared<FakeClock>();
    auto source = std::make_shared<ServerStickerSource>(
        groupRef<StickerOps>(service, &ChatService::stickers),
        groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock);
    auto gifs = std::make_shared<ScriptedGifs>();
    // One call does two things: it sends to the room and records the sticker as recent through the
    // source. Both show on the same fake service, because every group reference points at it.
    run(sendPanelSticker(groupRef<StickerOps>(service, &ChatService::stickers), source, QStringLiteral("!room"), fakeSticker("p", "1")));
    ASSERT_EQ(service->shelf.sentStickers.size(), 1u);
    EXPECT_EQ(service->shelf.sentStickers[0].first, QStringLiteral("!room"));
    EXPECT_EQ(service->shelf.shelf.recent.front().id, QStringLiteral("1")) << "recorded as recently used";

    Sticker odd = fakeSticker("p", "2");
    // Only the address is foreign, and the rest is a normal sticker. The call must fail with an
    // error instead of quietly sending nothing or something else.
    odd.mxc = QStringLiteral("https://evil.test/x.webp");
    EXPECT_EQ(failureOf(sendPanelSticker(groupRef<StickerOps>(service, &ChatService::stickers), source, QStringLiteral("!room"), odd)).error(), ChatError::unknown);
    EXPECT_EQ(service->shelf.sentStickers.size(), 1u) << "nothing sent by mistake";

    run(sendPanelGif(groupRef<StickerOps>(service, &ChatService::stickers), gifs, QStringLiteral("!room"), gifNamed(QStringLiteral("g")), QStringLiteral("cats")));
    ASSERT_EQ(service->shelf.sentGifs.size(), 1u);
    EXPECT_EQ(service->shelf.sentGifs[0].second.mp4.url, QStringLiteral("https://static.klipy.com/g.mp4"));
    // After a send the source is told the slug together with the query that found the GIF, "s-g"
    // with "cats".
    EXPECT_EQ(gifs->shares, (std::vector<std::pair<QString, QString>>{{QStringLiteral("s-g"), QStringLiteral("cats")}}));
    Gif elsewhere = gifNamed(QStringLiteral("h"));
    // The preview still has the service host, so the video address alone is enough to refuse the
    // GIF.
    elsewhere.video.url = QStringLiteral("https://evil.test/h.mp4");
    EXPECT_EQ(failureOf(sendPanelGif(groupRef<StickerOps>(service, &ChatService::stickers), gifs, QStringLiteral("!room"), elsewhere, QString())).error(), ChatError::unknown);
    EXPECT_EQ(service->shelf.sentGifs.size(), 1u);
}

// The rows are justified in app pixels and placed k window pixels each: at
// 150 % a 360-pixel page (240 app pixels) has two 100-pixel tiles to a row,
// where 100 % has three; the search row, heading and tiles follow a change
// of scale while the page is open.
TEST(GifPage, TheTilesSearchRowAndHeadingFollowTheInterfaceScale) {
    GifRig rig;
    rig.gifs->recentGifs = {gifNamed(QStringLiteral("r"))};
    rig.open();
    ASSERT_EQ(rig.page->shownGifs().size(), 3u);
    struct Case {
        double k;
        int perRow;
    };
    // The page opens at 100 %, so beginning with 1.5 and ending with 1 makes each step a real
    // change. At 1.25 the page is 360 / 1.25 = 288 app pixels wide, too narrow for three tiles of
    // 100, so two share the row.
    for (const Case& c : std::vector<Case>{{1.5, 2}, {1.25, 2}, {1, 3}}) {
        SCOPED_TRACE(c.k);
        const double k = c.k;
        rig.scope.setTheme(scaledTheme(Theme::light(false), k));
        // Widget geometry is in whole pixels and is rounded this way. Tile rectangles are floating
        // point, so they are compared below with the unrounded product.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        const auto& gif = kStickersMetrics.gifPage;
        const auto& field = kStickersMetrics.searchField;
        // The width is what remains after two rounded margins. Rounding a scaled width instead
        // could differ by a pixel.
        EXPECT_EQ(rig.page->search()->geometry(), QRect(px(field.side), px(field.top), 360 - 2 * px(field.side), px(field.height)));
        const QRectF recent = rig.page->tileRect(QStringLiteral("recent-gif-r"));
        EXPECT_DOUBLE_EQ(recent.top(), gif.search * k) << "under the search row";
        EXPECT_DOUBLE_EQ(recent.height(), gif.row * k);
        const auto& gifs = rig.page->shownGifs();
        const QRectF first = rig.page->tileRect(QStringLiteral("gif-") + gifs[0].id);
        EXPECT_DOUBLE_EQ(first.top(), (gif.search + gif.row + gif.title) * k) << "under the recent row and the trending heading";
        EXPECT_DOUBLE_EQ(first.height(), gif.row * k);
        int inFirstRow = 0;
        double widths = 0;
        for (const Gif& g : gifs) {
            const QRectF r = rig.page->tileRect(QStringLiteral("gif-") + g.id);
            // Tiles of one row share the same top value, so an exact comparison picks out the
            // first row.
            if (r.top() != first.top()) continue;
            ++inFirstRow;
            widths += r.width();
        }
        EXPECT_EQ(inFirstRow, c.perRow);
        // The widths are sums of divided numbers, so a tiny rounding error is allowed.
        EXPECT_NEAR(widths, 360, 1e-6) << "the row fills the page";
        // A click lands on the tile drawn under it.
        QSignalSpy chosen(rig.page, &GifPage::gifChosen);
        // The last tile of the first row is clicked because errors in scaling add up from left to
        // right. A hit test still working at the old scale would be furthest off there.
        const QRectF last = rig.page->tileRect(QStringLiteral("gif-") + gifs[std::size_t(c.perRow - 1)].id);
        QTest::mouseClick(rig.page->viewport(), Qt::LeftButton, {}, last.center().toPoint());
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen[0][0].value<Gif>().id, gifs[std::size_t(c.perRow - 1)].id);
    }
}

} // namespace
} // namespace tolm::test
