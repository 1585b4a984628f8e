/*
 * Shows the user's own profile and carries out changes to it. The page keeps the last profile,
 * identity and verified set its three subscriptions delivered, and build() draws everything anew
 * from them; an edit goes to the service and is not written into those fields directly. Text edits
 * follow one path: prompt the user, check that the answer is new and the page still visible, then
 * store it through runBusy(). Changing the avatar is a free coroutine, so the page and other
 * widgets share it. The uses structs are filled from the provider container, which the page's
 * callbacks refer to, so it has to outlive the page.
 */
#include "features/profile/profile_screen.h"

#include "data/chat_exception.h"
#include "data/ops/profile_ops.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/media/gallery.h"
#include "features/settings/own_identity.h"
#include "features/profile/profile_photos_screen.h"
#include "features/settings/account_texts.h"
#include "features/settings/settings_pages.h"
#include "features/settings/username_screen.h"
#include "l10n/app_localizations.h"
#include "platform/picture_limits.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_avatar.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QClipboard>
#include <QImageReader>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tolm {

// Gives none both when there is no picker and when the picker returns nothing, so a caller has a
// single case for "no picture".
QCoro::Task<std::optional<OutgoingFile>> PickerAvatarPicking::pick(AvatarSource source) {
    if (!picker_) co_return std::nullopt;
    std::optional<PickedMedia> picked;
    if (source == AvatarSource::camera) {
        auto taking = picker_->takePhoto();
        picked = co_await std::move(taking);
    } else {
        auto picking = picker_->pickFile();
        picked = co_await std::move(picking);
    }
    if (!picked) co_return std::nullopt;
    OutgoingFile file;
    file.path = picked->path;
    file.name = picked->name;
    file.mimeType = picked->mimeType;
    file.width = picked->width;
    file.height = picked->height;
    // The desktop file dialog reports no size: read it from the picture's
    // header, within the picture limits, so that a picture can be cropped.
    if (!file.width || !file.height) {
        QImageReader reader(file.path);
        const QSize stored = reader.size();
        // Both limits must hold before the stored size is used; otherwise width and height stay as
        // the picker gave them. The two are set together, so a size known on one side only is
        // replaced as a pair.
        if (withinPixelCap(stored) && pictureFileFit(file.path, kMaxWholePictureBytes) == PictureFit::fits) {
            file.width = stored.width();
            file.height = stored.height();
        }
    }
    co_return file;
}

// The cropper has three outcomes: no result gives none and ends the change, a result without a
// photo keeps the picked file as it is, and a result with a photo replaces it by the edited file.
QCoro::Task<std::optional<OutgoingFile>> PickerAvatarPicking::crop(QPointer<QWidget> context, OutgoingFile picked) {
    if (!cropper_) co_return picked;
    auto cropping = cropper_(context, picked.name, picked.path);
    const std::optional<PhotoEditResult> result = co_await std::move(cropping);
    if (!result) co_return std::nullopt;
    if (!result->photo) co_return picked;
    OutgoingFile edited;
    edited.path = result->photo->path;
    edited.name = result->photo->name;
    // The edited file is declared a JPEG whatever type was picked: a PNG that went through the
    // cropper leaves here as image/jpeg.
    edited.mimeType = QStringLiteral("image/jpeg");
    edited.width = result->photo->width;
    edited.height = result->photo->height;
    co_return edited;
}

const Provider<std::shared_ptr<AvatarPicking>> avatarPickingProvider(
    QStringLiteral("avatarPickingProvider"), [](Ref& ref) -> std::shared_ptr<AvatarPicking> {
        return std::make_shared<PickerAvatarPicking>(ref.read(mediaPickerProvider),
                                                     ref.read(photoOpenersProvider).avatarCrop);
    });

OwnAvatarUses ownAvatarUsesOf(ProviderContainer& container) {
    OwnAvatarUses uses;
    uses.profile = groupRef(container.read(chatServiceOrNoneProvider), &ChatService::profile);
    uses.picking = container.read(avatarPickingProvider);
    return uses;
}

