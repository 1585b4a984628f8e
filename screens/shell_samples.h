#pragma once
// Samples of the desktop shell's screens: the "Advanced" settings page, the
// update card in its states and in the bubble of its message, the chat's drop
// zones and the link tooltip.

#include "base/registry/registry.h"
#include "features/chat/bubble_list_view.h"
#include "widgets/link_tooltip.h"
#include "features/conversation/chat_drop_area.h"
#include "features/settings/desktop_settings_screen.h"
#include "features/updates/update_card.h"
#include "features/updates/update_controller.h"
#include "features/updates/update_download.h"
#include "features/updates/update_installer.h"
#include "data/settings_controller.h"
#include "platform/autostart.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tolm::screens {

class SampleAutostart final : public Autostart {
public:
    bool isOn() override { return true; }
    void setOn(bool) override {}
};

class IdleDownloader final : public UpdateDownloader {
public:
    QCoro::Task<DownloadedUpdate> download(QString, std::shared_ptr<UpdateCancel>, std::int64_t,
                                           std::function<void(std::int64_t)>) override {
        throw UpdateCancelled();
        co_return DownloadedUpdate{};
    }
    QCoro::Task<void> discard(QString) override { co_return; }
};

inline ProviderContainer& shellContainer() {
    static auto container = [] {
        auto c = std::make_unique<ProviderContainer>(std::vector<Override>{
            autostartProvider.overrideWithValue(std::shared_ptr<Autostart>(std::make_shared<SampleAutostart>())),
        });
        c->notifier(settingsProvider)->allowExtension(QStringLiteral("exe"));
        c->notifier(settingsProvider)->allowExtension(QStringLiteral("docx"));
        return c;
    }();
    return *container;
}

inline QWidget* desktopSettingsSample(QWidget* parent) { return new DesktopSettingsScreen(desktopSettingsUses(shellContainer()), parent); }

inline UpdateAnnouncement sampleUpdate() {
    UpdateAnnouncement a;
    a.version = QStringLiteral("2.2.0");
    a.build = 120;
    a.url = QStringLiteral("https://chat.vantor.chat/d/tolm.apk");
    a.sha256 = QString(64, u'a');
    a.size = 1000;
    a.intro = QStringLiteral("**Faster start** and a calmer chat list.");
    a.notes = {QStringLiteral("Drop files on a chat: as documents or as media."),
               QStringLiteral("**Interface scale** from 50 to 300 %."), QStringLiteral("Launch at login.")};
    a.macos = UpdateFile{QStringLiteral("https://chat.vantor.chat/d/tolm.dmg"), QString(64, u'b'), 88080384};
    return a;
}

enum class CardState { idle, downloading, failed, ready, installed };

// The card in a conversation-like frame, in one state: at rest as this build
// shows it; the states of a download as a build with a file for its system
// (the Mac) goes through them.
inline QWidget* updateCardSample(QWidget* parent, CardState state) {
    static std::vector<std::unique_ptr<ProviderContainer>> kept;
    auto controller = std::make_shared<UpdateController>(
        std::make_shared<DesktopUpdateInstaller>(), std::make_shared<IdleDownloader>(),
        state == CardState::idle ? runningUpdatePlatform() : UpdatePlatform::macos);
    UpdateAnnouncement a = sampleUpdate();
    if (state == CardState::installed) {
        a.version = QStringLiteral("2.1.64");
        a.build = 112;  // the running build
    }
    if (state == CardState::downloading)
        controller->state().emit(UpdateProgress{a.sha256, UpdateStage::downloading, 37748736, a.macos->size, std::nullopt});
    if (state == CardState::failed)
        controller->state().emit(UpdateProgress{a.sha256, UpdateStage::failed, 0, a.size, UpdateFailure::checksum});
    if (state == CardState::ready) controller->ready().emit(ReadyUpdate{a.sha256, QStringLiteral("/tmp/tolm.dmg")});
    kept.push_back(std::make_unique<ProviderContainer>(std::vector<Override>{
        updateControllerProvider.overrideWithValue(controller)}));
    auto* frame = new QWidget(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    auto* card = new UpdateCard(updateCardUses(*kept.back()), a, frame);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return frame;
}

// A chat body under its drop zones, the pointer over the upper one.
inline QWidget* dropZonesSample(QWidget* parent) {
    auto* frame = new QWidget(parent);
    auto* zones = new DropZones(frame);
    zones->setUpperActive(true);
    struct Fit : QObject {
        QWidget* zones;
        explicit Fit(QWidget* z) : QObject(z), zones(z) { z->parentWidget()->installEventFilter(this); }
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Resize) zones->setGeometry(static_cast<QWidget*>(o)->rect());
            return false;
        }
    };
    new Fit(zones);
    return frame;
}

