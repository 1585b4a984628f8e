/*
 * Paints avatars as free functions for rows and as a widget that finds its own picture. The widget
 * starts looking when it is first shown, trying the decoded picture in the cache, then cached
 * bytes, then the media group. Bytes from either source go through takeBytes, which has them
 * decoded, and takeImage, which stores the result. Both compare the address they were given with
 * the current one, so late answers for an earlier address are dropped. Until a picture is set,
 * painting falls back to the initials.
 */
#include "widgets/avatar.h"

#include "content/text_cut.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/ops/translation_ops.h"
#include "widgets/avatar_cache.h"
#include "widgets/provider_scope.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/widgets_metrics.h"

#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// QPointer turns null when the widget is destroyed, while the shared cache stays usable.
QCoro::Task<> loadInto(GroupRef<MediaOps> media, std::shared_ptr<AvatarCache> cache, QPointer<Avatar> view,
                       QString address) {
    std::optional<QByteArray> bytes;
    try {
        auto load = media->loadAvatar(address);
        bytes = co_await std::move(load);
    } catch (const ChatException&) {
        co_return;  // no picture: the initials stay
    }
    if (!bytes || bytes->isEmpty()) co_return;
    // The cache keeps them for the next view even when this one has gone.
    cache->put(address, *bytes);
    // This must follow the put: with a cache, takeBytes asks it to decode by address alone and
    // doesn't pass the bytes on.
    if (view) view->takeBytes(address, *bytes);
}

} // namespace

int avatarColorIndex(const QString& text) {
    // 64 bits hold h * 31 without overflow, and the mask keeps h non-negative, so the remainder is
    // never below 0. "ab" gives 97, then 97 * 31 + 98 = 3105, slot 4; an empty text gives slot 0.
    std::int64_t h = 0;
    for (QChar c : text) h = (h * 31 + c.unicode()) & 0x7FFFFFFF;
    return static_cast<int>(h % 7);
}

QString initialsOf(const QString& name) {
    QString cleaned = name;
    // These marks are removed, not treated as separators, so "a#b" is the single word "ab".
    cleaned.remove(QLatin1Char('@')).remove(QLatin1Char('!')).remove(QLatin1Char('#'));
    // Punctuation and math marks part words and never give an initial:
    // "Lena (Instagram)" is LI, not L(.
    static const QRegularExpression separators(QStringLiteral("[\\s\\p{P}\\p{Sm}]+"));
    const QStringList words = cleaned.split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    QString out;
    // Two words give one character each, "Lena K" LK; a lone word gives its first two, "Bob" BO.
    // The test reads the uncleaned name, since the @ is gone from cleaned: "@lena_k" splits at the
    // underscore but still gives LE.
    if (words.size() >= 2 && !name.startsWith(QLatin1Char('@'))) {
        out = firstCharacters(words[0], 1) + firstCharacters(words[1], 1);
    } else {
        out = firstCharacters(words[0], 2);
    }
    return out.toUpper();
}

void paintAvatarPlaceholder(QPainter& painter, const QRectF& box, const Theme& theme, const QString& id,
                            const QString& name) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.avatarGradient(avatarColorIndex(id)).over(box));
    painter.drawEllipse(box);
    // The letters scale with the circle: a box 40 wide gets size 14.
    const TextStyle style = theme.text.avatarInitials.withSize(0.35 * box.width());
    painter.setFont(style.font());
    painter.setPen(style.colorOr(theme.colors.onAccent));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, initialsOf(name));
    painter.restore();
}

