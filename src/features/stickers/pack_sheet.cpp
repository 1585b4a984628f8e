/*
 * Shows a sticker pack from a link as a bottom sheet over the whole window, where it can be added,
 * removed or sent from. load() checks the link, fetches the pack and asks whether it is already
 * added; relayout() then places the grid and button by panelRect(), which painting and outside
 * clicks use as well. The grid reads the pack straight from the sheet and passes clicks back to
 * send() and preview(). Sending, a finished add or remove, Escape and a press outside the panel
 * all end in close(), which deletes the sheet later.
 */
#include "features/stickers/pack_sheet.h"

#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_preview.h"
#include "features/stickers/sticker_source.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

// Takes the name from the "set" query value of the app's own scheme, or from the second path
// segment of a web link. The path must have exactly two segments, though a trailing slash is fine
// because empty ones are skipped. Both forms then pass the same check of 1 to 64 letters, digits
// or underscores.
std::optional<QString> stickerPackOfLink(const QUrl& link) {
    std::optional<QString> candidate;
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("tg")) {
        if (link.host().toLower() == QLatin1String("addstickers"))
            candidate = QUrlQuery(link).queryItemValue(QStringLiteral("set"), QUrl::FullyDecoded);
    } else if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        QString host = link.host().toLower();
        if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
        if (host == QLatin1String("t.me") || host == QLatin1String("telegram.me") || host == QLatin1String("telegram.dog")) {
            const QStringList segments = link.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (segments.size() == 2 && segments[0] == QLatin1String("addstickers")) candidate = segments[1];
        }
    }
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!candidate || !name.match(*candidate).hasMatch()) return std::nullopt;
    return candidate;
}

// The window becomes the parent and owns the sheet, which also deletes itself in close(), so
// callers must not delete the result or keep it past closed(). The focus is needed for Escape to
// arrive.
PackSheet* PackSheet::open(QWidget* from, std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art, QUrl link,
                           std::function<void(const Sticker&)> onSend) {
    QWidget* host = from->window();
    auto* sheet = new PackSheet(host, std::move(source), std::move(art), std::move(link), std::move(onSend));
    sheet->setGeometry(host->rect());
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    return sheet;
}

PackSheet::PackSheet(QWidget* host, std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art, QUrl link,
                     std::function<void(const Sticker&)> onSend)
    : QWidget(host), source_(std::move(source)), art_(std::move(art)), link_(std::move(link)), onSend_(std::move(onSend)) {
    setObjectName(QStringLiteral("sticker-pack-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    // Lets eventFilter() see the window's resizes, which a child widget isn't told about.
    host->installEventFilter(this);
    grid_ = new PackSheetGrid(*this);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("sticker-pack-button"));
    button_->setFlat(true);
    setScaledFixedHeight(button_, kStickersMetrics.packSheet.button);
    button_->setCursor(Qt::PointingHandCursor);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (!busy_ && pack_) tasks_.spawn(toggle());
    });
    if (art_) connect(art_.get(), &StickerArt::changed, grid_, qOverload<>(&QWidget::update));
    // The grid and button must exist by now: relayout() uses both, and load() calls it too, at
    // once for a refused link.
    relayout();
    tasks_.spawn(load());
}

QCoro::Task<void> PackSheet::load() {
    // Only a link of the pack-link form reaches the server.
    const auto name = stickerPackOfLink(link_);
    if (!name) {
        error_ = ChatError::stickerPackUnavailable;
        relayout();
        co_return;
    }
    // The progress callback belongs to the source's request and may outlive the sheet, so it holds
    // a guarded pointer that turns null with it.
    QPointer<PackSheet> self(this);
    try {
        auto fetching = source_->fetch(link_.toString(QUrl::FullyEncoded), [self](std::int64_t done, std::int64_t total) {
            // An unknown total leaves progress_ unset and the ring without a measure; 30 of 120
            // gives 0.25.
            if (self && total > 0) {
                self->progress_ = double(done) / double(total);
                self->update();
            }
        });
        StickerPack pack = co_await tasks_.run(std::move(fetching));
        auto asking = source_->isAdded(pack.name);
        const bool added = co_await tasks_.run(std::move(asking));
        // Stored only after both answers are in, so the button can't offer to add a pack before it
        // is known whether it is added. If the second question fails, the sheet shows the error
        // and no pack.
        pack_ = std::move(pack);
        added_ = added;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        error_ = e.error();
    }
    relayout();
}