inline ChatMessage shellMessage(const QString& id, const QString& sender, const QString& text, bool mine, QTime time) {
    ChatMessage m;
    m.id = id;
    m.senderId = QStringLiteral("@%1:vantor.chat").arg(sender.toLower());
    m.senderName = sender;
    m.text = text;
    m.isMine = mine;
    m.time = QDateTime(QDate(2026, 3, 5), time);
    m.status = MessageStatus::read;
    return m;
}

// The update bot's chat as this build shows it: its offer shows the card in
// the bubble.
inline QWidget* updateInBubbleSample(QWidget* parent) {
    static std::vector<std::unique_ptr<ProviderContainer>> kept;
    auto controller = std::make_shared<UpdateController>(std::make_shared<DesktopUpdateInstaller>(),
                                                         std::make_shared<IdleDownloader>());
    kept.push_back(std::make_unique<ProviderContainer>(std::vector<Override>{
        updateControllerProvider.overrideWithValue(controller)}));
    auto* list = new bubble::BubbleListView(parent);
    ChatMessage offer = shellMessage(QStringLiteral("$offer"), QStringLiteral("Tolm"),
                                     QStringLiteral("Tolm by Vantor 2.2.0 is here"), false, QTime(10, 0));
    offer.update = sampleUpdate();
    auto cards = std::make_shared<UpdateRowCards>(updateCardUses(*kept.back()));
    cards->setMessages(MessageList{std::make_shared<ChatMessage>(offer)});
    list->setRowCards(cards);
    list->addDate(QStringLiteral("5 March"));
    list->addMessage({shellMessage(QStringLiteral("$hello"), QStringLiteral("Tolm"),
                                   QStringLiteral("Updates of the app come to this chat."), false, QTime(9, 58))},
                     bubble::RunFlags{true, false, false});
    list->addMessage({offer}, bubble::RunFlags{false, true, false});
    list->addMessage({shellMessage(QStringLiteral("$thanks"), QStringLiteral("Me"), QStringLiteral("Thanks!"), true,
                                   QTime(10, 2))},
                     bubble::RunFlags{});
    return list;
}

// A clock whose one timer the sample fires by hand.
class HandClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 5), QTime(9, 5)); }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()> fire, bool) override {
        pending = std::move(fire);
        return nullptr;
    }
    void fire() {
        if (auto f = std::exchange(pending, {})) f();
    }
    std::function<void()> pending;
};

// A message whose link words hide the address, the pointer resting on them:
// the address floats under the pointer (the desktop look: a phone has no hover).
inline QWidget* linkTooltipSample(QWidget* parent, bool desktopLook) {
    auto* list = new bubble::BubbleListView(parent);
    ChatMessage m = shellMessage(QStringLiteral("$link"), QStringLiteral("Ann"),
                                 QStringLiteral("The timetable is on this page, see you at the station"), false,
                                 QTime(9, 1));
    m.html = QStringLiteral("The timetable is on <a href=\"https://rail.example.org/timetables/coast-line/"
                            "spring-2026?from=north&amp;to=harbour\">this page</a>, see you at the station");
    list->addDate(QStringLiteral("5 March"));
    list->addMessage({m}, bubble::RunFlags{});
    // Once laid out in the window: the pointer on the link, a second later.
    struct Rest : QObject {
        bubble::BubbleListView* list;
        std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
        LinkTooltip tooltip{clock};
        bool done = false;
        explicit Rest(bubble::BubbleListView* l) : QObject(l), list(l) { l->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Show || done) return false;
            done = true;
            QMetaObject::invokeMethod(this, [this] {
                const bubble::MessageRow* row = list->messageRowAt(1);
                if (!row) return;
                const QRectF text = row->layout().rect(QStringLiteral("text"));
                // "this page" stands a little into the first line.
                const QPointF at(text.left() + text.width() * 0.46, text.top() + list->rowTop(1) + 8);
                tooltip.show(list->viewport(), QStringLiteral("https://rail.example.org/timetables/coast-line/"
                                                              "spring-2026?from=north&to=harbour"),
                             list->viewport()->mapToGlobal(at.toPoint()));
                clock->fire();  // the second has passed
            }, Qt::QueuedConnection);
            return false;
        }
    };
    if (desktopLook) new Rest(list);
    return list;
}

// A sample under the interface scale k: made inside a scope of the scaled theme.
template <class Make>
QWidget* scaledSample(QWidget* parent, double k, Make make) {
    auto* scope = new ThemeScope(scaledTheme(Theme::of(parent), k), parent);
    auto* column = new QVBoxLayout(scope);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(make(scope));
    return scope;
}

} // namespace tolm::screens
