#pragma once
// The own profile: the avatar with its photo history, the display name, the
// about text, the directory user name and the numeric id; every change goes
// to the server and the page shows what the own profile then delivers. Also
// the app's one way to change the own avatar, and the pick of a picture on
// this machine (its file dialog; no camera).
// Element keys: "profile", "account-avatar", "account-camera",
// "account-name", "profile-action-photo", "profile-action-name",
// "account-username", "account-id", "account-about".

#include "base/registry/watched.h"
#include "data/directory.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/settings/account_page.h"
#include "features/settings/username_screen.h"
#include "widgets/avatar_source_sheet.h"
#include "widgets/photo_openers.h"

#include <QPointer>

#include <set>

namespace tolm {

class MediaPicker;
class ProfileOps;

// Picks from the file dialog, takes a photo where a camera is, and crops
// the picture square with the avatar crop (as picked when none is bound).
class PickerAvatarPicking final : public AvatarPicking {
public:
    PickerAvatarPicking(std::shared_ptr<MediaPicker> picker, AvatarCropOpener cropper)
        : picker_(std::move(picker)), cropper_(std::move(cropper)) {}
    QCoro::Task<std::optional<OutgoingFile>> pick(AvatarSource source) override;
    QCoro::Task<std::optional<OutgoingFile>> crop(QPointer<QWidget> context, OutgoingFile picked) override;

private:
    std::shared_ptr<MediaPicker> picker_;
    AvatarCropOpener cropper_;
};

// How the profile pages choose a picture; tests put their own.
extern const Provider<std::shared_ptr<AvatarPicking>> avatarPickingProvider;

// What changing the own avatar needs: the own profile and the way to pick.
struct OwnAvatarUses {
    GroupRef<ProfileOps> profile;
    std::shared_ptr<AvatarPicking> picking;
};
OwnAvatarUses ownAvatarUsesOf(ProviderContainer& container);

// Lets the user pick a new avatar or remove it and stores the choice; busy
// is told true before the store and false after. Failures are shown at
// context.
QCoro::Task<void> changeOwnAvatar(QPointer<QWidget> context, OwnAvatarUses uses, std::function<void(bool)> busy = {});

// The same, started from a widget (the settings tab's camera button); the
// change lives under that widget.
void changeOwnAvatarAt(QWidget* from, ProviderContainer& container);

// A button of the profile's action row: icon over a one-line label on the card.
class ProfileActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ProfileActionButton(Glyph icon, QString label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {160, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph icon_;
};

struct ProfileUses {
    GroupRef<ProfileOps> profile;
    GroupRef<MediaOps> media;
    OwnAvatarUses avatar;
    Watched<AsyncValue<std::optional<UserIdentity>>> identity;
    // Asks the directory for the own identity again.
    std::function<void()> reloadIdentity;
    Watched<AsyncValue<std::set<QString>>> verified;
    Watched<ServiceAccountIds> accounts;
    std::function<void(QWidget* from, const QString& avatar, const QString& userId)> openPhotos;
    UsernameUses username;
    AccountSectionOpener elsewhere;
};

ProfileUses profileUsesOf(ProviderContainer& container);

class ProfileScreen : public AccountPage {
    Q_OBJECT
public:
    explicit ProfileScreen(ProfileUses uses, QWidget* parent = nullptr);
    ~ProfileScreen() override;

    const std::optional<UserProfile>& profile() const { return profile_; }
    const std::optional<UserIdentity>& identity() const { return identity_; }
    bool busy() const { return busy_; }
    // Asks the directory for the own identity again.
    void reloadIdentity();

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    void setBusy(bool busy);
    void changeAvatar();
    QCoro::Task<void> editName();
    QCoro::Task<void> editAbout();
    void editUsername();
    QCoro::Task<void> runBusy(QCoro::Task<void> action);
    void copy(const QString& text, const char* told);

    ProfileUses uses_;
    std::optional<UserProfile> profile_;
    std::optional<UserIdentity> identity_;
    Subscription identityWatch_;
    std::set<QString> verified_;
    Subscription verifiedWatch_;
    bool busy_ = false;
    FeedPtr<UserProfile> feed_;
    Subscription watch_;
};

void openProfile(QWidget* from, ProviderContainer& container);

} // namespace tolm
