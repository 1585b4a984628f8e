/*
 * Drives the image viewer through a real window, with a fake chat service, clock and video engine
 * behind it. Each test fills the fake service, opens the viewer through the rig, waits for it to
 * stop being busy, then steps the fake clock and checks widgets, signals and the calls the service
 * recorded. Downloads and decoding finish in real time, so those waits run the event loop; fades,
 * paging and timeouts move with the fake clock. Playback and opener must be set on the rig before
 * the viewer opens, because they are handed over at that moment. Video tests act as the player:
 * they edit its report or call its methods and watch the controls react.
 */
#include "features/media/viewer_screen.h"

#include "features/media/media_slots.h"
#include "features/media/viewer_video.h"
#include "base/completion.h"
#include "support/fake_clock.h"
#include "support/fake_video_engine.h"
#include "support/not_built.h"
#include "widgets/animation_ticker.h"
#include "widgets/snack_bar.h"
#include "support/png_bytes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QApplication>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>

using namespace std::chrono_literals;

namespace tolm {
namespace viewer_screen_cases {
namespace {

// The fake service ignores the chat id in its calls, so one room serves every test.
const QString kRoom = QStringLiteral("!room:vantor.chat");

// JPEG does not keep colours exactly, so tests that look for such a picture on screen compare with
// a tolerance.
QByteArray jpegOf(QSize size, QColor colour) { return test::solidPicture(size, colour, "JPEG"); }

// A bitmap header that names 60000 x 60000 pixels, followed by a few bytes.
QByteArray hugeHeaderBytes() {
    // The 54 bytes of the headers plus 8 bytes of pixels. At 24 bits a pixel, the named size would
    // need 60000 x 60000 x 3 bytes, about 10.8 GB, so a decoder that trusted the header would try
    // to allocate that much from 62 bytes of input.
    QByteArray bytes(54 + 8, '\0');
    // Bitmap headers are little-endian whatever the machine, hence the explicit conversion.
    auto put32 = [&](int at, quint32 value) { qToLittleEndian<quint32>(value, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, quint32(bytes.size()));
    // The pixels start right after the 14-byte file header and the 40-byte info header, 54 bytes
    // in. With these fields right, the header reads as a proper bitmap and the size is what has to
    // be refused.
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes;
}

// Makes a picture message whose id and time follow from n: photo(1) is "$p1", sent at 09:01. A
// higher n is thus a later message, which the tests on paging and counting rely on. The attachment
// has no width or height unless a test adds them.
ChatMessagePtr photo(int n, QString caption = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$p%1").arg(n);
    m->kind = MessageKind::image;
    m->senderId = QStringLiteral("@ann:vantor.chat");
    m->senderName = QStringLiteral("Ann");
    m->text = std::move(caption);
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
    m->attachment = Attachment{};
    // The name climbs out of its folder on purpose: the save test expects "holiday 1.jpg" inside
    // the downloads folder.
    m->attachment->name = QStringLiteral("../../holiday %1.jpg").arg(n);
    m->attachment->mimeType = QStringLiteral("image/jpeg");
    return m;
}

// The chat service the viewer talks to, with answers set by the test and calls written to lists.
// One object plays several roles of the service, and its bases cover the calls that are not
// overridden here. Answers are read when a call runs, so a test may change the public fields
// between two calls.
class FakeViewerChat final : public NotBuiltTimeline,
                             public NotBuiltMedia,
                             public NotBuiltSharedMedia,
                             public NotBuiltVideoStream,
                             public NotBuiltChatService {
public:
    // streams: the service offers stream addresses of videos.
    explicit FakeViewerChat(bool streams = false) {
        Answers answers;
        answers.timeline = this;
        answers.media = this;
        answers.sharedMedia = this;
        // Left unset, the service has no stream role at all. That differs from a service with the
        // role whose answer is empty, which the stream test covers with its "no stream" case.
        if (streams) answers.videoStreams = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<VideoStream>> videoStream(QString, QString eventId) override {
        // Noted before the answer, so an ask that finds no stream is recorded too.
        streamsAsked << eventId;
        std::optional<VideoStream> out = stream;
        co_return out;
    }
    // Empty unless a test sets it, which means no copy is on disk and the viewer has to stream or
    // download.
    QCoro::Task<std::optional<QString>> cachedAttachment(QString, QString) override {
        std::optional<QString> out = cached;
        co_return out;
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return feed; }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool full, bool) override {
        // Logged before the lookup, so a picture the service lacks still counts as asked for. An
        // entry reads "$p1 full" or "$p1 small".
        asked << eventId + (full ? QStringLiteral(" full") : QStringLiteral(" small"));
        const auto& table = full ? fulls : smalls;
        const auto it = table.find(eventId);
        // A missing entry answers with no bytes, which is not the same as bytes that fail to
        // decode: the first leaves a spinner, the second gives the broken mark.
        if (it == table.end()) co_return std::nullopt;
        std::optional<QByteArray> bytes = it->second;  // co_return would move the table's copy away
        co_return bytes;
    }
    // Notes the id and keeps the progress callback before it waits, so a test can take a set
    // callback as the sign that the download has begun. With no hold it returns the path at once.
    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback onProgress) override {
        downloads << eventId;
        progress = std::move(onProgress);
        if (hold) {
            auto waiting = hold->wait();
            co_await std::move(waiting);
        }
        // The path is handed back as it is, without a look at the disk, so a test with the fake
        // engine can name a file it never writes.
        QString path = filePath;
        co_return path;
    }
    QCoro::Task<SharedPage> loadShared(QString, std::optional<QString> from, bool links) override {
        // The log shows where each read started: "newest" for the first page, then the token of
        // the page before, such as "t1".
        shared << from.value_or(QStringLiteral("newest")) + (links ? QStringLiteral(" links") : QString());
        // Pages come out in the order the test listed them, whatever token is asked for. Once they
        // run out, the answer is an empty page, which ends the history.
        SharedPage page = pages.empty() ? SharedPage{} : pages.front();
        if (!pages.empty()) pages.erase(pages.begin());
        co_return page;  // a local: moving it away is fine
    }
    void publish(MessageList list) { feed->emit(std::move(list)); }

    std::shared_ptr<MessageListFeed> feed = std::make_shared<MessageListFeed>(messageKey);
    std::map<QString, QByteArray> smalls, fulls;
    std::vector<SharedPage> pages;
    QStringList asked, downloads, shared, streamsAsked;
    // What each download answers with. Tests that save or play must set it before they trigger the
    // download.
    QString filePath;
    std::optional<VideoStream> stream;
    std::optional<QString> cached;
    // Set: a download waits until the test completes it.
    std::shared_ptr<Completion<void>> hold;
    // The callback of the latest download, which the test calls itself to report progress.
    ProgressCallback progress;
};

// Holds one viewer with the things it depends on. Members are destroyed in reverse order, so the
// window, and the viewer it owns as its child, goes before the engine, the service and the clock
// that the viewer uses.
class ViewerRig {
public:
    // The sizes expected in the tests come from this 1000 x 700 window. It is shown because child
    // widgets report themselves visible only under a visible window, and the messages are
    // published before any viewer exists.
    explicit ViewerRig(MessageList live, bool streams = false) : service(std::make_shared<FakeViewerChat>(streams)) {
        window.resize(1000, 700);
        window.show();
        service->publish(std::move(live));
    }
    // Copies the rig's playback and opener into the viewer's uses, so setting them after this call
    // has no effect on the viewer. Both are null by default.
    void open(QString at, std::function<void(ViewerAction, QString)> onAction = {},
              std::optional<QByteArray> preview = std::nullopt) {
        ImageViewerUses uses;
        uses.groups = ViewerGroups::of(service);
        uses.clock = clock;
        uses.ticker = ticker;
        uses.saver = saver;
        uses.playback = playback;
        uses.opener = opener;
        ImageViewerOpen open;
        open.chatId = kRoom;
        open.eventId = std::move(at);
        open.preview = std::move(preview);
        open.onAction = std::move(onAction);
        // The window is the parent and owns the viewer; the rig keeps only a guarded pointer.
        viewer = new ImageViewerScreen(uses, open, &window);
    }
    // Waits up to 10 seconds of real time while the event loop runs; the fake clock stands still
    // meanwhile. A viewer that has been deleted counts as settled. On a timeout the assertion
    // leaves only this function: the test is marked as failed but runs on.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer || !viewer->busy(); }, 10000));
    }
    // The label must exist and the viewer must be alive, since neither pointer is checked.
    QString text(const char* key) const { return viewer->findChild<QLabel*>(QLatin1String(key))->text(); }

