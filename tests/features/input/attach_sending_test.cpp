// What the attach flow sends through a fake chat service: gallery choices cut
// into albums with the caption and reply on the first item, scheduled ones
// without album marks, desktop files by kind, refusals and failed pickers in
// words; and the desktop library read from real folders, newest first.

#include "features/input/attach_sending.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <type_traits>

namespace tolm::test::attach_sending_cases {
namespace {

const QString kChat = QStringLiteral("!room:hs");

// One outgoing call as a fake received it. Pictures, files and scheduled items go into one list,
// so a test can check their order across the three routes.
struct Sent {
    QString how;  // image, file, schedule
    OutgoingFile file;
    std::optional<QString> reply;
};

class FakeMedia final : public NotBuiltMedia {
public:
    QCoro::Task<void> sendImage(QString, OutgoingFile file, std::optional<QString> reply) override {
        sent->push_back({QStringLiteral("image"), std::move(file), std::move(reply)});
        co_return;
    }
    QCoro::Task<void> sendFile(QString, OutgoingFile file, std::optional<QString> reply) override {
        sent->push_back({QStringLiteral("file"), std::move(file), std::move(reply)});
        co_return;
    }
    std::vector<Sent>* sent = nullptr;
};

class FakeScheduling final : public NotBuiltScheduled {
public:
    QCoro::Task<void> scheduleFile(QString, OutgoingFile file, ScheduleAt, std::optional<QString> reply) override {
        // Thrown before the item is recorded, so a refused call leaves the list as it was. As this
        // is a coroutine, the exception reaches the caller at its co_await and not at the call.
        if (refuse) throw ChatException(ChatError::telegramRefused, QStringLiteral("SCHEDULE_TOO_MUCH"));
        sent->push_back({QStringLiteral("schedule"), std::move(file), std::move(reply)});
        co_return;
    }
    // An empty list is still an answer: it tells the flow that this chat can list scheduled
    // messages, and that makes the sheet offer scheduling.
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString) override {
        co_return std::vector<ScheduledMessage>{};
    }
    QCoro::Task<void> sendLocation(QString, GeoPoint point, std::optional<QString> reply) override {
        places.emplace_back(point, std::move(reply));
        co_return;
    }
    std::vector<Sent>* sent = nullptr;
    bool refuse = false;
    std::vector<std::pair<GeoPoint, std::optional<QString>>> places;
};

// Both fakes write into this object's sent list through plain pointers set in the constructor. A
// FakeService must therefore stay where it was built; the fakes in a copy would go on recording
// into the original.
class FakeService final : public NotBuiltChatService {
public:
    FakeService() {
        media.sent = &sent;
        scheduling.sent = &sent;
        Answers answers;
        answers.media = &media;
        answers.scheduled = &scheduling;
        answerWith(answers);
    }
    std::vector<Sent> sent;
    FakeMedia media;
    FakeScheduling scheduling;
};

class FakeGallery final : public Gallery {
public:
    QCoro::Task<GalleryAccess> access() override { co_return GalleryAccess::all; }
    QCoro::Task<std::vector<GalleryItem>> recent(int) override { co_return std::vector<GalleryItem>{}; }
    QCoro::Task<std::optional<QByteArray>> thumbnail(GalleryItem, int) override { co_return std::nullopt; }
    // Answers a path with no file behind it, which is enough because the fakes record paths and
    // open nothing. The id "gone" acts as a picture deleted after it was listed.
    QCoro::Task<std::optional<QString>> file(GalleryItem item) override {
        if (item.id == QStringLiteral("gone")) co_return std::nullopt;
        co_return QStringLiteral("/photos/") + item.id + QStringLiteral(".jpg");
    }
};

class FakePicker final : public MediaPicker {
public:
    QCoro::Task<std::optional<PickedMedia>> takePhoto() override {
        throw std::runtime_error("no camera");
        // This line cannot be reached, but it makes the function a coroutine. The exception is
        // therefore kept in the task and thrown to whoever awaits it, instead of leaving the call
        // itself.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PickedMedia>> pickFile() override { co_return file; }
    QCoro::Task<std::vector<PickedMedia>> pickFiles() override { co_return files; }
    std::optional<PickedMedia> file;
    std::vector<PickedMedia> files;
};

GalleryItem photo(const QString& id) {
    GalleryItem item;
    item.id = id;
    item.width = 640;
    item.height = 0;  // unknown
    item.mimeType = QStringLiteral("image/jpeg");
    return item;
}

void settle() { EXPECT_TRUE(runUntilIdle()); }

// Pool work answers on the event loop a little later: the wait ends with the task.
template <class T>
void finish(QCoro::Task<T> task) {
    // ASSERT_TRUE returns from the function it stands in, so an unfinished task is reported here
    // and the calling test still goes on. A task with a result comes back as an optional, hence
    // the second branch.
    if constexpr (std::is_void_v<T>)
        ASSERT_TRUE(runGuarded(std::move(task), 10000));
    else
        ASSERT_TRUE(runGuarded(std::move(task), 10000).has_value());
}

TEST(AttachSending, ElevenItemsGoAsAnAlbumOfTenAndOneSingleWithTheCaptionFirst) {
    FakeService service;
    FakeGallery gallery;
    AttachMedia media;
    for (int i = 0; i < 11; ++i) media.items.push_back(photo(QStringLiteral("p%1").arg(i)));
    // Index 3 lies in the first group of ten, so that group sends nine items and the eleventh goes
    // alone: ten calls in all.
    media.items[3] = photo(QStringLiteral("gone"));
    media.caption = QStringLiteral("trip");
    // Edits are found by item id. The edited copy brings its own path, name and size, so the first
    // item goes out with width 100 instead of 640.
    media.edits[QStringLiteral("p0")] = EditedPhoto{QStringLiteral("/tmp/edited.jpg"), QStringLiteral("edited.jpg"), 100, 80};
    TaskScope scope;
    finish(sendGallery(composerGroupsOf(test::borrowed(service)), gallery, kChat, media, std::nullopt,
                       QStringLiteral("$answered"), scope.token()));
    ASSERT_EQ(service.sent.size(), 10u) << "the gone item is skipped";
    const Sent& first = service.sent.front();
    EXPECT_EQ(first.how, QStringLiteral("image"));
    EXPECT_EQ(first.file.path, QStringLiteral("/tmp/edited.jpg")) << "the edited copy";
    EXPECT_EQ(first.file.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(first.file.width, 100);
    EXPECT_EQ(first.file.caption, QStringLiteral("trip"));
    EXPECT_EQ(first.reply, QStringLiteral("$answered"));
    ASSERT_TRUE(first.file.album);
    // The count is the size of the group before the skipped item is taken out: 10, although nine
    // calls carry the mark.
    EXPECT_EQ(first.file.album->count, 10);
    const Sent& second = service.sent[1];
    EXPECT_EQ(second.file.path, QStringLiteral("/photos/p1.jpg"));
    EXPECT_EQ(second.file.name, QStringLiteral("p1.jpg"));
    EXPECT_EQ(second.file.width, 640);
    EXPECT_FALSE(second.file.height) << "a size below 1 stays unknown";
    EXPECT_TRUE(second.file.caption.isEmpty());
    EXPECT_FALSE(second.reply);
    EXPECT_EQ(second.file.album->id, first.file.album->id);
    EXPECT_EQ(service.sent[2].file.album->index, 2);
    // The calls run p0, p1, p2, p4, so position 3 in the list holds p4 with its index from the
    // group.
    EXPECT_EQ(service.sent[3].file.album->index, 4) << "the skipped item keeps its place";
    EXPECT_FALSE(service.sent.back().file.album) << "a group of one has no mark";
}

TEST(AttachSending, ScheduledItemsGoWithoutAlbumMarks) {
    FakeService service;
    FakeGallery gallery;
    // Sent at once, these two items would share an album mark. With a time they go one by one
    // through scheduleFile() and carry none, while the caption still goes with the first.
    AttachMedia media{{photo(QStringLiteral("a")), photo(QStringLiteral("b"))}, QStringLiteral("later"), true, {}};
    TaskScope scope;
    const ScheduleAt at{false, QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
    finish(sendGallery(composerGroupsOf(test::borrowed(service)), gallery, kChat, media, at, std::nullopt,
                       scope.token()));
    ASSERT_EQ(service.sent.size(), 2u);
    for (const Sent& s : service.sent) {
        EXPECT_EQ(s.how, QStringLiteral("schedule"));
        EXPECT_FALSE(s.file.album);
    }
    EXPECT_EQ(service.sent[0].file.caption, QStringLiteral("later"));
}

TEST(AttachSending, DesktopFilesGoByTheirKind) {
    FakeService service;
    TaskScope scope;
    // The test creates no such files, so the kind and the MIME type have to come from the names:
    // .png goes out as an image, .pdf as a document.
    std::vector<PickedMedia> files = {pickedFile(QStringLiteral("/home/me/cat.png")),
                                      pickedFile(QStringLiteral("/home/me/report.pdf"))};
    finish(sendDesktopFiles(composerGroupsOf(test::borrowed(service)), kChat, files, QStringLiteral("$r"),
                            scope.token()));
    ASSERT_EQ(service.sent.size(), 2u);
    EXPECT_EQ(service.sent[0].how, QStringLiteral("image"));
    EXPECT_EQ(service.sent[0].file.name, QStringLiteral("cat.png"));
    EXPECT_EQ(service.sent[0].reply, QStringLiteral("$r"));
    EXPECT_EQ(service.sent[1].how, QStringLiteral("file"));
    EXPECT_TRUE(service.sent[1].file.asDocument);
    EXPECT_EQ(service.sent[1].file.mimeType, QStringLiteral("application/pdf"));
    EXPECT_FALSE(service.sent[1].reply) << "the reply goes with the first only";
}

// These helpers take their answer by value into the coroutine's own frame. The hooks in the rig
// can then be plain lambdas that read its fields when called, and no coroutine depends on how long
// a lambda's captures live.
QCoro::Task<std::optional<AttachChoice>> giveChoice(std::optional<AttachChoice> c) { co_return c; }
QCoro::Task<std::optional<ScheduleAt>> giveAt(std::optional<ScheduleAt> a) { co_return a; }
QCoro::Task<std::optional<GeoPoint>> givePlace(std::optional<GeoPoint> p) { co_return p; }

// Runs an AttachFlow over fakes, with the sheet and the pickers for time and place answered from
// fields the test sets beforehand. The service and the host are declared before the flow and so
// are destroyed after it. The hooks capture this, so a rig must not be moved.
struct FlowRig {
    FakeService service;
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    ThemeScope host;
    std::unique_ptr<AttachFlow> flow;
    std::optional<AttachChoice> choice;
    std::optional<ScheduleAt> at;
    std::vector<AttachOffers> offered;

    std::optional<GeoPoint> place;
    int placesAsked = 0;

    explicit FlowRig(bool desktop, bool places = false) : host(Theme::light(desktop)) {
        // The checks compare English texts, so the language must not depend on the machine.
        host.setLocale(QLocale(QLocale::English));
        host.resize(400, 600);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        AttachFlow::Deps deps;
        deps.gallery = std::make_shared<FakeGallery>();
        deps.picker = picker;
        deps.clock = std::make_shared<FakeClock>();
        deps.sheet = [this](AttachOffers offers) {
            offered.push_back(offers);
            return giveChoice(choice);
        };
        deps.when = [this](QDateTime, bool, bool) { return giveAt(at); };
        // The hook stays empty unless the test wants places. An empty hook is how the flow knows
        // that it has no place to offer.
        if (places)
            deps.place = [this] {
                ++placesAsked;
                return givePlace(place);
            };
        flow = std::make_unique<AttachFlow>(composerGroupsOf(test::borrowed(service)), kChat, &host, deps);
    }
    std::optional<QString> snack() { return SnackHost::of(&host)->current(); }
};

TEST(AttachFlow, TheDesktopLookSendsPickedFilesAndThePhoneLookShowsTheSheet) {
    // The theme decides the route: with a desktop theme start() goes to pickFiles(), with a phone
    // theme to the sheet. The sheet hook logs its offers, so an empty log shows that it was not
    // called.
    FlowRig desktop(true);
    desktop.picker->files = {pickedFile(QStringLiteral("/home/me/notes.txt"))};
    desktop.flow->start();
    settle();
    EXPECT_TRUE(desktop.offered.empty()) << "no sheet on the desktop";
    EXPECT_FALSE(desktop.snack()) << desktop.snack().value_or(QString()).toStdString();
    ASSERT_EQ(desktop.service.sent.size(), 1u);
    EXPECT_EQ(desktop.service.sent[0].how, QStringLiteral("file"));

    FlowRig phone(false);
    phone.choice = AttachMedia{{photo(QStringLiteral("x"))}, QString(), false, {}};
    phone.flow->replyTo = [] { return std::optional<QString>(QStringLiteral("$q")); };
    phone.flow->start();
    settle();
    ASSERT_EQ(phone.offered.size(), 1u);
    EXPECT_EQ(phone.offered[0].schedule, QStringLiteral("Schedule Message"))
        << "the chat lists scheduled messages, so scheduling is offered";
    ASSERT_EQ(phone.service.sent.size(), 1u);
    EXPECT_EQ(phone.service.sent[0].how, QStringLiteral("image"));
    EXPECT_EQ(phone.service.sent[0].reply, QStringLiteral("$q"));
    EXPECT_FALSE(phone.flow->running());
}

TEST(AttachFlow, SchedulingAsksForATimeAndShowsARefusalInWords) {
    FlowRig rig(false);
    AttachMedia media{{photo(QStringLiteral("x"))}, QString(), true, {}};
    rig.at = std::nullopt;  // the picker dismissed
    finish(rig.flow->act(media, std::nullopt));
    EXPECT_TRUE(rig.service.sent.empty());
    rig.at = ScheduleAt{false, QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
    finish(rig.flow->act(media, std::nullopt));
    ASSERT_EQ(rig.service.sent.size(), 1u);
    EXPECT_EQ(rig.service.sent[0].how, QStringLiteral("schedule"));
    // From here scheduleFile() throws. The flow catches the refusal, and the code
    // SCHEDULE_TOO_MUCH reaches the user as a sentence in the snack bar.
    rig.service.scheduling.refuse = true;
    finish(rig.flow->act(media, std::nullopt));
    ASSERT_TRUE(rig.snack());
    EXPECT_EQ(*rig.snack(), QStringLiteral("A chat can have no more than 100 scheduled messages."));
}

TEST(AttachFlow, APickedPlaceGoesWithTheReplyAndOnlyWherePlacesArePicked) {
    FlowRig without(false);
    without.choice = AttachContact{};
    without.flow->start();
    settle();
    ASSERT_EQ(without.offered.size(), 1u);
    EXPECT_FALSE(without.offered[0].location) << "no picker: no Location tab";
    EXPECT_FALSE(without.flow->offersPlace());

    FlowRig rig(false, true);
    rig.flow->replyTo = [] { return std::optional<QString>(QStringLiteral("$q")); };
    rig.choice = AttachLocation{};
    rig.place = GeoPoint{10, 20};
    rig.flow->start();
    settle();
    ASSERT_EQ(rig.offered.size(), 1u);
    EXPECT_TRUE(rig.offered[0].location);
    ASSERT_EQ(rig.service.scheduling.places.size(), 1u);
    EXPECT_EQ(rig.service.scheduling.places[0].first, (GeoPoint{10, 20}));
    EXPECT_EQ(rig.service.scheduling.places[0].second, QStringLiteral("$q"));
    // Leaving the picker sends nothing; the desktop menu's entry asks the picker too.
    rig.place.reset();
    rig.flow->sharePlace();
    settle();
    // The Location choice in the sheet asked once and sharePlace() asked again. The second
    // question ended without a place, so the service still holds just the first one.
    EXPECT_EQ(rig.placesAsked, 2);
    EXPECT_EQ(rig.service.scheduling.places.size(), 1u);
    EXPECT_FALSE(rig.flow->running());
}

TEST(AttachFlow, AFailedCameraShowsTheErrorAndAPickedFileIsSent) {
    FlowRig rig(false);
    // takePhoto() fails with a plain runtime_error and not a ChatException, so the general message
    // is shown instead of the exception's own text.
    finish(rig.flow->act(AttachFrom{AttachSource::camera}, std::nullopt));
    ASSERT_TRUE(rig.snack());
    EXPECT_EQ(*rig.snack(), QStringLiteral("Something went wrong"));
    EXPECT_TRUE(rig.service.sent.empty());
    rig.picker->file = pickedFile(QStringLiteral("/home/me/song.ogg"));
    finish(rig.flow->act(AttachFrom{AttachSource::file}, std::nullopt));
    ASSERT_EQ(rig.service.sent.size(), 1u);
    EXPECT_EQ(rig.service.sent[0].how, QStringLiteral("file"));
    EXPECT_EQ(rig.service.sent[0].file.name, QStringLiteral("song.ogg"));
}

TEST(PhotoManagerGallery, ListsPicturesAndVideosNewestFirstWithSquareThumbnails) {
    QTemporaryDir pictures;
    QTemporaryDir videos;
    const auto write = [](const QString& path, const QDateTime& modified, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.flush();  // before the time, which a later write would move
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    };
    const QDateTime base(QDate(2026, 1, 1), QTime(12, 0));
    const auto touch = [](const QString& path, const QDateTime& modified) {
        QFile f(path);
        // ReadWrite keeps the picture that was just saved; WriteOnly alone would cut the file to
        // zero length. The file has to be open for setFileTime() to work.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    };
    QImage wide(40, 20, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(pictures.filePath(QStringLiteral("old.png"))));
    touch(pictures.filePath(QStringLiteral("old.png")), base);
    QDir(pictures.path()).mkdir(QStringLiteral("trip"));
    ASSERT_TRUE(wide.save(pictures.filePath(QStringLiteral("trip/new.jpg"))));
    touch(pictures.filePath(QStringLiteral("trip/new.jpg")), base.addDays(2));
    // The bytes are plain text, so the clip has to be recognised as a video without its contents.
    write(videos.filePath(QStringLiteral("clip.mp4")), base.addDays(1), QByteArray("not really a video"));
    // This is the newest of the four files. It would lead the page if text files were not left
    // out.
    write(pictures.filePath(QStringLiteral("notes.txt")), base.addDays(3), QByteArray("text"));

    // The pictures folder is named twice. Read twice, its two pictures would make the page five
    // items long instead of three.
    PhotoManagerGallery gallery({pictures.path(), videos.path(), pictures.path()});
    std::vector<GalleryItem> page;
    // The captures live in the lambda object and not in the coroutine frame, so the lambda is kept
    // in a variable that outlives the task run by finish().
    const auto collect = [&]() -> QCoro::Task<void> { page = co_await gallery.recent(0); };
    finish(collect());
    ASSERT_EQ(page.size(), 3u) << "the text file is left out and a folder named twice is read once";
    // By age the order is new.jpg at two days after the base, clip.mp4 at one and old.png at none.
    // It runs across both folders and into the trip subfolder.
    EXPECT_TRUE(page[0].id.endsWith(QStringLiteral("new.jpg")));
    EXPECT_EQ(page[0].width, 40);
    EXPECT_EQ(page[0].height, 20);
    EXPECT_TRUE(page[1].video);
    EXPECT_TRUE(page[2].id.endsWith(QStringLiteral("old.png")));

    std::optional<QByteArray> thumb;
    const auto thumbOf = [&]() -> QCoro::Task<void> { thumb = co_await gallery.thumbnail(page[0], 16); };
    finish(thumbOf());
    ASSERT_TRUE(thumb);
    // Scaling 40 by 20 down with its proportions kept would give 16 by 8, so this size shows that
    // the thumbnail is made square.
    EXPECT_EQ(QImage::fromData(*thumb).size(), QSize(16, 16));
    std::vector<GalleryItem> later;
    // An offset past the last item gives an empty page and not an error.
    const auto next = [&]() -> QCoro::Task<void> { later = co_await gallery.recent(90); };
    finish(next());
    EXPECT_TRUE(later.empty());

    QFile::remove(page[2].id);
    // Starts with a value, so that the empty result has to come from file(). In this gallery an
    // item's id is its path, which is why it could be passed to remove().
    std::optional<QString> gone = QStringLiteral("x");
    const auto fileOf = [&]() -> QCoro::Task<void> { gone = co_await gallery.file(page[2]); };
    finish(fileOf());
    EXPECT_FALSE(gone) << "a removed file is gone";
}

} // namespace
} // namespace tolm::test::attach_sending_cases
