#pragma once
// The sticker preview: the sticker drawn large over a dimmed window, its
// emoji above it, and a menu to send it, to add it to or remove it from the
// favourites and to open its pack; a click anywhere else closes it. Also
// the favourite routine that the message menu shares, the sticker of a
// message's reference, and a pack's share link.

#include "base/task_scope.h"
#include "content/stickers.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace tolm {

class StickerArt;
class StickerSource;

// https on Telegram's short-link host, "addstickers/" and the name.
QUrl stickerPackLink(const QString& name);

// Adds or removes the favourite and tells it in a snack bar on snackHost
// (none: nothing shown); onChanged runs after a change that took. Failures
// are shown the same way and change nothing.
QCoro::Task<void> setFavoriteSticker(std::shared_ptr<StickerSource> source, Sticker sticker, bool add,
                                     QPointer<QWidget> snackHost, std::function<void()> onChanged = {});

// The sticker of a message's reference: from the pack, imported first when the server lacks it.
QCoro::Task<std::optional<Sticker>> stickerOfRef(std::shared_ptr<StickerSource> source, StickerRef ref);

// The side of the large sticker for a window of this size.
int stickerPreviewSide(QSize window);

class StickerPreview : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void(const Sticker&)> onSend;      // none: no "Send Sticker"
        std::function<void(const Sticker&)> onViewPack;  // none: no "View Pack"
        // Runs the favourite change (setFavoriteSticker) in the opener's scope; none: no favourite row.
        std::function<void(const Sticker&, bool add)> onFavorite;
    };
    static StickerPreview* open(QWidget* from, std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art,
                                Sticker sticker, Options options);

    const Sticker& sticker() const { return sticker_; }
    // The favourite state once read (none before).
    std::optional<bool> favorite() const { return favorite_; }
    QPushButton* row(const QString& key) const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StickerPreview(QWidget* host, QWidget* snackHost, std::shared_ptr<StickerSource> source,
                   std::shared_ptr<StickerArt> art, Sticker sticker, Options options);
    QCoro::Task<void> readFavorite();
    void buildMenu();
    void close();
    QPushButton* addRow(const QString& key, const QString& label, char16_t glyph, std::function<void()> act);

    QPointer<QWidget> snackHost_;
    std::shared_ptr<StickerSource> source_;
    std::shared_ptr<StickerArt> art_;
    Sticker sticker_;
    Options options_;
    std::optional<bool> favorite_;
    QWidget* menu_ = nullptr;
    std::vector<QPushButton*> rows_;
    bool closing_ = false;
    TaskScope tasks_;
};

} // namespace tolm
