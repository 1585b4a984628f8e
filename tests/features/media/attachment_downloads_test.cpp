/*
 * Checks the registry that lets all views of a message share one attachment download, against a
 * fake media service whose downloads end only when a test says so. A test starts loads with start,
 * drives the fake through finish, fail and report, then calls settle to run the event loop until
 * the outcome is in. Loads carry a flag for whether the user asked, and it decides if a download
 * survives its last view. The fake is declared before the registry, which keeps a reference to it
 * and must go first.
 */
#include "features/media/attachment_downloads.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "support/posted_events.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <stdexcept>

namespace tolm {
namespace {

// Downloads that end when the test says so, reporting progress on demand.
class FakeMedia : public NotBuiltMedia {
public:
    // Shared between the map and the waiting coroutine, so it lives on when a newer download of
    // the same message takes its place in the map.
    struct Pending {
        Completion<QString> done;
        ProgressCallback progress;
    };
    // The latest download of each message. Entries stay after the end, which lets a test send
    // progress or an answer that comes too late.
    std::map<QString, std::shared_ptr<Pending>> pending;
    std::map<QString, int> calls;
    std::vector<QString> cancels;

    QCoro::Task<QString> downloadAttachment(QString, QString eventId, ProgressCallback onProgress) override {
        // Counted when the download starts, before it waits.
        ++calls[eventId];
        auto p = std::make_shared<Pending>();
        p->progress = std::move(onProgress);
        pending[eventId] = p;
        auto wait = p->done.wait();
        QString path = co_await std::move(wait);
        co_return path;
    }
    // Ends the waiting download with a cancelled error, so the registry has to turn that exception
    // into a quiet end for its callers.
    void cancelDownload(QString eventId) override {
        cancels.push_back(eventId);
        if (const auto it = pending.find(eventId); it != pending.end())
            it->second->done.fail(std::make_exception_ptr(ChatException(ChatError::cancelled)));
    }
    // A message without a download makes at throw, so a test that finishes something never started
    // fails at once.
    void finish(const QString& eventId, const QString& path) { pending.at(eventId)->done.complete(path); }
    void fail(const QString& eventId, std::exception_ptr error) { pending.at(eventId)->done.fail(error); }
    void report(const QString& eventId, double fraction) { pending.at(eventId)->progress(fraction); }
};

// An empty path with threw unset is the quiet end, after a cancel or a chat service failure. With
// threw set, the exception came through to the caller.
struct Outcome {
    bool done = false;
    std::optional<QString> path;
    bool threw = false;
};

// The outcome is held by a shared pointer because the coroutine may still run after the test has
// let go of it.
QCoro::Task<void> collect(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Outcome> out) {
    try {
        out->path = co_await std::move(task);
    } catch (...) {
        out->threw = true;
    }
    out->done = true;
}

std::shared_ptr<Outcome> start(AttachmentDownloads& downloads, const QString& eventId, bool asked) {
    auto out = std::make_shared<Outcome>();
    // A QCoro task runs at once up to its first wait, so the number of calls can be checked right
    // after start.
    auto task = collect(downloads.load(QStringLiteral("!room"), eventId, asked), out);
    // Kept alive by the outcome's owner through the event loop: QCoro tasks
    // run on after their handle goes.
    static std::vector<QCoro::Task<void>> keep;
    keep.push_back(std::move(task));
    return out;
}

// The fake media answers on this thread: once the loop is idle the load
// has ended, unless it waits for something the test still holds.
bool settle(const std::shared_ptr<Outcome>& out) {
    return test::runUntilIdle() && out->done;
}

const QString kPhoto = QStringLiteral("$photo");

TEST(AttachmentDownloads, ViewsOfOneMessageShareOneDownload) {
    FakeMedia media;
    AttachmentDownloads downloads(media);
    const auto first = start(downloads, kPhoto, false);
    const auto second = start(downloads, kPhoto, false);
    // The second load joins the running download and asks the media service for nothing.
    EXPECT_EQ(media.calls[kPhoto], 1);
    ASSERT_TRUE(downloads.entry(kPhoto));
    EXPECT_EQ(*downloads.entry(kPhoto), (AttachmentLoad{0, false}));

    std::vector<AttachmentDownloads::State> seen;
    auto sub = downloads.state().listen([&](const AttachmentDownloads::State& s) { seen.push_back(s); });
    media.report(kPhoto, 0.25);
    media.report(kPhoto, 7);  // out of range: held to 1
    EXPECT_EQ(downloads.entry(kPhoto)->progress, 1.0);
    // The first state is the one at the time of listening, then come 0.25 and the 1 that 7 was
    // held to.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1].at(kPhoto).progress, 0.25);

    media.finish(kPhoto, QStringLiteral("/media/photo.jpg"));
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(first->path, QStringLiteral("/media/photo.jpg"));
    EXPECT_EQ(second->path, QStringLiteral("/media/photo.jpg"));
    // The entry goes when the download ends, and the state does not keep an empty one for the
    // message.
    EXPECT_FALSE(downloads.entry(kPhoto));
    EXPECT_TRUE(downloads.state().value()->empty());
    // The next load is a new download.
    const auto again = start(downloads, kPhoto, true);
    EXPECT_EQ(media.calls[kPhoto], 2);
    media.finish(kPhoto, QStringLiteral("/media/photo.jpg"));
    ASSERT_TRUE(settle(again));
}

TEST(AttachmentDownloads, TheLastViewGoingStopsOnlyAnAutomaticDownload) {
    struct Case {
        const char* name;
        bool tapped;    // the user asked after the automatic start
        int shows;      // views showing the message
        int hides;      // of them, gone
        bool cancelled;
    };
    const Case cases[] = {
        {"an automatic download loses its only view", false, 1, 1, true},
        {"shown twice, hidden once", false, 2, 1, false},
        {"the user asked: it runs on without views", true, 2, 2, false},
        {"hidden without a show counts as the last view", false, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMedia media;
        AttachmentDownloads downloads(media);
        // Views are counted before any download exists, so the automatic load started below
        // already has them.
        for (int i = 0; i < c.shows; ++i)
            downloads.show(kPhoto);
        const auto automatic = start(downloads, kPhoto, false);
        std::shared_ptr<Outcome> tapped;
        if (c.tapped) {
            // Joins the automatic download and marks it as asked for. From then on hiding the
            // views no longer stops it.
            tapped = start(downloads, kPhoto, true);
            EXPECT_TRUE(downloads.entry(kPhoto)->asked);
        }
        EXPECT_EQ(media.calls[kPhoto], 1);
        for (int i = 0; i < c.hides; ++i)
            downloads.hide(kPhoto);
        // Checked before the loop runs: the last hide cancels at once, without a delay.
        EXPECT_EQ(media.cancels.size(), c.cancelled ? 1u : 0u);
        if (c.cancelled) {
            ASSERT_TRUE(settle(automatic));
            // Cancelled callers get no path and no exception.
            EXPECT_FALSE(automatic->path);
            EXPECT_FALSE(automatic->threw);
            EXPECT_FALSE(downloads.entry(kPhoto));
            // Progress after the cancel is dropped; a cancel is no failure.
            media.report(kPhoto, 0.5);
            EXPECT_FALSE(downloads.entry(kPhoto));
            EXPECT_FALSE(downloads.failed(kPhoto));
        } else {
            EXPECT_TRUE(downloads.entry(kPhoto));
            media.finish(kPhoto, QStringLiteral("/p"));
            ASSERT_TRUE(settle(automatic));
            EXPECT_EQ(automatic->path, QStringLiteral("/p"));
            if (tapped) {
                ASSERT_TRUE(settle(tapped));
                EXPECT_EQ(tapped->path, QStringLiteral("/p"));
            }
        }
    }
}

TEST(AttachmentDownloads, FailuresEndEveryCallerAndATapTriesAgain) {
    FakeMedia media;
    AttachmentDownloads downloads(media);
    // A chat service failure: nothing, and the message may be tried again.
    const auto a = start(downloads, kPhoto, true);
    // Joins as an automatic load. The failure must still end both callers.
    const auto b = start(downloads, kPhoto, false);
    media.fail(kPhoto, std::make_exception_ptr(ChatException(ChatError::network)));
    ASSERT_TRUE(settle(a));
    ASSERT_TRUE(settle(b));
    EXPECT_FALSE(a->path);
    EXPECT_FALSE(a->threw);
    EXPECT_FALSE(b->threw);
    EXPECT_TRUE(downloads.failed(kPhoto));
    EXPECT_FALSE(downloads.entry(kPhoto));
    // A failed message does not start again by itself...
    ChatMessage m;
    m.id = kPhoto;
    m.kind = MessageKind::image;
    // Gives the message a file, so the refusal below comes from the earlier failure and not from a
    // missing attachment.
    m.attachment = Attachment{};
    EXPECT_FALSE(downloads.autoLoad(QStringLiteral("!room"), m, MediaPolicy{}));
    EXPECT_EQ(media.calls[kPhoto], 1);
    // ...but a retry does, as the user's.
    auto out = std::make_shared<Outcome>();
    auto retried = collect(downloads.retry(QStringLiteral("!room"), kPhoto), out);
    EXPECT_EQ(media.calls[kPhoto], 2);
    // A retry counts as the user's request and clears the failure as soon as it starts, not only
    // when it succeeds.
    EXPECT_TRUE(downloads.entry(kPhoto)->asked);
    EXPECT_FALSE(downloads.failed(kPhoto));
    media.finish(kPhoto, QStringLiteral("/p"));
    ASSERT_TRUE(settle(out));
    EXPECT_EQ(out->path, QStringLiteral("/p"));

    // Any other failure reaches every caller, and the entry is gone.
    const auto c = start(downloads, kPhoto, false);
    const auto d = start(downloads, kPhoto, true);
    // Not a ChatException, so it is not swallowed: both callers that share the download get it
    // thrown.
    media.fail(kPhoto, std::make_exception_ptr(std::runtime_error("disk full")));
    ASSERT_TRUE(settle(c));
    ASSERT_TRUE(settle(d));
    EXPECT_TRUE(c->threw);
    EXPECT_TRUE(d->threw);
    EXPECT_FALSE(downloads.entry(kPhoto));

    // A cancel without a download does nothing.
    downloads.cancel(QStringLiteral("$other"));
    // Nothing was cancelled in this whole test, so the list must be empty; the registry does not
    // pass on a cancel for a message it is not loading.
    EXPECT_TRUE(media.cancels.empty());
}

TEST(AttachmentDownloads, WaitersEndWhenTheRegistryGoes) {
    FakeMedia media;
    std::shared_ptr<Outcome> out;
    {
        AttachmentDownloads downloads(media);
        // The outcome is declared outside the block and so outlives the registry.
        out = start(downloads, kPhoto, true);
    }
    // The media service has not answered yet. Destroying the registry is what ends the wait, with
    // no path.
    ASSERT_TRUE(settle(out));
    EXPECT_FALSE(out->path);
    // The late answer and its progress touch nothing.
    media.report(kPhoto, 0.5);
    media.finish(kPhoto, QStringLiteral("/p"));
    // Runs whatever the late answer has posted, so that code touching the destroyed registry would
    // do so inside this test.
    test::deliverPosted();
}

TEST(AttachmentDownloads, ProgressOfAnEndedDownloadLeavesTheNextOneAlone) {
    FakeMedia media;
    AttachmentDownloads downloads(media);
    const auto first = start(downloads, kPhoto, false);
    // Copied now, because the second download replaces the entry it is read from.
    const ProgressCallback late = media.pending.at(kPhoto)->progress;
    media.finish(kPhoto, QStringLiteral("/p"));
    ASSERT_TRUE(settle(first));
    const auto second = start(downloads, kPhoto, false);
    // Both downloads have the same message id, so the id alone does not tell whose progress this
    // is. The old callback must be tied to its own download, or the new one would jump to 0.75.
    late(0.75);
    ASSERT_TRUE(downloads.entry(kPhoto));
    EXPECT_EQ(downloads.entry(kPhoto)->progress, 0.0);
    media.finish(kPhoto, QStringLiteral("/p"));
    ASSERT_TRUE(settle(second));
}

TEST(AttachmentDownloads, WhatLoadsByItselfFollowsTheMediaPolicy) {
    struct Case {
        const char* name;
        MessageKind kind;
        std::optional<std::int64_t> size;
        bool photos, videos;
        bool loads;
    };
    const std::int64_t mib = 1024 * 1024;
    // The limit for videos comes from the policy's default and is inclusive: 10 MiB loads, one
    // byte more does not, and neither does an unknown size. GIFs follow the switch for videos but
    // not its limit, as the one of 50 MiB shows.
    const Case cases[] = {
        {"photo", MessageKind::image, 3 * mib, true, true, true},
        {"photo, photos off", MessageKind::image, 3 * mib, false, true, false},
        {"video within the limit", MessageKind::video, 10 * mib, true, true, true},
        {"video over the limit", MessageKind::video, 10 * mib + 1, true, true, false},
        {"video of unknown size", MessageKind::video, std::nullopt, true, true, false},
        {"video, videos off", MessageKind::video, mib, true, false, false},
        {"round video", MessageKind::roundVideo, mib, true, true, true},
        {"GIF", MessageKind::gif, 50 * mib, true, true, true},
        {"GIF, videos off", MessageKind::gif, mib, true, false, false},
        {"file waits for a tap", MessageKind::file, 1, true, true, false},
        {"voice waits for a tap", MessageKind::voice, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMedia media;
        AttachmentDownloads downloads(media);
        ChatMessage m;
        m.id = QStringLiteral("$m");
        m.kind = c.kind;
        m.attachment = Attachment{};
        m.attachment->size = c.size;
        MediaPolicy policy;
        policy.downloadPhotos = c.photos;
        policy.downloadVideos = c.videos;
        EXPECT_EQ(downloads.autoLoad(QStringLiteral("!room"), m, policy), c.loads);
        // Reading the map adds a count of 0 for a message that was never downloaded.
        EXPECT_EQ(media.calls[m.id], c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_FALSE(downloads.entry(m.id)->asked);
            // True means that the file is loading, not that this call started it: the count stays
            // at 1.
            EXPECT_TRUE(downloads.autoLoad(QStringLiteral("!room"), m, policy));  // already on its way
            EXPECT_EQ(media.calls[m.id], 1);
        }
    }
    // A message without its file never loads.
    ChatMessage bare;
    bare.kind = MessageKind::image;
    // Static, so the rule can be asked without a registry.
    EXPECT_FALSE(AttachmentDownloads::loadsByItself(bare, MediaPolicy{}));
}

} // namespace
} // namespace tolm
