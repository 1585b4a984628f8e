/*
 * Builds one account page by name, fed by an in-memory service. accountPageSample picks the
 * container for the desktop or phone look, makes the page from that container's providers and lets
 * pending events run before handing it back. The service emits its chats, blocked users, invite
 * choice and own profile while it is constructed, and its coroutines finish without waiting. Both
 * containers live in static variables, so pages made later see whatever state earlier ones left
 * there.
 */
#pragma once
// Samples of the account pages: notifications and one kind's exceptions,
// privacy with its two choices, blocked users, devices, the user name, the
// own profile and its photo viewer, over a chat service that answers from
// memory.

#include "base/registry/registry.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/profile/profile_photos_screen.h"
#include "features/profile/profile_screen.h"
#include "features/settings/blocked_users_screen.h"
#include "features/settings/devices_screen.h"
#include "features/settings/notifications_screen.h"
#include "features/settings/privacy_screen.h"
#include "features/settings/username_screen.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/theme/settings_screens_metrics.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QBuffer>
#include <QPainter>

namespace tolm::screens {

// One object plays all seven parts set in Answers, so the blocked list, the profiles and the own
// user agree with each other. Operations not overridden here fall to the NotBuilt bases.
class SampleAccountService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltBlocking,
                                   public NotBuiltPrivacy, public NotBuiltProfile, public NotBuiltDirectory,
                                   public NotBuiltMedia, public NotBuiltChatService {
public:
    SampleAccountService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answers.blocking = this;
        answers.privacy = this;
        answers.profile = this;
        answers.directory = this;
        answers.media = this;
        answerWith(answers);
        auto row = [](const char* id, const char* title, bool direct, bool muted) {
            auto c = std::make_shared<ChatSummary>();
            c->id = QString::fromLatin1(id);
            c->title = QString::fromUtf8(title);
            c->isDirect = direct;
            c->isMuted = muted;
            return ChatSummaryPtr(c);
        };
        // Family is the only row not muted; accountContainer also marks it in the settings, so its
        // id must stay the same in both places.
        chats->emit({row("!design:vantor.chat", "Design team", false, true),
                     row("!family:vantor.chat", "Family", false, false),
                     row("!anna:vantor.chat", "Anna Petrova", true, true),
                     row("!runners:vantor.chat", "Morning runners", false, true)});
        // getProfile names these two ids, so a blocked user added here without a branch there
        // would be named Spam Bot.
        blocked->emit({QStringLiteral("@spam:vantor.chat"), QStringLiteral("@boris:vantor.chat")});
        invites->emit(GroupInvites::contacts);
        UserProfile me;
        me.userId = QStringLiteral("@kirill:vantor.chat");
        me.name = QStringLiteral("Kirill Orlov");
        me.about = QStringLiteral("Designer in Riga. Coffee, maps and long walks.");
        me.avatar = QStringLiteral("mxc://vantor.chat/kirill");
        own->emit(me);
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    FeedPtr<std::set<QString>> watchBlockedUsers() override { return blocked; }
    FeedPtr<GroupInvites> watchGroupInvites() override { return invites; }
    FeedPtr<UserProfile> watchOwnProfile() override { return own; }
    QCoro::Task<UserProfile> getProfile(QString userId) override {
        UserProfile p;
        p.userId = userId;
        // Anything not starting with @boris gets the second name, the own id @kirill:vantor.chat
        // included; the own name comes from watchOwnProfile instead.
        p.name = userId.startsWith(QStringLiteral("@boris")) ? QStringLiteral("Boris Lebedev") : QStringLiteral("Spam Bot");
        co_return p;
    }
    QCoro::Task<std::vector<DeviceSession>> getDevices() override {
        // A fixed time, not the clock, so the list is the same on every run. The first three rows
        // go back from it by zero, one and three days; the last has neither a name nor a time and
        // so covers the empty case.
        const QDateTime seen(QDate(2026, 12, 18), QTime(21, 40));
        co_return std::vector<DeviceSession>{
            {QStringLiteral("KIRMAC"), QStringLiteral("Tolm by Vantor Mac"), seen, true},
            {QStringLiteral("PHONE1"), QStringLiteral("Tolm by Vantor Android"), seen.addDays(-1), false},
            {QStringLiteral("BRIDGE"), QStringLiteral("Vantor Chat: мост Telegram"), seen.addDays(-3), false},
            {QStringLiteral("OLDTAB"), QString(), std::nullopt, false}};
    }
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        co_return UserIdentity{QStringLiteral("@kirill:vantor.chat"), 1048576, QStringLiteral("kirill_o")};
    }
    QCoro::Task<std::vector<QString>> profilePhotos(QString) override {
        co_return std::vector<QString>{QStringLiteral("mxc://vantor.chat/kirill"), QStringLiteral("mxc://vantor.chat/old")};
    }
    // The argument is ignored here and in loadPicture: every avatar and picture is the same image,
    // whatever its address.
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString) override { co_return picture(); }
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString) override { co_return picture(); }

    static QByteArray picture() {
        // Drawn on the first call and kept; later calls return a QByteArray that shares the same
        // data, so the image is not encoded twice.
        static const QByteArray made = drawPicture();
        return made;
    }
    static QByteArray drawPicture() {
        QImage image(600, 600, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 600, 600);
        g.setColorAt(0, QColor(0x4A, 0x98, 0xE8));
        g.setColorAt(1, QColor(0x6D, 0x5D, 0xF6));
        p.fillRect(image.rect(), g);
        p.setBrush(QColor(255, 255, 255, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(300, 240), 110, 110);
        // This ellipse spans 380 to 680 in height while the image ends at 600, so its lower 80
        // pixels are cut off and it reads as shoulders under the head above.
        p.drawEllipse(QRectF(130, 380, 340, 300));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    FeedPtr<std::set<QString>> blocked = std::make_shared<Feed<std::set<QString>>>();
    FeedPtr<GroupInvites> invites = std::make_shared<Feed<GroupInvites>>();
    FeedPtr<UserProfile> own = std::make_shared<Feed<UserProfile>>();
};

// One account per look: the phone look has its own rows (the background
// section of the notifications).
inline ProviderContainer& accountContainer(bool desktop = true) {
    auto make = [](bool desktopLook) {
        auto service = std::make_shared<SampleAccountService>();
        auto c = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            desktopProvider.overrideWithValue(desktopLook),
        });
        c->notifier(settingsProvider)->setAlwaysNotify(QStringLiteral("!family:vantor.chat"), true);
        return c;
    };
    // Both containers are made on the first call, whichever look is asked for, and last until the
    // program ends.
    static auto desktopContainer = make(true);
    static auto phoneContainer = make(false);
    return desktop ? *desktopContainer : *phoneContainer;
}