void paintAvatar(QPainter& painter, const QRectF& box, const Theme& theme, const QString& id, const QString& name,
                 const QImage& image) {
    if (image.isNull()) {
        paintAvatarPlaceholder(painter, box, theme, id, name);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    // Intersecting keeps a clip the caller has already set, such as that of a scrolled row. The
    // image is then stretched to the box, so it should have the box's proportions.
    painter.setClipPath(circle, Qt::IntersectClip);
    painter.drawImage(box, image);
    painter.restore();
}

void paintBookmarkGlyph(QPainter& painter, const QRectF& box, const QColor& color) {
    const double x = std::min(box.width(), box.height());
    const QPointF origin(box.center().x() - x / 2, box.center().y() - x / 2);
    // c is half the pen width, and the path is moved inwards by it so that the stroke's outer edge
    // spans 0.39 by 0.48 of the square. For x = 104 the pen is 5.2 and c 2.6, left is 34.32 and
    // right 69.68.
    const double c = 0.025 * x;
    const double r = x * 3 / 104;
    const double left = (x - 0.39 * x) / 2 + c;
    const double right = (x + 0.39 * x) / 2 - c;
    const double top = (x - 0.48 * x) / 2 + c;
    const double bottom = (x + 0.48 * x) / 2 - c;
    QPainterPath path;
    path.moveTo(left, bottom);
    path.lineTo(left, top + r);
    // Qt counts angles counter-clockwise from three o'clock, so 180 with a sweep of -90 runs from
    // the left edge up to the top edge and rounds that corner.
    path.arcTo(QRectF(left, top, 2 * r, 2 * r), 180, -90);
    path.lineTo(right - r, top);
    path.arcTo(QRectF(right - 2 * r, top, 2 * r, 2 * r), 90, -90);
    path.lineTo(right, bottom);
    // The notch rises in the middle by 0.46 of half the width: for x = 104 its tip is about 8.1
    // above the bottom corners.
    path.lineTo(x / 2, bottom - (right - left) / 2 * 0.46);
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    QPen pen(color, 0.05 * x, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void paintSavedAvatar(QPainter& painter, const QRectF& box, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VerticalGradient{theme.colors.savedGradientTop, theme.colors.savedGradientBottom}.over(box));
    painter.drawEllipse(box);
    painter.restore();
    paintBookmarkGlyph(painter, box, theme.colors.onAccent);
}

QRectF onlineDotRect(double size, bool desktop) {
    const OnlineDotMetrics& m = kWidgetsMetrics.onlineDot;
    if (desktop)
        return QRectF(size - (m.desktopSide - m.desktopOverhang), size - (m.desktopSide + m.desktopLift), m.desktopSide,
                      m.desktopSide);
    // The factor is 1 + cos 45°, which puts the dot's centre on the avatar's rim at the lower
    // right. For a size of 40 the centre lies at about 34.14 on both axes.
    const double d = (size / 2) * 1.7071067811865475 - m.phoneSide / 2;
    return QRectF(d, d, m.phoneSide, m.phoneSide);
}

void paintOnlineDot(QPainter& painter, const QPointF& avatarTopLeft, double size, const Theme& theme) {
    const QRectF dot = onlineDotRect(size, theme.desktop).translated(avatarTopLeft);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The full dot is filled with the background colour first; the coloured one, 2 smaller on each
    // side, leaves it visible as a ring that parts the dot from the picture.
    painter.setBrush(theme.colors.background);
    painter.drawEllipse(dot);
    painter.setBrush(theme.desktop ? QColor::fromRgba(0xFF4DC920u) : theme.colors.onlineDot);
    painter.drawEllipse(dot.adjusted(2, 2, -2, -2));
    painter.restore();
}

int avatarDecodeSide(double size, double devicePixelRatio) {
    // A size of 40 at a ratio of 1.25 gives 100; 600 at a ratio of 1 would give 1200 and is held
    // at 1024. Clamping before the cast also keeps a size of 0 at one pixel.
    const double side = std::round(size * devicePixelRatio * 2);
    return static_cast<int>(std::clamp(side, 1.0, 1024.0));
}

Avatar::Avatar(QString id, QString name, double size, std::optional<QString> address, QWidget* parent,
               GroupRef<MediaOps> media)
    : QWidget(parent), id_(std::move(id)), name_(std::move(name)), size_(size), address_(std::move(address)),
      media_(std::move(media)) {
    setObjectName(QStringLiteral("avatar"));
    // A fractional size is rounded up so the circle isn't cut off: 36.5 gets a widget of 37, while
    // the circle is still drawn at 36.5.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    // A decoded picture shows in the first frame, never its initials first.
    if (address_) {
        if (AvatarCache* c = cache()) {
            if (auto img = c->decoded(*address_, avatarDecodeSide(size_, devicePixelRatioF()))) image_ = *img;
        }
    }
}

AvatarCache* Avatar::cache() const {
    ProviderContainer* container = ProviderScope::containerOf(this);
    if (!container) return nullptr;
    // The pointer is borrowed, as the shared_ptr returned by read ends with this line. Use it at
    // once and don't store it; load() takes a shared_ptr of its own for the coroutine.
    return container->read(avatarCacheProvider).get();
}

void Avatar::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    update();
}

void Avatar::setAddress(std::optional<QString> address) {
    if (address == address_) return;
    address_ = std::move(address);
    image_ = QImage();
    // Without this reset load() would return at once for the new address. A hidden avatar leaves
    // the loading to its next showEvent.
    loadStarted_ = false;
    update();
    if (isVisible()) load();
}

void Avatar::takeBytes(const QString& address, const QByteArray& bytes) {
    if (!address_ || *address_ != address) return;
    const int side = avatarDecodeSide(this->side(), devicePixelRatioF());
    if (AvatarCache* c = cache()) {
        // Decoded on the thread pool; the picture arrives on a later turn.
        QPointer<Avatar> self(this);
        c->decode(address, side, [self, address](std::optional<QImage> image) {
            if (self) self->takeImage(address, image ? *image : QImage());
        });
        return;
    }
    // Without a cache the decoding runs here, on the calling thread, and the picture is set before
    // takeBytes returns.
    takeImage(address, decodeCoverSquare(bytes, side));
}

void Avatar::takeImage(const QString& address, const QImage& image) {
    // A picture that does not decode, or one of an address no longer shown,
    // leaves what is drawn.
    if (image.isNull() || !address_ || *address_ != address) return;
    image_ = image;
    update();
}

void Avatar::setOnline(bool online) {
    if (online == online_) return;
    online_ = online;
    update();
}

QSize Avatar::sizeHint() const { return QSize(width(), height()); }

void Avatar::followScale() {
    // Set before the resize it leads to, because side() and resizeEvent both depend on this flag.
    followsScale_ = true;
    setScaledFixedSize(this, QSizeF(size_, size_));
}

void Avatar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A first resize has no valid old size and doesn't count as a change of side, so a picture the
    // constructor found is kept.
    if (!followsScale_ || !address_ || !event->oldSize().isValid() || event->oldSize() == event->size()) return;
    // A new side: the picture is decoded again for it.
    image_ = QImage();
    loadStarted_ = false;
    if (isVisible()) load();
}