    // Moves only when a test advances it. Anything timed, such as a fade, therefore stays at its
    // first step until then, and the tests can check values halfway.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    std::shared_ptr<FakeViewerChat> service;
    QTemporaryDir downloads;
    // Saves into a temporary folder that is removed with the rig. The function reads the folder
    // through the rig, so the saver must not be used after the rig is gone.
    std::shared_ptr<MediaSaver> saver = std::make_shared<DownloadsMediaSaver>(
        [this] { return std::optional<QString>(downloads.path()); });
    // Lists the players that are alive and the requests it was given, so tests can tell what was
    // opened from what still runs.
    std::shared_ptr<test::FakeVideoEngine> engine = std::make_shared<test::FakeVideoEngine>();
    std::shared_ptr<VideoPlayback> playback;  // none unless a test plays videos
    std::shared_ptr<FileOpener> opener;
    QWidget window;
    // Becomes null when the viewer is deleted, which is how a test sees that closing has really
    // finished.
    QPointer<ImageViewerScreen> viewer;
};

TEST(ImageViewer, ShowsThePreviewThenTheFullPictureDecodedOffTheUiThreadAtNoMoreThanTheWindow) {
    auto one = photo(1, QStringLiteral("Sunset"));
    ViewerRig rig(MessageList{photo(2), one});
    rig.service->fulls[one->id] = jpegOf(QSize(4000, 3000), Qt::blue);
    rig.open(one->id, {}, jpegOf(QSize(40, 30), Qt::red));
    // Nothing is decoded on the UI thread: the first frame is the spinner.
    EXPECT_EQ(rig.viewer->lookOf(one->id), ImageViewerScreen::PageLook::spinner);
    rig.settle();
    EXPECT_EQ(rig.viewer->lookOf(one->id), ImageViewerScreen::PageLook::picture);
    // The preview counted as the smaller copy; the full picture came next,
    // fitted into the window's size rounded up to multiples of 256.
    EXPECT_FALSE(rig.service->asked.contains(one->id + QStringLiteral(" small")));
    EXPECT_TRUE(rig.service->asked.contains(one->id + QStringLiteral(" full")));
    // The window's 1000 x 700 rounds up to 1024 x 768. A picture of 4000 x 3000 has the same 4:3
    // shape, so it can fill that box; the lower bound of 900 makes sure it was not decoded much
    // smaller than the window needs.
    const auto size = rig.viewer->pictureSize(one->id);
    ASSERT_TRUE(size);
    EXPECT_LE(size->width(), 1024);
    EXPECT_LE(size->height(), 768);
    EXPECT_GT(size->width(), 900);
    EXPECT_EQ(rig.text("viewer-name"), QStringLiteral("Ann"));
    EXPECT_EQ(rig.text("viewer-caption"), QStringLiteral("Sunset"));
    EXPECT_TRUE(rig.text("viewer-date").endsWith(QStringLiteral(", 09:01")));
    // The history has nothing older: the counter shows.
    EXPECT_EQ(rig.text("viewer-counter"), QStringLiteral("1 of 2"));
}

// The middle message is opened so that its neighbours on both sides are loaded as well, and three
// outcomes can be checked from one viewer.
TEST(ImageViewer, BytesThatAreNoPictureOrNameTooManyPixelsShowTheBrokenMark) {
    auto bomb = photo(1);
    auto junk = photo(2);
    auto nothing = photo(3);
    ViewerRig rig(MessageList{nothing, junk, bomb});
    // Both copies are oversized, so neither the smaller nor the full one can give the page a
    // picture.
    rig.service->smalls[bomb->id] = hugeHeaderBytes();
    rig.service->fulls[bomb->id] = hugeHeaderBytes();
    rig.service->fulls[junk->id] = QByteArray("this is not a picture at all");
    rig.open(junk->id);
    rig.settle();
    EXPECT_EQ(rig.viewer->lookOf(junk->id), ImageViewerScreen::PageLook::broken);
    EXPECT_EQ(rig.viewer->lookOf(bomb->id), ImageViewerScreen::PageLook::broken);
    EXPECT_FALSE(rig.viewer->pictureSize(bomb->id));
    // No bytes at all: the spinner stays.
    EXPECT_EQ(rig.viewer->lookOf(nothing->id), ImageViewerScreen::PageLook::spinner);
}

TEST(ImageViewer, KeysPageThroughTheChatAndOnlyThePagesNearTheScreenAreHeld) {
    MessageList live;
    // Pushing to the front puts the latest message first in the list.
    for (int n = 1; n <= 12; ++n) live.push_front(photo(n));
    ViewerRig rig(live);
    for (int n = 1; n <= 12; ++n) rig.service->fulls[QStringLiteral("$p%1").arg(n)] = jpegOf(QSize(64, 48), Qt::green);
    rig.open(QStringLiteral("$p6"));
    rig.settle();
    EXPECT_EQ(rig.viewer->current(), QStringLiteral("$p6"));
    QTest::keyClick(rig.viewer, Qt::Key_Right);
    // Turning a page is animated. The clock has to pass the end of the slide before the new page
    // counts as the current one.
    rig.clock->advance(300ms);
    EXPECT_EQ(rig.viewer->current(), QStringLiteral("$p7"));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(rig.viewer, Qt::Key_Left);
        rig.clock->advance(300ms);
        rig.settle();
        // Three pages are the current one and a neighbour on each side. The check runs after every
        // turn, because pages that were left behind without being dropped would show up only after
        // some paging.
        EXPECT_LE(rig.viewer->heldPages(), 3u);
    }
    EXPECT_EQ(rig.viewer->current(), QStringLiteral("$p4"));
    // The arrows of the desktop do the same; the first item's points nowhere.
    EXPECT_TRUE(rig.viewer->findChild<QWidget*>(QStringLiteral("viewer-prev"))->isEnabled());
    QSignalSpy closed(rig.viewer.data(), &ImageViewerScreen::closed);
    QTest::keyClick(rig.viewer, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

TEST(ImageViewer, FadesInAndOutOver200MsAndItsBarsFadeWhenATapShowsOrHidesThem) {
    auto one = photo(1, QStringLiteral("Lake"));
    ViewerRig rig(MessageList{photo(2), one});
    rig.open(one->id);
    auto* close = rig.viewer->findChild<QWidget*>(QStringLiteral("viewer-close"));
    // No time has passed on the fake clock, so the fade is still at its start.
    EXPECT_DOUBLE_EQ(rig.viewer->shownOpacity(), 0);
    rig.clock->advance(100ms);
    EXPECT_NEAR(rig.viewer->shownOpacity(), 0.5, 0.1);
    // 220 ms in total, a little past the 200 ms of the fade, so the end value is exact.
    rig.clock->advance(120ms);
    EXPECT_DOUBLE_EQ(rig.viewer->shownOpacity(), 1);
    EXPECT_FALSE(rig.viewer->fading());
    EXPECT_DOUBLE_EQ(rig.viewer->barsOpacity(), 1);

    // A tap hides the bars: at once they let the pointer through, and fade.
    QTest::mouseClick(rig.viewer, Qt::LeftButton, {}, QPoint(500, 350));
    // A single tap counts only once no second click can turn it into a double click. The bars'
    // fade starts from here, so the 100 ms below is its middle.
    rig.clock->advance(std::chrono::milliseconds(QApplication::doubleClickInterval()));
    EXPECT_FALSE(rig.viewer->barsShown());
    EXPECT_TRUE(close->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(close->isVisible());
    rig.clock->advance(100ms);
    EXPECT_NEAR(rig.viewer->barsOpacity(), 0.5, 0.1);
    EXPECT_TRUE(close->isVisible());
    rig.clock->advance(120ms);
    EXPECT_DOUBLE_EQ(rig.viewer->barsOpacity(), 0);
    EXPECT_FALSE(close->isVisible());
    // The next tap brings them back the same way.
    QTest::mouseClick(rig.viewer, Qt::LeftButton, {}, QPoint(500, 350));
    rig.clock->advance(std::chrono::milliseconds(QApplication::doubleClickInterval()));
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(close->testAttribute(Qt::WA_TransparentForMouseEvents));
    rig.clock->advance(220ms);
    EXPECT_DOUBLE_EQ(rig.viewer->barsOpacity(), 1);

    // Closing hands the chat back at once and fades the viewer out.
    QSignalSpy closed(rig.viewer.data(), &ImageViewerScreen::closed);
    QTest::keyClick(rig.viewer, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // The signal is out, but the viewer must live on to paint its fade. Until then it lets the
    // mouse through to the chat beneath.
    ASSERT_TRUE(rig.viewer);
    EXPECT_TRUE(rig.viewer->testAttribute(Qt::WA_TransparentForMouseEvents));
    rig.clock->advance(100ms);
    ASSERT_TRUE(rig.viewer);
    EXPECT_NEAR(rig.viewer->shownOpacity(), 0.5, 0.1);
    rig.clock->advance(120ms);
    // Deferred deletes run from an event loop and none is running here, so they are sent by hand.
    // Without this the guarded pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rig.viewer);
    // The end of the fade must not report the closing a second time.
    EXPECT_EQ(closed.count(), 1);
}

// A touchpad's pinch as the window system tells it: a begin, zoom steps, an end.
void pinchOn(QWidget* widget, QPointF at, std::vector<double> steps) {
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, device, 2, at, at, widget->mapToGlobal(at), value, QPointF());
        QCoreApplication::sendEvent(widget, &event);
    };
    send(Qt::BeginNativeGesture, 0);
    for (double step : steps) send(Qt::ZoomNativeGesture, step);
    send(Qt::EndNativeGesture, 0);
}

TEST(ImageViewer, APinchZoomsThePictureAboutTheFingersWithinOneToThreeAndABarePinchSnapsBack) {
    auto one = photo(1);
    auto video = std::make_shared<ChatMessage>(*photo(2));
    video->kind = MessageKind::video;
    const ChatMessagePtr clip = video;
    ViewerRig rig(MessageList{clip, one});
    rig.service->fulls[one->id] = jpegOf(QSize(800, 600), Qt::green);
    rig.open(one->id);
    rig.settle();
    // The steps multiply: 1 x 1.5 x 1.2 = 1.8. Adding them would give 1.7.
    pinchOn(rig.viewer, QPointF(500, 350), {0.5, 0.2});
    EXPECT_NEAR(rig.viewer->pager().scale(), 1.8, 1e-9);
    EXPECT_TRUE(rig.viewer->pager().zoomed());
    // Zooming in past three stops there; pinching out again stops at one.
    pinchOn(rig.viewer, QPointF(500, 350), {1.0, 1.0});
    EXPECT_DOUBLE_EQ(rig.viewer->pager().scale(), 3);
    // 3 x 0.1 would be 0.3, below the smallest scale, so the result is held at one.
    pinchOn(rig.viewer, QPointF(500, 350), {-0.9});
    EXPECT_DOUBLE_EQ(rig.viewer->pager().scale(), 1);
    // A pinch that ends hardly zoomed snaps back to exactly one, unpanned.
    pinchOn(rig.viewer, QPointF(700, 200), {0.0005});
    EXPECT_DOUBLE_EQ(rig.viewer->pager().scale(), 1);
    EXPECT_EQ(rig.viewer->pager().pan(), QPointF());
    // A video page takes no pinch.
    QTest::keyClick(rig.viewer, Qt::Key_Right);
    rig.clock->advance(300ms);
    ASSERT_EQ(rig.viewer->current(), clip->id);
    pinchOn(rig.viewer, QPointF(500, 350), {0.5});
    EXPECT_DOUBLE_EQ(rig.viewer->pager().scale(), 1);
}

TEST(ImageViewer, TwoFingersOnATouchScreenPinchThePicture) {
    auto one = photo(1);
    ViewerRig rig(MessageList{one});
    rig.service->fulls[one->id] = jpegOf(QSize(800, 600), Qt::green);
    rig.open(one->id);
    rig.settle();
    QPointingDevice* screen = QTest::createTouchDevice();
    // The fingers move apart from 100 px to 200 px; the scale counts from
    // the first movement, when the pinch is recognised (120 px apart).
    QTest::touchEvent(rig.viewer, screen).press(0, QPoint(450, 350)).press(1, QPoint(550, 350));
    for (int step = 1; step <= 5; ++step)
        QTest::touchEvent(rig.viewer, screen).move(0, QPoint(450 - 10 * step, 350)).move(1, QPoint(550 + 10 * step, 350));
    QTest::touchEvent(rig.viewer, screen).release(0, QPoint(400, 350)).release(1, QPoint(600, 350));
    EXPECT_NEAR(rig.viewer->pager().scale(), 200.0 / 120.0, 0.05);
    EXPECT_TRUE(rig.viewer->pager().zoomed());
    // The first finger moved no page meanwhile.
    EXPECT_EQ(rig.viewer->pager().dx(), 0);
    EXPECT_EQ(rig.viewer->pager().down(), 0);
}

TEST(ImageViewerMenu, EachEntryShowsItsOwnIconOfTheIconSet) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"speed", "speed"},   {"save", "save_alt"},           {"showInChat", "visibility"},
        {"reply", "reply"},   {"share", "share"},             {"delete", "delete_outline"},
        {"saveAs", "folder"}, {"copy", "content_copy"},       {"forward", "forward"},
    };
    // The key is printed on a failure, since the loop checks the entries on one source line.
    for (const auto& [key, icon] : cases) EXPECT_EQ(glyphName(viewerMenuGlyph(key)), icon) << key.toStdString();
}