// Runs in three steps: choose, tell busy, store. The context is a guarded pointer because the
// widget can be destroyed while the coroutine waits, so it is tested again after each wait before
// it is used.
QCoro::Task<void> changeOwnAvatar(QPointer<QWidget> context, OwnAvatarUses uses, std::function<void(bool)> busy) {
    auto profile = uses.profile;
    auto picking = uses.picking;
    if (!context || !profile || !picking) co_return;
    bool hasAvatar = false;
    // Takes only the value the feed holds at this moment and does not wait for one. While no
    // profile has arrived, hasAvatar stays false and the chooser opens as if there were no avatar.
    if (auto feed = profile->watchOwnProfile(); feed && feed->value()) hasAvatar = feed->value()->avatar.has_value();
    auto choosing = chooseAvatar(context, hasAvatar, *picking);
    const std::optional<AvatarChoice> choice = co_await std::move(choosing);
    // busy has not been told anything yet, so leaving here needs no reset.
    if (!choice || !context) co_return;
    if (busy) busy(true);
    try {
        auto storing = profile->setAvatar(choice->file);
        co_await std::move(storing);
    } catch (const ChatException& error) {
        // A chat failure ends here: it is shown only on a visible widget, and the code then goes
        // on to the busy(false) below. Other failures reset busy themselves and pass on.
        if (context && context->isVisible()) showChatError(context, error);
    } catch (...) {
        if (busy) busy(false);
        throw;
    }
    if (busy) busy(false);
}

namespace {

// One change of the own avatar started from a widget without a task scope of
// its own: it lives under that widget and ends with it or with the change.
class AvatarChange final : public QObject {
public:
    // The task is spawned in the constructor body, when tasks_ already exists. The widget is the
    // QObject parent, so deleting it deletes this object and its task scope too.
    AvatarChange(QWidget* from, OwnAvatarUses uses) : QObject(from) { tasks_.spawn(changing(from, std::move(uses))); }

private:
    QCoro::Task<void> changing(QWidget* from, OwnAvatarUses uses) {
        auto change = changeOwnAvatar(from, std::move(uses));
        co_await tasks_.run(std::move(change));
        // Deletion has to wait for the event loop: this coroutine still runs inside tasks_, a
        // member of the object being deleted.
        deleteLater();
    }
    TaskScope tasks_;
};

} // namespace

void changeOwnAvatarAt(QWidget* from, ProviderContainer& container) {
    // The new object has no other owner than its parent, so without a widget nothing is started.
    if (from) new AvatarChange(from, ownAvatarUsesOf(container));
}

ProfileActionButton::ProfileActionButton(Glyph icon, QString label, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // The height belongs to the fixed positions in paintEvent: the icon takes 10 to 34 and the
    // label 38 to 56, which leaves 8 below. Change them together.
    setFixedHeight(64);
}

void ProfileActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, theme.colors.card);
    if (isDown()) p.fillPath(shape, theme.colors.textSecondary.lighter(180).darker(100));
    // Set after the card is filled, so a disabled button fades its icon and label while the card
    // behind them stays solid.
    p.setOpacity(isEnabled() ? 1.0 : 0.38);
    paintGlyph(p, QRectF(0, 10, width(), 24), icon_, theme.colors.accent, 24);
    const TextStyle& style = theme.text.rowSubtitle;
    p.setFont(style.font());
    p.setPen(theme.colors.accent);
    // The label is shortened to the width of its own rectangle: a button 160 wide leaves 152, with
    // 4 free on either side.
    p.drawText(QRectF(4, 38, width() - 8, 18), Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetricsF(style.font()).elidedText(text(), Qt::ElideRight, width() - 8));
}

// Each subscription stores what it gets and schedules a rebuild, so the sources may answer in any
// order or not at all; build() copes with what is still absent.
ProfileScreen::ProfileScreen(ProfileUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("profile"), parent), uses_(std::move(uses)) {
    if (uses_.profile.offered(ChatGroup::profile)) {
        feed_ = uses_.profile->watchOwnProfile();
        if (feed_)
            watch_ = feed_->listen(
                [this](const UserProfile& profile) {
                    profile_ = profile;
                    scheduleRebuild();
                },
                [](std::exception_ptr) {});
    }
    identityWatch_ = uses_.identity.follow([this](const AsyncValue<std::optional<UserIdentity>>& value) {
        // A failed ask leaves the user name and id rows as they were.
        if (!value.value() || *value.value() == identity_) return;
        // The answer can itself be none, unlike a failed ask. That clears identity_, and the next
        // build leaves out the user name and id rows.
        identity_ = *value.value();
        scheduleRebuild();
    });
    verifiedWatch_ = uses_.verified.follow([this](const AsyncValue<std::set<QString>>& people) {
        // Without a value the set becomes empty, so this source is not kept from before as the
        // identity is.
        verified_ = people.value().value_or(std::set<QString>{});
        scheduleRebuild();
    });
    // The first build has to start from this constructor: while the base class is being
    // constructed, a virtual call does not reach this class's build().
    rebuild();
}

ProfileScreen::~ProfileScreen() = default;

QString ProfileScreen::title() const { return AppLocalizations::of(this).text("profileTitle"); }

void ProfileScreen::reloadIdentity() {
    if (uses_.reloadIdentity) uses_.reloadIdentity();
}

