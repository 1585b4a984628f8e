// The server sticker source over a scripted service: the shelf's queue of
// changes, favourites and recent stickers kept to their lengths, installed
// and trending packs by name without regard to case, and the import's polls.

#include "features/stickers/sticker_source.h"

#include "sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Keeps a task's outcome where the test can look while it steps the clock.
QCoro::Task<void> keepOutcome(QCoro::Task<StickerPack> task, std::optional<StickerPack>* got,
                              std::optional<ChatException>* failed) {
    // The failure is stored and not rethrown, so the outer task ends normally either way. Both
    // pointers are written when the inner task ends, which may be many clock steps later, so what
    // they point to must outlive the task.
    try {
        got->emplace(co_await std::move(task));
    } catch (const ChatException& e) {
        failed->emplace(e);
    }
}

// The service and the clock are shared with the source, so a test can change what the service
// answers, or step the time, while a task is under way. They are declared before the source
// because members are initialised in that order and the source is built from both.
struct SourceRig {
    std::shared_ptr<FakeStickerService> service = std::make_shared<FakeStickerService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ServerStickerSource source{groupRef<StickerOps>(service, &ChatService::stickers),
                               groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock};
};

TEST(ServerStickerSource, TwoQuickSendsAreBothRecorded) {
    SourceRig rig;
    // All three changes are asked for before the first is waited on. If each read the shelf and
    // saved it without queueing, the later save would overwrite the earlier one and a sticker
    // would be lost.
    auto a = rig.source.used(fakeSticker("cats", "1"));
    auto b = rig.source.used(fakeSticker("cats", "2"));
    auto c = rig.source.used(fakeSticker("", "3"));
    run(std::move(a));
    run(std::move(b));
    run(std::move(c));
    // The newest use stands first, so the order also shows that the changes were applied in the
    // order they were asked for.
    EXPECT_EQ(rig.service->shelf.shelf.recent,
              (std::vector<StickerRef>{{QStringLiteral("cats"), QStringLiteral("2")}, {QStringLiteral("cats"), QStringLiteral("1")}}));
    EXPECT_EQ(rig.service->shelf.saves, 2) << "a sticker of no pack is not recorded";
}

TEST(ServerStickerSource, TheShelfKeepsItsLengths) {
    StickerShelf shelf;
    // Twenty-one uses, ids 0 to 20, go one past the limit of twenty. Each goes to the front, so 20
    // ends up first, 0 falls off the back and 1 becomes the last.
    for (int i = 0; i < 21; ++i) shelf = shelfUsed(shelf, {QStringLiteral("p"), QString::number(i)});
    ASSERT_EQ(shelf.recent.size(), 20u);
    EXPECT_EQ(shelf.recent.front().id, QStringLiteral("20"));
    EXPECT_EQ(shelf.recent.back().id, QStringLiteral("1")) << "the oldest dropped out";
    // Sticker 5 is still among the twenty, so using it again takes it from its old place. Adding
    // it a second time would push out sticker 1 for nothing.
    shelf = shelfUsed(shelf, {QStringLiteral("p"), QStringLiteral("5")});
    EXPECT_EQ(shelf.recent.front().id, QStringLiteral("5"));
    EXPECT_EQ(shelf.recent.size(), 20u) << "a used sticker moves to the front";
}

