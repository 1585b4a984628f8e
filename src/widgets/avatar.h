#pragma once
// Avatars: a circular picture of a person or chat, or, without one, a circle
// in one of seven theme gradients chosen by a stable hash of the id, with one
// or two initials of the name. The paint functions serve painted rows; the
// Avatar widget loads its picture through the media group and the shared
// avatar cache.

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "widgets/theme/theme.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace tolm {

// The colour slot 0..6 of an id: h = (h * 31 + unit) & 0x7FFFFFFF over its
// UTF-16 units, then h mod 7.
int avatarColorIndex(const QString& text);

// One or two upper-case initials of a name, or "?".
QString initialsOf(const QString& name);

// The placeholder: the gradient of the id's slot with the initials centred.
void paintAvatarPlaceholder(QPainter& painter, const QRectF& box, const Theme& theme, const QString& id,
                            const QString& name);
// The picture clipped to a circle, or the placeholder when image is null.
void paintAvatar(QPainter& painter, const QRectF& box, const Theme& theme, const QString& id, const QString& name,
                 const QImage& image);
// The saved-messages avatar: the saved gradient with the bookmark glyph.
void paintSavedAvatar(QPainter& painter, const QRectF& box, const Theme& theme);
// The bookmark glyph alone, stroked in color inside the square of box.
void paintBookmarkGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// The presence dot over an avatar of side size at its top-left corner.
void paintOnlineDot(QPainter& painter, const QPointF& avatarTopLeft, double size, const Theme& theme);
// Where the dot sits: its box relative to the avatar's top-left corner.
QRectF onlineDotRect(double size, bool desktop);

// The pixel side a picture is decoded at: twice the shown size in device
// pixels, within 1..1024.
int avatarDecodeSide(double size, double devicePixelRatio);

class AvatarCache;

// One person or room. The picture comes from the avatar cache of the nearest
// ProviderScope, else through the media group it was given; without either it
// shows the placeholder.
class Avatar : public QWidget {
    Q_OBJECT
public:
    // media: what the picture is loaded through; empty: the initials stay
    // unless the shared cache has the picture.
    Avatar(QString id, QString name, double size, std::optional<QString> address = std::nullopt,
           QWidget* parent = nullptr, GroupRef<MediaOps> media = {});

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    const std::optional<QString>& address() const { return address_; }
    // True while the picture (not the placeholder) is shown.
    bool showsPicture() const { return !image_.isNull(); }

    void setName(const QString& name);
    // A new address drops the shown picture at once; the initials show
    // until the new one arrives.
    void setAddress(std::optional<QString> address);
    // Bytes loaded for address (ignored when the address changed meanwhile).
    // Without a cache (fixtures) the bytes are decoded at once.
    void takeBytes(const QString& address, const QByteArray& bytes);

    // Presence: draws the online dot while set.
    void setOnline(bool online);
    // The size given is app pixels from now on: the avatar grows with the
    // interface scale and loads its picture again at the new side.
    void followScale();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The side drawn, in window pixels.
    double side() const { return followsScale_ ? width() : size_; }
    void load();
    void takeImage(const QString& address, const QImage& image);
    AvatarCache* cache() const;

    QString id_;
    QString name_;
    double size_;
    std::optional<QString> address_;
    GroupRef<MediaOps> media_;
    QImage image_;
    bool online_ = false;
    bool followsScale_ = false;
    bool loadStarted_ = false;
    TaskScope scope_;
};

// A chat-list entry: the saved-messages bookmark, or the partner's or room's
// avatar, with the online dot of an own-network one-to-one partner.
struct ChatAvatarLook {
    bool saved = false;           // bookmark avatar
    QString id;                   // colour slot
    QString name;                 // initials
    std::optional<QString> address;
    bool mayShowOnline = false;   // a direct own-network partner, not a service account
    std::optional<ChatNetwork> badge;  // network badge of a bridged chat
};
ChatAvatarLook chatAvatarLook(const ChatSummary& summary, bool showOnline, const ServiceAccountIds& ids);

} // namespace tolm