// Removes or adds the pack according to added_; pack_ must be set, which the button's handler
// checks. Success closes the sheet with busy_ still set, while a failure frees the button for
// another try.
QCoro::Task<void> PackSheet::toggle() {
    busy_ = true;
    relayout();
    try {
        if (added_) {
            auto removing = source_->remove(pack_->name);
            co_await tasks_.run(std::move(removing));
        } else {
            auto adding = source_->add(pack_->name);
            co_await tasks_.run(std::move(adding));
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        busy_ = false;
        error_ = e.error();
        relayout();
        co_return;
    }
    close();
}

void PackSheet::send(const Sticker& sticker) {
    if (!onSend_ || closing_) return;
    // The handler is copied and called after close(), so it runs with the sheet already hidden and
    // doesn't depend on its members. closing_ turns away a second click that comes before the
    // deletion.
    auto onSend = onSend_;
    close();
    onSend(sticker);
}

void PackSheet::preview(const Sticker& sticker) {
    StickerPreview::Options options;
    if (onSend_) {
        QPointer<PackSheet> self(this);
        // Sending from the preview goes through the sheet's send(), so the sheet closes as well.
        // Without a send handler the preview gets no such option.
        options.onSend = [self](const Sticker& s) {
            if (self) self->send(s);
        };
    }
    QPointer<PackSheet> self(this);
    options.onFavorite = [self](const Sticker& s, bool add) {
        if (self) self->tasks_.spawn(setFavoriteSticker(self->source_, s, add, self->parentWidget()));
    };
    StickerPreview::open(this, source_, art_, sticker, std::move(options));
}

void PackSheet::close() {
    // Set first, because hide() and closed() can run other code that comes back to the sheet. The
    // deletion waits for the event loop, so an event handler or toggle() that called this can
    // still return through the object.
    closing_ = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

QString PackSheet::title() const { return pack_ ? pack_->title : QString(); }

// The panel sits at the bottom edge and is never taller than the sheet. Without a pack it is 50 +
// 144 = 194 at scale 1, so in a sheet 800 high it starts at 606. With a pack the grid takes its
// full height up to 60 percent of the sheet, 480 of 800, plus one pixel for the divider and the
// button.
QRect PackSheet::panelRect() const {
    const int titleH = scaledPixels(this, 16 + 24 + 10);
    int body = scaledPixels(this, 48 + 48 + 48);
    if (pack_) body = std::min(grid_->rowsHeight(), int(height() * 0.6)) + 1 + scaledPixels(this, kStickersMetrics.packSheet.button);
    const int h = std::min(height(), titleH + body);
    return QRect(0, height() - h, width(), h);
}

void PackSheet::relayout() {
    const auto l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const QRect panel = panelRect();
    const int titleH = scaledPixels(this, 16 + 24 + 10);
    grid_->setVisible(pack_.has_value());
    button_->setVisible(pack_.has_value());
    if (pack_) {
        // Must stay the same formula as in panelRect(), or the grid and the button would overlap
        // or part.
        const int gridH = std::min(grid_->rowsHeight(), int(height() * 0.6));
        grid_->setGeometry(0, panel.top() + titleH, width(), gridH);
        const int button = scaledPixels(this, kStickersMetrics.packSheet.button);
        // QRect::bottom() is the last pixel inside, 799 for a panel ending at 800, hence the added
        // 1.
        button_->setGeometry(0, panel.bottom() + 1 - button, width(), button);
        // The pack's own count is preferred; when it is below 1, the number of stickers at hand
        // stands in.
        const std::int64_t count = pack_->count >= 1 ? pack_->count : std::int64_t(pack_->stickers.size());
        const QString countText = l10n.stickerCount(count);
        button_->setText(added_ ? l10n.removeStickersCount(countText) : l10n.addStickersCount(countText));
        button_->setEnabled(!busy_);
        const QColor color = added_ ? theme.colors.danger : theme.colors.accent;
        button_->setFont(theme.text.buttonLabel.font());
        button_->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:0;color:%1;background:transparent}"
                                              "QPushButton:disabled{color:%2}")
                                   .arg(color.name(QColor::HexArgb), theme.colors.hint.name(QColor::HexArgb)));
    }
    update();
}

void PackSheet::resizeEvent(QResizeEvent*) { relayout(); }

void PackSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new interface scale comes as a restyle: the title, grid and button
    // take its sizes at once.
    if (event->type() == QEvent::StyleChange) relayout();
}

void PackSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.sheetBarrier);
    const QRect panel = panelRect();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.sheetBackground);
    const double r = theme.metrics.sheetTopRadius;
    // The shape reaches one radius below the sheet, so its lower corners are cut off and only the
    // top ones look round.
    p.drawRoundedRect(QRectF(panel).adjusted(0, 0, 0, r), r, r);
    const double k = theme.metrics.appScale();
    p.setFont(theme.text.dialogTitle.font());
    p.setPen(theme.colors.text);
    const QRectF titleBox(20 * k, panel.top() + 16 * k, width() - 40 * k, 24 * k);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(title(), Qt::ElideRight, int(titleBox.width())));
    const double titleH = scaledPixels(this, 16 + 24 + 10);
    const QRectF body(0, panel.top() + titleH, width(), panel.height() - titleH);
    if (!pack_ && error_) {
        p.setFont(theme.text.body.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(body.adjusted(24 * k, 48 * k, -24 * k, -48 * k), Qt::AlignCenter | Qt::TextWordWrap,
                   chatErrorText(AppLocalizations::of(this), *error_));
    } else if (!pack_) {
        // The import's ring: filled as far as it got, else a turning arc.
        const QRectF ring(width() / 2.0 - 18 * k, body.center().y() - 18 * k, 36 * k, 36 * k);
        QPen pen(theme.colors.accent, 3 * k);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Negative spans run clockwise in sixteenths of a degree: half done gives -2880, a half
        // circle. The clamp holds a count beyond the total to one full turn.
        const int span = progress_ ? int(-360 * 16 * std::clamp(*progress_, 0.0, 1.0)) : -90 * 16;
        p.drawArc(ring, 90 * 16, span);
    } else {
        // Falls on the single pixel that panelRect() adds between the grid and the button.
        p.fillRect(QRectF(0, panel.bottom() - scaledPixels(this, kStickersMetrics.packSheet.button), width(), 1), theme.colors.divider);
    }
}