TEST(ServerStickerSource, FavouritesAnswerWhetherAnOlderOneDroppedOut) {
    SourceRig rig;
    // Ten favourites, ids 0 to 9, fill the list exactly, so none of these calls may report that
    // another was dropped.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(run(rig.source.setFavorite(fakeSticker("p", QString::number(i)), true)));
    struct Step {
        const char* what;
        Sticker sticker;
        bool add;
        bool replaced;
        const char* first;
    };
    // The steps share one shelf and depend on their order. The eleventh pushes out 0 and answers
    // true. Adding 5 again only moves it to the front. Removing "new" leaves nine with 5 still
    // first, and the sticker without a pack changes nothing.
    const std::vector<Step> steps = {
        {"an eleventh", fakeSticker("p", "new"), true, true, "new"},
        {"one already there", fakeSticker("p", "5"), true, false, "5"},
        {"removing", fakeSticker("p", "new"), false, false, "5"},
        {"no pack", fakeSticker("", "x"), true, false, "5"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(run(rig.source.setFavorite(s.sticker, s.add)), s.replaced) << s.what;
        EXPECT_EQ(rig.service->shelf.shelf.faved.front().id, QString::fromUtf8(s.first)) << s.what;
        EXPECT_LE(rig.service->shelf.shelf.faved.size(), 10u) << s.what;
        // The shelf holds the favourites in two lists, and a change to one must reach the other,
        // or their lengths drift apart.
        EXPECT_EQ(rig.service->shelf.shelf.favorites.size(), rig.service->shelf.shelf.faved.size()) << s.what;
    }
    EXPECT_TRUE(run(rig.source.isFavorite({QStringLiteral("p"), QStringLiteral("5")})));
    EXPECT_FALSE(run(rig.source.isFavorite({QStringLiteral("p"), QStringLiteral("new")})));
}

TEST(ServerStickerSource, AFailedChangeFailsOnlyItsCaller) {
    SourceRig rig;
    // The error stays set until it is reset below, so the first change fails at its save while the
    // second one goes through the same source.
    rig.service->shelf.failSave = ChatException(ChatError::network);
    auto failing = rig.source.used(fakeSticker("p", "1"));
    EXPECT_EQ(failureOf(std::move(failing)).error(), ChatError::network);
    rig.service->shelf.failSave.reset();
    run(rig.source.used(fakeSticker("p", "2")));
    // Only sticker 2 is there: the failed change left nothing behind, and it did not block the one
    // after it.
    EXPECT_EQ(rig.service->shelf.shelf.recent.size(), 1u);
}

TEST(ServerStickerSource, PacksByNameWithoutRegardToCase) {
    SourceRig rig;
    rig.service->addPack(fakePack("animals", 3), true);
    rig.service->addPack(fakePack("Cats", 2), false);
    // This name is on the shelf but the service has no such pack, so listing the installed packs
    // has to skip it and not fail.
    rig.service->shelf.shelf.installed.push_back(QStringLiteral("gone"));
    // The catalogue spells the installed "animals" in capitals. A comparison that minds case would
    // offer it again and give three trending packs instead of two.
    rig.service->server.catalog = {fakePack("ANIMALS", 0), fakePack("Cats", 0), fakePack("dogs", 0)};

    const auto installed = run(rig.source.packs());
    ASSERT_EQ(installed.size(), 1u) << "a pack the server lost is left out";
    EXPECT_EQ(installed[0].name, QStringLiteral("animals"));
    auto trending = run(rig.source.trending());
    ASSERT_EQ(trending.size(), 2u) << "an installed pack is never offered";
    EXPECT_EQ(trending[0].name, QStringLiteral("Cats"));

    // A pack can be added by its share link as well as by its bare name, and the shelf stores the
    // name alone.
    run(rig.source.add(QStringLiteral("https://t.me/addstickers/Cats")));
    EXPECT_EQ(rig.service->shelf.shelf.installed.front(), QStringLiteral("Cats")) << "added packs go first";
    // Adding the same pack in another case must not make a second entry. The count below looks for
    // the spelling "Cats", so it also shows that the service's spelling was kept.
    run(rig.source.add(QStringLiteral("cats")));
    EXPECT_EQ(std::count(rig.service->shelf.shelf.installed.begin(), rig.service->shelf.shelf.installed.end(),
                         QStringLiteral("Cats")),
              1);
    EXPECT_TRUE(run(rig.source.isAdded(QStringLiteral("CATS"))));
    // Removal ignores case too: the shelf holds "animals" and the call names "Animals".
    run(rig.source.remove(QStringLiteral("Animals")));
    EXPECT_FALSE(run(rig.source.isAdded(QStringLiteral("animals"))));
    // An unknown name gives an empty optional, not an exception.
    EXPECT_FALSE(run(rig.source.pack(QStringLiteral("nothing"))).has_value());
}

TEST(ServerStickerSource, RecentLeavesOutFavouritesAndLostStickers) {
    SourceRig rig;
    rig.service->addPack(fakePack("p", 4), true);
    auto& shelf = rig.service->shelf.shelf;
    // The pack has four stickers, so 9 is not in it, and the pack "lost" does not exist. With 1 a
    // favourite, only 0 and 2 remain, in the order they had on the shelf.
    shelf.recent = {{QStringLiteral("p"), QStringLiteral("0")}, {QStringLiteral("p"), QStringLiteral("1")},
                    {QStringLiteral("p"), QStringLiteral("9")}, {QStringLiteral("lost"), QStringLiteral("1")},
                    {QStringLiteral("p"), QStringLiteral("2")}};
    shelf.faved = {fakeSticker("p", "1")};
    const auto recent = run(rig.source.recent());
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].id, QStringLiteral("0"));
    EXPECT_EQ(recent[1].id, QStringLiteral("2"));
}

TEST(ServerStickerSource, AnImportThatNeverEndsFailsAfterItsPolls) {
    SourceRig rig;
    rig.service->addPack(fakePack("slow", 2), false);
    // Far more than the source is willing to poll for, so the import is still unfinished when it
    // gives up.
    rig.service->server.importing[QStringLiteral("slow")] = 1000;
    int reports = 0;
    auto fetching = rig.source.fetch(QStringLiteral("slow"), [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(done, 3);
        EXPECT_EQ(total, 10);
        ++reports;
    });
    std::optional<ChatException> failed;
    std::optional<StickerPack> never;
    auto watching = keepOutcome(std::move(fetching), &never, &failed);
    // Ninety turns are more than the eighty polls reported below, so the loop ends through the
    // failure and not by running out. Events are handled before each step so the task has reached
    // its wait when the clock moves, and after it so the woken poll can run.
    for (int i = 0; i < 90 && !failed; ++i) {
        QCoreApplication::processEvents();
        rig.clock->advance(ServerStickerSource::kPollEvery);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->error(), ChatError::network);
    // One report came with each poll, so this number pins how many polls are made before the fetch
    // fails with a network error.
    EXPECT_EQ(reports, 80);
    EXPECT_EQ(rig.service->shelf.saves, 0) << "a fetch leaves the shelf alone";

    // The same source is asked for the same pack again, now with an import that ends soon. The
    // earlier failure must not be remembered, and five turns are enough to get both stickers.
    rig.service->server.importing[QStringLiteral("slow")] = 2;
    auto again = rig.source.fetch(QStringLiteral("slow"));
    std::optional<StickerPack> got;
    failed.reset();
    auto taking = keepOutcome(std::move(again), &got, &failed);
    for (int i = 0; i < 5 && !got; ++i) {
        QCoreApplication::processEvents();
        rig.clock->advance(ServerStickerSource::kPollEvery);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->stickers.size(), 2u);
}

} // namespace
} // namespace tolm::test