// The rebuild is needed because build() reads busy_ when it wires the page: while busy it disables
// both action buttons and leaves out the taps that edit.
void ProfileScreen::setBusy(bool busy) {
    busy_ = busy;
    scaffold()->setBusy(busy);
    scheduleRebuild();
}

void ProfileScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // Until the first profile arrives the page holds only the ring, so the code below can rely on
    // a profile being there.
    if (!profile_) {
        list.add(new BusyRing)->setObjectName(QStringLiteral("profile-loading"));
        return;
    }
    const UserProfile profile = *profile_;
    // An empty name falls back to the user id for the avatar only; the header title stays empty.
    auto* avatar = new Avatar(profile.userId, profile.name.isEmpty() ? profile.userId : profile.name, 96,
                              profile.avatar, nullptr, uses_.media);
    ProfileHeader::Options header;
    header.title = profile.name;
    if (identity_) header.subtitle = identity_->handle();
    header.avatarSize = 96;
    header.avatarKey = QStringLiteral("account-avatar");
    header.changePhotoKey = QStringLiteral("account-camera");
    header.onChangePhoto = [this] { changeAvatar(); };
    header.titleKey = QStringLiteral("account-name");
    if (!busy_) header.onTitleTap = [this] { tasks_.spawn(editName()); };
    // Decided at the tap from the current members, not from the copy made for this build: without
    // an avatar the tap starts a change, with one it opens the photos, and while busy it does
    // nothing.
    header.onAvatarTap = [this] {
        if (busy_ || !profile_) return;
        if (!profile_->avatar) changeAvatar();
        else if (uses_.openPhotos) uses_.openPhotos(this, *profile_->avatar, profile_->userId);
    };
    // The accounts source may be unset; empty ids then stand in, and the badge is decided from
    // those and the verified set.
    const ServiceAccountIds accounts = uses_.accounts ? uses_.accounts() : ServiceAccountIds{};
    if (wearsVerifiedBadge(profile.userId, verified_, accounts))
        header.verifiedLabel = verifiedBadgeLabel(l10n, isVerifiedAccount(accounts, profile.userId));
    list.add(new ProfileHeader(avatar, header));

    auto* actions = list.add(new QWidget);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto* photo = new ProfileActionButton(Glyph::photo_camera, l10n.text("profilePhoto"), actions);
    photo->setObjectName(QStringLiteral("profile-action-photo"));
    photo->setEnabled(!busy_);
    connect(photo, &QAbstractButton::clicked, this, [this] { changeAvatar(); });
    auto* name = new ProfileActionButton(Glyph::edit, l10n.text("profileName"), actions);
    name->setObjectName(QStringLiteral("profile-action-name"));
    name->setEnabled(!busy_);
    connect(name, &QAbstractButton::clicked, this, [this] { tasks_.spawn(editName()); });
    // Equal stretch shares the row evenly: 400 wide, less margins of 24 and spacing of 8, gives
    // each button 184.
    row->addWidget(photo, 1);
    row->addWidget(name, 1);

    list.add(new SectionGap);
    auto* card = list.add(new SectionCard(21));
    // Without an identity both rows are left out, while the about row below is shown in either
    // case.
    if (identity_) {
        const std::optional<QString> handle = identity_->handle();
        auto* username = card->add(new InfoRow(handle ? *handle : l10n.text("profileChooseUsername"),
                                               l10n.text("profileUsername")));
        username->setObjectName(QStringLiteral("account-username"));
        username->setTrailing(new TrailingGlyph(Glyph::edit));
        if (!handle) username->setValueColor(theme.colors.textSecondary);
        if (!busy_) username->setOnTap([this] { editUsername(); });
        if (handle) {
            // Copied by value, so a long press copies the handle this row shows even if identity_
            // has changed since. Copying stays possible while busy, as does the tap on the id.
            const QString copied = *handle;
            username->setOnLongPress([this, copied] { copy(copied, "profileUsernameCopied"); });
        }
        auto* id = card->add(new InfoRow(QString::number(identity_->id), l10n.text("profileId")));
        id->setObjectName(QStringLiteral("account-id"));
        const QString number = QString::number(identity_->id);
        id->setOnTap([this, number] { copy(number, "profileIdCopied"); });
    }
    // An about text of blanks only counts as empty and shows the hint in the secondary colour.
    const bool noAbout = profile.about.trimmed().isEmpty();
    auto* about = card->add(new InfoRow(noAbout ? l10n.text("profileAboutHint") : profile.about,
                                        l10n.text("profileAbout")));
    about->setObjectName(QStringLiteral("account-about"));
    about->setMaxLines(6);
    about->setTrailing(new TrailingGlyph(Glyph::edit));
    if (noAbout) about->setValueColor(theme.colors.textSecondary);
    if (!busy_) about->setOnTap([this] { tasks_.spawn(editAbout()); });
}

