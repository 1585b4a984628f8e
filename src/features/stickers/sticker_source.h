#pragma once
// The one way the sticker screens reach the user's stickers: favourites,
// recent stickers, installed and trending packs, importing and installing a
// pack, and favourites. ServerStickerSource works over the chat service's
// sticker groups; every change of the shelf waits for the one before it, so
// two changes never overwrite each other.

#include "base/clock.h"
#include "base/registry/registry.h"
#include "content/stickers.h"
#include "data/group_ref.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;

// The shelf kept to its lengths: 20 recent, 10 favourites.
inline constexpr std::size_t kRecentStickers = 20;
inline constexpr std::size_t kFavoriteStickers = 10;
StickerShelf shelfUsed(StickerShelf shelf, const StickerRef& ref);
StickerShelf shelfWithFavorite(StickerShelf shelf, const Sticker& sticker);
StickerShelf shelfWithoutFavorite(StickerShelf shelf, const StickerRef& ref);
bool shelfHasFavorite(const StickerShelf& shelf, const StickerRef& ref);

class StickerSource {
public:
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
    virtual ~StickerSource() = default;
    virtual QCoro::Task<std::vector<Sticker>> favorites() = 0;
    virtual QCoro::Task<std::vector<Sticker>> recent() = 0;
    virtual QCoro::Task<std::vector<StickerPack>> packs() = 0;
    virtual QCoro::Task<std::vector<StickerPack>> trending() = 0;
    virtual QCoro::Task<std::optional<StickerPack>> pack(QString name) = 0;
    virtual QCoro::Task<StickerPack> fetch(QString link, Progress progress = {}) = 0;
    virtual QCoro::Task<StickerPack> add(QString link) = 0;
    virtual QCoro::Task<void> remove(QString name) = 0;
    virtual QCoro::Task<bool> isAdded(QString name) = 0;
    virtual QCoro::Task<void> used(Sticker sticker) = 0;
    // True when an older favourite dropped out.
    virtual QCoro::Task<bool> setFavorite(Sticker sticker, bool add) = 0;
    virtual QCoro::Task<bool> isFavorite(StickerRef ref) = 0;
};

class ServerStickerSource final : public StickerSource {
public:
    static constexpr std::chrono::milliseconds kPollEvery{1500};
    static constexpr int kPollTries = 80;

    // stickers: the shelf; catalogs: the packs, the trending ones and the imports.
    ServerStickerSource(GroupRef<StickerOps> stickers, GroupRef<StickerCatalogOps> catalogs,
                        std::shared_ptr<Clock> clock);
    ~ServerStickerSource() override;

    QCoro::Task<std::vector<Sticker>> favorites() override;
    QCoro::Task<std::vector<Sticker>> recent() override;
    QCoro::Task<std::vector<StickerPack>> packs() override;
    QCoro::Task<std::vector<StickerPack>> trending() override;
    QCoro::Task<std::optional<StickerPack>> pack(QString name) override;
    // Past the last poll: network.
    QCoro::Task<StickerPack> fetch(QString link, Progress progress = {}) override;
    QCoro::Task<StickerPack> add(QString link) override;
    QCoro::Task<void> remove(QString name) override;
    QCoro::Task<bool> isAdded(QString name) override;
    QCoro::Task<void> used(Sticker sticker) override;
    QCoro::Task<bool> setFavorite(Sticker sticker, bool add) override;
    QCoro::Task<bool> isFavorite(StickerRef ref) override;

private:
    struct State;
    using Edit = std::function<StickerShelf(StickerShelf)>;
    static QCoro::Task<void> change(std::shared_ptr<State> state, Edit edit);
    static QCoro::Task<std::optional<StickerPack>> packOf(std::shared_ptr<State> state, QString name);

    std::shared_ptr<State> state_;
};

// Over the chat service of the registry; a new service brings a new source.
extern const Provider<std::shared_ptr<StickerSource>> stickerSourceProvider;

} // namespace tolm
