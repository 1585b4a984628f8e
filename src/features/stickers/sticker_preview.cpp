/*
 * Covers the opener's window with a child widget that paints one sticker large and holds a menu of
 * buttons under it. The constructor builds the menu at once from the callbacks in Options, then
 * reads the favourite state in the background and builds the menu again when the answer is in. The
 * layout is summed twice, in resizeEvent for the menu and in paintEvent for the emoji and the
 * sticker, so the two have to change together. A chosen row closes the overlay first and then runs
 * the opener's callback. The free functions work without an overlay.
 */
#include "features/stickers/sticker_preview.h"

#include "data/chat_exception.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_source.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

// Set part by part, so that a "?" or "#" in the name is encoded into the path instead of starting
// a query or a fragment.
QUrl stickerPackLink(const QString& name) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("t.me"));
    url.setPath(QStringLiteral("/addstickers/") + name);
    return url;
}

// The arguments are taken by value because the coroutine goes on after the caller's expression has
// ended. snackHost is a QPointer and is tested after the wait, since the widget may be destroyed
// meanwhile. Only a ChatException is turned into a message; other exceptions reach whoever awaits
// the task, and onChanged does not run then.
QCoro::Task<void> setFavoriteSticker(std::shared_ptr<StickerSource> source, Sticker sticker, bool add,
                                     QPointer<QWidget> snackHost, std::function<void()> onChanged) {
    bool replaced = false;
    try {
        auto changing = source->setFavorite(sticker, add);
        replaced = co_await std::move(changing);
    } catch (const ChatException& e) {
        if (snackHost) showChatError(snackHost, e.error());
        co_return;
    }
    // Runs before the host is tested, so the opener's data is refreshed even when there is no
    // widget left for a snack bar.
    if (onChanged) onChanged();
    if (!snackHost) co_return;
    const auto l10n = AppLocalizations::of(snackHost);
    // replaced matters only for an add: ServerStickerSource answers true when a new favourite
    // pushed the last one off a full shelf.
    const char* key = !add ? "stickerFaveRemoved" : replaced ? "stickerFaveReplaced" : "stickerFaveAdded";
    showSnack(snackHost, l10n.text(key));
}

// An empty answer from pack() leads to fetch(), which gives a pack or throws, so pack holds a
// value when the loop reads it. The result is none when the pack has no sticker with this id.
// Errors of either call go to the awaiter.
QCoro::Task<std::optional<Sticker>> stickerOfRef(std::shared_ptr<StickerSource> source, StickerRef ref) {
    auto asking = source->pack(ref.pack);
    std::optional<StickerPack> pack = co_await std::move(asking);
    if (!pack) {
        auto fetching = source->fetch(ref.pack);
        pack = co_await std::move(fetching);
    }
    for (const auto& s : pack->stickers)
        if (s.id == ref.id) co_return s;
    co_return std::nullopt;
}

// The shorter side decides, so the sticker fits both ways: a 1000 by 700 window gives 700 / 1.8 =
// 388.9, floored to 388.
int stickerPreviewSide(QSize window) { return int(std::floor(std::min(window.width(), window.height()) / 1.8)); }

// The parent is the whole window, not from, so the dimming covers everything; from is kept only as
// the place for snack bars. The window owns the preview, which also deletes itself on closing, so
// a caller that keeps the pointer has to guard it. Without the focus set here, Escape would not
// reach keyPressEvent.
StickerPreview* StickerPreview::open(QWidget* from, std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art,
                                     Sticker sticker, Options options) {
    QWidget* host = from->window();
    auto* preview = new StickerPreview(host, from, std::move(source), std::move(art), std::move(sticker), std::move(options));
    preview->setGeometry(host->rect());
    preview->show();
    preview->raise();
    preview->setFocus();
    return preview;
}

