/*
 * Builds a centred avatar, name and optional subtitle, and places them by hand instead of with a
 * Qt layout. The constructor creates the parts once; layoutParts then computes their geometry from
 * the avatar size, the interface scale and the current width, and runs again on resize, show, and
 * style or parent changes. Presses travel upwards: a text line passes them to its parent, a target
 * without key or action passes them to the header, and the header passes them on when it has no
 * onTap.
 */
#include "widgets/settings_kit/profile_header.h"

#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {
using kit::ceilPx;
using kit::drawElided;
} // namespace

namespace {

// A part of the profile header that takes taps only when it has a key or an
// action; otherwise the press goes on to the header.
class HeaderTarget : public QAbstractButton {
public:
    // A key without an action makes the target take presses but not keyboard focus. The body tests
    // the member onTap_, since the parameter has already been moved from.
    HeaderTarget(bool tappable, std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent), tappable_(tappable), onTap_(std::move(onTap)) {
        setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (onTap_) onTap_();
        });
    }

protected:
    // QAbstractButton leaves painting to its subclasses, so this must exist; the target shows
    // nothing itself, only its children do.
    void paintEvent(QPaintEvent*) override {}
    // An ignored press never sets the button down, so no click follows from it.
    void mousePressEvent(QMouseEvent* event) override {
        if (!tappable_) {
            event->ignore();
            return;
        }
        QAbstractButton::mousePressEvent(event);
    }

private:
    bool tappable_;
    std::function<void()> onTap_;
};

// The round camera button on the avatar's lower right edge.
class CameraButton : public QAbstractButton {
public:
    explicit CameraButton(QWidget* parent) : QAbstractButton(parent) {
        const double side = kSettingsKitMetrics.profileCamera;
        setScaledFixedSize(this, QSizeF(side, side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.cameraButton);
        p.drawEllipse(QRectF(rect()));
        // The splash is painted over the base colour, so a translucent splash tints the button
        // instead of replacing it.
        if (isDown()) {
            p.setBrush(theme.colors.cameraButtonSplash);
            p.drawEllipse(QRectF(rect()));
        }
        const double k = interfaceScaleOf(this);
        paintGlyph(p, QRectF(6 * k, 6 * k, 18 * k, 18 * k), Glyph::camera_alt, theme.colors.onCameraButton, 18 * k);
    }
};

// One centred line of the header in a style; the name may leave room for
// the verified badge after it.
class HeaderText : public QWidget {
public:
    // Widgets sit on whole pixels, so only the fraction of the top is kept: a top of 126.33 puts
    // the widget at 126 and draws the text 0.33 lower. The value given here is unscaled;
    // layoutParts replaces it with the scaled one.
    HeaderText(QString text, bool name, bool active, double top, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), name_(name), active_(active), fraction_(top - std::floor(top)) {}
    const TextStyle& style() const {
        const Theme& theme = Theme::of(this);
        return name_ ? theme.text.profileName : theme.text.profileSubtitle;
    }
    double naturalWidth() const { return QFontMetricsF(style().font()).horizontalAdvance(text_); }
    // The line's top in the header: its fraction of a pixel is drawn.
    void setTop(double top) { fraction_ = top - std::floor(top); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& s = style();
        const QColor color = name_ ? s.colorOr(theme.colors.text) : active_ ? theme.colors.online : theme.colors.textSecondary;
        drawElided(p, QRectF(0, fraction_, width(), s.lineHeight()), text_, s, color, Qt::AlignHCenter);
    }
    // Leaves the press to the parent: the title target for the name, the header for the subtitle.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QString text_;
    bool name_;
    bool active_;
    double fraction_;
};

} // namespace

