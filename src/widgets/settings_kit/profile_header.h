#pragma once
// The large centred header of account and profile pages.

#include "widgets/theme/settings_kit_metrics.h"

#include <QAbstractButton>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

// The large centred header of account and profile pages (s = avatar size,
// s + 98 high): the avatar 11 from the top with an optional camera button on
// its lower right edge, the name line at s + 36.33, the subtitle line at
// s + 66.
class ProfileHeader : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        std::optional<QString> subtitle;
        bool subtitleActive = false;
        double avatarSize = 90;
        std::function<void()> onTap;
        std::function<void()> onChangePhoto;
        QString changePhotoKey;
        QString avatarKey;
        std::function<void()> onAvatarTap;
        std::optional<QString> avatarLabel;
        QString titleKey;
        std::function<void()> onTitleTap;
        std::optional<QString> verifiedLabel;
    };
    // avatar: the round avatar element (the header takes it).
    ProfileHeader(QWidget* avatar, Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    QWidget* avatarArea() const { return avatarArea_; }
    QWidget* avatar() const { return avatar_; }
    QAbstractButton* cameraButton() const { return camera_; }
    // The name line's tap target (keyed titleKey) holding the name, keyed
    // "profile-title", and the verified badge, keyed "profile-verified".
    QWidget* titleLine() const { return titleLine_; }
    QWidget* subtitleLine() const { return subtitleLine_; }
    // Where the name and the subtitle lines start, from the header's top.
    static double titleTop(double avatarSize) { return avatarSize + kSettingsKitMetrics.profileTitleOffset; }
    static double subtitleTop(double avatarSize) { return avatarSize + kSettingsKitMetrics.profileSubtitleOffset; }
    static double blockHeight(double avatarSize) { return avatarSize + kSettingsKitMetrics.profileBlockExtra; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutParts();
    Options options_;
    QWidget* avatarArea_;
    QWidget* avatar_;
    QAbstractButton* camera_ = nullptr;
    QWidget* titleLine_;
    QWidget* name_;
    QWidget* verified_ = nullptr;
    QWidget* subtitleLine_ = nullptr;
};

} // namespace tolm
