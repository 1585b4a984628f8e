// The sticker page over a scripted service: what it shows in each state,
// the columns and section offsets, the tabs, sending and previewing, the
// search's pause, adding a trending pack, the pictures of stickers (Lottie
// moving, videos by their WebP, broken files), a pack of 10,000 stickers,
// and animations that stop when the page is hidden.

#include "features/stickers/sticker_page.h"

#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_preview.h"
#include "features/stickers/sticker_source.h"
#include "sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/gzip.h"
#include "support/lottie_sample.h"
#include "widgets/search_pill.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

void settle(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QByteArray pngBytes() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

struct PageRig {
    std::shared_ptr<FakeStickerService> service = std::make_shared<FakeStickerService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ServerStickerSource> source = std::make_shared<ServerStickerSource>(service, clock);
    std::shared_ptr<StickerArt> art;
    std::unique_ptr<ThemeScope> scope;
    StickerPage* page = nullptr;

    explicit PageRig(bool desktop = false) {
        scope = std::make_unique<ThemeScope>(Theme::light(desktop));
        art = std::make_shared<StickerArt>(service, std::make_shared<ByteCache>(ByteCache::kStickers),
                                           std::make_shared<LottieLibrary>(), std::make_shared<AnimationBudget>(),
                                           clock);
    }
    void open(QSize size = {360, 420}) {
        scope->resize(size);
        page = new StickerPage(source, art, clock, scope.get());
        page->resize(size);
        scope->show();
        settle();
    }
    void click(const QString& key, Qt::MouseButton button = Qt::LeftButton) {
        const QRectF r = page->grid()->partRect(key);
        ASSERT_FALSE(r.isEmpty()) << key.toStdString();
        QTest::mouseClick(page->grid()->viewport(), button, {}, r.center().toPoint());
        settle();
    }
};

TEST(StickerPage, WhatItShowsInEachState) {
    {
        PageRig rig;
        rig.open();
        EXPECT_EQ(rig.page->note(), QStringLiteral("No stickers yet"));
        EXPECT_TRUE(rig.page->tabs()->isHidden());
    }
    {
        PageRig rig;
        rig.service->addPack(fakePack("cats", 3, QStringLiteral("Cats")), false);
        rig.service->server.catalog = {fakePack("cats", 0, QStringLiteral("Cats"))};
        rig.open();
        EXPECT_EQ(rig.page->note(), QString());
        ASSERT_EQ(rig.page->tabs()->tabList().size(), 1u) << "only the trending tab";
        EXPECT_EQ(rig.page->tabs()->tabList()[0].id, trendingSectionId());
        EXPECT_FALSE(rig.page->grid()->partRect(QStringLiteral("add-pack-cats")).isEmpty());
        EXPECT_FALSE(rig.page->grid()->partRect(QStringLiteral("sticker-0")).isEmpty()) << "the row shows the pack's first stickers";
        EXPECT_TRUE(rig.page->search()->isVisible());
    }
    {
        PageRig rig;
        rig.service->shelf.failSave.reset();
        rig.service->server.catalogFails = ChatException(ChatError::network);
        rig.service->shelf.shelf.installed = {QStringLiteral("broken")};
        rig.service->server.failing.insert(QStringLiteral("broken"));
        rig.open();
        EXPECT_EQ(rig.page->note(), QStringLiteral("Can't reach the server")) << "the first failure is shown";
    }
}

TEST(StickerPage, ColumnsAndOffsetsComeFromTheWidth) {
    struct Case {
        double width;
        bool desktop;
        int columns;
    };
    for (const Case& c : std::vector<Case>{{360, false, 5}, {300, true, 4}, {50, false, 1}, {400, true, 6}})
        EXPECT_EQ(stickerColumns(c.width, c.desktop), c.columns) << c.width;

    std::vector<StickerSection> sections(3);
    sections[0].id = favoritesSectionId();
    sections[0].stickers.resize(7);
    sections[1].id = recentSectionId();
    sections[1].stickers.resize(3);
    sections[2].id = QStringLiteral("cats");
    const auto offsets = stickerSectionOffsets(sections, true, 5, 72, false);
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0].second, 0);
    EXPECT_EQ(offsets[1].second, 228) << "50 + 34 + 2 x 72";
    EXPECT_EQ(offsets[2].second, 228 + 34 + 72);
    EXPECT_EQ(offsets[3].first, trendingSectionId());
    EXPECT_EQ(stickerSectionOffsets({}, true, 5, 72, false).front().second, 0);
}

