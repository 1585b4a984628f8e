// Story stills: decoded at the size drawn (covering it, centred), refused
// when they are no picture, made off the UI thread into a cache that keeps
// no more than its bytes, and made again from the kept bytes without asking
// the bridge once more.

#include "features/stories/story_stills.h"

#include "story_ops_rig.h"
#include "support/png_bytes.h"

#include <QBuffer>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

QByteArray stillsPng(QSize size, QColor colour = Qt::blue) { return solidPng(size, colour); }

TEST(StoryStills, DecodedAtTheSizeDrawn) {
    const struct {
        const char* name;
        QByteArray bytes;
        QSize pixels;
        QSize want;
    } cases[] = {
        {"scaled down to cover", stillsPng({90, 160}), {45, 80}, {45, 80}},
        {"cropped to another shape", stillsPng({90, 160}), {30, 30}, {30, 30}},
        {"a small still fills its box", stillsPng({9, 16}), {45, 80}, {45, 80}},
        {"no picture", QByteArray("not a picture"), {30, 30}, {}},
        {"no box", stillsPng({9, 16}), {}, {}},
    };
    for (const auto& c : cases) {
        const QImage image = decodeStoryStill(c.bytes, c.pixels);
        EXPECT_EQ(image.isNull(), c.want.isEmpty()) << c.name;
        if (!image.isNull()) { EXPECT_EQ(image.size(), c.want) << c.name; }
    }
}

struct StillsRig {
    StoryServiceRig bridge;
    std::unique_ptr<StoryLoads> loads = std::make_unique<StoryLoads>(&bridge.container());
    std::unique_ptr<StoryStills> stills;
    int changed = 0;

    explicit StillsRig(qint64 bytes = StoryStills::kDecodedBytes)
        : stills(std::make_unique<StoryStills>(*loads, bytes)) {
        stills->changed = [this] { ++changed; };
    }
    std::optional<QImage> settled(const StoryLoadKey& key, QSize pixels) {
        for (int i = 0; i < 20; ++i) {
            auto still = stills->still(key, pixels);
            if (still && still->size() == pixels) return still;
            stills->awaitDecoder();
            QCoreApplication::processEvents();
        }
        return stills->still(key, pixels);
    }
};

TEST(StoryStills, TheCacheKeepsNoMoreThanItsBytesAndMakesAgainWithoutAsking) {
    // Room for two 30 x 30 stills of four bytes a pixel.
    StillsRig rig(2 * 30 * 30 * 4);
    for (std::int64_t id = 1; id <= 3; ++id) rig.bridge.ops().thumbs[id] = stillsPng({90, 160});
    for (std::int64_t id = 1; id <= 3; ++id) ASSERT_TRUE(rig.settled({9, id, std::nullopt}, {30, 30})) << id;
    EXPECT_EQ(rig.changed, 3);
    // The first went; a miss starts its decode again, from bytes already had.
    EXPECT_FALSE(rig.stills->still({9, 1, std::nullopt}, {30, 30}));
    EXPECT_TRUE(rig.stills->decoding({9, 1, std::nullopt}, {30, 30}));
    EXPECT_TRUE(rig.settled({9, 1, std::nullopt}, {30, 30}));
    EXPECT_EQ(rig.bridge.ops().count("thumb"), 3);
}

TEST(StoryStills, AReleasedStoryIsDecodedAgainOnReturn) {
    StillsRig rig;
    rig.bridge.ops().thumbs[1] = stillsPng({90, 160});
    const StoryLoadKey key{9, 1, QStringLiteral("L")};
    ASSERT_TRUE(rig.settled(key, {30, 30}));
    rig.stills->release(key);
    EXPECT_FALSE(rig.stills->still(key, {30, 30}));
    EXPECT_TRUE(rig.settled(key, {30, 30}));
    EXPECT_EQ(rig.bridge.ops().count("thumb"), 1);
}

TEST(StoryStills, ABrokenStillIsNotDecodedTwice) {
    StillsRig rig;
    rig.bridge.ops().thumbs[1] = QByteArray("not a picture");
    const StoryLoadKey key{9, 1, std::nullopt};
    EXPECT_FALSE(rig.settled(key, {30, 30}));
    EXPECT_FALSE(rig.stills->decoding(key, {30, 30}));
    EXPECT_FALSE(rig.stills->still(key, {30, 30}));
    EXPECT_FALSE(rig.stills->decoding(key, {30, 30}));
    EXPECT_EQ(rig.changed, 0);
}

} // namespace
} // namespace tolm::test