// told is a key of the localized texts, not the message itself.
void ProfileScreen::copy(const QString& text, const char* told) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    showSnack(this, AppLocalizations::of(this).text(told));
}

void ProfileScreen::changeAvatar() {
    if (busy_) return;
    QPointer<ProfileScreen> self = this;
    // The page turns busy only once a choice has been made, so it stays usable while the user
    // chooses. The guarded pointer keeps the callback from reaching a page that is gone.
    auto changing = changeOwnAvatar(this, uses_.avatar, [self](bool on) {
        if (self) self->setBusy(on);
    });
    tasks_.spawn(std::move(changing));
}

QCoro::Task<void> ProfileScreen::runBusy(QCoro::Task<void> action) {
    setBusy(true);
    try {
        co_await tasks_.run(std::move(action));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& error) {
        // A chat failure is handled here and then reaches the setBusy(false) at the end, so the
        // page can be edited again.
        if (isVisible()) showChatError(this, error);
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

QCoro::Task<void> ProfileScreen::editName() {
    if (busy_ || !profile_) co_return;
    const QString current = profile_->name;
    PromptOptions options;
    options.initial = current;
    auto asking = promptText(this, AppLocalizations::of(this).text("profileName"), options);
    const std::optional<QString> answer = co_await tasks_.run(std::move(asking));
    // The prompt can stay open for long. No answer, an unchanged name or a page no longer visible
    // ends the edit before anything is stored.
    if (!answer || *answer == current || !isVisible()) co_return;
    auto storing = runBusy(uses_.profile->setDisplayName(*answer));
    co_await std::move(storing);
}

QCoro::Task<void> ProfileScreen::editAbout() {
    if (busy_ || !profile_) co_return;
    const QString current = profile_->about;
    PromptOptions options;
    options.initial = current;
    options.hint = AppLocalizations::of(this).text("profileAboutHint");
    options.maxLength = 140;
    options.maxLines = 4;
    options.allowEmpty = true;
    auto asking = promptText(this, AppLocalizations::of(this).text("profileAbout"), options);
    const std::optional<QString> answer = co_await tasks_.run(std::move(asking));
    // Compared with the trimmed text: with "Hi " stored, the answer "Hi" counts as unchanged. An
    // empty answer is allowed and, if there was a text, is stored and so clears it.
    if (!answer || *answer == current.trimmed() || !isVisible()) co_return;
    auto storing = runBusy(uses_.profile->setAbout(*answer));
    co_await std::move(storing);
}

void ProfileScreen::editUsername() {
    QPointer<ProfileScreen> self = this;
    pushAccountPage(
        this, uses_.elsewhere,
        [this, self](QWidget* parent) {
            auto* page = new UsernameScreen(uses_.username, parent);
            // The user name is part of the identity, not of the profile feed, so a save there has
            // to ask for the identity again. The profile page may be gone by then, hence the
            // check.
            page->onSaved = [self] {
                if (self) self->reloadIdentity();
            };
            return page;
        },
        QStringLiteral("username"));
}

ProfileUses profileUsesOf(ProviderContainer& container) {
    const auto service = container.read(chatServiceOrNoneProvider);
    ProfileUses uses;
    uses.profile = groupRef(service, &ChatService::profile);
    uses.media = groupRef(service, &ChatService::media);
    uses.avatar = ownAvatarUsesOf(container);
    uses.identity = watched(container, ownIdentityProvider);
    // Only invalidates the provider; the new identity comes back through the page's identity
    // subscription. The container is captured by reference here and in openPhotos.
    uses.reloadIdentity = [&container] { container.invalidate(ownIdentityProvider); };
    uses.verified = watched(container, verifiedPeopleProvider);
    uses.accounts = watched(container, serviceAccountsProvider);
    uses.openPhotos = [&container](QWidget* from, const QString& avatar, const QString& userId) {
        openProfilePhotos(from, container, avatar, userId);
    };
    uses.username = usernameUsesOf(container);
    uses.elsewhere = accountSectionOpener(container);
    return uses;
}

void openProfile(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container, [&container](QWidget* parent) { return new ProfileScreen(profileUsesOf(container), parent); },
        QStringLiteral("profile"));
}

namespace {
// Builds the same page as openProfile, but hands back the bare widget and does not push it.
const SettingsPageRegistration kSettingsProfilePage{
    SettingsPage::profile,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new ProfileScreen(profileUsesOf(c), parent); }};
// Goes through changeOwnAvatarAt, so no busy callback is given and the change ends with the widget
// it started from.
const SettingsActionRegistration kSettingsChangeAvatar{
    SettingsAction::changeOwnAvatar, [](QWidget* from, ProviderContainer& container) {
        changeOwnAvatarAt(from, container);
    }};
} // namespace

} // namespace tolm
