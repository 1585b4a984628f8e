#include "features/media/message_pictures.h"

#include "data/chat_exception.h"
#include "features/chat/bubble_list_view.h"
#include "widgets/theme/theme.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/signalled.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

namespace tolm {
namespace message_pictures_cases {
namespace {

QByteArray pictureBytes(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the loop until the loads and decodes in flight have ended: the fake
// media answers on this thread, the decoder's answers are waited for.
bool settledPictures(MessagePictures& pictures) {
    return test::runUntilIdleWith([&] { pictures.awaitDecoder(); });
}

// Answers loadImage from a table; counts the calls.
class FakeMedia : public NotBuiltMedia {
public:
    std::map<QString, std::optional<QByteArray>> images;
    std::map<QString, int> calls;
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool, bool) override {
        ++calls[eventId];
        const auto it = images.find(eventId);
        if (it == images.end())
            throw ChatException(ChatError::network);
        co_return it->second;
    }
};

TEST(MessagePictures, LoadsOncePerEventWhenThePolicyAllowsAndDecodesAtTheDrawnSize) {
    FakeMedia media;
    media.images[QStringLiteral("$ok")] = pictureBytes(QSize(800, 600));
    media.images[QStringLiteral("$broken")] = QByteArray("not a picture");
    media.images[QStringLiteral("$none")] = std::nullopt;
    ByteCache cache(ByteCache::kThumbnails);
    MediaPolicy policy;
    MessagePictures pictures(media, cache, QStringLiteral("!room"), [&] { return policy; });
    QSignalSpy changed(&pictures, &MessagePictures::changed);

    // Photos that may not load by themselves wait for a tap.
    policy.downloadPhotos = false;
    EXPECT_FALSE(pictures.picture(QStringLiteral("$ok"), QSize(200, 150)));
    EXPECT_EQ(media.calls[QStringLiteral("$ok")], 0);
    policy.downloadPhotos = true;

    for (const char* id : {"$ok", "$broken", "$none", "$missing"}) {
        SCOPED_TRACE(id);
        const QString eventId = QString::fromLatin1(id);
        EXPECT_FALSE(pictures.picture(eventId, QSize(200, 150)));
        pictures.picture(eventId, QSize(200, 150));  // loading or loaded: no second load
        // The fake answers at once: the load has ended, and no decode it
        // set going has been answered yet.
        ASSERT_FALSE(pictures.loading(eventId));
        EXPECT_EQ(media.calls[eventId], 1);
    }
    // Pictures are decoded off the UI thread: the first ask draws the
    // placeholder and changed() tells when the picture is ready.
    EXPECT_FALSE(pictures.picture(QStringLiteral("$ok"), QSize(200, 150)));
    ASSERT_TRUE(settledPictures(pictures));
    ASSERT_FALSE(pictures.decoding(QStringLiteral("$ok"), QSize(200, 150)));
    const auto image = pictures.picture(QStringLiteral("$ok"), QSize(200, 150));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(200, 150));
    // Bytes that are no picture are kept but drawn as the placeholder.
    EXPECT_FALSE(pictures.picture(QStringLiteral("$broken"), QSize(200, 150)));
    ASSERT_TRUE(settledPictures(pictures));
    ASSERT_FALSE(pictures.decoding(QStringLiteral("$broken"), QSize(200, 150)));
    EXPECT_FALSE(pictures.picture(QStringLiteral("$broken"), QSize(200, 150)));
    EXPECT_FALSE(pictures.decoding(QStringLiteral("$broken"), QSize(200, 150)));  // not tried again
    // A failed load is not retried by itself; a tap retries it.
    EXPECT_TRUE(pictures.failed(QStringLiteral("$missing")));
    EXPECT_FALSE(pictures.picture(QStringLiteral("$missing"), QSize(200, 150)));
    EXPECT_EQ(media.calls[QStringLiteral("$missing")], 1);
    pictures.load(QStringLiteral("$missing"));
    ASSERT_TRUE(settledPictures(pictures));
    ASSERT_FALSE(pictures.loading(QStringLiteral("$missing")));
    EXPECT_EQ(media.calls[QStringLiteral("$missing")], 2);
    EXPECT_EQ(changed.count(), 3);  // $ok and $broken brought bytes; $ok's picture is ready
    EXPECT_FALSE(pictures.picture(QStringLiteral("$ok"), QSize(0, 0)));
}

TEST(MessagePictures, APictureKeptFromLoadingWaitsForATapAndSaysSo) {
    FakeMedia media;
    media.images[QStringLiteral("$ok")] = pictureBytes(QSize(80, 60));
    ByteCache cache(ByteCache::kThumbnails);
    MediaPolicy policy;
    policy.downloadPhotos = false;
    MessagePictures pictures(media, cache, QStringLiteral("!room"), [&] { return policy; });
    struct Case {
        const char* id;
        PictureWait afterTap;
    };
    const Case cases[] = {{"$ok", PictureWait::none}, {"$missing", PictureWait::failed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        pictures.picture(id, QSize(80, 60));
        EXPECT_EQ(pictures.waitOf(id), PictureWait::asking);
        pictures.load(id);
        ASSERT_TRUE(settledPictures(pictures));
        EXPECT_EQ(pictures.waitOf(id), c.afterTap);
    }
    // Photos that load by themselves wait for nothing; bytes held stay held.
    policy.downloadPhotos = true;
    EXPECT_EQ(pictures.waitOf(QStringLiteral("$new")), PictureWait::none);
    policy.downloadPhotos = false;
    EXPECT_EQ(pictures.waitOf(QStringLiteral("$ok")), PictureWait::none);
}

TEST(MessagePictures, TheFirstDecodeTellsThePicturesOwnShapeOnce) {
    FakeMedia media;
    ByteCache cache(ByteCache::kThumbnails);
    cache.put(QStringLiteral("$wide"), pictureBytes(QSize(300, 100)));
    MessagePictures pictures(media, cache, QStringLiteral("!room"), [] { return MediaPolicy{}; });
    QSignalSpy known(&pictures, &MessagePictures::shapeKnown);

    EXPECT_FALSE(pictures.shapeOf(QStringLiteral("$wide")));
    // Drawn as a square first, as a message without a size is.
    pictures.picture(QStringLiteral("$wide"), QSize(150, 150));
    ASSERT_TRUE(settledPictures(pictures));
    EXPECT_EQ(pictures.shapeOf(QStringLiteral("$wide")), QSize(300, 100));
    ASSERT_EQ(known.count(), 1);
    EXPECT_EQ(known.at(0).at(0).toString(), QStringLiteral("$wide"));
    // The row measured again asks at the new shape: no second report.
    pictures.picture(QStringLiteral("$wide"), QSize(300, 100));
    ASSERT_TRUE(settledPictures(pictures));
    EXPECT_EQ(known.count(), 1);
    // The shape outlives the decoded pictures, so a row coming back keeps it.
    pictures.release(QStringLiteral("$wide"));
    EXPECT_EQ(pictures.shapeOf(QStringLiteral("$wide")), QSize(300, 100));
}

TEST(MessagePictures, ADecodeForARowThatLeftTheViewIsDropped) {
    FakeMedia media;
    ByteCache cache(ByteCache::kThumbnails);
    cache.put(QStringLiteral("$a"), pictureBytes(QSize(640, 480)));
    MessagePictures pictures(media, cache, QStringLiteral("!room"), [] { return MediaPolicy{}; });
    QSignalSpy changed(&pictures, &MessagePictures::changed);
    const QSize size(320, 240);

    EXPECT_FALSE(pictures.picture(QStringLiteral("$a"), size));
    EXPECT_TRUE(pictures.decoding(QStringLiteral("$a"), size));
    pictures.picture(QStringLiteral("$a"), size);  // one decode per key
    pictures.release(QStringLiteral("$a"));
    ASSERT_TRUE(settledPictures(pictures));
    ASSERT_FALSE(pictures.decoding(QStringLiteral("$a"), size));
    EXPECT_EQ(changed.count(), 0);
    // Back in view, it is decoded again and drawn.
    EXPECT_FALSE(pictures.picture(QStringLiteral("$a"), size));
    ASSERT_TRUE(test::signalled(changed, 1));
    const auto image = pictures.picture(QStringLiteral("$a"), size);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), size);
    EXPECT_EQ(media.calls.size(), 0u);  // the bytes were cached: nothing was fetched