StickerPreview::StickerPreview(QWidget* host, QWidget* snackHost, std::shared_ptr<StickerSource> source,
                               std::shared_ptr<StickerArt> art, Sticker sticker, Options options)
    : QWidget(host), snackHost_(snackHost), source_(std::move(source)), art_(std::move(art)),
      sticker_(std::move(sticker)), options_(std::move(options)) {
    setObjectName(QStringLiteral("sticker-preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not resize a child with its parent outside a layout; eventFilter does it here.
    host->installEventFilter(this);
    menu_ = new QWidget(this);
    menu_->setObjectName(QStringLiteral("sticker-preview-menu"));
    menu_->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(menu_);
    layout->setSpacing(0);
    if (art_) connect(art_.get(), &StickerArt::changed, this, qOverload<>(&QWidget::update));
    buildMenu();
    // A sticker without a pack has no reference to look up, so favorite_ stays empty and the
    // favourite row is never offered.
    if (!sticker_.pack.isEmpty()) tasks_.spawn(readFavorite());
}

QCoro::Task<void> StickerPreview::readFavorite() {
    bool favorite = false;
    try {
        auto asking = source_->isFavorite({sticker_.pack, sticker_.id});
        favorite = co_await tasks_.run(std::move(asking));
    } catch (const TaskCancelled&) {
        // Passed on so that a cancelled read does not go on to set favorite_ and rebuild the menu.
        throw;
    } catch (const ChatException&) {
        favorite = false;  // unreadable counts as not a favourite
    }
    favorite_ = favorite;
    buildMenu();
}

// Null when the row is not in the menu, as with the favourite row before readFavorite has its
// answer.
QPushButton* StickerPreview::row(const QString& key) const {
    for (auto* b : rows_)
        if (b->objectName() == key) return b;
    return nullptr;
}

QPushButton* StickerPreview::addRow(const QString& key, const QString& label, char16_t glyph, std::function<void()> act) {
    const Theme& theme = Theme::of(this);
    auto* b = new QPushButton(label, menu_);
    b->setObjectName(key);
    b->setFlat(true);
    b->setFixedHeight(scaledPixels(this, kStickersMetrics.preview.row));
    const int icon = scaledPixels(this, kStickersMetrics.preview.icon);
    b->setIcon(glyphIcon(Glyph(glyph), theme.colors.menuIcon, icon));
    b->setIconSize(QSize(icon, icon));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme.text.menuItem.font());
    // The first arg call fills %1 and %2 together, and the second then fills %3, the side padding,
    // although it stands first in the text.
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:0 %3px;border:none;color:%1;background:transparent}"
                                    "QPushButton:hover{background:%2}")
                         .arg(theme.colors.menuText.name(QColor::HexArgb), theme.colors.rowHover.name(QColor::HexArgb))
                         .arg(scaledPixels(this, 18)));
    // close() only schedules the deletion, so this lambda and its act are still alive when act
    // runs. Closing first means that whatever act opens does not appear under the overlay. The
    // closing_ test keeps a second click from running act twice.
    connect(b, &QPushButton::clicked, this, [this, act] {
        if (closing_) return;
        close();
        act();
    });
    menu_->layout()->addWidget(b);
    rows_.push_back(b);
    return b;
}

// Makes all rows anew, so it can run again after the favourite state arrives or the style changes.
// Old buttons go through deleteLater, as one of them may still be handling an event. Each row's
// lambda holds copies of the sticker and the callback, not the preview's members.
void StickerPreview::buildMenu() {
    for (auto* b : rows_) b->deleteLater();
    rows_.clear();
    const auto l10n = AppLocalizations::of(this);
    const Sticker sticker = sticker_;
    if (options_.onSend) {
        auto send = options_.onSend;
        addRow(QStringLiteral("sticker-preview-send"), l10n.text("stickerPreviewSend"), char16_t(Glyph::send),
               [send, sticker] { send(sticker); });
    }
    // Waits for a known state, because the label, the glyph and the direction of the change all
    // depend on it. The callback's second argument means add, hence the negation.
    if (!sticker_.pack.isEmpty() && favorite_ && options_.onFavorite) {
        const bool isFavorite = *favorite_;
        auto favorite = options_.onFavorite;
        addRow(QStringLiteral("sticker-preview-favorite"),
               l10n.text(isFavorite ? "stickerPreviewUnfave" : "stickerPreviewFave"),
               char16_t(isFavorite ? Glyph::star : Glyph::star_border),
               [favorite, sticker, isFavorite] { favorite(sticker, !isFavorite); });
    }
    if (options_.onViewPack && !sticker_.pack.isEmpty()) {
        auto view = options_.onViewPack;
        addRow(QStringLiteral("sticker-preview-pack"), l10n.text("stickerPreviewPack"), char16_t(Glyph::collections),
               [view, sticker] { view(sticker); });
    }
    const int margin = scaledPixels(this, 4);
    menu_->layout()->setContentsMargins(0, margin, 0, margin);
    menu_->setVisible(!rows_.empty());
    // Called directly because a new number of rows moves the menu although the widget keeps its
    // size; the handler does not read its argument.
    resizeEvent(nullptr);
    update();
}