TEST(ImageViewer, AtTheOldestPhotoItReadsHistoryUntilFourOlderAreKnownAndShowsTheCounterAtTheEnd) {
    auto newest = photo(20);
    ViewerRig rig(MessageList{newest});
    SharedPage first;
    // One photo is open and this page makes two older ones known, fewer than four, so the viewer
    // has to read on from "t1".
    first.items = {photo(19), photo(18)};
    first.next = QStringLiteral("t1");
    SharedPage second;
    // Now five older ones are known. This page names no next one, so the history is at its end and
    // the total of 6 is final, which lets the counter show.
    second.items = {photo(17), photo(16), photo(15)};
    rig.service->pages = {first, second};
    rig.open(newest->id);
    rig.settle();
    EXPECT_EQ(rig.service->shared, (QStringList{"newest", "t1"}));
    EXPECT_EQ(rig.viewer->set().length(), 6);
    // Positions run from the oldest to the newest, so the photo that was opened stands last,
    // although it was the first one known.
    EXPECT_EQ(rig.viewer->set().indexOf(newest->id), 5);
    EXPECT_EQ(rig.text("viewer-counter"), QStringLiteral("6 of 6"));
}

TEST(ImageViewer, TheMenuOffersChatActionsOnlyWithACallbackAndHandsThemBackAfterClosing) {
    auto one = photo(1);
    {
        ViewerRig rig(MessageList{one});
        rig.open(one->id);
        // With no callback there is nobody to carry out a chat action, so only the entry that the
        // viewer handles by itself remains.
        EXPECT_EQ(rig.viewer->menuKeys(), (QStringList{"save"}));  // the desktop saver cannot share
    }
    std::vector<std::pair<ViewerAction, QString>> actions;
    bool closedFirst = false;
    ViewerRig rig(MessageList{one});
    rig.open(one->id, [&](ViewerAction action, QString id) {
        // Read inside the callback, because only there can the order be seen: the viewer must
        // already be closing when the action arrives. The object still exists at that point, as it
        // fades out first.
        closedFirst = rig.viewer && rig.viewer->closing();
        actions.emplace_back(action, id);
    });
    EXPECT_EQ(rig.viewer->menuKeys(), (QStringList{"save", "showInChat", "reply", "forward", "delete"}));
    // Answers for the user, so the click below does not open a real popup that would wait for
    // input.
    rig.viewer->setMenuChooser([](const QStringList&) { return std::optional<QString>(QStringLiteral("reply")); });
    rig.viewer->findChild<QAbstractButton*>(QStringLiteral("viewer-menu"))->click();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, ViewerAction::reply);
    EXPECT_EQ(actions[0].second, one->id);
    EXPECT_TRUE(closedFirst);
}

