/*
 * Shows profile photos full screen as zoomable pages, the small picture first and the full one
 * after it, and lets the owner make a photo the main one or delete it. Loads and menu actions run
 * as coroutines in tasks_. refresh() brings pages, counter, menu button and spinner in line with
 * list_, busy_ and the page index, and starts loading photos not asked for before. PhotoPages
 * keeps its own index, zoom and pan and reports a page change through indexChanged, which leads
 * back to refresh().
 */
#include "features/profile/profile_photos_screen.h"

#include "data/chat_exception.h"
#include "data/models.h"
#include "data/ops/media_ops.h"
#include "data/ops/profile_ops.h"
#include "data/providers.h"
#include "features/settings/account_texts.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar_cache.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace tolm {

namespace {
constexpr double kPhotoMaxZoom = 5;
}

// ---- pages

PhotoPages::PhotoPages(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profile-photos-pages"));
    // Without a focus policy the widget would not take the keyboard, and the arrow keys would not
    // reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void PhotoPages::setPhotos(std::vector<QString> photos) {
    photos_ = std::move(photos);
    // Holds the old index to the new list: on page 4 of 5, a list of 3 moves to page 2 and emits
    // indexChanged. photos_ is already replaced by then, so a listener reads the new list.
    setIndex(index_);
    update();
}

void PhotoPages::setIndex(int index) {
    // Callers may pass one step past either end, as swipes and arrow keys do: with 3 photos, 3
    // becomes 2 and -1 becomes 0. An empty list holds 0.
    const int held = photos_.empty() ? 0 : std::clamp(index, 0, static_cast<int>(photos_.size()) - 1);
    const bool changed = held != index_;
    index_ = held;
    if (changed) {
        // A page change ends the zoom.
        zoom_ = 1;
        pan_ = {};
        Q_EMIT indexChanged(index_);
    }
    update();
}

void PhotoPages::setPicture(const QString& photo, QImage image) {
    if (image.isNull()) {
        // A photo counts as broken only while it has no picture, so a full picture that fails to
        // decode leaves the small one on show.
        if (!pictures_.count(photo)) broken_[photo] = true;
    } else {
        pictures_[photo] = std::move(image);
        broken_.erase(photo);
    }
    update();
}

bool PhotoPages::hasPicture(const QString& photo) const { return pictures_.count(photo) > 0; }

void PhotoPages::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 1.0, kPhotoMaxZoom);
    // The same limit as in zoomed(). Below it a drag turns pages, so a leftover pan would keep the
    // photo off centre.
    if (zoom_ <= 1.01) pan_ = {};
    update();
}

void PhotoPages::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (photos_.empty()) return;
    const QString& photo = photos_[static_cast<std::size_t>(index_)];
    const auto found = pictures_.find(photo);
    const QColor light = QColor(255, 255, 255, 200);
    if (found == pictures_.end()) {
        // A photo neither decoded nor broken is still awaited, and nothing is drawn for it.
        if (broken_.count(photo)) paintGlyph(p, QRectF(rect()), Glyph::broken_image, light, 48);
        return;
    }
    const QImage& image = found->second;
    // Fitted inside the widget with its proportions kept, then zoomed: a 1000x500 image in a
    // 400x400 widget gives 400x200, and 800x400 at zoom 2.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * zoom_;
    QRectF box(QPointF(0, 0), fitted);
    // pan_ counts from the widget's centre, so zero centres the photo. An unzoomed drag shifts it
    // sideways only; the vertical part is dropped.
    box.moveCenter(QRectF(rect()).center() + pan_ + (zoomed() ? QPointF() : QPointF(dragged_.x(), 0)));
    p.drawImage(box, image);
}

void PhotoPages::mousePressEvent(QMouseEvent* event) {
    // Other buttons leave pressAt_ unset, and moves and releases without it are ignored.
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position();
    dragged_ = {};
}

void PhotoPages::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    const QPointF moved = event->position() - *pressAt_;
    if (zoomed()) {
        // While zoomed the drag pans; the pages do not move.
        pan_ += moved;
        // Moving the press point makes each event add only its own step; measured from the first
        // press, pan_ would count the same distance again and again.
        pressAt_ = event->position();
    } else {
        dragged_ = moved;
    }
    update();
}

void PhotoPages::mouseReleaseEvent(QMouseEvent*) {
    if (!pressAt_) return;
    pressAt_.reset();
    // The page turns when the drag passes a fifth of the width: over 100 pixels in a 500 wide
    // widget. A drag to the left goes to the next photo; a shorter one springs back as dragged_ is
    // cleared.
    if (!zoomed() && std::abs(dragged_.x()) > width() / 5.0) setIndex(index_ + (dragged_.x() < 0 ? 1 : -1));
    dragged_ = {};
    update();
}

void PhotoPages::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a usual wheel, and finer devices give fractions. Each notch
    // up multiplies the zoom by 1.25, so two make 1.5625, and a notch down divides by it.
    const double steps = event->angleDelta().y() / 120.0;
    setZoom(zoom_ * std::pow(1.25, steps));
}

void PhotoPages::keyPressEvent(QKeyEvent* event) {
    // While zoomed the arrows go to the base class, so the page and its zoom stay.
    if (zoomed()) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Right) setIndex(index_ + 1);
    else if (event->key() == Qt::Key_Left) setIndex(index_ - 1);
    else QWidget::keyPressEvent(event);
}

// ---- the screen

ProfilePhotosUses profilePhotosUses(ProviderContainer& container) {
    ProfilePhotosUses uses;
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.avatars = container.read(avatarCacheProvider);
    return uses;
}

ProfilePhotosScreen::ProfilePhotosScreen(ProfilePhotosUses uses, QString userId, QString avatar, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), userId_(std::move(userId)), avatar_(std::move(avatar)) {
    setObjectName(QStringLiteral("profile-photos"));
    pages_ = new PhotoPages(this);
    connect(pages_, &PhotoPages::indexChanged, this, [this] { refresh(); });
    auto lightTint = [](const Theme&) { return QColor(Qt::white); };
    closeButton_ = new GlyphButton(Glyph::arrow_back, lightTint, this);
    closeButton_->setObjectName(QStringLiteral("profile-photos-close"));
    closeButton_->setToolTip(AppLocalizations::of(this).text("photosClose"));
    connect(closeButton_, &QToolButton::clicked, this, [this] { close(); });
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("profile-photos-counter"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setStyleSheet(QStringLiteral("color: white"));
    counter_->setFont(Theme::of(this).text.rowTitle.font());
    menuButton_ = new GlyphButton(Glyph::more_vert, lightTint, this);
    menuButton_->setObjectName(QStringLiteral("profile-photos-menu"));
    connect(menuButton_, &QToolButton::clicked, this, [this] { openMenu(); });
    spinner_ = new BusyRing(this);
    spinner_->hide();
    if (uses_.profile.offered(ChatGroup::profile)) {
        ownFeed_ = uses_.profile->watchOwnProfile();
        if (ownFeed_)
            ownWatch_ = ownFeed_->listen(
                [this](const UserProfile& profile) {
                    // The own list is asked again whenever the own avatar changes.
                    const bool changed = profile.userId == userId_ && ownAvatar_ != profile.avatar;
                    ownAvatar_ = profile.avatar;
                    // Until the first list has come its load is still under way, so a changed
                    // avatar starts no second one.
                    if (changed && list_) tasks_.spawn(loadList());
                    refresh();
                },
                [](std::exception_ptr) {});
    }
    refresh();
    // refresh() has already put the opener's avatar on show, so the page is not blank while the
    // list loads.
    tasks_.spawn(loadList());
}

ProfilePhotosScreen::~ProfilePhotosScreen() = default;

bool ProfilePhotosScreen::own() const {
    // False until the feed has delivered a profile, so the menu stays away while it is unknown
    // whose photos these are.
    return ownFeed_ && ownFeed_->value() && ownFeed_->value()->userId == userId_;
}

std::vector<QString> ProfilePhotosScreen::shown() const {
    // An empty list falls back to the avatar too, so the result holds at least one photo.
    if (list_ && !list_->empty()) return *list_;
    return {avatar_};
}

void ProfilePhotosScreen::refresh() {
    const std::vector<QString> photos = shown();
    // Setting the pages only on a difference matters: setPhotos can emit indexChanged, which calls
    // refresh() again, and that inner call finds the lists equal and goes on.
    if (pages_->photos() != photos) pages_->setPhotos(photos);
    const int count = static_cast<int>(photos.size());
    counter_->setVisible(count >= 2);
    counter_->setText(QString::number(pages_->index() + 1) + AppLocalizations::of(this).text("photosOf") + QString::number(count));
    // Needs the list as well: without it the only photo known is the opener's avatar.
    menuButton_->setVisible(own() && list_.has_value());
    menuButton_->setEnabled(!busy_);
    spinner_->setVisible(busy_);
    for (const QString& photo : photos)
        if (!asked_.count(photo)) {
            // Noted before the load starts, so the many calls of refresh() ask for each photo once
            // in the screen's life.
            asked_.insert(photo);
            tasks_.spawn(loadPicture(photo));
        }
}

void ProfilePhotosScreen::resizeEvent(QResizeEvent*) {
    pages_->setGeometry(rect());
    closeButton_->setGeometry(12, 12, 48, 48);
    menuButton_->setGeometry(width() - 60, 12, 48, 48);
    // Leaves 72 pixels on both sides for the buttons, so the count stays centred. Below a width of
    // 144 the max keeps the label's width from going negative.
    counter_->setGeometry(72, 12, std::max(0, width() - 144), 48);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    // The pages fill the whole screen and must lie under the buttons, counter and spinner, or they
    // would cover them and take their clicks.
    pages_->lower();
}

void ProfilePhotosScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

QCoro::Task<void> ProfilePhotosScreen::loadList() {
    if (!uses_.profile.offered(ChatGroup::profile)) co_return;
    try {
        auto asking = uses_.profile->profilePhotos(userId_);
        std::vector<QString> photos = co_await tasks_.run(std::move(asking));
        if (photos.size() > 20) photos.resize(20);
        // Set only on success: when a later reload fails, the list from before stays.
        list_ = std::move(photos);
    } catch (const ChatException&) {
        // The opener's avatar alone stays, without counter and menu.
    }
    refresh();
}

QCoro::Task<void> ProfilePhotosScreen::loadPicture(QString photo) {
    if (!uses_.media) co_return;
    try {
        std::optional<QByteArray> first;
        if (auto cache = uses_.avatars)
            if (const QByteArray* bytes = cache->bytes(photo)) first = *bytes;
        if (!first) {
            auto small = uses_.media->loadAvatar(photo);
            first = co_await tasks_.run(std::move(small));
        }
        if (first) {
            auto showing = show(photo, *first);
            // The small picture is decoded and set before the full one is asked for, so it cannot
            // arrive late and replace it.
            co_await std::move(showing);
        }
        auto full = uses_.media->loadPicture(photo);
        const std::optional<QByteArray> bytes = co_await tasks_.run(std::move(full));
        if (bytes) {
            auto showing = show(photo, *bytes);
            co_await std::move(showing);
        }
    } catch (const ChatException& error) {
        if (isVisible()) showChatError(this, error);
    }
}

QCoro::Task<void> ProfilePhotosScreen::show(QString photo, QByteArray bytes) {
    if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("profile-photos"));
    auto decoding = decoder_->run([bytes] {
        QImage image;
        image.loadFromData(bytes);
        return image;
    });
    // Bytes that do not decode give a null image, which setPicture takes as broken.
    QImage image = co_await tasks_.run(std::move(decoding));
    pages_->setPicture(photo, std::move(image));
}

void ProfilePhotosScreen::openMenu() {
    // Callable from outside as well, so it checks again what refresh() applies to the button.
    if (busy_ || !own() || !list_) return;
    tasks_.spawn(menu());
}

QCoro::Task<void> ProfilePhotosScreen::menu() {
    // Photo and page are taken before the sheet opens, so the choice acts on the photo it was
    // opened for, even if the list or page changes meanwhile.
    const std::vector<QString> photos = shown();
    const int index = pages_->index();
    std::vector<SheetAction> actions;
    // Filled in step with actions, since the sheet returns only a position. On the first page
    // position 0 means remove; on later pages 0 is setMain and 1 is remove.
    std::vector<Action> meant;
    if (index > 0) {
        actions.push_back({Glyph::check_circle_outline, AppLocalizations::of(this).text("photosSetMain"), QStringLiteral("photo-set-main")});
        meant.push_back(Action::setMain);
    }
    actions.push_back({Glyph::delete_outline, AppLocalizations::of(this).text("photosDelete"), QStringLiteral("photo-delete"), true});
    meant.push_back(Action::remove);
    auto choosing = showActionSheet(this, std::move(actions));
    const std::optional<int> chosen = co_await tasks_.run(std::move(choosing));
    if (!chosen || index >= static_cast<int>(photos.size())) co_return;
    act(meant[static_cast<std::size_t>(*chosen)], photos[static_cast<std::size_t>(index)], static_cast<int>(photos.size()));
}

void ProfilePhotosScreen::act(Action action, QString photo, int count) { tasks_.spawn(acting(action, photo, count)); }

QCoro::Task<void> ProfilePhotosScreen::acting(Action action, QString photo, int count) {
    if (action == Action::remove) {
        ConfirmOptions options;
        options.destructive = true;
        options.confirmKey = QStringLiteral("photo-delete-confirm");
        auto asking = confirm(this, AppLocalizations::of(this).text("photosDelete"), AppLocalizations::of(this).text("photosDeleteAsk"), options);
        // Saying no leaves before busy_ is set, so there is nothing to undo.
        if (!co_await tasks_.run(std::move(asking))) co_return;
    }
    busy_ = true;
    refresh();
    try {
        if (action == Action::remove) {
            auto removing = uses_.profile->deleteProfilePhoto(photo);
            co_await tasks_.run(std::move(removing));
            if (count <= 1) {
                // This path returns before the reset at the end, so it clears busy_ itself. With
                // the last photo gone there is nothing left to view.
                busy_ = false;
                close();
                co_return;
            }
            // The list shrinks by one, so the last valid page is count - 2: of 3 photos, page 2
            // moves to 1, while page 0 stays.
            pages_->setIndex(std::clamp(pages_->index(), 0, count - 2));
        } else {
            auto making = uses_.profile->setMainProfilePhoto(photo);
            co_await tasks_.run(std::move(making));
            showSnack(this, AppLocalizations::of(this).text("photosMainNow"));
            pages_->setIndex(0);
        }
        tasks_.spawn(loadList());
    } catch (const TaskCancelled&) {
        // Passed on, so the lines after the try, which touch the widgets, do not run for a
        // cancelled task.
        throw;
    } catch (const ChatException& error) {
        if (isVisible()) showChatError(this, error);
    }
    // Reached after success and after a ChatException, so a refused action gives the menu back.
    busy_ = false;
    refresh();
}

void ProfilePhotosScreen::close() {
    // Copied first, because popping the page may delete this screen; nothing after the pop reads a
    // member.
    auto told = onClosed;
    PageStack::popPageOf(this);
    if (told) told();
}

void openProfilePhotos(QWidget* from, ProviderContainer& container, std::optional<QString> avatar, QString userId) {
    if (!avatar) return;
    const QString shownAvatar = *avatar;
    // The page builder holds container by reference, so container must still live when it runs;
    // the avatar and user id are copies.
    pushAccountPage(
        from, container,
        [&container, shownAvatar, userId](QWidget* parent) {
            return new ProfilePhotosScreen(profilePhotosUses(container), userId, shownAvatar, parent);
        },
        QStringLiteral("profile-photos"));
}

} // namespace tolm