    // A picture that outlives its owner's decode is answered to nobody.
    {
        MessagePictures gone(media, cache, QStringLiteral("!room"), [] { return MediaPolicy{}; });
        gone.picture(QStringLiteral("$a"), QSize(64, 48));
    }
    test::deliverPosted();  // its decoding thread has ended: the answer is in the queue, if any
}

TEST(MessagePictures, AReleasedMessageLetsGoOfItsDecodedPictureAndDecodesAgainFromTheBytesItKept) {
    FakeMedia media;
    media.images[QStringLiteral("$ok")] = pictureBytes(QSize(400, 300));
    ByteCache cache(ByteCache::kThumbnails);
    MessagePictures pictures(media, cache, QStringLiteral("!room"), [] { return MediaPolicy{}; });
    pictures.picture(QStringLiteral("$ok"), QSize(200, 150));
    ASSERT_TRUE(settledPictures(pictures));
    pictures.picture(QStringLiteral("$ok"), QSize(200, 150));
    ASSERT_TRUE(settledPictures(pictures));
    ASSERT_TRUE(pictures.picture(QStringLiteral("$ok"), QSize(200, 150)));
    EXPECT_TRUE(pictures.holds(QStringLiteral("$ok")));

    pictures.release(QStringLiteral("$ok"));
    EXPECT_FALSE(pictures.holds(QStringLiteral("$ok"))) << "its decoded frame is let go";
    EXPECT_FALSE(pictures.picture(QStringLiteral("$ok"), QSize(200, 150))) << "asked again: decoding";
    ASSERT_TRUE(settledPictures(pictures));
    EXPECT_TRUE(pictures.picture(QStringLiteral("$ok"), QSize(200, 150)));
    EXPECT_EQ(media.calls[QStringLiteral("$ok")], 1) << "from the byte cache, not the server";
}

// A chat of photos between short texts, painted as the screen paints it.
struct PhotoScroll {
    static constexpr int kPhotos = 40;
    FakeMedia media;
    ByteCache cache{ByteCache::kThumbnails};
    MessagePictures pictures{media, cache, QStringLiteral("!room"), [] { return MediaPolicy{}; }};
    ThemeScope scope{Theme::light(true)};
    bubble::BubbleListView* list = new bubble::BubbleListView(&scope);
    QImage frame{600, 400, QImage::Format_ARGB32_Premultiplied};