// The menu of the top bar's right end opens under its button, its right
// edge on the button's, and stays inside the window.
TEST(ImageViewer, TheMenuOpensUnderItsButtonAlignedToItsRightEdgeInsideTheWindow) {
    auto one = photo(1);
    ViewerRig rig(MessageList{one});
    // Resized before the viewer opens, so the menu is checked in a smaller window than the other
    // tests use.
    rig.window.resize(640, 480);
    rig.open(one->id);
    rig.settle();
    rig.clock->advance(220ms);
    auto* button = rig.viewer->findChild<QAbstractButton*>(QStringLiteral("viewer-menu"));
    ASSERT_NE(button, nullptr);
    QRect shownAt;
    // Queued before the click, because an open menu runs its own event loop and the click does not
    // return until the menu closes. The timer fires inside that loop, notes where the popup is and
    // closes it; without it the test would hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shownAt = popup->geometry();
            popup->close();
        }
    });
    button->click();
    ASSERT_FALSE(shownAt.isNull()) << "the menu opened";
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect window(rig.window.mapToGlobal(QPoint(0, 0)), rig.window.size());
    // A QRect's bottom is its last row, top + height - 1. The menu starts on the row after it,
    // with no gap and no overlap.
    EXPECT_EQ(shownAt.top(), anchor.bottom() + 1);
    EXPECT_EQ(shownAt.right(), anchor.right());
    EXPECT_TRUE(window.contains(shownAt)) << shownAt.x() << "," << shownAt.y() << " " << shownAt.width() << "x"
                                          << shownAt.height();
}