// Takes the place of QWidget::close. closing_ is set first, so that row clicks, presses and
// restyles arriving before the deferred deletion do nothing.
void StickerPreview::close() {
    closing_ = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

// Centres emoji, sticker, gap and menu as one block. In an 800 by 720 window at scale 1 with an
// emoji and three rows: 32 + 400 + 12 + (3 * 48 + 2 * 4 = 152) = 596, so top is 62 and the menu
// starts at 506. A block taller than the window starts at 0 instead of above the edge.
void StickerPreview::resizeEvent(QResizeEvent*) {
    const int side = stickerPreviewSide(size());
    int menuWidth = 0;
    for (auto* b : rows_) menuWidth = std::max(menuWidth, b->sizeHint().width() + scaledPixels(this, 36));
    const int menuHeight = int(rows_.size()) * scaledPixels(this, 48) + 2 * scaledPixels(this, 4);
    const int emoji = sticker_.emoji.isEmpty() ? 0 : scaledPixels(this, 24 + 8);
    const int gap = scaledPixels(this, 12);
    const int total = emoji + side + gap + (rows_.empty() ? 0 : menuHeight);
    const int top = std::max(0, (height() - total) / 2);
    menu_->setGeometry((width() - menuWidth) / 2, top + emoji + side + gap, menuWidth, menuHeight);
    const Theme& theme = Theme::of(this);
    menu_->setStyleSheet(QStringLiteral("#sticker-preview-menu{background:%1;border-radius:%2px}")
                             .arg(theme.colors.menuBackground.name(QColor::HexArgb))
                             .arg(scaledPixels(this, 8)));
}

void StickerPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.dialogBarrier);
    const int side = stickerPreviewSide(size());
    const int emoji = sticker_.emoji.isEmpty() ? 0 : scaledPixels(this, 24 + 8);
    const int menuHeight = rows_.empty() ? 0 : int(rows_.size()) * scaledPixels(this, 48) + 2 * scaledPixels(this, 4);
    const int top = std::max(0, (height() - (emoji + side + scaledPixels(this, 12) + menuHeight)) / 2);
    // At scale 1 the text box is 28 high in a band of 32, which leaves 4 pixels free above the
    // sticker.
    if (emoji) {
        QFont font(QString::fromLatin1(kEmojiFamily));
        font.setPixelSize(scaledPixels(this, 24));
        p.setFont(font);
        p.setPen(theme.colors.text);
        p.drawText(QRect(0, top, width(), scaledPixels(this, 28)), Qt::AlignCenter, sticker_.emoji);
    }
    if (art_) art_->paint(p, sticker_, QRectF((width() - side) / 2.0, top + emoji, side, side), theme);
}

// A left press on a row is taken by the button and does not arrive here. The menu's own margin is
// a plain QWidget that passes the press up, so it closes the preview too.
void StickerPreview::mousePressEvent(QMouseEvent*) {
    if (!closing_) close();
}

void StickerPreview::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new interface scale comes as a restyle: the rows take its sizes.
    if (event->type() == QEvent::StyleChange && !closing_) buildMenu();
}

void StickerPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

// The geometry change brings a resizeEvent, which places the menu again. The event is not
// consumed, so the window still handles its own resize.
bool StickerPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolm
