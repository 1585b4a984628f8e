#pragma once
// The full-screen viewer of a user's profile photos: the current avatar
// first, one photo a page, each zoomable (wheel or pinch, 1 to 5 times);
// for the own photos a menu makes a photo the main one or deletes it. The
// list is the chat service's; after a change it is asked again.
// Element keys: "profile-photos", "profile-photos-pages",
// "profile-photos-close", "profile-photos-counter", "profile-photos-menu",
// "photo-set-main", "photo-delete" (its question's button
// "photo-delete-confirm").

#include "base/worker.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/settings/account_page.h"

#include <QImage>
#include <QPointer>

#include <map>
#include <set>

class QLabel;
class QToolButton;

namespace tolm {

class AvatarCache;
class GlyphButton;
class MediaOps;
class ProfileOps;

// The pages: one photo at a time, fitted, dragged sideways to the next;
// while zoomed a drag pans the photo.
class PhotoPages : public QWidget {
    Q_OBJECT
public:
    explicit PhotoPages(QWidget* parent = nullptr);
    void setPhotos(std::vector<QString> photos);
    const std::vector<QString>& photos() const { return photos_; }
    // The page shown, held to the list.
    int index() const { return index_; }
    void setIndex(int index);
    // The picture of a photo once decoded; a null image: it does not decode.
    void setPicture(const QString& photo, QImage image);
    bool hasPicture(const QString& photo) const;
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    bool zoomed() const { return zoom_ > 1.01; }

Q_SIGNALS:
    void indexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QString> photos_;
    std::map<QString, QImage> pictures_;
    std::map<QString, bool> broken_;
    int index_ = 0;
    double zoom_ = 1;
    QPointF pan_;
    std::optional<QPointF> pressAt_;
    QPointF dragged_;
};

// Both groups empty without a service: the opener's avatar alone, no menu.
struct ProfilePhotosUses {
    GroupRef<ProfileOps> profile;
    GroupRef<MediaOps> media;
    std::shared_ptr<AvatarCache> avatars;  // the small pictures already loaded; none: each is loaded
};

ProfilePhotosUses profilePhotosUses(ProviderContainer& container);

class ProfilePhotosScreen : public QWidget {
    Q_OBJECT
public:
    ProfilePhotosScreen(ProfilePhotosUses uses, QString userId, QString avatar, QWidget* parent = nullptr);
    ~ProfilePhotosScreen() override;

    // The photos shown: the service's list, else the opener's avatar alone.
    std::vector<QString> shown() const;
    bool own() const;
    bool busy() const { return busy_; }
    PhotoPages* pages() const { return pages_; }
    // Opens the menu of the page shown.
    void openMenu();
    enum class Action { setMain, remove };
    // Runs a menu action on photo, count the photos shown.
    void act(Action action, QString photo, int count);
    // Tells the opener's page stack the screen closed.
    std::function<void()> onClosed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void close();
    QCoro::Task<void> loadList();
    QCoro::Task<void> loadPicture(QString photo);
    QCoro::Task<void> menu();
    QCoro::Task<void> acting(Action action, QString photo, int count);
    // Decodes bytes off the UI thread and shows the picture.
    QCoro::Task<void> show(QString photo, QByteArray bytes);

    ProfilePhotosUses uses_;
    QString userId_;
    QString avatar_;
    std::optional<std::vector<QString>> list_;
    std::set<QString> asked_;
    bool busy_ = false;
    PhotoPages* pages_;
    GlyphButton* closeButton_;
    QLabel* counter_;
    GlyphButton* menuButton_;
    QWidget* spinner_;
    FeedPtr<UserProfile> ownFeed_;
    Subscription ownWatch_;
    std::optional<QString> ownAvatar_;
    std::unique_ptr<Worker> decoder_;  // made at the first picture; its jobs hold only bytes
    TaskScope tasks_;
};

// Opens the viewer over from's page stack; nothing without an avatar.
void openProfilePhotos(QWidget* from, ProviderContainer& container, std::optional<QString> avatar, QString userId);

} // namespace tolm