// The bounds of the pixels of a colour in what the viewer paints.
QRect paintedBounds(QWidget* viewer, QColor colour) {
    const QImage shot = viewer->grab().toImage();
    QRect bounds;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// Unzoomed, a picture shows no larger than its own size (the message's,
// while a smaller copy stands in for it); a larger one fits the window.
TEST(ImageViewer, APictureShowsNoLargerThanItsOwnSizeAndALargerOneFitsTheWindow) {
    struct Case {
        const char* name;
        std::optional<QSize> told;  // the message's size
        QSize full;                 // none when empty: only the smaller copy comes
        QSize small;
        QSize shown;
    };
    // The large picture is limited by the height: 700 x 4 / 3 = 933 wide. The smaller copy of 100
    // x 75 is enlarged to the 400 x 300 that the message tells, so the page does not jump in size
    // when the full picture arrives.
    const Case cases[] = {
        {"a small picture", QSize(200, 120), QSize(200, 120), {}, QSize(200, 120)},
        {"a small picture of no told size", std::nullopt, QSize(200, 120), {}, QSize(200, 120)},
        {"its smaller copy", QSize(400, 300), {}, QSize(100, 75), QSize(400, 300)},
        {"a large picture", std::nullopt, QSize(4000, 3000), {}, QSize(933, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so the size can be filled in before the message is shared.
        auto told = std::make_shared<ChatMessage>(*photo(1));
        if (c.told) {
            told->attachment->width = c.told->width();
            told->attachment->height = c.told->height();
        }
        const ChatMessagePtr one = told;
        ViewerRig rig(MessageList{one});
        if (!c.full.isEmpty()) rig.service->fulls[one->id] = jpegOf(c.full, Qt::red);
        if (!c.small.isEmpty()) rig.service->smalls[one->id] = jpegOf(c.small, Qt::red);
        rig.open(one->id);
        rig.settle();
        rig.clock->advance(220ms);  // faded in
        ASSERT_EQ(rig.viewer->lookOf(one->id), ImageViewerScreen::PageLook::picture);
        // Centred; the top bar's shade may darken its top edge, not its bottom.
        const QRect bounds = paintedBounds(rig.viewer, Qt::red);
        EXPECT_NEAR(bounds.width(), c.shown.width(), 2);
        EXPECT_NEAR(bounds.center().x(), rig.viewer->width() / 2, 2);
        // For the small picture this is (700 + 120) / 2 = 410, the row just below a picture of 120
        // rows centred in 700.
        EXPECT_NEAR(bounds.bottom() + 1, (rig.viewer->height() + c.shown.height()) / 2, 2);
    }
}

TEST(ImageViewer, SaveWritesTheSendersNameMadeSafeIntoDownloadsAndNeverOverwrites) {
    auto one = photo(1);
    ViewerRig rig(MessageList{one});
    rig.open(one->id);
    QTemporaryDir cache;
    const QString cached = cache.filePath(QStringLiteral("cached"));
    {
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(QSize(8, 8), Qt::red));
    }
    rig.service->filePath = cached;
    rig.viewer->choose(QStringLiteral("save"));
    rig.settle();
    // Saving the same message again meets the name that is already taken, so the second file
    // becomes "holiday 1 (1).jpg".
    rig.viewer->choose(QStringLiteral("save"));
    rig.settle();
    // The numbered name can exist only after the plain one was written, so waiting for it covers
    // both saves.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(rig.downloads.filePath(QStringLiteral("holiday 1 (1).jpg"))); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(rig.downloads.filePath(QStringLiteral("holiday 1.jpg"))));
    EXPECT_EQ(rig.service->downloads, (QStringList{one->id, one->id}));
    EXPECT_EQ(SnackHost::of(&rig.window)->current(), QStringLiteral("File saved to Downloads"));
}

// A photo turned into a video, with an id of its own kind, "$v2" for n = 2. It keeps the time of
// photo(n), so clips and photos with different n have a clear order.
ChatMessagePtr clip(int n) {
    auto m = std::make_shared<ChatMessage>(*photo(n));
    m->id = QStringLiteral("$v%1").arg(n);
    m->kind = MessageKind::video;
    m->attachment->name = QStringLiteral("clip.mp4");
    m->attachment->mimeType = QStringLiteral("video/mp4");
    m->attachment->duration = 40s;  // longer than a clip that loops
    return m;
}

TEST(ImageViewer, AVideoPagePlaysItsDownloadedFileWithPauseSeekAndEnd) {
    auto one = photo(1);
    auto video = clip(2);
    ViewerRig rig(MessageList{one, video});
    // Set before the viewer opens. The fake engine makes the players, so nothing is decoded and
    // the file does not have to exist.
    rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                         rig.engine);
    rig.service->filePath = QDir::temp().filePath(QStringLiteral("clip.mp4"));
    rig.open(video->id);
    rig.settle();
    rig.clock->advance(220ms);  // faded in
    auto* toggle = rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"));
    auto* seek = rig.viewer->findChild<QSlider*>(QStringLiteral("video-seek"));
    ASSERT_TRUE(toggle && seek);
    // Nothing is fetched or opened until the user asks to play.
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_TRUE(rig.service->downloads.isEmpty());
    EXPECT_TRUE(rig.engine->players.empty());

    toggle->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.engine->players.empty(); }, 5000));
    EXPECT_EQ(rig.service->downloads, QStringList{video->id});
    // A plain pointer to a player that the viewer's playback owns. It may be used only as long as
    // the page keeps that player.
    test::FakeVideoPlayer* player = rig.engine->players[0];
    EXPECT_EQ(player->request.address, QUrl::fromLocalFile(rig.service->filePath));
    EXPECT_TRUE(player->request.headers.empty());  // with sound, and nothing for a server
    EXPECT_FALSE(toggle->isVisible());  // until the player is ready
    // Plays the part of the engine reporting that the file is open, with its length and picture
    // size. Until then there is nothing to pause, so the button stays hidden.
    player->initialise(std::chrono::milliseconds(3000), QSizeF(64, 48));
    EXPECT_EQ(player->volume, 1.0);
    EXPECT_TRUE(player->report.playing);  // it plays at once
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Pause"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    player->show(picture);
    EXPECT_EQ(rig.viewer->video()->frame().size(), QSize(64, 48));
    const QImage shot = rig.viewer->grab().toImage();
    // A frame of 64 x 48 at its own size would reach only 24 px below the centre. Green at 100 px
    // below shows that the frame is enlarged to fill the page.
    EXPECT_EQ(shot.pixelColor(shot.rect().center() + QPoint(0, 100)), QColor(Qt::green));  // below the button

    toggle->click();
    EXPECT_FALSE(player->report.playing);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Play"));
    EXPECT_TRUE(seek->isEnabled());
    // The slider counts milliseconds and takes its range from the player's 3 seconds, not from the
    // 40 seconds that the message claims.
    EXPECT_EQ(seek->maximum(), 3000);
    seek->setPageStep(1000);
    // A page step moves the slider without a drag, as a key or a click on the groove does, and
    // must seek too: from 0 to 1000 ms.
    seek->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(player->report.position, std::chrono::milliseconds(1000));
    EXPECT_EQ(rig.text("video-time"), QStringLiteral("00:01 / 00:03"));

    toggle->click();
    player->end();
    EXPECT_TRUE(rig.viewer->video()->controller()->value().finished);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(rig.text("video-time"), QStringLiteral("00:03 / 00:03"));
    toggle->click();  // again from the start
    EXPECT_EQ(player->report.position, std::chrono::milliseconds(0));
    EXPECT_TRUE(player->report.playing);

    // Leaving the page stops and drops the player.
    QTest::keyClick(rig.viewer, Qt::Key_Left);
    rig.clock->advance(300ms);
    EXPECT_EQ(rig.viewer->current(), one->id);
    EXPECT_TRUE(rig.engine->players.empty());
    EXPECT_FALSE(toggle->isVisible());
    EXPECT_FALSE(seek->isVisible());
}

