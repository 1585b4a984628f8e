/*
 * SampleStickers stands in for the chat service and answers the sticker calls from fixed data
 * chosen by a StickerSample. telegramStickersSample puts it in a container, builds the screen over
 * that and runs the event loop between steps so that queued work can finish. The container has to
 * exist before the screen and is destroyed with it.
 */
#pragma once
// Fixtures of "Stickers from Telegram": the sets of one linked account
// (one already in the panel, an emoji set left out), a run with one set the
// server refuses, an account the bridge does not know, and no sets at all.

#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/providers.h"
#include "features/accounts/telegram_stickers_screen.h"
#include "support/not_built.h"

#include <QApplication>

#include <memory>
#include <optional>

namespace tolm::screens {

// loaded and afterRun answer with the same sets; afterRun differs in that the page also runs
// install().
enum class StickerSample { loaded, afterRun, failed, none };

class SampleStickers final : public NotBuiltNetworkLogin,
                             public NotBuiltSticker,
                             public NotBuiltStickerCatalog,
                             public NotBuiltChatService {
public:
    explicit SampleStickers(StickerSample sample) : sample_(sample) {
        Answers answers;
        // The answers point back at this object, so it must stay at one address; it is held
        // through a shared_ptr.
        answers.networkLogins = this;
        answers.stickers = this;
        answers.stickerCatalogs = this;
        answerWith(answers);
        // The account below spells this set HotCherry, so the two match only when case is ignored.
        shelf_.installed = {QStringLiteral("hotcherry")};
    }
    QCoro::Task<TelegramStickerSets> telegramStickerSets(std::optional<QString>) override {
        // Thrown inside a coroutine, so the error reaches whoever awaits the task, not the plain
        // call.
        if (sample_ == StickerSample::failed) throw ChatException(ChatError::telegramNoAccount);
        if (sample_ == StickerSample::none) co_return TelegramStickerSets{};
        TelegramStickerSets sets;
        sets.installed = {{QStringLiteral("HotCherry"), QStringLiteral("Hot Cherry"), 30, false, false},
                          {QStringLiteral("UtyaDuck"), QStringLiteral("Utya Duck"), 45, false, true},
                          {QStringLiteral("AnimatedEmojies"), QStringLiteral("Animated Emoji"), 200, true, false},
                          {QStringLiteral("PixelCats"), QStringLiteral("Pixel Cats"), 24, false, false},
                          {QStringLiteral("SpaceDogs"), QStringLiteral("Space Dogs"), 18, false, false}};
        // UtyaDuck is also among the installed sets, which gives a duplicate. MrCat below is in
        // the recent list alone, and it is the name addStickerPack refuses.
        sets.favorites = {QStringLiteral("UtyaDuck")};
        sets.recent = {QStringLiteral("MrCat")};
        co_return sets;
    }
    QCoro::Task<StickerShelf> stickerShelf() override {
        StickerShelf now = shelf_;  // co_return of a member would move it out
        co_return now;
    }
    QCoro::Task<void> saveStickerShelf(StickerShelf shelf) override {
        // Kept for the life of the service, so a later stickerShelf() sees what a run has saved.
        shelf_ = std::move(shelf);
        co_return;
    }
    QCoro::Task<StickerPackState> addStickerPack(QString name) override {
        if (name == QLatin1String("MrCat")) throw ChatException(ChatError::network);
        co_return StickerPackReady{StickerPack{name, name, {}, std::nullopt, 0}};
    }

private:
    StickerSample sample_;
    StickerShelf shelf_;
};

// The page over a container of its own (kept by the page's parent).
inline QWidget* telegramStickersSample(StickerSample sample, QWidget* parent) {
    // Members are destroyed in reverse order: the container goes first, then the feeds its
    // controller was given.
    struct Kept : QObject {
        Feed<bool> loggedIn{true};
        Feed<bool> connected{true};
        std::unique_ptr<ProviderContainer> container;
    };
    auto* kept = new Kept;
    BridgeStatus status;
    status.reachable = true;
    BridgeLogin login;
    login.id = QStringLiteral("100");
    login.name = QStringLiteral("Anna Petrova");
    status.logins = {login};
    auto controller = std::make_shared<BridgeController>(
        [status]() -> QCoro::Task<BridgeStatus> {
            BridgeStatus now = status;
            co_return now;
        },
        kept->loggedIn, kept->connected);
    kept->container = std::make_unique<ProviderContainer>(std::vector<Override>{
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SampleStickers>(sample))),
        telegramProvider.overrideWithValue(controller)});
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto* screen = new TelegramStickersScreen(telegramStickersUses(*kept->container), parent);
    // Qt deletes children in the QObject destructor, after the screen's own members are gone, so
    // the container outlives them.
    kept->setParent(screen);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (sample == StickerSample::afterRun) {
        // Started only after the passes above, which give the sets a chance to arrive first.
        screen->model().install();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
    }
    return screen;
}

} // namespace tolm::screens
