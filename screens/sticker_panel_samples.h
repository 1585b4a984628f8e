/*
 * Builds widgets filled with made-up sticker and GIF data, ready to be pictured.
 * StickerSampleWorld loads a fake service and a byte cache, then hands its shared source, art and
 * clock to the pages. The sticker and GIF pages sit in a PanelFrame, whose keep member holds
 * shared data while the frame is in use. The sticker functions alternate grab() with
 * pumpSamples(), since painting makes a page ask for pictures and the event loop brings them in.
 * SampleGifs answers the GIF page from memory. A QApplication must exist before these functions
 * are called.
 */
#pragma once
// Fixtures of the sticker page, the GIF page and the pack sheet: a shelf
// with favourites, recent stickers, two packs (one of them moving Lottie
// stickers) and a trending pack, GIFs with their blurred previews, and an
// imported pack in its sheet. Each page sits at the panel's size.

#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/stickers/gif_page.h"
#include "features/stickers/pack_sheet.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_page.h"
#include "features/stickers/sticker_source.h"
#include "features/stickers/sticker_fakes.h"
#include "still_clock.h"
#include "support/lottie_sample.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tolm::screens {

// A round sticker picture with its emoji, in a colour of its own.
inline QByteArray stickerSamplePicture(int hue, const QString& emoji, QSize size = {160, 160}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Hues past 359 wrap round: the eighth "cats" sticker asks for 280 + 7 * 23 = 441 and is
    // painted with 81. The remainder of a negative hue stays negative, so callers pass zero or
    // more.
    p.setBrush(QColor::fromHsv(hue % 360, 120, 240));
    p.drawEllipse(QRectF(8, 8, size.width() - 16, size.height() - 16));
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(size.height() / 2);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, emoji);
    // The painter has to finish with the image before it is saved; the buffer then writes the PNG
    // straight into out.
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Each round handles what is queued, then sleeps so that worker threads and short timers can queue
// more: 15 rounds take at least 60 ms, the default 30 at least 120 ms. It waits for time, not for
// a result, so slower loading needs more rounds.
inline void pumpSamples(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QThread::msleep(4);
    }
}

// Holds a page at a panel's size: a column at the right on the desktop, the lower part on a phone.
class PanelFrame : public QWidget {
public:
    PanelFrame(QWidget* parent, bool desktop) : QWidget(parent), desktop_(desktop) {}
    // Makes the frame the page's parent, and so its owner. The size is set here but the position
    // is left to resizeEvent, so the page stays at the top left until the frame gets its next
    // resize event.
    void hold(QWidget* page) {
        page_ = page;
        page_->setParent(this);
        page_->resize(desktop_ ? QSize(344, 560) : QSize(390, 380));
    }
    // Shared ownership of the data behind the page, with its type erased. C++ destroys this member
    // before the QWidget base deletes the child page, so the page's own destructor can't count on
    // it.
    std::shared_ptr<void> keep;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (!page_) return;
        // In a frame 1200 wide the desktop page, 344 wide, lands at x = 1200 - 344 - 24 = 832; on
        // a phone 844 high the 380 high page starts at y = 464. The page's size at this moment is
        // used, so a later resize of the page alone doesn't move it.
        page_->move(desktop_ ? width() - page_->width() - 24 : 0, desktop_ ? 24 : height() - page_->height());
    }

private:
    bool desktop_;
    QWidget* page_ = nullptr;
};

// Members are initialised in the order they are written, so source has to stay below the service
// and clock it is made from. The art is made in the constructor because it shares a cache that is
// filled there.
struct StickerSampleWorld {
    std::shared_ptr<test::FakeStickerService> service = std::make_shared<test::FakeStickerService>();
    std::shared_ptr<Clock> clock = std::make_shared<StillClock>();
    std::shared_ptr<ServerStickerSource> source = std::make_shared<ServerStickerSource>(
        groupRef<StickerOps>(service, &ChatService::stickers),
        groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock);
    std::shared_ptr<StickerArt> art;

