// The message menu's sticker favourites: unknown until read, known per
// message, and a change that finds the sticker in its pack and tells it.

#include "features/stickers/sticker_favorites.h"

#include "features/stickers/sticker_source.h"
#include "sticker_fakes.h"
#include "support/fake_clock.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// One pass may queue work for the next, so the loop is turned ten times; a change has to look up
// the pack and save the shelf before the result can be read.
void settleFavorites() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

TEST(StickerMessageFavorites, TheMenuOffersTheEntryTheShelfCallsFor) {
    auto service = std::make_shared<FakeStickerService>();
    // The pack is on the server but not installed, so a favourite can be looked up and changed
    // without the user having the pack.
    service->addPack(fakePack("p", 4), false);
    service->shelf.shelf.faved = {fakeSticker("p", "1")};
    QWidget host;
    auto* favorites = new StickerMessageFavorites(std::make_shared<ServerStickerSource>(
        groupRef<StickerOps>(service, &ChatService::stickers),
        groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), std::make_shared<FakeClock>()), &host);
    const StickerRef one{QStringLiteral("p"), QStringLiteral("1")};
    const StickerRef two{QStringLiteral("p"), QStringLiteral("2")};
    const std::shared_ptr<ChatService> none = std::make_shared<NotBuiltChatService>();
    // Its service is the bare NotBuiltChatService, with no shelf behind it. Being a local declared
    // after host, it is destroyed before the widget it points to.
    StickerMessageFavorites unknown(
        std::make_shared<ServerStickerSource>(groupRef<StickerOps>(none, &ChatService::stickers),
                                              groupRef<StickerCatalogOps>(none, &ChatService::stickerCatalogs),
                                              std::make_shared<FakeClock>()),
        &host);
    settleFavorites();
    EXPECT_FALSE(unknown.isFavorite(one).has_value()) << "a shelf that cannot be read leaves it unknown";
    struct Case {
        const char* name;
        std::optional<StickerRef> ref;
        std::optional<bool> favorite;
    };
    // The last case uses id "1", which is a favourite in pack "p"; with an empty pack name the
    // answer is still unknown, not false.
    const std::vector<Case> cases = {
        {"a favourite", one, true},
        {"another", two, false},
        {"not a sticker", std::nullopt, std::nullopt},
        {"a sticker of no pack", StickerRef{QString(), QStringLiteral("1")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(favorites->isFavorite(c.ref), c.favorite) << c.name;

    // Only a pack name and an id go in, yet the shelf stores whole stickers, so the change must
    // fetch the pack to get the rest. The new favourite lands at the front, ahead of "1".
    favorites->change(two, true);
    settleFavorites();
    ASSERT_EQ(service->shelf.shelf.faved.size(), 2u);
    EXPECT_EQ(service->shelf.shelf.faved.front().id, QStringLiteral("2"));
    EXPECT_EQ(service->shelf.shelf.faved.front().mxc, fakeSticker("p", "2").mxc) << "the whole sticker, found in its pack";
    EXPECT_EQ(favorites->isFavorite(two), std::optional<bool>(true)) << "read again after the change";
    favorites->change(one, false);
    settleFavorites();
    EXPECT_EQ(favorites->isFavorite(one), std::optional<bool>(false));
    // The pack's ids run from 0 to 3, so "99" is not found. The one favourite left is "2", as "1"
    // was removed just before.
    favorites->change(StickerRef{QStringLiteral("p"), QStringLiteral("99")}, true);
    settleFavorites();
    EXPECT_EQ(service->shelf.shelf.faved.size(), 1u) << "a sticker its pack does not hold is not added";
}

} // namespace
} // namespace tolm::test
