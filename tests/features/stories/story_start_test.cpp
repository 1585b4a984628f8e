// The start of posting a story: the bridge's limit stops it before any
// picking, a bridge without the check lets the user go on, the picked file
// decides photo or video, and a video over 59.5 s never reaches the composer.

#include "features/stories/story_start.h"

#include "data/bridge_logins.h"
#include "data/chat_exception.h"
#include "data/stories/story_uploads.h"
#include "widgets/snack_bar.h"

#include "support/run_task.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Gives the same prepared pick whether a photo or a file is asked for; the two counters tell which
// way the flow went. An empty pick stands for a user who backed out.
class ListedPicker final : public MediaPicker {
public:
    QCoro::Task<std::optional<PickedMedia>> takePhoto() override {
        ++photos;
        co_return picked;
    }
    QCoro::Task<std::optional<PickedMedia>> pickFile() override {
        ++files;
        co_return picked;
    }
    QCoro::Task<std::vector<PickedMedia>> pickFiles() override { co_return std::vector<PickedMedia>{}; }
    std::optional<PickedMedia> picked;
    int photos = 0;
    int files = 0;
};

class ListedProbe final : public MediaProbe {
public:
    QCoro::Task<std::optional<VideoInfo>> video(QString) override { co_return info; }
    // Left empty, it is a probe that could not read the video.
    std::optional<VideoInfo> info;
};

// Holds the answers the flow will get and records what it did with them. The callbacks from uses()
// point back into the rig, so it must outlive them and the tasks they start.
struct StartRig {
    QWidget screen;
    std::shared_ptr<ListedPicker> picker = std::make_shared<ListedPicker>();
    std::shared_ptr<ListedProbe> probe = std::make_shared<ListedProbe>();
    // Lets the story through by default, as no limit is set in the second field.
    std::optional<StoryCanSend> can = StoryCanSend{3, std::nullopt, std::nullopt};
    // When set, it is thrown from the check's task and the answer above is not used.
    std::optional<ChatException> refused;
    std::vector<std::optional<QString>> asked;
    struct Opened {
        PickedMedia picked;
        bool isVideo;
        std::optional<VideoInfo> video;
        std::optional<QString> account;
    };
    std::vector<Opened> opened;
    // The answer to the camera question: true for the camera, false for a file, empty when it was
    // dismissed.
    std::optional<bool> source;

    StoryStartUses uses(bool camera = false) {
        StoryStartUses u;
        u.canSend = [this](std::optional<QString> account) -> QCoro::Task<StoryCanSend> {
            // Recorded at the call itself, before the task can throw, so a refused check is
            // counted as well.
            asked.push_back(account);
            // The inner lambda captures nothing and takes the values as parameters, because
            // parameters are copied into the coroutine's frame. Captures would live in the
            // temporary lambda, which is gone after this statement while the task may still run.
            return [](std::optional<StoryCanSend> c, std::optional<ChatException> e) -> QCoro::Task<StoryCanSend> {
                if (e) throw *e;
                co_return *c;
            }(can, refused);
        };
        u.picker = picker;
        u.probe = probe;
        u.camera = camera;
        u.askSource = [this](QWidget*) -> QCoro::Task<std::optional<bool>> {
            return [](std::optional<bool> s) -> QCoro::Task<std::optional<bool>> { co_return s; }(source);
        };
        u.openComposer = [this](QWidget*, PickedMedia picked, bool isVideo, std::optional<VideoInfo> video,
                                std::optional<QString> account) -> QCoro::Task<void> {
            // Noted as soon as the composer is asked for; the task returned after it has nothing
            // to do.
            opened.push_back({std::move(picked), isVideo, std::move(video), std::move(account)});
            return []() -> QCoro::Task<void> { co_return; }();
        };
        return u;
    }
    // Looks at the rig's own screen, so it sees a message only from a flow started on that screen.
    std::optional<QString> snack() { return SnackHost::of(&screen)->current(); }
};

// The path and the name come from the same text. By default there is no type and no image flag,
// which leaves the name as the only clue to the kind.
PickedMedia media(const char* name, std::optional<QString> mime = std::nullopt, bool image = false) {
    return PickedMedia{QStringLiteral("/files/") + QString::fromUtf8(name), QString::fromUtf8(name), std::move(mime),
                       image, std::nullopt, std::nullopt};
}