    StickerSampleWorld() {
        auto cache = std::make_shared<ByteCache>(ByteCache::kStickers);
        art = std::make_shared<StickerArt>(groupRef<MediaOps>(service, &ChatService::media), cache, std::make_shared<LottieLibrary>(),
                                           std::make_shared<AnimationBudget>(), clock);
        const QStringList faces = {QStringLiteral("😀"), QStringLiteral("😺"), QStringLiteral("🐶"), QStringLiteral("🦊"),
                                   QStringLiteral("🐼"), QStringLiteral("🐸"), QStringLiteral("🐵"), QStringLiteral("🦁"),
                                   QStringLiteral("🐯"), QStringLiteral("🐨"), QStringLiteral("🐷"), QStringLiteral("🐙")};
        // Builds a pack whose sticker ids are "0" to count - 1 and leaves its pictures where they
        // can be found by each sticker's mxc. Faces repeat after twelve, so the index is valid for
        // a pack of any size.
        auto makePack = [&](const QString& name, const QString& title, int count, int hue, bool moving) {
            StickerPack pack = test::fakePack(name, 0, title);
            for (int i = 0; i < count; ++i) {
                Sticker s = test::fakeSticker(name, QString::number(i), faces[i % faces.size()],
                                              moving ? StickerKind::animated : StickerKind::static_);
                // Moving stickers are placed in the cache alone and still ones in the service's
                // media files alone. The packed bytes come with an explicit length, two escaped
                // bytes and seven characters making 9, which has to change along with the literal.
                if (moving) {
                    // The packed file and its unpacked animation, as a second showing finds them.
                    cache->put(QStringLiteral("media:") + s.mxc, QByteArray("\x1f\x8b packed", 9));
                    cache->put(QStringLiteral("lottie-media:") + s.mxc, test::kLottieSample);
                } else {
                    service->media.files[s.mxc] = stickerSamplePicture(hue + i * 23, s.emoji);
                }
                pack.stickers.push_back(s);
            }
            // Set by hand to agree with the number of stickers pushed above.
            pack.count = count;
            return pack;
        };
        StickerPack animals = makePack(QStringLiteral("animals"), QStringLiteral("Funny Animals"), 12, 20, false);
        StickerPack moving = makePack(QStringLiteral("moving"), QStringLiteral("Moving Squares"), 6, 200, true);
        StickerPack cats = makePack(QStringLiteral("cats"), QStringLiteral("Space Cats"), 8, 280, false);
        service->addPack(animals, true);
        service->addPack(moving, true);
        // Added with false, unlike the two packs before it, and listed in the catalogue next: this
        // is the trending pack.
        service->addPack(cats, false);
        service->server.catalog = {cats};
        // The indices must stay below the pack counts given above: 12 for animals and 8 for cats.
        service->shelf.shelf.faved = {animals.stickers[3], animals.stickers[7], cats.stickers[1]};
        // Recent stickers are named by pack name and sticker id, so these strings must match what
        // makePack produced; "1" works for "moving" because its ids run from "0" to "5".
        service->shelf.shelf.recent = {{QStringLiteral("animals"), QStringLiteral("0")},
                                       {QStringLiteral("animals"), QStringLiteral("5")},
                                       {QStringLiteral("moving"), QStringLiteral("1")}};
    }
};

inline QWidget* stickerPageSample(QWidget* parent, bool desktop) {
    auto world = std::make_shared<StickerSampleWorld>();
    auto* frame = new PanelFrame(parent, desktop);
    frame->keep = world;
    auto* page = new StickerPage(world->source, world->art, world->clock);
    frame->hold(page);
    pumpSamples(5);
    // grab() paints the page though it isn't on screen. Three rounds let pictures asked for in one
    // paint arrive and show in the next, and follow-up requests settle before the caller takes its
    // picture.
    for (int i = 0; i < 3; ++i) {
        (void)page->grab();
        pumpSamples(15);
    }
    return frame;
}

// The desktop panel's sticker page under a scale k (its theme scope's): the
// page takes the panel's app pixels, k window pixels each, within the
// picture's height; at a section when one is named.
inline QWidget* stickerPageScaledSample(QWidget* parent, bool desktop, double k, const QString& section = {}) {
    auto world = std::make_shared<StickerSampleWorld>();
    auto* frame = new PanelFrame(parent, desktop);
    frame->keep = world;
    auto* page = new StickerPage(world->source, world->art, world->clock);
    frame->hold(page);
    // The same sizes that hold() gives an unscaled page; the two places have to change together.
    const QSize base = desktop ? QSize(344, 560) : QSize(390, 380);
    // Only the desktop width grows with k, while the height grows in both looks up to a cap. With
    // k = 1.5 the desktop page is 516 wide and min(840, 752) = 752 high; the phone page stays 390
    // wide and becomes 570 high.
    page->resize(desktop ? int(std::lround(base.width() * k)) : base.width(),
                 std::min(int(std::lround(base.height() * k)), desktop ? 800 - 48 : 844 - 100));
    pumpSamples(5);
    for (int i = 0; i < 3; ++i) {
        (void)page->grab();
        pumpSamples(15);
    }
    // The jump is finished at once so that no half-scrolled state is pictured. The cells now in
    // view may not have been painted before, hence two more rounds of painting and waiting.
    if (!section.isEmpty()) {
        page->scrollTo(section);
        page->finishMotion();
        for (int i = 0; i < 2; ++i) {
            (void)page->grab();
            pumpSamples(15);
        }
    }
    return frame;
}

