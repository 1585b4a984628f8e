/*
 * Drives the own profile page, the photo viewer and the avatar crop without a server. An in-memory
 * service records edits, applies them to its own profile and emits the result on a feed, so the
 * page shows a change once it has come back that way. A test sets the service's fields first, then
 * opens a page, taps controls and answers dialogs, and compares the recorded calls with what the
 * widgets show. Identity, verified people and photos are not on the feed but are read on request,
 * so changing them later shows up after the next read.
 */
#include "features/profile/profile_photos_screen.h"
#include "features/profile/profile_screen.h"

#include "features/settings/account_rig.h"
#include "features/settings/account_texts.h"
#include "features/settings/username_screen.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolm::account_test {
namespace {

const QString kMe = QStringLiteral("@me:vantor.chat");

// Answers the avatar sheet with a fixed file, or nothing.
class FixedPicking final : public AvatarPicking {
public:
    QCoro::Task<std::optional<OutgoingFile>> pick(AvatarSource) override {
        std::optional<OutgoingFile> file = picked;
        co_return file;
    }
    // Hands the picked file back uncropped, so the path that reaches setAvatar is the one the test
    // picked.
    QCoro::Task<std::optional<OutgoingFile>> crop(QPointer<QWidget>, OutgoingFile file) override { co_return file; }
    std::optional<OutgoingFile> picked;
};

// A base of ProfileRig instead of a member, because bases are built in order and Rig's constructor
// already needs the picking. ServiceHolder is there for the same reason.
struct PickingHolder {
    std::shared_ptr<FixedPicking> picking = std::make_shared<FixedPicking>();
};

// A profile service that stores what it is told and delivers the profile again.
class ProfileService final : public NotBuiltProfile, public NotBuiltDirectory, public NotBuiltMedia,
                             public NotBuiltChatService {
public:
    // By the time this body runs, the members below have their initial values, so the first
    // profile can be emitted here; pages opened afterwards start from it. A test that changes
    // `profile` by hand has to emit it again.
    ProfileService() {
        Answers answers;
        answers.profile = this;
        answers.directory = this;
        answers.media = this;
        answerWith(answers);
        own->emit(profile);
    }
    FeedPtr<UserProfile> watchOwnProfile() override { return own; }
    QCoro::Task<void> setDisplayName(QString name) override {
        // The name is noted before the failure and the hold, so `names` counts attempts. A failure
        // leaves the profile unchanged and emits nothing; a hold stops between the request and the
        // new profile until the gate opens.
        names.push_back(name);
        if (fails) throw ChatException(ChatError::network);
        if (hold) co_await gate;
        profile.name = name;
        own->emit(profile);
    }
    QCoro::Task<void> setAbout(QString text) override {
        abouts.push_back(text);
        profile.about = text.trimmed();
        own->emit(profile);
        co_return;
    }
    // No picture means removal. The photos are kept with the main one in front: a new picture goes
    // to the front, a removal takes the front one off, and the avatar becomes the next, or none
    // when the list is empty.
    QCoro::Task<void> setAvatar(std::optional<OutgoingFile> picture) override {
        avatars.push_back(picture ? picture->path : QStringLiteral("<removed>"));
        if (picture) photos.insert(photos.begin(), QStringLiteral("mxc://x/new"));
        else if (!photos.empty()) photos.erase(photos.begin());
        profile.avatar = photos.empty() ? std::nullopt : std::optional<QString>(photos.front());
        own->emit(profile);
        co_return;
    }
    QCoro::Task<std::vector<QString>> profilePhotos(QString) override {
        std::vector<QString> listed = photos;
        co_return listed;
    }
    QCoro::Task<void> setMainProfilePhoto(QString mxc) override {
        // Erased before it is inserted, so the photo moves instead of standing twice: choosing 3
        // in 1, 2, 3 gives 3, 1, 2.
        std::erase(photos, mxc);
        photos.insert(photos.begin(), mxc);
        profile.avatar = mxc;
        own->emit(profile);
        co_return;
    }
    QCoro::Task<void> deleteProfilePhoto(QString mxc) override {
        deleted.push_back(mxc);
        std::erase(photos, mxc);
        profile.avatar = photos.empty() ? std::nullopt : std::optional<QString>(photos.front());
        own->emit(profile);
        co_return;
    }
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        UserIdentity answered = identity;
        co_return answered;
    }
    QCoro::Task<std::set<QString>> verifiedPeople() override {
        std::set<QString> listed = verified;
        co_return listed;
    }
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString) override { co_return std::nullopt; }

    UserProfile profile{kMe, QStringLiteral("Me"), std::nullopt, QString()};
    FeedPtr<UserProfile> own = std::make_shared<Feed<UserProfile>>();
    UserIdentity identity{kMe, 42, std::nullopt};
    std::vector<QString> photos;
    std::set<QString> verified;
    std::vector<QString> names, abouts, avatars, deleted;
    bool fails = false;
    bool hold = false;
    test::Gate gate;
};