TEST(StoryStart, TheLimitStopsTheFlowBeforeAnyPicking) {
    for (const StoryLimit limit : {StoryLimit::count, StoryLimit::week, StoryLimit::month, StoryLimit::premium}) {
        StartRig rig;
        // A good picture is ready, so an empty composer list cannot be put down to a missing pick.
        rig.picker->picked = media("a.jpg", QStringLiteral("image/jpeg"), true);
        rig.can = StoryCanSend{std::nullopt, limit, QDateTime::currentDateTimeUtc().addSecs(3600)};
        run(startStory(&rig.screen, QStringLiteral("42"), rig.uses()));
        EXPECT_EQ(rig.asked, (std::vector<std::optional<QString>>{QStringLiteral("42")}));
        EXPECT_EQ(rig.picker->files, 0);
        EXPECT_TRUE(rig.opened.empty());
        // The four limits share one wording, and the time at which posting is possible again does
        // not appear in it.
        EXPECT_EQ(rig.snack(), QStringLiteral("You have reached the limit of stories. Try again later."));
    }
}

TEST(StoryStart, ABridgeWithoutTheCheckGoesOnAndOtherFailuresStop) {
    const struct {
        ChatError error;
        // Only the missing route is taken as a bridge without the check. The other two errors end
        // the flow, and then a message is shown.
        bool goesOn;
    } cases[] = {
        {ChatError::telegramNoRoute, true},
        {ChatError::network, false},
        {ChatError::telegramUnavailable, false},
    };
    for (const auto& c : cases) {
        StartRig rig;
        rig.picker->picked = media("a.jpg", QStringLiteral("image/jpeg"), true);
        rig.refused = ChatException(c.error, QStringLiteral("refused"));
        run(startStory(&rig.screen, std::nullopt, rig.uses()));
        EXPECT_EQ(rig.opened.size(), c.goesOn ? 1u : 0u) << int(c.error);
        EXPECT_EQ(rig.snack().has_value(), !c.goesOn) << int(c.error);
    }
}

TEST(StoryStart, ThePickedFileGoesToTheComposerForTheSameAccount) {
    StartRig rig;
    rig.picker->picked = media("a.jpg", QStringLiteral("image/jpeg"), true);
    // No camera is offered and the rig's source is empty. Had the question been asked, that empty
    // answer would have ended the flow, so reaching the composer shows it was skipped.
    run(startStory(&rig.screen, QStringLiteral("42"), rig.uses()));
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.picker->files, 1);
    EXPECT_FALSE(rig.opened[0].isVideo);
    EXPECT_EQ(rig.opened[0].account, std::optional<QString>(QStringLiteral("42")));

    // Where there is a camera the user is asked; a dismissed question or pick ends quietly.
    StartRig asked;
    asked.picker->picked = media("b.jpg", std::nullopt, true);
    asked.source = true;
    run(startStory(&asked.screen, std::nullopt, asked.uses(true)));
    EXPECT_EQ(asked.picker->photos, 1);
    EXPECT_EQ(asked.opened.size(), 1u);
    // The same rig goes on, so its counters add up over the three runs. Here the question is
    // dismissed and no picker is opened; the last run chooses a file but picks none, which leaves
    // one file asked for and still one composer.
    asked.source.reset();
    run(startStory(&asked.screen, std::nullopt, asked.uses(true)));
    asked.picker->picked.reset();
    asked.source = false;
    run(startStory(&asked.screen, std::nullopt, asked.uses(true)));
    EXPECT_EQ(asked.picker->files, 1);
    EXPECT_EQ(asked.opened.size(), 1u);
    EXPECT_FALSE(asked.snack());
}