// Where the service offers a stream, the video plays from it at once with
// its headers; a file on disk wins; a stream that fails before its first
// picture is downloaded whole instead.
TEST(ImageViewer, AVideoPlaysFromItsStreamBeforeAnyDownload) {
    struct Case {
        const char* name;
        bool stream;
        bool cached;
        bool streamFails;
        const char* address;  // of the first player
        bool downloaded;
    };
    const Case cases[] = {
        {"a stream", true, false, false, "https://chat.test/api/media/v1/download/hs.test/v2", false},
        {"a file on disk", true, true, false, "file:///tmp/cached.mp4", false},
        {"no stream", false, false, false, "file:///tmp/whole.mp4", true},
        {"a failed stream", true, false, true, "https://chat.test/api/media/v1/download/hs.test/v2", true},
    };
    for (const Case& c : cases) {
        auto video = clip(2);
        // The service has the stream role in each case; whether it has an address to give is up to
        // the case.
        ViewerRig rig(MessageList{video}, true);
        rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                             rig.engine);
        rig.service->filePath = QStringLiteral("/tmp/whole.mp4");
        if (c.stream)
            rig.service->stream = VideoStream{QStringLiteral("https://chat.test/api/media/v1/download/hs.test/v2"),
                                              {{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}}};
        if (c.cached) rig.service->cached = QStringLiteral("/tmp/cached.mp4");
        rig.open(video->id);
        rig.settle();
        auto* toggle = rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"));
        ASSERT_TRUE(toggle) << c.name;
        toggle->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.engine->requests.empty(); }, 5000)) << c.name;
        // Copied, because the list of requests can grow when a failed stream is followed by a
        // second player, and a reference into it could then dangle.
        const VideoEngineRequest first = rig.engine->requests.front();
        EXPECT_EQ(first.address, QUrl(QString::fromLatin1(c.address))) << c.name;
        if (first.address.scheme() == QLatin1String("https")) {
            EXPECT_EQ(first.headers.at(QStringLiteral("Authorization")), QStringLiteral("Bearer tok")) << c.name;
        } else {
            EXPECT_TRUE(first.headers.empty()) << c.name << ": a file needs nothing of a server";
        }
        if (c.streamFails) {
            ASSERT_FALSE(rig.engine->players.empty());
            // The error comes before the player was initialised, so no picture has been shown and
            // the viewer may still change to a download.
            rig.engine->players.back()->report.error = QStringLiteral("401");
            rig.engine->players.back()->tell();
            // The requests are checked rather than the players, since the list of requests keeps
            // the failed one and thus shows the order of both.
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.engine->requests.size() >= 2; }, 5000)) << c.name;
            EXPECT_EQ(rig.engine->requests.back().address, QUrl::fromLocalFile(QStringLiteral("/tmp/whole.mp4")));
        }
        // Checked last, after the second request of a failed stream, which can come only once its
        // download has finished.
        EXPECT_EQ(!rig.service->downloads.isEmpty(), c.downloaded) << c.name;
    }
}