class SampleGifs final : public GifSource {
public:
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<GifResults> trending(int page) override {
        GifResults r;
        const int ratios[][2] = {{4, 3}, {1, 1}, {16, 9}, {3, 4}, {2, 1}, {1, 1}, {4, 3}, {3, 2}, {1, 1}, {16, 10}, {5, 4}, {2, 3}};
        // Twelve entries, one for each row of ratios; the two have to keep the same length.
        for (int i = 0; i < 12; ++i) {
            Gif g;
            // Ids are distinct across pages as long as a page has at most 100 entries: page 1
            // gives "100" to "111".
            g.id = QString::number(page * 100 + i);
            g.slug = QStringLiteral("sample-") + g.id;
            g.title = QStringLiteral("Sample");
            g.preview = WebFile{QStringLiteral("https://static.klipy.com/s/") + g.id + QStringLiteral(".webp"),
                                ratios[i][0] * 60, ratios[i][1] * 60, {}};
            g.video = WebFile{QStringLiteral("https://static.klipy.com/s/") + g.id + QStringLiteral(".mp4"), 320, 240, 100000};
            // The blur has the preview's shape at two thirds of its size: a 16 by 9 entry has a
            // 960 by 540 preview and a 640 by 360 blur. Hues run from 10 to 351.
            g.blur = stickerSamplePicture(i * 31 + 10, QStringList{QStringLiteral("🎉"), QStringLiteral("😂"), QStringLiteral("👍"),
                                                           QStringLiteral("🔥")}[i % 4],
                                   QSize(ratios[i][0] * 40, ratios[i][1] * 40));
            r.gifs.push_back(g);
        }
        r.page = page;
        r.hasNext = false;
        co_return r;
    }
    // The query is ignored and the trending list comes back, so searching shows the same GIFs.
    QCoro::Task<GifResults> search(QString, int page) override {
        auto out = trending(page);
        co_return co_await std::move(out);
    }
    QCoro::Task<GifResults> recent() override { co_return GifResults{}; }
    QCoro::Task<void> shared(Gif, QString) override { co_return; }
};

inline QWidget* gifPageSample(QWidget* parent, bool desktop) {
    auto* frame = new PanelFrame(parent, desktop);
    // The fetcher gives nothing for any address, so no preview is loaded and the blurred pictures
    // carried by the GIFs are what there is to show.
    auto pictures = std::make_shared<GifPictures>([](QUrl) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    auto* page = new GifPage(std::make_shared<SampleGifs>(), pictures, std::make_shared<StillClock>());
    frame->keep = pictures;
    frame->hold(page);
    pumpSamples(10);
    return frame;
}

inline QWidget* packSheetSample(QWidget* parent, bool desktop) {
    auto world = std::make_shared<StickerSampleWorld>();
    // At the picture's size from the start, so the stickers load for the cells they are drawn in.
    parent->resize(desktop ? QSize(1200, 800) : QSize(390, 844));
    // This frame never holds a page, so its desktop flag has no effect; it is here to keep the
    // world alive while the sheet is opened over parent.
    auto* frame = new PanelFrame(parent, false);
    frame->keep = world;
    // The link ends in the name of the world's "cats" pack, so the two have to be renamed
    // together.
    auto* sheet = PackSheet::open(parent, world->source, world->art, QUrl(QStringLiteral("https://t.me/addstickers/cats")),
                                  [](const Sticker&) {});
    pumpSamples(10);
    for (int i = 0; i < 3; ++i) {
        (void)sheet->grab();
        pumpSamples(15);
    }
    return frame;
}

} // namespace tolm::screens