TEST(StickerPage, SectionsTabsAndTheirJumps) {
    PageRig rig;
    for (int i = 0; i < 7; ++i) rig.service->shelf.shelf.faved.push_back(fakeSticker("a", QString::number(i)));
    rig.service->addPack(fakePack("a", 10, QStringLiteral("Alpha")), true);
    rig.service->addPack(fakePack("b", 40, QStringLiteral("Beta")), true);
    rig.service->addPack(fakePack("c", 5, QStringLiteral("Gamma")), true);
    rig.service->shelf.shelf.recent = {{QStringLiteral("b"), QStringLiteral("3")}};
    rig.open();
    const auto& tabs = rig.page->tabs()->tabList();
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs[0].id, favoritesSectionId());
    EXPECT_EQ(tabs[1].id, recentSectionId());
    EXPECT_EQ(tabs[2].id, QStringLiteral("a"));
    ASSERT_TRUE(tabs[2].sign.has_value());
    EXPECT_EQ(tabs[2].sign->id, QStringLiteral("0")) << "a pack without a thumbnail shows its first sticker";
    EXPECT_EQ(rig.page->selected(), favoritesSectionId());

    rig.page->scrollTo(QStringLiteral("b"));
    EXPECT_EQ(rig.page->selected(), QStringLiteral("b")) << "the tab is highlighted at once";
    rig.page->finishMotion();
    EXPECT_EQ(rig.page->grid()->scrollOffset(), int(rig.page->offsetOf(QStringLiteral("b"))));
    rig.page->scrollTo(QStringLiteral("c"));
    rig.page->finishMotion();
    EXPECT_EQ(rig.page->grid()->scrollOffset(), rig.page->grid()->verticalScrollBar()->maximum())
        << "a section near the end scrolls no further than the end";

    rig.page->grid()->verticalScrollBar()->setValue(int(rig.page->offsetOf(QStringLiteral("a"))) + 5);
    EXPECT_EQ(rig.page->selected(), QStringLiteral("a")) << "scrolling into a section highlights its tab";
    QTest::mouseClick(rig.page->tabs(), Qt::LeftButton, {}, rig.page->tabs()->tabRect(recentSectionId()).center().toPoint());
    EXPECT_EQ(rig.page->selected(), recentSectionId());
}

TEST(StickerPage, AClickSendsAndASecondaryClickPreviews) {
    PageRig rig;
    rig.service->addPack(fakePack("a", 3), true);
    rig.service->shelf.shelf.faved = {fakeSticker("a", "2")};
    rig.open();
    QSignalSpy chosen(rig.page, &StickerPage::stickerChosen);
    rig.click(QStringLiteral("favorite-sticker-2"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<Sticker>().id, QStringLiteral("2"));

    rig.click(QStringLiteral("sticker-1"), Qt::RightButton);
    auto* preview = rig.scope->findChild<StickerPreview*>();
    ASSERT_NE(preview, nullptr);
    settle();
    ASSERT_NE(preview->row(QStringLiteral("sticker-preview-favorite")), nullptr);
    EXPECT_EQ(preview->row(QStringLiteral("sticker-preview-favorite"))->text(), QStringLiteral("Add to Favorites"));
    EXPECT_EQ(preview->row(QStringLiteral("sticker-preview-pack")), nullptr) << "no pack opener given";
    preview->row(QStringLiteral("sticker-preview-favorite"))->click();
    settle();
    EXPECT_EQ(rig.service->shelf.shelf.faved.front().id, QStringLiteral("1"));
    settle();
    EXPECT_EQ(rig.page->data()->favorites.size(), 2u) << "the page reloaded with the new favourite";
    EXPECT_EQ(rig.page->data()->favorites.front().id, QStringLiteral("1"));

    rig.click(QStringLiteral("favorite-sticker-1"), Qt::RightButton);
    preview = rig.scope->findChild<StickerPreview*>();
    ASSERT_NE(preview, nullptr);
    settle();
    EXPECT_EQ(preview->row(QStringLiteral("sticker-preview-favorite"))->text(), QStringLiteral("Delete from Favorites"));
    preview->row(QStringLiteral("sticker-preview-send"))->click();
    settle();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][0].value<Sticker>().id, QStringLiteral("1"));
    EXPECT_EQ(rig.scope->findChild<StickerPreview*>(), nullptr) << "an action closes the preview first";
}

TEST(StickerPage, TheSearchWaitsForTheTypingToStop) {
    PageRig rig;
    StickerPack cats = fakePack("cats", 2, QStringLiteral("Funny Cats"));
    rig.service->addPack(cats, true);
    rig.open();
    rig.page->setEmojiSearch([](const QString& q) { return q == QLatin1String("cat") ? QStringList{QStringLiteral("🐱")} : QStringList(); });
    QLineEdit* field = rig.page->search()->field();
    auto type = [&](const QString& text) {
        field->setText(text);
        Q_EMIT field->textEdited(text);
    };
    QTest::keyClicks(field, QStringLiteral("cat"));
    rig.clock->advance(100ms);
    type(QString());
    rig.clock->advance(400ms);
    EXPECT_EQ(rig.page->query(), QString()) << "typing then deleting within 300 ms searches nothing";

    QTest::keyClicks(field, QStringLiteral("cat "));
    rig.clock->advance(299ms);
    EXPECT_EQ(rig.page->query(), QString());
    rig.clock->advance(1ms);
    EXPECT_EQ(rig.page->query(), QStringLiteral("cat"));
    EXPECT_TRUE(rig.page->tabs()->isHidden()) << "no strip while searching";
    EXPECT_FALSE(rig.page->grid()->partRect(QStringLiteral("found-sticker-0")).isEmpty());

    type(QStringLiteral("zzz"));
    rig.clock->advance(300ms);
    settle();
    bool noted = false;
    for (const auto& r : rig.page->grid()->rows()) noted = noted || r.text == QStringLiteral("No stickers found");
    EXPECT_TRUE(noted);
}