TEST(ImageViewer, AVideoPageShowsItsDownloadRingLoopsShortClipsAndSeeksWhileDragged) {
    auto video = std::make_shared<ChatMessage>(*clip(3));
    // Short enough to loop, unlike the 40 seconds that the clip starts with.
    video->attachment->duration = 12s;
    ViewerRig rig(MessageList{video});
    rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                         rig.engine);
    rig.service->filePath = QDir::temp().filePath(QStringLiteral("short.mp4"));
    // Keeps the download open, so the ring can be looked at before the file arrives.
    rig.service->hold = std::make_shared<Completion<void>>();
    rig.open(video->id);
    rig.settle();
    auto* toggle = rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"));
    auto* seek = rig.viewer->findChild<QSlider*>(QStringLiteral("video-seek"));
    auto* ring = rig.viewer->findChild<QWidget*>(QStringLiteral("viewer-progress"));
    auto* buffering = rig.viewer->findChild<QWidget*>(QStringLiteral("viewer-buffering"));
    ASSERT_TRUE(toggle && seek && ring && buffering);
    EXPECT_FALSE(ring->isVisible());
    toggle->click();
    // The service stores the callback just before it waits, so a set callback means that the
    // download is running and held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(rig.service->progress); }, 5000));
    // The download's ring stands where the button was.
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(toggle->isVisible());
    rig.service->progress(0.4);
    EXPECT_TRUE(ring->isVisible());
    // The button is hidden, but a click from code still reaches it, which makes this a way to ask
    // twice.
    toggle->click();  // a second ask starts no second download
    rig.service->hold->complete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.engine->players.empty(); }, 5000));
    EXPECT_EQ(rig.service->downloads, QStringList{video->id});
    EXPECT_FALSE(ring->isVisible());
    test::FakeVideoPlayer* player = rig.engine->players[0];
    // Shown at once, with no time passed on the clock: the half second of patience below holds for
    // pauses in a video that is already open.
    EXPECT_TRUE(buffering->isVisible()) << "opening";
    player->initialise(12s, QSizeF(64, 48));
    EXPECT_FALSE(buffering->isVisible());
    EXPECT_TRUE(player->report.looping) << "a clip of 30 s or less loops";

    // Buffering shows only once it has lasted half a second.
    player->report.buffering = true;
    player->tell();
    EXPECT_FALSE(buffering->isVisible());
    rig.clock->advance(499ms);
    EXPECT_FALSE(buffering->isVisible());
    // 499 + 1 = 500 ms, so the exact moment of the limit already counts.
    rig.clock->advance(1ms);
    EXPECT_TRUE(buffering->isVisible());
    player->report.buffering = false;
    player->tell();
    // Hiding has no delay, so the mark goes as soon as the player reports that it can go on.
    EXPECT_FALSE(buffering->isVisible());

    // Dragging the thumb seeks at every move.
    seek->setSliderDown(true);
    // While the slider is held down, a change of its position is reported as a movement, as in a
    // drag with the mouse. Seeking must not wait for the release.
    seek->setSliderPosition(5000);
    EXPECT_EQ(player->report.position, 5s);
    seek->setSliderPosition(7000);
    EXPECT_EQ(player->report.position, 7s);
    seek->setSliderDown(false);
}

TEST(ImageViewer, AVideoWithoutALengthLoopsWhenThePlayerFindsItShort) {
    const struct {
        std::chrono::milliseconds length;
        bool loops;
    } cases[] = {{20s, true}, {30s, true}, {30001ms, false}};
    for (const auto& c : cases) {
        auto video = std::make_shared<ChatMessage>(*clip(4));
        // With no length in the message, looping cannot be decided when the video opens. The check
        // before the player is initialised shows that it does not loop on a guess.
        video->attachment->duration.reset();
        ViewerRig rig(MessageList{video});
        rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                             rig.engine);
        rig.service->filePath = QDir::temp().filePath(QStringLiteral("unknown.mp4"));
        rig.open(video->id);
        rig.settle();
        rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.engine->players.empty(); }, 5000));
        test::FakeVideoPlayer* player = rig.engine->players[0];
        EXPECT_FALSE(player->report.looping);
        player->initialise(c.length, QSizeF(64, 48));
        EXPECT_EQ(player->report.looping, c.loops) << c.length.count();
    }
}

TEST(ImageViewer, WhilePlayingTheControlsHideAfterThreeSecondsAndComeBackAtTheEnd) {
    auto video = clip(5);
    ViewerRig rig(MessageList{video});
    rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                         rig.engine);
    rig.service->filePath = QDir::temp().filePath(QStringLiteral("long.mp4"));
    rig.open(video->id);
    rig.settle();
    auto* toggle = rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"));
    toggle->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.engine->players.empty(); }, 5000));
    test::FakeVideoPlayer* player = rig.engine->players[0];
    player->initialise(40s, QSizeF(64, 48));
    ASSERT_TRUE(player->report.playing);
    // 2.9 s and then 3.1 s after playing began, on either side of the 3 s limit. No time passed on
    // the clock between the click and the start.
    rig.clock->advance(2900ms);
    EXPECT_TRUE(rig.viewer->barsShown());
    rig.clock->advance(200ms);
    EXPECT_FALSE(rig.viewer->barsShown()) << "hidden 3 s after the last touch";
    EXPECT_FALSE(toggle->isVisible());

    // Shown again by a tap on the page; paused, they stay.
    QTest::mouseClick(rig.viewer, Qt::LeftButton, {}, QPoint(200, 200));
    // Long enough for the tap to be told from a double click, and short enough that the bars do
    // not hide again.
    rig.clock->advance(1s);
    ASSERT_TRUE(rig.viewer->barsShown());
    toggle->click();  // pause
    EXPECT_FALSE(player->report.playing);
    rig.clock->advance(5s);
    EXPECT_TRUE(rig.viewer->barsShown());
    toggle->click();  // play
    // Playing again starts a new count, so the 5 s spent paused do not hide the bars at once.
    rig.clock->advance(3s);
    EXPECT_FALSE(rig.viewer->barsShown());
    // A video that ends (longer than a loop) shows them again.
    player->end();
    EXPECT_TRUE(rig.viewer->barsShown());
    EXPECT_TRUE(toggle->isVisible());
}

