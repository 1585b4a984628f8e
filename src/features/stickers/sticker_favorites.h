#pragma once
// What a chat's message menu knows of the user's favourite stickers: read
// when the chat opens and after every change, so that the menu, which opens
// at once, offers "Add to Favorites" or "Delete from Favorites" on a sticker
// message. Changes go through the shared favourite routine and its snack bars.

#include "base/task_scope.h"
#include "content/stickers.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace tolm {

class StickerSource;

class StickerMessageFavorites : public QObject {
    Q_OBJECT
public:
    StickerMessageFavorites(std::shared_ptr<StickerSource> source, QWidget* snackHost);
    ~StickerMessageFavorites() override;

    // None until the favourites were read, and for a message without a sticker of a pack.
    std::optional<bool> isFavorite(const std::optional<StickerRef>& ref) const;
    // Adding finds the sticker in its pack first (imported when the server lacks it).
    void change(StickerRef ref, bool add);
    void refresh();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> read();
    QCoro::Task<void> apply(StickerRef ref, bool add);

    std::shared_ptr<StickerSource> source_;
    QPointer<QWidget> snackHost_;
    std::optional<std::set<std::pair<QString, QString>>> favorites_;
    TaskScope tasks_;
};

} // namespace tolm