struct ServiceHolder {
    std::shared_ptr<ProfileService> profileService = std::make_shared<ProfileService>();
};

struct ProfileRig : PickingHolder, ServiceHolder, Rig {
    // The service goes in as a shared pointer and the picking as a provider override, so the test
    // and the pages work on the same two objects.
    ProfileRig()
        : Rig({avatarPickingProvider.overrideWithValue(std::shared_ptr<AvatarPicking>(picking))}, profileService) {}
    ProfileScreen* open() { return push(new ProfileScreen(profileUsesOf(container()))); }
    // Needs an open text prompt. The ASSERT ends this helper alone, so after a missing dialog the
    // test itself goes on.
    void prompt(const QString& text) {
        auto* d = dialog<TextPromptDialog>();
        ASSERT_NE(d, nullptr);
        d->setText(text);
        d->save();
        settle();
    }
};

TEST(OwnProfile, TheUsernameRowFollowsTheIdentityAndOpensTheUsernamePage) {
    ProfileRig rig;
    rig.open();
    auto* username = rig.find<InfoRow>(QStringLiteral("account-username"));
    ASSERT_NE(username, nullptr);
    EXPECT_EQ(username->valueText(), QStringLiteral("Choose a username"));
    EXPECT_EQ(rig.find<InfoRow>(QStringLiteral("account-id"))->valueText(), QStringLiteral("42"));
    EXPECT_EQ(rig.find<InfoRow>(QStringLiteral("account-about"))->valueText(), QStringLiteral("A few words about yourself"));
    rig.tap(username);
    auto* page = qobject_cast<UsernameScreen*>(rig.top());
    ASSERT_NE(page, nullptr);
    // The server's side of a saved username is played by hand: the identity changes, onSaved
    // reports it, and the profile page below reads it again and puts the @ in front.
    rig.profileService->identity.username = QStringLiteral("me_here");
    page->onSaved();
    rig.stack->pop();
    settle();
    EXPECT_EQ(rig.find<InfoRow>(QStringLiteral("account-username"))->valueText(), QStringLiteral("@me_here"));
}

TEST(OwnProfile, TheHeaderShowsTheHandleAndAVerifiedPersonsBadgeLabel) {
    struct Case {
        const char* what;
        std::optional<QString> username;
        bool verified;
        std::optional<QString> subtitle;
        std::optional<QString> badge;
    };
    const Case cases[] = {
        {"plain", std::nullopt, false, std::nullopt, std::nullopt},
        {"a username", QStringLiteral("me_here"), false, QStringLiteral("@me_here"), std::nullopt},
        // A verified person is no official account of the service.
        {"verified", QStringLiteral("me_here"), true, QStringLiteral("@me_here"), QStringLiteral("Verified account")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case, since the identity and the verified set have to be in place
        // before the page opens and asks for them.
        ProfileRig rig;
        rig.profileService->identity.username = c.username;
        if (c.verified) rig.profileService->verified = {rig.profileService->profile.userId};
        rig.open();
        settle();
        auto* header = rig.top()->findChild<ProfileHeader*>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->options().subtitle, c.subtitle);
        EXPECT_EQ(header->options().verifiedLabel, c.badge);
    }
}

TEST(OwnProfile, EditsSendOnlyChangesAndTheShownValuesComeFromTheServer) {
    ProfileRig rig;
    rig.open();
    rig.tap(QStringLiteral("profile-action-name"));
    rig.prompt(QStringLiteral("Me"));
    EXPECT_TRUE(rig.profileService->names.empty()) << "the same name sends nothing";
    rig.tap(QStringLiteral("profile-action-name"));
    // The blanks around the name are cut before it is sent; the title then comes from the profile
    // the service emitted.
    rig.prompt(QStringLiteral("  Anna "));
    EXPECT_EQ(rig.profileService->names, std::vector<QString>{QStringLiteral("Anna")});
    EXPECT_EQ(rig.find<ProfileHeader>(QString())->options().title, QStringLiteral("Anna"));

    rig.tap(QStringLiteral("account-about"));
    rig.prompt(QStringLiteral("Hello"));
    // By now "Hello" has come back on the feed, so the second prompt compares equal with the
    // current text.
    rig.tap(QStringLiteral("account-about"));
    rig.prompt(QStringLiteral("Hello"));
    EXPECT_EQ(rig.profileService->abouts, std::vector<QString>{QStringLiteral("Hello")}) << "unchanged: nothing";
    rig.profileService->abouts.clear();
    rig.tap(QStringLiteral("account-about"));
    rig.prompt(QStringLiteral("   "));
    EXPECT_EQ(rig.profileService->abouts, std::vector<QString>{QString()}) << "blanks delete the about text";
    EXPECT_TRUE(rig.dialog() == nullptr);
}

