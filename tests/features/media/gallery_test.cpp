// The device gallery's own threads: thumbnails asked together, decoding,
// and a gallery that goes while its work runs.

#include "features/media/gallery.h"

#include "base/task_scope.h"
#include "support/run_task.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolm::test::gallery_cases {
namespace {

// Hues go up by 30 degrees, so twelve photos all differ in colour and the thirteenth would repeat
// the first. The shape is 3 to 2, so a square thumbnail cannot come from plain scaling that keeps
// the proportions.
void writePhotos(const QTemporaryDir& dir, int count) {
    for (int i = 0; i < count; ++i) {
        QImage photo(600, 400, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
        ASSERT_TRUE(photo.save(dir.filePath(QStringLiteral("photo-%1.jpg").arg(i))));
    }
}

// The items are taken by value to stay in the coroutine's frame across the awaits; the gallery is
// only referred to and must outlive the task.
QCoro::Task<std::vector<std::optional<QImage>>> thumbnailsOfAll(Gallery& gallery, std::vector<GalleryItem> items,
                                                                int side) {
    // All asked before any is awaited, as a grid of tiles does.
    std::vector<QCoro::Task<std::optional<QByteArray>>> asked;
    for (const GalleryItem& item : items) asked.push_back(gallery.thumbnail(item, side));
    std::vector<std::optional<QImage>> out;
    for (auto& task : asked) {
        std::optional<QByteArray> bytes = co_await std::move(task);
        // A missing thumbnail still takes a place in the result, so thumbs[i] always belongs to
        // items[i].
        if (!bytes) {
            out.emplace_back();
            continue;
        }
        auto decoding = gallery.decode(std::move(*bytes));
        out.push_back(co_await std::move(decoding));
    }
    co_return out;
}

TEST(GalleryThreads, ThumbnailsAskedTogetherAllArriveDecodedAtTheirSide) {
    QTemporaryDir dir;
    writePhotos(dir, 12);
    PhotoManagerGallery gallery({dir.path()}, 3);
    const std::vector<GalleryItem> items = run(gallery.recent(0));
    ASSERT_EQ(items.size(), 12u);
    // A copy of a real item with the path of a file that does not exist. It is added last, so the
    // real ones keep indexes 0 to 11.
    GalleryItem gone = items.front();
    gone.id = dir.filePath(QStringLiteral("removed.jpg"));
    std::vector<GalleryItem> asked = items;
    asked.push_back(gone);
    const auto thumbs = run(thumbnailsOfAll(gallery, asked, 32));
    ASSERT_EQ(thumbs.size(), 13u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_TRUE(thumbs[i]) << "thumbnail " << i;
        EXPECT_EQ(thumbs[i]->size(), QSize(32, 32));
    }
    EXPECT_FALSE(thumbs.back()) << "a file that is gone has no thumbnail";
}

TEST(GalleryThreads, BytesThatAreNoPictureDecodeToNothing) {
    PhotoManagerGallery gallery({}, 2);
    EXPECT_FALSE(run(gallery.decode(QByteArray("not a picture"))));
    EXPECT_FALSE(run(gallery.decode(QByteArray())));
}

TEST(GalleryThreads, AListingThatEndsAfterTheGalleryWentStops) {
    QTemporaryDir dir;
    writePhotos(dir, 3);
    // Held by pointer so that the test can destroy the gallery while the listing task is still
    // alive.
    auto gallery = std::make_unique<PhotoManagerGallery>(QStringList{dir.path()}, 1);
    auto listing = gallery->recent(0);  // waits on the gallery's thread
    gallery.reset();                    // its thread finishes the listing first
    // Awaiting the orphaned task has to end in TaskCancelled, which run passes on to the caller,
    // and not in an empty or partial list.
    EXPECT_THROW(run(std::move(listing)), TaskCancelled) << "the listing wrote into a gallery that is gone";
}

} // namespace
} // namespace tolm::test::gallery_cases