void PackSheet::mousePressEvent(QMouseEvent* event) {
    if (!panelRect().contains(event->position().toPoint()) && !closing_) close();
}

void PackSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

bool PackSheet::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the sheet covering the window; the resize is only observed and still reaches the
    // window itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

double PackSheetGrid::sideOf(const QWidget* widget) { return kStickersMetrics.packSheet.side * interfaceScaleOf(widget); }

// Five equal columns between the side margins: a width of 500 with margins of 10 gives cells of
// 96.
double PackSheetGrid::cell() const { return (width() - 2 * sideOf(this)) / 5.0; }

PackSheetGrid::PackSheetGrid(PackSheet& sheet) : QWidget(&sheet), sheet_(sheet) {
    setObjectName(QStringLiteral("sticker-pack-grid"));
}

int PackSheetGrid::rowsHeight() const {
    if (!sheet_.pack_) return 0;
    // Measured from the sheet's width, not the grid's own, because panelRect() needs this height
    // before relayout() has given the grid its geometry. With cells of 96, 12 stickers make 3 rows
    // and 288 pixels.
    const double c = (sheet_.width() - 2 * sideOf(this)) / 5.0;
    return int(std::ceil(c * std::ceil(double(sheet_.pack_->stickers.size()) / 5.0)));
}

QRectF PackSheetGrid::cellRect(const QString& stickerId) const {
    if (!sheet_.pack_) return {};
    const auto& list = sheet_.pack_->stickers;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == stickerId)
            return QRectF(sideOf(this) + double(i % 5) * cell(), double(i / 5) * cell() - scroll_, cell(), cell());
    return {};
}

void PackSheetGrid::setScroll(int offset) {
    // Rows of 600 in a grid 480 high allow offsets from 0 to 120; rows that fit allow only 0.
    scroll_ = std::clamp(offset, 0, std::max(0, rowsHeight() - height()));
    update();
}

// With margin 10, cell 96 and scroll 100, the point (210, 50) is in column 2 and row 1, so index
// 7. The result is a copy, so it stays valid when the click closes the sheet.
std::optional<Sticker> PackSheetGrid::stickerAt(QPointF point) const {
    if (!sheet_.pack_) return std::nullopt;
    const double c = cell();
    const double side = sideOf(this);
    // Checked before the casts, since a negative value can't be converted to an unsigned index,
    // and a cell without size would divide by zero.
    if (point.x() < side || c <= 0) return std::nullopt;
    const auto column = std::size_t((point.x() - side) / c);
    const auto row = std::size_t((point.y() + scroll_) / c);
    const std::size_t i = row * 5 + column;
    // A column of 5 or more is the right margin; without this test it would hit the first sticker
    // of the next row.
    if (column >= 5 || i >= sheet_.pack_->stickers.size()) return std::nullopt;
    return sheet_.pack_->stickers[i];
}

void PackSheetGrid::paintEvent(QPaintEvent* event) {
    if (!sheet_.pack_) return;
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const double c = cell();
    const auto& list = sheet_.pack_->stickers;
    if (c <= 0) return;
    // Only the rows in view are painted.
    const std::size_t firstRow = std::size_t(std::max(0.0, (event->rect().top() + scroll_) / c));
    // One row more than the last visible one may be visited; running past the end of the list
    // stops the painting.
    const std::size_t lastRow = std::size_t((event->rect().bottom() + scroll_) / c) + 1;
    for (std::size_t row = firstRow; row <= lastRow; ++row)
        for (std::size_t col = 0; col < 5; ++col) {
            const std::size_t i = row * 5 + col;
            if (i >= list.size()) return;
            const double side = sideOf(this);
            const double inset = 4 * interfaceScaleOf(this);
            const QRectF box(side + double(col) * c + inset, double(row) * c - scroll_ + inset, c - 2 * inset, c - 2 * inset);
            if (sheet_.art_) sheet_.art_->paint(p, list[i], box, theme);
        }
}

void PackSheetGrid::mousePressEvent(QMouseEvent* event) {
    const auto sticker = stickerAt(event->position());
    if (!sticker) return;
    if (event->button() == Qt::RightButton) sheet_.preview(*sticker);
    else if (event->button() == Qt::LeftButton) sheet_.send(*sticker);
}

// A usual wheel notch is 120, so it moves the grid by 60 pixels; turning the wheel up is positive
// and lowers the offset.
void PackSheetGrid::wheelEvent(QWheelEvent* event) { setScroll(scroll_ - event->angleDelta().y() / 2); }

} // namespace tolm