TEST(ImageViewer, AFileThatCannotPlayIsOfferedToAnOutsidePlayerOnce) {
    // Records the paths it is asked to open and answers as the test says: true means that some
    // program took the file.
    struct Opener final : FileOpener {
        QStringList opened;
        bool answer = true;
        QCoro::Task<bool> open(QString path, std::optional<QString>) override {
            opened << path;
            co_return answer;
        }
        QCoro::Task<bool> openWith(QString) override { co_return false; }
        QCoro::Task<bool> showInFolder(QString) override { co_return false; }
    };
    for (const bool answer : {true, false}) {
        auto video = clip(6);
        ViewerRig rig(MessageList{video});
        auto opener = std::make_shared<Opener>();
        opener->answer = answer;
        rig.opener = opener;
        rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                             rig.engine);
        rig.service->filePath = QDir::temp().filePath(QStringLiteral("odd.mkv"));
        rig.open(video->id);
        rig.settle();
        QSignalSpy closed(rig.viewer.data(), &ImageViewerScreen::closed);
        rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.engine->players.empty(); }, 5000));
        test::FakeVideoPlayer* player = rig.engine->players[0];
        // The file was downloaded but cannot be played, so unlike a failed stream there is nothing
        // left to fetch and the offer is made.
        player->report.error = QStringLiteral("invalid or unsupported media");
        player->tell();
        QAbstractButton* open = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up on every round, because the button is made only after the failure has
                // been handled. The search starts at the window, so it does not depend on the
                // widget that holds the button.
                open = rig.window.findChild<QAbstractButton*>(QStringLiteral("video-open-elsewhere"));
                return open && open->isVisible();
            },
            5000));
        player->tell();  // a second failure asks nothing more
        open->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opener->opened.isEmpty(); }, 5000));
        // One path in the list also shows that the repeated failure did not open the file a second
        // time.
        EXPECT_EQ(opener->opened, QStringList{rig.service->filePath});
        if (answer) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000)) << "opened elsewhere: the viewer closes";
        } else {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return SnackHost::of(&rig.window)->current() == QStringLiteral("No app to open this file"); },
                5000));
            EXPECT_EQ(closed.count(), 0);
        }
    }
}

TEST(ImageViewer, AGifOpensAloneAndPlaysMutedAndLoopingWithoutControls) {
    auto gif = std::make_shared<ChatMessage>(*photo(7));
    gif->id = QStringLiteral("$gif7");
    gif->kind = MessageKind::gif;
    // A GIF from the web has no attachment, so there is nothing the service could download and the
    // address is the only source.
    gif->attachment.reset();
    gif->gif = WebGif{};
    gif->gif->mp4.url = QStringLiteral("https://static.klipy.com/ii/a.mp4");
    ViewerRig rig(MessageList{photo(8), gif, photo(6)});
    rig.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(6),
                                                         rig.engine);
    // Built by hand, because the rig's own way of opening has no place for the message itself, for
    // starting at once or for showing it alone. The result still goes into the rig's pointer, so
    // that settle() can wait for it.
    ImageViewerUses uses;
    uses.groups = ViewerGroups::of(rig.service);
    uses.clock = rig.clock;
    uses.ticker = rig.ticker;
    uses.playback = rig.playback;
    ImageViewerOpen open;
    open.chatId = kRoom;
    open.eventId = gif->id;
    open.opened = gif;
    open.play = true;
    open.alone = true;
    rig.viewer = new ImageViewerScreen(uses, open, &rig.window);
    rig.settle();
    EXPECT_EQ(rig.viewer->set().items().size(), 1u) << "no paging through the chat's photos";
    EXPECT_EQ(rig.viewer->current(), gif->id);
    // A player exists without a click on the button, because the viewer was opened to play at
    // once.
    ASSERT_EQ(rig.engine->players.size(), 1u);
    test::FakeVideoPlayer* player = rig.engine->players[0];
    EXPECT_EQ(player->request.address, QUrl(gif->gif->mp4.url));
    EXPECT_TRUE(rig.service->downloads.isEmpty()) << "played from its address";
    player->initialise(3s, QSizeF(320, 240));
    EXPECT_EQ(player->volume, 0.0);
    EXPECT_TRUE(player->report.looping);
    EXPECT_FALSE(rig.viewer->findChild<QToolButton*>(QStringLiteral("video-toggle"))->isVisible());
    EXPECT_FALSE(rig.viewer->findChild<QSlider*>(QStringLiteral("video-seek"))->isVisible());
}

// Covers cutting down to whole seconds (5400 ms gives 5 s), a negative time shown as zero, and the
// change of form at one hour: 3599 s is 59:59, while 3725 s = 3600 + 120 + 5 is 01:02:05.
TEST(ViewerVideoTime, MinutesAndSecondsUnderAnHourAndHoursFromOneOn) {
    EXPECT_EQ(viewerTime(std::chrono::milliseconds(5400)), QStringLiteral("00:05"));
    EXPECT_EQ(viewerTime(std::chrono::milliseconds(-20)), QStringLiteral("00:00"));
    EXPECT_EQ(viewerTime(std::chrono::seconds(3599)), QStringLiteral("59:59"));
    EXPECT_EQ(viewerTime(std::chrono::seconds(3725)), QStringLiteral("01:02:05"));
}

} // namespace
} // namespace viewer_screen_cases
} // namespace tolm