TEST(StoryStart, AFileIsAVideoByItsFlagTypeOrName) {
    const struct {
        PickedMedia picked;
        // The image flag beats the name, a video type beats an unknown ending, the ending's case
        // does not matter, and only the last ending counts: movie.mp4.txt is no video.
        bool video;
    } cases[] = {
        {media("clip.MOV"), true},
        {media("clip.webm"), true},
        {media("clip.bin", QStringLiteral("video/mp4")), true},
        {media("clip.mp4", std::nullopt, true), false},  // the picker said image
        {media("photo.jpg", QStringLiteral("image/jpeg")), false},
        {media("notes.txt"), false},
        {media("movie.mp4.txt"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(pickedIsVideo(c.picked), c.video) << c.picked.name.toStdString();
}

TEST(StoryStart, AVideoOverFiftyNineAndAHalfSecondsOrAFileOfNoKindIsRefused) {
    const struct {
        PickedMedia picked;
        // The limit itself is allowed: 59500 ms opens the composer and 59600 ms does not. A video
        // of unknown length is let through, as there is nothing to refuse it by.
        std::optional<std::chrono::milliseconds> duration;  // none: the probe read nothing
        bool opens;
        const char* snack;
    } cases[] = {
        {media("a.mp4"), 59500ms, true, ""},
        {media("a.mp4"), 59600ms, false, "A story's video must be 60 seconds or shorter."},
        {media("a.mp4"), std::nullopt, true, ""},
        {media("notes.txt", QStringLiteral("text/plain")), std::nullopt, false, "This file could not be opened."},
        {media("photo.png"), std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        StartRig rig;
        if (c.duration) rig.probe->info = VideoInfo{640, 360, *c.duration, std::nullopt, std::nullopt, std::nullopt};
        // Starts after the pick, with the file handed over directly, so the rig's picker is left
        // unset.
        run(composeStory(&rig.screen, c.picked, std::nullopt, rig.uses()));
        // Asserted, because the lines below read the first opened entry.
        ASSERT_EQ(rig.opened.size(), c.opens ? 1u : 0u) << c.picked.name.toStdString();
        if (c.opens) {
            EXPECT_EQ(rig.opened[0].video.has_value(), c.duration.has_value());
        }
        if (!c.opens) {
            EXPECT_EQ(rig.snack(), QString::fromUtf8(c.snack));
        }
    }
}

TEST(StoryStart, NothingIsShownOnceTheScreenIsGone) {
    StartRig rig;
    // Made with new, not taken from the rig, because it has to die in the middle of the flow. The
    // check below is its only owner: called twice it would delete the widget twice.
    auto* screen = new QWidget;
    // A limit would normally bring up a message, so the flow has every reason to touch the screen
    // after it is gone.
    rig.can = StoryCanSend{std::nullopt, StoryLimit::count, std::nullopt};
    StoryStartUses uses = rig.uses();
    auto slow = uses.canSend;
    uses.canSend = [slow, screen](std::optional<QString> account) -> QCoro::Task<StoryCanSend> {
        // This lambda is no coroutine itself, so the widget dies during the call, before the flow
        // gets an answer to continue with.
        delete screen;
        return slow(std::move(account));
    };
    run(startStory(screen, std::nullopt, uses));
    settle();
    EXPECT_TRUE(rig.opened.empty());
}

// Builds a reachable status with one login for each id, in the order given. The order matters: in
// the cases below the first login is the current one.
BridgeStatus startStatusOf(std::vector<QString> ids) {
    BridgeStatus status;
    status.reachable = true;
    for (QString& id : ids) status.logins.push_back(BridgeLogin{std::move(id), {}, {}, {}, std::nullopt, {}});
    return status;
}

// A story started without an account, while two logins are connected, is
// the current login's by name: its row (which names it) shows the upload,
// and the reload after it reaches both names of that login.
TEST(StoryPosting, TheAccountOfAPostAndTheOwnStoriesItReloads) {
    using Entries = std::vector<std::optional<QString>>;
    const QString a = QStringLiteral("111"), b = QStringLiteral("222");
    const struct {
        const char* name;
        std::optional<BridgeStatus> status;
        std::optional<QString> started;
        std::optional<QString> posted;
        // The posted name comes first, then the other name of the same login, if it has one. With
        // 111 and 222 connected, a post for 111 reloads 111 and the unnamed entry, while one for
        // 222 reloads 222 alone.
        Entries reloaded;
    } cases[] = {
        {"no status yet", std::nullopt, std::nullopt, std::nullopt, Entries{std::nullopt}},
        {"one login: none stands for it", startStatusOf({a}), std::nullopt, std::nullopt, Entries{std::nullopt, a}},
        {"one login named", startStatusOf({a}), a, a, Entries{a, std::nullopt}},
        {"two logins: none is the current one", startStatusOf({a, b}), std::nullopt, a, Entries{a, std::nullopt}},
        {"two logins, the other one named", startStatusOf({a, b}), b, b, Entries{b}},
        {"a login the status does not hold", startStatusOf({a, b}), QStringLiteral("333"), QStringLiteral("333"),
         Entries{QStringLiteral("333")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> posted = storyPostingAccount(c.status, c.started);
        EXPECT_EQ(posted, c.posted);
        // Takes the account worked out above, not the one the story was started with: started
        // without one among two logins, it is already 111 here.
        EXPECT_EQ(ownStoriesOfPost(c.status, posted), c.reloaded);
    }
}

} // namespace
} // namespace tolm::test
