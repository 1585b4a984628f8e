#include "features/notifications/notifications_host.h"

#include "data/chat_service_types.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/incoming_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/session_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/passcode/passcode_controller.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/notifications/desktop_notifier.h"
#include "widgets/chat_pane.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/app_style.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <QWidget>

namespace tolm {

QCoro::Task<bool> ServiceAnswers::reply(QString roomId, QString text, std::optional<NewestMessage> newest) {
    if (refuses_ && refuses_(roomId)) {
        // Not read either: the message the user could not answer stays unread.
        if (refused_) refused_(ChatException(ChatError::encryptedChat));
        co_return false;
    }
    std::optional<QString> replyTo;
    if (newest && !newest->eventId.isEmpty()) replyTo = newest->eventId;
    tasks_.spawn(sendAndRead(service_, roomId, text, replyTo, refused_));
    co_return true;
}

QCoro::Task<void> ServiceAnswers::sendAndRead(std::shared_ptr<ChatService> service, QString roomId, QString text,
                                              std::optional<QString> replyTo, Refused refused) {
    if (!service) co_return;
    try {
        SendTextOptions options;
        options.replyToId = replyTo;
        auto sending = service->timeline().sendText(roomId, text, options);
        co_await std::move(sending);
    } catch (const ChatException& e) {
        // The chat became encrypted meanwhile: told, and left unread.
        if (e.error() == ChatError::encryptedChat) {
            if (refused) refused(e);
            co_return;
        }
    } catch (...) {
    }
    try {
        auto reading = service->timeline().markRead(roomId);
        co_await std::move(reading);
    } catch (...) {
    }
}

QCoro::Task<void> ServiceAnswers::read(QString roomId, std::optional<NewestMessage>) {
    if (!service_) co_return;
    auto service = service_;
    try {
        auto reading = service->timeline().markRead(roomId);
        co_await std::move(reading);
    } catch (...) {
    }
}

namespace {

bool isDarkSystem() { return systemPalette().color(QPalette::Window).lightness() < 128; }

MacNotificationWords wordsFor(const AppLocalizations& strings) {
    if (strings.isRussian())
        return {QStringLiteral("Ответить"), QStringLiteral("Сообщение..."), QStringLiteral("Отправить"),
                QStringLiteral("Пометить как прочитанное")};
    return {QStringLiteral("Reply"), QStringLiteral("Write a message..."), QStringLiteral("Send"),
            QStringLiteral("Mark as read")};
}

} // namespace

NotificationsHost::NotificationsHost(ProviderContainer& container, QWidget* root, std::shared_ptr<ChatService> service,
                                     const SessionPushMaker& makePush)
    : QObject(root), container_(container), root_(root), service_(std::move(service)) {
    notifier_ = container_.read(systemNotifierProvider);
    visibility_ = container_.read(chatVisibilityProvider);
    inFront_ = container_.read(appInFrontProvider);
    // The answers may outlive the host: they reach it only while it lives.
    answers_ = std::make_shared<ServiceAnswers>(
        service_,
        [host = QPointer<NotificationsHost>(this)](const QString& roomId) {
            if (!host) return false;
            for (const auto& chat : host->lastChats_)
                if (chat && chat->id == roomId) return chat->isEncrypted;
            return false;
        },
        [host = QPointer<NotificationsHost>(this)](const ChatException& e) {
            if (host && host->root_) showChatError(host->root_, e);
        });
    foreground_ = visibility_->foreground();

    NotificationCenter::Uses uses;
    uses.keeper = container_.read(backgroundKeeperProvider);
    std::weak_ptr<PasscodeController> passcode = container_.notifier(passcodeProvider);
    uses.hides = [passcode] {
        auto p = passcode.lock();
        return p && p->hides();
    };
    uses.memory = container_.read(notificationMemoryProvider);
    uses.notifier = notifier_;
    uses.visibility = visibility_;
    uses.clock = container_.read(clockProvider);
    uses.onPermissionAsked = [this] {
        if (auto settings = container_.notifier(settingsProvider)) settings->markNotificationPermissionAsked();
    };
    // The pusher of the session, where the platform has a push service.
    push_ = makePush(container_, service_, [this] { return strings().localeName(); });
    tasks_.spawn(push_->start());

    centre_ = std::make_unique<NotificationCenter>(uses, prefsNow(), push_->mode(),
                                                   container_.read(notificationSnapshotProvider), strings());
    subscriptions_.push_back(push_->modes().listen([this](const PushMode& mode) { centre_->updatePush(mode); }));
    container_.read(notificationCenterProvider)->attach(centre_.get());

    if (service_ && service_->offers(ChatGroup::session)) {
        if (service_->offers(ChatGroup::incoming))
        subscriptions_.push_back(service_->incoming().incomingMessages().listen([this](const IncomingMessage& m) {
            try {
                centre_->onIncoming(m);
            } catch (const std::exception& e) {
                qWarning("notification not taken: %s", e.what());
            }
        }));
        if (service_->offers(ChatGroup::chatList)) chats_ = service_->chatList().watchChats();
        if (chats_)
            subscriptions_.push_back(chats_->listen([this](const ChatRows& rows) {
                lastChats_ = rows;
                centre_->onChats(rows);
            }));
        subscriptions_.push_back(service_->session().connectionStatus().listen([this](const ConnectionStatus& status) {
            if (status == ConnectionStatus::connected) push_->onConnected();
        }));
        subscriptions_.push_back(service_->session().loggedIn().listen([this](const bool& in) {
            loggedIn_ = in;
            push_->onSignedIn(in);
            tasks_.spawn(centre_->onSignedIn(in));
            if (in) QTimer::singleShot(0, this, [this] { openPending(); });
            else pendingRoom_.reset();
        }));
    }
    subscriptions_.push_back(notifier_->answers().listen([this](const NotificationAnswer& answer) {
        answering_.spawn([](NotificationAnswer a, NotificationCenter* centre, std::shared_ptr<ServiceAnswers> answers)
                             -> QCoro::Task<void> {
            try {
                auto answering = answerNotification(a, *centre, *answers);
                co_await std::move(answering);
            } catch (...) {
            }
        }(answer, centre_.get(), answers_));
    }));
    subscriptions_.push_back(container_.listen(settingsProvider, std::function<void(const AppSettings&)>(
                                                                     [this](const AppSettings&) {
                                                                         centre_->updatePrefs(prefsNow());
                                                                         watchNotifier();
                                                                     })));
    subscriptions_.push_back(container_.listen(
        chatAlertsProvider, std::function<void(const ChatAlerts&)>([this](const ChatAlerts&) { centre_->updatePrefs(prefsNow()); })));
    subscriptions_.push_back(container_.listen(
        passcodeProvider, std::function<void(const PasscodeState&)>([this, was = std::make_shared<bool>(false)](
                                                                        const PasscodeState& state) {
            if (state.locked && !*was) centre_->relock();
            *was = state.locked;
        }),
        true));
    subscriptions_.push_back(visibility_->changes().listen([this](const int&) {
        const bool now = visibility_->foreground();
        if (now == foreground_) return;
        foreground_ = now;
        if (service_ && service_->offers(ChatGroup::profile)) tasks_.spawn(service_->profile().setActive(now));
        QTimer::singleShot(0, this, [this, now] { inFront_->set(now); });
    }));
    if (auto* desktop = dynamic_cast<MacSystemNotifier*>(notifier_.get())) {
        subscriptions_.push_back(desktop->listenTaps([this](const QString& room) {
            pendingRoom_ = room;
            openPending();
        }));
        desktop->setLocked([passcode] {
            auto p = passcode.lock();
            return p && p->locked();
        });
    } else {
        subscriptions_.push_back(notifier_->taps().listen([this](const QString& room) {
            pendingRoom_ = room;
            openPending();
        }));
    }
    watchNotifier();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationActive(state == Qt::ApplicationActive); });
}