// The page after its answers came (the service answers at once).
inline QWidget* settledAccountPage(QWidget* page) {
    // Work that one pass queues, such as a posted event, can be run by the next pass; four passes
    // are a fixed number, not a check that the page is done.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return page;
}

inline QWidget* accountPageSample(const QString& name, QWidget* parent, bool desktop = true) {
    ProviderContainer& c = accountContainer(desktop);
    // Stays null for a name that matches no branch, and the caller then gets null back, so a new
    // name in kAccountPageSamples needs a branch here too.
    QWidget* page = nullptr;
    if (name == QLatin1String("notifications-settings")) page = new NotificationsSettingsScreen(notificationsSettingsUsesOf(c), parent);
    else if (name == QLatin1String("notify-type")) page = new NotifyTypeScreen(notifyTypeUsesOf(c), NotifyType::groups, parent);
    else if (name == QLatin1String("exception-picker"))
        page = new ExceptionPicker(notifyTypeUsesOf(c).chats, NotifyType::groups, [](ChatSummaryPtr) {}, parent);
    else if (name == QLatin1String("privacy")) page = new PrivacyScreen(privacyUsesOf(c), parent);
    else if (name == QLatin1String("last-seen")) page = new LastSeenScreen(lastSeenUsesOf(c), parent);
    else if (name == QLatin1String("group-invites")) page = new GroupInvitesScreen(groupRef(c.read(chatServiceProvider), &ChatService::privacy), parent);
    else if (name == QLatin1String("blocked-users")) page = new BlockedUsersScreen(blockedUsersUsesOf(c), parent);
    else if (name == QLatin1String("devices")) page = new DevicesScreen(devicesUsesOf(c), parent);
    else if (name == QLatin1String("devices-pulled")) {
        // Pulled past the trigger, not let go yet: the ring under the bar.
        auto* devices = new DevicesScreen(devicesUsesOf(c), parent);
        // The page settles first, so that the pull starts on a page whose answers are in; the
        // second settling at the end runs with the pull still held.
        settledAccountPage(devices);
        devices->pullRefresh().pull(kSettingsScreensMetrics.pullRefresh.trigger);
        page = devices;
    }
    else if (name == QLatin1String("username")) {
        auto* username = new UsernameScreen(usernameUsesOf(c), parent);
        // The answers are let in first, so that an own user name arriving late does not replace
        // the typed one. Without the field the page is returned as it is.
        settledAccountPage(username);
        if (auto* field = username->findChild<QLineEdit*>(QStringLiteral("username-field")))
            field->setText(QStringLiteral("kirill_orlov"));
        page = username;
    } else if (name == QLatin1String("profile")) page = new ProfileScreen(profileUsesOf(c), parent);
    else if (name == QLatin1String("profile-photos")) {
        auto* photos = new ProfilePhotosScreen(profilePhotosUses(c), QStringLiteral("@kirill:vantor.chat"),
                                               QStringLiteral("mxc://vantor.chat/kirill"), parent);
        // The picture is decoded off the UI thread: the sample waits for it.
        QElapsedTimer waited;
        waited.start();
        // The address must be the one given to the screen above. Each turn handles pending events
        // for at most 20 ms, and after 3 seconds the page goes on without its picture rather than
        // hanging.
        while (!photos->pages()->hasPicture(QStringLiteral("mxc://vantor.chat/kirill")) && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        page = photos;
    }
    return settledAccountPage(page);
}

// The names of the samples, as the pictures are named.
inline const char* const kAccountPageSamples[] = {"notifications-settings", "notify-type", "exception-picker",
                                                  "privacy", "last-seen", "group-invites", "blocked-users",
                                                  "devices", "devices-pulled", "username", "profile", "profile-photos"};

} // namespace tolm::screens