void Avatar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void Avatar::load() {
    if (loadStarted_ || !address_ || !image_.isNull()) return;
    // Raised before any source is tried, so showing the widget again doesn't repeat a running or
    // fruitless attempt. A new address or a new side lowers it.
    loadStarted_ = true;
    ProviderContainer* container = ProviderScope::containerOf(this);
    if (!container) return;
    auto sharedCache = container->read(avatarCacheProvider);
    if (auto img = sharedCache->decoded(*address_, avatarDecodeSide(side(), devicePixelRatioF()))) {
        image_ = *img;
        update();
        return;
    }
    if (const QByteArray* bytes = sharedCache->bytes(*address_)) {
        takeBytes(*address_, *bytes);
        return;
    }
    if (!media_) return;
    scope_.spawn(loadInto(media_, std::move(sharedCache), QPointer<Avatar>(this), *address_));
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    // The box comes from side(), not from rect(), so that a fractional size keeps its exact
    // circle.
    const QRectF box(0, 0, side(), side());
    paintAvatar(painter, box, theme, id_, name_, image_);
    if (online_) paintOnlineDot(painter, QPointF(0, 0), side(), theme);
}

ChatAvatarLook chatAvatarLook(const ChatSummary& summary, bool showOnline, const ServiceAccountIds& ids) {
    ChatAvatarLook look;
    look.saved = summary.isSaved || summary.isTelegramSaved;
    // With a partner, the colour follows that person's id and not the chat's; other chats use
    // their own id.
    look.id = summary.partnerId.value_or(summary.id);
    look.name = summary.title;
    look.address = summary.avatarUrl;
    // This only permits the dot; whether the partner is online isn't known here. One failed
    // condition is enough to rule it out.
    look.mayShowOnline = showOnline && summary.isDirect && summary.partnerId.has_value() && !summary.isOfficial(ids) &&
                         !summary.isAgent(ids) && summary.network == ChatNetwork::vantor;
    if (summary.network != ChatNetwork::vantor) look.badge = summary.network;
    return look;
}

} // namespace tolm