TEST(OwnProfile, WhileAChangeRunsTheControlsDoNothing) {
    ProfileRig rig;
    auto* page = rig.open();
    // From here a name change stops at the gate: prompt() settles with the request still running,
    // and the page stays busy until the gate opens.
    rig.profileService->hold = true;
    rig.tap(QStringLiteral("profile-action-name"));
    rig.prompt(QStringLiteral("Anna"));
    EXPECT_TRUE(page->busy());
    EXPECT_TRUE(page->scaffold()->busy());
    EXPECT_FALSE(rig.find<QAbstractButton>(QStringLiteral("profile-action-photo"))->isEnabled());
    EXPECT_FALSE(rig.find<QAbstractButton>(QStringLiteral("profile-action-name"))->isEnabled());
    EXPECT_FALSE(rig.find<InfoRow>(QStringLiteral("account-about"))->tappable());
    rig.profileService->gate.open();
    settle();
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(rig.find<InfoRow>(QStringLiteral("account-about"))->tappable());
}

TEST(OwnProfile, AFailedNameChangeKeepsTheNameAndShowsTheFailure) {
    ProfileRig rig;
    rig.open();
    rig.profileService->fails = true;
    rig.tap(QStringLiteral("profile-action-name"));
    rig.prompt(QStringLiteral("Anna"));
    EXPECT_EQ(rig.find<ProfileHeader>(QString())->options().title, QStringLiteral("Me"));
    EXPECT_EQ(rig.snack(), chatErrorTextFor(ChatError::network));
}

TEST(OwnProfile, ThePhotoButtonStoresTheChosenPicture) {
    ProfileRig rig;
    rig.open();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("me.jpg"));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path, "JPG"));
    OutgoingFile file{path, QStringLiteral("me.jpg")};
    file.width = 64;
    file.height = 64;
    rig.picking->picked = file;
    rig.tap(QStringLiteral("profile-action-photo"));
    auto* sheet = rig.dialog<AvatarSourceSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->rowCount(), 2) << "no Remove photo without an avatar";
    sheet->choose(AvatarSource::gallery);
    settle();
    EXPECT_EQ(rig.profileService->avatars, std::vector<QString>{path});
    // Now with an avatar the avatar opens the photos instead.
    rig.tap(QStringLiteral("account-avatar"));
    EXPECT_NE(qobject_cast<ProfilePhotosScreen*>(rig.top()), nullptr);
}

TEST(ProfilePhotos, TheMenuMakesMainOrDeletesAndTheLastDeleteCloses) {
    ProfileRig rig;
    rig.profileService->photos = {"mxc://x/1", "mxc://x/2", "mxc://x/3"};
    rig.profileService->profile.avatar = QStringLiteral("mxc://x/1");
    // The constructor already emitted a profile without an avatar, so the changed one has to be
    // emitted as well.
    rig.profileService->own->emit(rig.profileService->profile);
    rig.open();
    auto* viewer = rig.push(new ProfilePhotosScreen(profilePhotosUses(rig.container()), kMe, QStringLiteral("mxc://x/1")));
    EXPECT_EQ(viewer->shown().size(), 3u);
    EXPECT_EQ(rig.find<QLabel>(QStringLiteral("profile-photos-counter"))->text(), QStringLiteral("1 of 3"));
    viewer->openMenu();
    settle();
    ASSERT_NE(rig.dialog<ActionSheet>(), nullptr);
    EXPECT_EQ(rig.dialog<ActionSheet>()->findChild<QWidget*>(QStringLiteral("photo-set-main")), nullptr)
        << "the first page is the main photo";
    // The menu has to go first, so that the next openMenu is the one the dialog lookups find.
    rig.dismiss();

    // Index 2 is photo 3. Made main, it moves to the front, the list reads 3, 1, 2, and the viewer
    // follows the photo to page 0.
    viewer->pages()->setIndex(2);
    viewer->openMenu();
    settle();
    rig.press(QStringLiteral("photo-set-main"));
    EXPECT_EQ(rig.profileService->photos.front(), QStringLiteral("mxc://x/3"));
    EXPECT_EQ(viewer->pages()->index(), 0);
    EXPECT_EQ(rig.snack(), QStringLiteral("This is your main profile photo now."));

    // Deleting the last page moves one back.
    viewer->pages()->setIndex(2);
    // Index 2 now holds photo 2, hence the id deleted below; with two photos left the last index
    // is 1.
    viewer->openMenu();
    settle();
    // Deleting takes two presses, the menu entry and then the confirmation.
    rig.press(QStringLiteral("photo-delete"));
    rig.press(QStringLiteral("photo-delete-confirm"));
    EXPECT_EQ(rig.profileService->deleted, std::vector<QString>{QStringLiteral("mxc://x/2")});
    EXPECT_EQ(viewer->pages()->index(), 1);
    EXPECT_EQ(viewer->shown().size(), 2u);
}

TEST(ProfilePhotos, OpeningWithoutAnAvatarDoesNothingAndOthersPhotosHaveNoMenu) {
    ProfileRig rig;
    rig.open();
    QWidget* before = rig.top();
    openProfilePhotos(before, rig.container(), std::nullopt, kMe);
    settle();
    EXPECT_EQ(rig.top(), before);
    rig.profileService->photos = {"mxc://x/9"};
    auto* viewer = rig.push(
        new ProfilePhotosScreen(profilePhotosUses(rig.container()), QStringLiteral("@ann:x"), QStringLiteral("mxc://x/9")));
    EXPECT_FALSE(viewer->own());
    // isVisibleTo asks whether the control would show if the viewer did, so the check does not
    // depend on a window being on screen.
    EXPECT_FALSE(rig.find(QStringLiteral("profile-photos-menu"))->isVisibleTo(viewer));
    EXPECT_FALSE(rig.find(QStringLiteral("profile-photos-counter"))->isVisibleTo(viewer)) << "one photo: no counter";
}

TEST(ProfilePhotos, WithoutAServiceTheOpenersAvatarStandsAloneWithoutAMenu) {
    ProfileRig rig;
    rig.open();
    // Without a service the viewer has nobody to ask for the list, so it shows the one address it
    // was given. It is not own() even though the user is kMe, which keeps the menu away.
    auto* viewer = rig.push(new ProfilePhotosScreen(ProfilePhotosUses{}, kMe, QStringLiteral("mxc://x/1")));
    settle();
    EXPECT_EQ(viewer->shown(), std::vector<QString>{QStringLiteral("mxc://x/1")});
    EXPECT_FALSE(viewer->own());
    EXPECT_FALSE(rig.find(QStringLiteral("profile-photos-menu"))->isVisibleTo(viewer));
}

} // namespace
} // namespace tolm::account_test

namespace tolm::account_test {
namespace {

// What the avatar crop answers becomes the picked avatar: cancelled, the
// file as picked, or the square JPEG.
TEST(AvatarPicking, TheCropsAnswerBecomesThePicture) {
    OutgoingFile picked;
    picked.path = QStringLiteral("/pictures/me.png");
    picked.name = QStringLiteral("me.png");
    picked.mimeType = QStringLiteral("image/png");
    picked.width = 1200;
    picked.height = 900;
    // The answer has two levels: an outer none is a cancelled crop, while a PhotoEditResult
    // without a photo keeps the picked file.
    struct Case {
        const char* what;
        std::optional<PhotoEditResult> answer;
        std::optional<QString> path;  // none: cancelled
        std::optional<QString> mime;
        std::optional<int> width;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"unreadable: as picked", PhotoEditResult{}, picked.path, picked.mimeType, 1200},
        {"cropped", PhotoEditResult{EditedPhoto{QStringLiteral("/t/edited/1-0/me.jpg"), QStringLiteral("me.jpg"), 800, 800}},
         QStringLiteral("/t/edited/1-0/me.jpg"), QStringLiteral("image/jpeg"), 800},
    };
    for (const Case& c : cases) {
        QString askedPath;
        PickerAvatarPicking picking(nullptr, [&](QPointer<QWidget>, QString, QString path)
                                                 -> QCoro::Task<std::optional<PhotoEditResult>> {
            askedPath = path;
            co_return c.answer;
        });
        // crop takes a QPointer, which turns null when its widget dies, so the host has to live
        // until the answer is in.
        QWidget host;
        const std::optional<OutgoingFile> file = QCoro::waitFor(picking.crop(&host, picked));
        EXPECT_EQ(askedPath, picked.path) << c.what;
        // Compared before the file is read: a mismatch ends the test here, and the cancelled case
        // then leaves by the continue with nothing more to compare.
        ASSERT_EQ(file.has_value(), c.path.has_value()) << c.what;
        if (!file) continue;
        EXPECT_EQ(file->path, *c.path) << c.what;
        // A crop answers with a JPEG, so the type changes from image/png to image/jpeg, and the
        // width from 1200 to 800.
        EXPECT_EQ(file->mimeType, c.mime) << c.what;
        EXPECT_EQ(file->width, c.width) << c.what;
    }
}

} // namespace
} // namespace tolm::account_test