NotificationsHost::~NotificationsHost() {
    tasks_.cancel();
    answering_.cancel();
    subscriptions_.clear();
    container_.read(notificationCenterProvider)->detach(centre_.get());
    if (centre_) centre_->dispose();
    if (push_) push_->dispose();
}

AppLocalizations NotificationsHost::strings() const {
    return root_ ? AppLocalizations::of(root_) : AppLocalizations::forLocale(QLocale());
}

NotificationPrefs NotificationsHost::prefsNow() const {
    const AppSettings settings = container_.read(settingsProvider);
    const ChatAlerts alerts = container_.read(chatAlertsProvider);
    return NotificationPrefs::of(settings, alerts, isDarkSystem(), container_.read(clockProvider)->now());
}

void NotificationsHost::refresh() {
    centre_->updateStrings(strings());
    watchNotifier();
}

void NotificationsHost::watchNotifier() {
    auto* desktop = dynamic_cast<MacSystemNotifier*>(notifier_.get());
    if (!desktop) return;
    const AppSettings settings = container_.read(settingsProvider);
    desktop->setWords(wordsFor(strings()));
    desktop->setShows(settings.desktopNotifications);
    desktop->setFlashes(settings.flashTaskbar);
}

void NotificationsHost::applicationActive(bool active) {
    if (active) {
        tasks_.spawn(comeToFront());
        return;
    }
    ++generation_;
    visibility_->setForeground(false);
}

QCoro::Task<void> NotificationsHost::comeToFront() {
    const int mine = ++generation_;
    auto token = tasks_.token();
    try {
        auto hook = notifier_->backInFront();
        co_await token.run(std::move(hook));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
    if (mine != generation_) co_return;
    // After the next frame: a brief trip to the front never counts.
    QTimer::singleShot(0, this, [this, mine] {
        if (mine == generation_) visibility_->setForeground(true);
    });
}

void NotificationsHost::openPending() {
    if (!pendingRoom_ || !root_) return;
    if (!loggedIn_) return;
    const QString room = *std::exchange(pendingRoom_, std::nullopt);
    if (visibility_->openChat() == room) return;
    std::optional<QString> title;
    for (const auto& chat : lastChats_)
        if (chat && chat->id == room) title = chatTitle(strings(), *chat);
    openChat(root_, container_, room, title.value_or(QString()));
}

} // namespace tolm
