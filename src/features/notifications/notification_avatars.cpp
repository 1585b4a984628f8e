/*
 * Builds an avatar in two layers: plain() gives the fetched picture, the bookmark or the initials,
 * and png() lays a network badge over that where one is due. Drawings run through keep(), fetched
 * pictures through picture() and drawPicture(). Both paths use the same cache and the same
 * in-flight map, with a prefix in each key to keep the kinds apart. The functions handed to the
 * worker own copies of what they need and touch no member; the maps and the cache are changed only
 * in the coroutines around them.
 */
#include "features/notifications/notification_avatars.h"

#include "base/clock.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tolm {
namespace {

// None also when the encoder wrote nothing, so an empty picture never reaches the cache.
std::optional<QByteArray> encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// A new QImage has undefined pixels; without the fill the corners outside the circle would hold
// garbage.
QImage canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

const Theme& themeFor(bool dark) { return Theme::of(dark ? ThemeBrightness::dark : ThemeBrightness::light, true); }

} // namespace

NotificationAvatars::NotificationAvatars(Loader loader, std::shared_ptr<Clock> clock)
    : loader_(std::move(loader)), clock_(clock ? std::move(clock) : SystemClock::shared()) {}

// Cancels while the in-flight map still exists, because keep() cleans up in it when it is
// cancelled.
NotificationAvatars::~NotificationAvatars() { tasks_.cancel(); }

// Scales so that the shorter side meets the target, then cuts the middle square. An 800 × 600
// picture at size 96 has scale 0.16, is decoded at 128 × 96 and is cut from x = 16. A smaller
// picture keeps its own size here and is enlarged by the final drawImage.
std::optional<QByteArray> NotificationAvatars::circle(const QByteArray& bytes, int size) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded; a picture that cannot tell it gives
    // none.
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty() || size <= 0) return std::nullopt;
    const int side = std::min(full.width(), full.height());
    const double scale = size < side ? double(size) / side : 1.0;
    reader.setScaledSize(QSize(int(std::lround(full.width() * scale)), int(std::lround(full.height() * scale))));
    const QImage decoded = reader.read();
    if (decoded.isNull()) return std::nullopt;
    const int cut = std::min(decoded.width(), decoded.height());
    const QRect square((decoded.width() - cut) / 2, (decoded.height() - cut) / 2, cut, cut);
    QImage out = canvas(size);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, size, size));
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, size, size), decoded, square);
    // The painter must let go of the image before it is encoded.
    p.end();
    return encodePng(out);
}

std::optional<QByteArray> NotificationAvatars::cached(const QString& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    // splice() moves the node without invalidating iterators, so index_ needs no update.
    lru_.splice(lru_.begin(), lru_, found->second);
    return found->second->second;
}

// Replaces an entry by removing the old one first, which keeps cachedBytes_ equal to the sum of
// the listed sizes.
void NotificationAvatars::store(const QString& key, const QByteArray& bytes) {
    if (const auto found = index_.find(key); found != index_.end()) {
        cachedBytes_ -= std::size_t(found->second->second.size());
        lru_.erase(found->second);
        index_.erase(found);
    }
    // A picture larger than the whole cache would push out every other entry and then itself, so
    // it is not stored.
    if (std::size_t(bytes.size()) > kCacheBytes) return;
    lru_.emplace_front(key, bytes);
    index_[key] = lru_.begin();
    cachedBytes_ += std::size_t(bytes.size());
    while (cachedBytes_ > kCacheBytes && !lru_.empty()) {
        cachedBytes_ -= std::size_t(lru_.back().second.size());
        index_.erase(lru_.back().first);
        lru_.pop_back();
    }
}

// Answers from the cache, from a drawing already under way, or by a new one. An error in the
// drawing becomes none and is not remembered, so the next request tries again.
QCoro::Task<std::optional<QByteArray>> NotificationAvatars::keep(QString key,
                                                               std::function<std::optional<QByteArray>()> draw) {
    if (auto hit = cached(key)) co_return hit;
    auto token = tasks_.token();
    // A burst asks for the same picture many times before the first drawing
    // is done: they all wait for that one instead of drawing it again.
    if (const auto found = inFlight_.find(key); found != inFlight_.end()) {
        const Completion<std::optional<QByteArray>> shared = found->second;
        auto waiting = shared.wait();
        co_return co_await token.run(std::move(waiting));
    }
    // Nothing is awaited between the lookup and this entry, so two callers cannot both start a
    // drawing for one key.
    Completion<std::optional<QByteArray>> mine;
    inFlight_.emplace(key, mine);
    ++drawings_;
    auto drawing = painter_.run(std::move(draw));
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await token.run(std::move(drawing));
    } catch (const TaskCancelled&) {
        // Those who wait on this drawing are released with none even when it is cancelled.
        inFlight_.erase(key);
        mine.complete(std::nullopt);
        throw;
    } catch (...) {
        inFlight_.erase(key);
        mine.complete(std::nullopt);
        co_return std::nullopt;
    }
    // The result is stored before the waiters wake, so one that asks again at once finds it in the
    // cache.
    inFlight_.erase(key);
    if (bytes) store(key, *bytes);
    mine.complete(bytes);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> NotificationAvatars::png(NotificationAvatar avatar, bool dark, int size) {
    auto making = plain(avatar, dark, size);
    auto base = co_await std::move(making);
    if (!base || avatar.network == ChatNetwork::vantor) co_return base;
    const Theme& theme = themeFor(dark);
    // The base bytes are hashed into the key instead of the address or name, so a changed picture
    // gets a badge drawing of its own.
    const QString key = QStringLiteral("badge|%1|%2|%3|%4")
                            .arg(chatNetworkName(avatar.network))
                            .arg(QString::fromLatin1(QByteArray::number(qHash(*base), 16)))
                            .arg(size)
                            .arg(theme.colors.background.rgba());
    const ChatNetwork network = avatar.network;
    const QByteArray bytes = *base;
    auto badging = keep(key, [bytes, size, network, dark]() -> std::optional<QByteArray> {
        const QImage decoded = QImage::fromData(bytes, "PNG");
        if (decoded.isNull()) return std::nullopt;
        const Theme& t = themeFor(dark);
        QImage out = canvas(size);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, size, size), decoded);
        // Puts the badge on the diagonal, touching the circle's rim from inside. At size 100, d is
        // 40 and e about 21.2, so its centre is at (28.8, 71.2), 30 from the middle, and 30 + 20
        // is the radius.
        const double d = 0.4 * size;
        const double e = ((size - d) / 2) * 0.7071067811865476;
        paintNetworkBadge(p, QRectF(size / 2.0 - e - d / 2, size / 2.0 + e - d / 2, d, d), network, t,
                          t.colors.background);
        p.end();
        return encodePng(out);
    });
    co_return co_await std::move(badging);
}