TEST(StickerPage, AddingATrendingPackGivesItASection) {
    PageRig rig;
    rig.service->addPack(fakePack("cats", 3, QStringLiteral("Cats")), false);
    rig.service->addPack(fakePack("own", 1, QStringLiteral("Own")), true);
    rig.service->server.catalog = {fakePack("cats", 0, QStringLiteral("Cats"))};
    rig.open();
    rig.click(QStringLiteral("add-pack-cats"));
    settle();
    EXPECT_EQ(rig.service->shelf.shelf.installed.front(), QStringLiteral("cats"));
    ASSERT_TRUE(rig.page->data().has_value());
    EXPECT_TRUE(rig.page->data()->trending.empty()) << "no longer among the trending packs";
    EXPECT_EQ(rig.page->data()->packs.front().name, QStringLiteral("cats"));
    EXPECT_EQ(rig.page->grid()->scrollOffset(), 0);
    EXPECT_GE(rig.page->offsetOf(QStringLiteral("cats")), 0);
}

TEST(StickerPage, PicturesOfEachKind) {
    PageRig rig;
    StickerPack pack = fakePack("k", 0);
    Sticker still = fakeSticker("k", "still");
    Sticker moving = fakeSticker("k", "tgs", QStringLiteral("😀"), StickerKind::animated);
    moving.mimeType = QStringLiteral("application/x-tgsticker");
    Sticker video = fakeSticker("k", "video", QStringLiteral("🎬"), StickerKind::video);
    video.animatedWebp = MediaFile{QStringLiteral("mxc://hs/webp"), QStringLiteral("image/webp"), {}, {}, {}};
    Sticker bare = fakeSticker("k", "bare", QStringLiteral("🙂"), StickerKind::video);
    Sticker lost = fakeSticker("k", "lost");
    Sticker liar = fakeSticker("k", "liar", QStringLiteral("🤥"), StickerKind::animated);
    pack.stickers = {still, moving, video, bare, lost, liar};
    rig.service->media.files[still.mxc] = pngBytes();
    rig.service->media.files[moving.mxc] = gzipOf(kLottieSample);
    rig.service->media.files[QStringLiteral("mxc://hs/webp")] = pngBytes();
    rig.service->media.files[liar.mxc] = QByteArray("\x1f\x8b garbage that claims gzip", 26);
    rig.service->addPack(pack, true);
    rig.open();
    for (int i = 0; i < 40 && rig.art->shown(moving) != StickerArt::Shown::animation; ++i) settle(2);
    settle();
    EXPECT_EQ(rig.art->shown(still), StickerArt::Shown::picture);
    EXPECT_EQ(rig.art->shown(moving), StickerArt::Shown::animation);
    EXPECT_EQ(rig.art->shown(video), StickerArt::Shown::picture) << "a video sticker shows its WebP";
    EXPECT_EQ(rig.art->shown(bare), StickerArt::Shown::emoji) << "without a WebP or thumbnail: the emoji";
    EXPECT_EQ(rig.art->shown(lost), StickerArt::Shown::broken);
    EXPECT_EQ(rig.art->shown(liar), StickerArt::Shown::broken) << "a file that is not what it says";
    EXPECT_EQ(std::count(rig.service->media.asked.begin(), rig.service->media.asked.end(), video.mxc), 0)
        << "video files are never fetched here";

    rig.page->grid()->viewport()->repaint();
    rig.clock->advance(StickerArt::kFrame);
    EXPECT_GE(rig.art->moving(), 1) << "the Lottie sticker moves while shown";
    rig.page->hide();
    EXPECT_FALSE(rig.art->running());
    rig.clock->advance(StickerArt::kFrame * 3);
    EXPECT_EQ(rig.art->moving(), 0) << "hidden, nothing moves";
}

TEST(StickerPage, APackOfTenThousandStickersIsLaidOutByRows) {
    PageRig rig;
    rig.service->addPack(fakePack("big", 10000), true);
    rig.open();
    const auto& rows = rig.page->grid()->rows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.kind == StickerGrid::Row::cells; }), 2000);
    rig.page->grid()->viewport()->repaint();
    settle();
    EXPECT_LT(rig.service->media.asked.size(), 100u) << "only the stickers in view are fetched";
}

} // namespace
} // namespace tolm::test
