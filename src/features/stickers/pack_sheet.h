#pragma once
// The sheet of one sticker pack from a link: the import's progress, the
// pack's stickers in a grid, and one button that adds the pack to the shelf
// or takes it off. A link is checked against the pack-link form before
// anything is fetched.

#include "base/task_scope.h"
#include "content/stickers.h"
#include "data/chat_exception.h"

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
class PackSheetGrid;

// The pack name of a pack link ("tg://addstickers?set=", or https on one of
// Telegram's link hosts with the path addstickers/<name>); none for any
// other link or a name outside [A-Za-z0-9_]{1,64}.
std::optional<QString> stickerPackOfLink(const QUrl& link);

class PackSheet : public QWidget {
    Q_OBJECT
public:
    // onSend: none where nothing can be sent (a tap then does nothing).
    static PackSheet* open(QWidget* from, std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art,
                           QUrl link, std::function<void(const Sticker&)> onSend);

    const std::optional<StickerPack>& pack() const { return pack_; }
    bool added() const { return added_; }
    bool busy() const { return busy_; }
    std::optional<ChatError> error() const { return error_; }
    std::optional<double> progress() const { return progress_; }
    QPushButton* button() const { return button_; }
    PackSheetGrid* grid() const { return grid_; }
    QString title() const;
    // The sheet's panel (the part above the dimmed window).
    QRect panelRect() const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PackSheetGrid;
    PackSheet(QWidget* host, std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art, QUrl link,
              std::function<void(const Sticker&)> onSend);
    QCoro::Task<void> load();
    QCoro::Task<void> toggle();
    void send(const Sticker& sticker);
    void preview(const Sticker& sticker);
    void close();
    void relayout();

    std::shared_ptr<StickerSource> source_;
    std::shared_ptr<StickerArt> art_;
    QUrl link_;
    std::function<void(const Sticker&)> onSend_;
    std::optional<StickerPack> pack_;
    bool added_ = false;
    std::optional<ChatError> error_;
    std::optional<double> progress_;
    bool busy_ = false;
    bool closing_ = false;
    PackSheetGrid* grid_ = nullptr;
    QPushButton* button_ = nullptr;
    TaskScope tasks_;
};

// The pack's stickers, five to a row, one painted widget.
class PackSheetGrid : public QWidget {
    Q_OBJECT
public:
    explicit PackSheetGrid(PackSheet& sheet);
    // Five cells between the sides' margins.
    double cell() const;
    int rowsHeight() const;
    QRectF cellRect(const QString& stickerId) const;
    void setScroll(int offset);
    int scroll() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::optional<Sticker> stickerAt(QPointF point) const;
    // The margin at each side, 8 app pixels.
    static double sideOf(const QWidget* widget);
    PackSheet& sheet_;
    int scroll_ = 0;
};

} // namespace tolm