    PhotoScroll() {
        scope.resize(600, 400);
        list->resize(600, 400);
        list->setWindowSize(QSizeF(1200, 800));
        const QByteArray bytes = pictureBytes(QSize(320, 240));
        for (int i = 0; i < kPhotos; ++i) {
            ChatMessage m;
            m.id = QStringLiteral("$p%1").arg(i);
            m.senderId = QStringLiteral("@ann:vantor.chat");
            m.kind = MessageKind::image;
            m.status = MessageStatus::read;
            m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
            m.attachment = Attachment{};
            m.attachment->width = 320;
            m.attachment->height = 240;
            media.images[m.id] = bytes;
            list->addMessage({m}, bubble::RunFlags{});
        }
        list->setPictures([this](const QString& id, QSize size) { return pictures.picture(id, size); },
                          [this](const QString& id) { pictures.release(id); });
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    // One frame: the view paints, then what it asked for loads and decodes.
    void paint() {
        QPainter p(&frame);
        list->viewport()->render(&p);
        p.end();
        settledPictures(pictures);
    }
    // The photos whose rows show in the view now.
    std::vector<QString> inView() const {
        std::vector<QString> out;
        const double top = list->verticalScrollBar()->value();
        const double bottom = top + list->viewport()->height();
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            const double rowTop = list->rowTop(i);
            const double rowBottom = i + 1 < list->rowCount() ? list->rowTop(i + 1) : rowTop + 1;
            if (rowBottom > top && rowTop < bottom)
                if (const bubble::MessageRow* row = list->messageRowAt(i)) out.push_back(row->message().id);
        }
        return out;
    }
    int held() const {
        int n = 0;
        for (int i = 0; i < kPhotos; ++i) n += pictures.holds(QStringLiteral("$p%1").arg(i)) ? 1 : 0;
        return n;
    }
};

TEST(MessagePictures, RowsWellOutOfViewDropTheirPicturesAndScrollingBackShowsThemWithoutAPlaceholder) {
    PhotoScroll chat;
    chat.paint();
    chat.paint();
    const std::vector<QString> top = chat.inView();
    ASSERT_FALSE(top.empty());
    for (const QString& id : top) EXPECT_TRUE(chat.pictures.holds(id)) << id.toStdString();
    // Down to the newest, a fling at a time: far rows let go as the view passes.
    QScrollBar* bar = chat.list->verticalScrollBar();
    int most = 0;
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 120);
        chat.paint();
        most = std::max(most, chat.held());
    }
    for (const QString& id : top) EXPECT_FALSE(chat.pictures.holds(id)) << "dropped: " << id.toStdString();
    EXPECT_LT(most, PhotoScroll::kPhotos / 2) << "only the rows near the view hold pictures";
    const int loads = chat.media.calls[top.front()];
    // And back up: every photo that comes into view was decoded while it was near.
    while (bar->value() > 0) {
        bar->setValue(bar->value() - 120);
        for (const QString& id : chat.inView()) EXPECT_TRUE(chat.pictures.holds(id)) << "a placeholder for " << id.toStdString();
        chat.paint();
    }
    for (const QString& id : top) EXPECT_TRUE(chat.pictures.holds(id));
    EXPECT_EQ(chat.media.calls[top.front()], loads) << "decoded again from the bytes kept, not fetched";
}

} // namespace
} // namespace message_pictures_cases
} // namespace tolm
