#pragma once
// The app's sticker panel as the Telegram sticker import sees it: the names
// of the packs in the panel, and bringing a Telegram set over by its name.
// ServiceStickerSource answers through the chat service's sticker
// catalogue: the server imports the set, the source asks about the pack
// every 1.5 s while the server is still at it (80 times at most), then
// puts the pack first on the user's shelf.

#include "base/clock.h"
#include "data/group_ref.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

namespace tolm {

class StickerCatalogOps;
class StickerOps;

class StickerPanelSource {
public:
    virtual ~StickerPanelSource() = default;
    // The names of the packs in the panel, as the shelf holds them.
    virtual QCoro::Task<std::vector<QString>> packNames() = 0;
    // Imports the Telegram set of that name and puts it first in the
    // panel; failures are ChatExceptions.
    virtual QCoro::Task<void> add(QString name) = 0;
};

class ServiceStickerSource final : public StickerPanelSource {
public:
    static constexpr std::chrono::milliseconds kPoll{1500};
    static constexpr int kMaxPolls = 80;

    ServiceStickerSource(GroupRef<StickerOps> stickers, GroupRef<StickerCatalogOps> catalogs,
                         std::shared_ptr<Clock> clock);

    QCoro::Task<std::vector<QString>> packNames() override;
    // Past the last poll: network.
    QCoro::Task<void> add(QString name) override;

private:
    GroupRef<StickerOps> stickers_;
    GroupRef<StickerCatalogOps> catalogs_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tolm