ProfileHeader::ProfileHeader(QWidget* avatar, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), avatar_(avatar) {
    setObjectName(QStringLiteral("profile-header"));
    const double s = options_.avatarSize;
    const AppLocalizations l10n = AppLocalizations::of(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const bool avatarTappable = !options_.avatarKey.isEmpty() || options_.onAvatarTap;
    auto* area = new HeaderTarget(avatarTappable, options_.onAvatarTap, this);
    avatarArea_ = area;
    area->setObjectName(options_.avatarKey.isEmpty() ? QStringLiteral("profile-avatar-area") : options_.avatarKey);
    if (options_.onAvatarTap) area->setAccessibleName(options_.avatarLabel.value_or(l10n.text("kitChangePhoto")));
    // From here the avatar is a child of the area, which deletes it along with itself and gives it
    // its coordinates.
    avatar_->setParent(area);
    // An avatar of its own size grows with the scale; a free one is sized in layoutParts.
    if (auto* round = qobject_cast<Avatar*>(avatar_); round && avatar_->minimumSize() == avatar_->maximumSize())
        round->followScale();
    if (options_.onChangePhoto) {
        auto* camera = new CameraButton(area);
        camera_ = camera;
        camera->setObjectName(options_.changePhotoKey.isEmpty() ? QStringLiteral("profile-change-photo")
                                                                : options_.changePhotoKey);
        camera->setToolTip(l10n.text("kitChangePhoto"));
        camera->setAccessibleName(l10n.text("kitChangePhoto"));
        // Keeps the button above the avatar, which shares the same parent and lies partly under
        // it.
        camera->raise();
        auto onChange = options_.onChangePhoto;
        connect(camera, &QAbstractButton::clicked, this, [onChange] { onChange(); });
    }

    const bool titleTappable = !options_.titleKey.isEmpty() || options_.onTitleTap;
    auto* titleTarget = new HeaderTarget(titleTappable, options_.onTitleTap, this);
    titleLine_ = titleTarget;
    titleTarget->setObjectName(options_.titleKey.isEmpty() ? QStringLiteral("profile-title-line") : options_.titleKey);
    titleTarget->setAccessibleName(options_.title);
    auto* name = new HeaderText(options_.title, true, false, titleTop(s), titleTarget);
    name->setObjectName(QStringLiteral("profile-title"));
    name_ = name;
    if (options_.verifiedLabel) {
        auto* badge = new VerifiedBadge(20, *options_.verifiedLabel, titleTarget);
        setScaledFixedSize(badge, QSizeF(kSettingsKitMetrics.profileVerified, kSettingsKitMetrics.profileVerified));
        badge->setObjectName(QStringLiteral("profile-verified"));
        // Lets presses on the badge reach the title target beneath it.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        verified_ = badge;
    }
    // An empty subtitle counts as none: no line is made, though the header keeps the same height,
    // which depends on the avatar size alone.
    if (options_.subtitle && !options_.subtitle->isEmpty()) {
        auto* sub = new HeaderText(*options_.subtitle, false, options_.subtitleActive, subtitleTop(s), this);
        sub->setObjectName(QStringLiteral("profile-subtitle"));
        subtitleLine_ = sub;
    }
    // Must come last, as it reads the parts created above.
    layoutParts();
}

QSize ProfileHeader::sizeHint() const {
    const double s = options_.avatarSize;
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    return {ceilPx(std::max(s + 2 * m.profileAvatarMargin, m.profileMinWidth) * k), ceilPx(blockHeight(s) * k)};
}

void ProfileHeader::layoutParts() {
    // The header's measures are app pixels, k window pixels each.
    const double s = options_.avatarSize;
    const double k = interfaceScaleOf(this);
    // A changed height can lead back here through resizeEvent. The nested call sets the same
    // height, which resizes nothing, so it goes no deeper.
    setFixedHeight(ceilPx(blockHeight(s) * k));
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    // The margin is on both sides but only below in height, because the avatar sits at the very
    // top of the area.
    avatarArea_->setFixedSize(ceilPx((s + 2 * m.profileAvatarMargin) * k), ceilPx((s + m.profileAvatarMargin) * k));
    // Equal minimum and maximum mean a fixed size, which is left alone; only a free avatar is
    // resized here.
    if (avatar_->minimumSize() != avatar_->maximumSize()) avatar_->resize(ceilPx(s * k), ceilPx(s * k));
    avatar_->move(static_cast<int>(std::round(m.profileAvatarMargin * k)), 0);
    // The button's centre lies five sixths of the way down the avatar: for a size of 90 that is 75
    // app pixels, scaled afterwards.
    if (camera_)
        camera_->move(static_cast<int>(std::round((s - m.profileCameraBack) * k)),
                      static_cast<int>(std::round((5 * s / 6 - m.profileCamera / 2) * k)));
    avatarArea_->move((width() - avatarArea_->width()) / 2, static_cast<int>(std::round(m.profileAvatarTop * k)));
    const int inset = static_cast<int>(std::round(m.profileLineInset * k));
    const int lineWidth = std::max(0, width() - 2 * inset);
    auto* name = static_cast<HeaderText*>(name_);
    QWidget* badge = verified_;
    const double lineHeight = name->style().lineHeight();
    // The scaled top is split in two: setTop keeps the fraction for painting and the geometry
    // takes the floor. For 157.9 the line sits at 157 and the text is drawn 0.9 lower; the extra
    // pixel of height keeps that shift from cutting off the text.
    name->setTop(titleTop(s) * k);
    titleLine_->setGeometry(inset, static_cast<int>(std::floor(titleTop(s) * k)), lineWidth, ceilPx(lineHeight + 1));
    if (badge) {
        // The name shrinks to leave room for the badge; the pair is centred.
        const double room = (m.profileVerified + m.profileVerifiedGap) * k;
        const double nameWidth = std::min(name->naturalWidth(), std::max(0.0, lineWidth - room));
        const double start = (lineWidth - nameWidth - room) / 2;
        name->setGeometry(static_cast<int>(std::floor(start)), 0, ceilPx(nameWidth), titleLine_->height());
        badge->move(static_cast<int>(std::round(start + nameWidth + m.profileVerifiedGap * k)),
                    static_cast<int>(std::round((lineHeight - badge->height()) / 2)));
    } else {
        // The name gets the whole line and is centred when it is painted.
        name->setGeometry(0, 0, lineWidth, titleLine_->height());
    }
    if (subtitleLine_) {
        static_cast<HeaderText*>(subtitleLine_)->setTop(subtitleTop(s) * k);
        subtitleLine_->setGeometry(inset, static_cast<int>(std::floor(subtitleTop(s) * k)), lineWidth,
                                   ceilPx(Theme::of(this).text.profileSubtitle.lineHeight() + 1));
    }
}

void ProfileHeader::resizeEvent(QResizeEvent*) { layoutParts(); }

void ProfileHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale; a new parent may bring another.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) layoutParts();
}

// The constructor measured before the header had its final width; this repeats the layout with the
// width and scale in force when it is shown.
void ProfileHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutParts();
}

// With an onTap the press is accepted and stays here; otherwise it goes on to the header's parent.
// The tap itself runs on release, and only if the pointer is still inside the header.
void ProfileHeader::mousePressEvent(QMouseEvent* event) {
    if (!options_.onTap) {
        event->ignore();
        return;
    }
    event->accept();
}

void ProfileHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (options_.onTap && rect().contains(event->position().toPoint())) options_.onTap();
}

} // namespace tolm