// The avatar is a reference used after a wait; png() holds the object in its own frame until this
// task ends.
QCoro::Task<std::optional<QByteArray>> NotificationAvatars::plain(const NotificationAvatar& avatar, bool dark, int size) {
    // When the picture gives none, by failure or by the time limit, control falls through to the
    // initials.
    if (!avatar.saved && avatar.picture && !avatar.picture->isEmpty() && !failed_.count(*avatar.picture)) {
        auto fetching = picture(*avatar.picture, size);
        if (auto bytes = co_await std::move(fetching)) co_return bytes;
    }
    const Theme& theme = themeFor(dark);
    if (avatar.saved) {
        const QString key = QStringLiteral("saved|%1|%2").arg(size).arg(dark ? 1 : 0);
        auto drawing = keep(key, [size, dark]() -> std::optional<QByteArray> {
            QImage out = canvas(size);
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            paintSavedAvatar(p, QRectF(0, 0, size, size), themeFor(dark));
            p.end();
            return encodePng(out);
        });
        co_return co_await std::move(drawing);
    }
    const auto& gradient = theme.colors.avatarGradient(avatarColorIndex(avatar.id));
    // Built from colours and initials, not from id or name, so chats that agree in both share one
    // drawing.
    const QString key = QStringLiteral("initials|%1|%2,%3|%4")
                            .arg(size)
                            .arg(gradient.top.rgba())
                            .arg(gradient.bottom.rgba())
                            .arg(initialsOf(avatar.name));
    const QString id = avatar.id, name = avatar.name;
    auto drawing = keep(key, [size, dark, id, name]() -> std::optional<QByteArray> {
        QImage out = canvas(size);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        paintAvatarPlaceholder(p, QRectF(0, 0, size, size), themeFor(dark), id, name);
        p.end();
        return encodePng(out);
    });
    co_return co_await std::move(drawing);
}

QCoro::Task<std::optional<QByteArray>> NotificationAvatars::picture(QString address, int size) {
    const QString key = QStringLiteral("picture|%1|%2").arg(size).arg(address);
    if (auto hit = cached(key)) co_return hit;
    Completion<std::optional<QByteArray>> shared;
    if (auto found = inFlight_.find(key); found != inFlight_.end()) {
        shared = found->second;
    } else {
        // Entered before drawPicture() is called: a QCoro task starts at once and may already
        // erase the key before it returns.
        inFlight_.emplace(key, shared);
        tasks_.spawn(drawPicture(address, size, key, shared));
    }
    // Waits no longer than the limit; the drawing goes on and fills the cache.
    Completion<std::optional<QByteArray>> first;
    // Each caller has a timer of its own, so one that joins late still waits up to the full limit.
    auto timer = clock_->startTimer(kFetchLimit, [first]() mutable { first.complete(std::nullopt); });
    tasks_.spawn([](Completion<std::optional<QByteArray>> from, Completion<std::optional<QByteArray>> to)
                     -> QCoro::Task<void> {
        std::optional<QByteArray> got;
        try {
            auto waiting = from.wait();
            got = co_await std::move(waiting);
        } catch (...) {
        }
        to.complete(got);
    }(shared, first));
    auto token = tasks_.token();
    auto waiting = first.wait();
    co_return co_await token.run(std::move(waiting));
}

// Loads, cuts and stores one picture, then wakes everyone waiting on done. It runs in the scope,
// apart from the callers, so their time limit does not stop it.
QCoro::Task<void> NotificationAvatars::drawPicture(QString address, int size, QString key,
                                                   Completion<std::optional<QByteArray>> done) {
    auto token = tasks_.token();
    std::optional<QByteArray> result;
    bool loaded = false;
    std::optional<QByteArray> bytes;
    try {
        auto loading = loader_(address);
        bytes = co_await token.run(std::move(loading));
        loaded = true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    // Only a loader that answered with none marks the address as failed; one that threw may be
    // asked again later.
    if (loaded && !bytes) failed_.insert(address);
    if (bytes) {
        const QByteArray raw = *bytes;
        auto cutting = painter_.run([raw, size] { return circle(raw, size); });
        try {
            result = co_await token.run(std::move(cutting));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
        // Bytes that came but gave no circle mark the address as failed, and nothing takes an
        // address out of that set again.
        if (result) store(key, *result);
        else failed_.insert(address);
    }
    inFlight_.erase(key);
    done.complete(result);
}

} // namespace tolm
