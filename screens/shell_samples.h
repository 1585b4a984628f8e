#pragma once
// Samples of the desktop shell's screens: the "Advanced" settings page, the
// update card in its states and the chat's drop zones.

#include "base/registry/registry.h"
#include "features/conversation/chat_drop_area.h"
#include "features/desktop/desktop_settings_screen.h"
#include "features/updates/update_card.h"
#include "features/updates/update_controller.h"
#include "features/updates/update_download.h"
#include "features/updates/update_installer.h"
#include "data/settings_controller.h"
#include "platform/autostart.h"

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

inline QWidget* desktopSettingsSample(QWidget* parent) { return new DesktopSettingsScreen(shellContainer(), parent); }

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

// The card in a conversation-like frame, in one state.
inline QWidget* updateCardSample(QWidget* parent, CardState state) {
    static std::vector<std::unique_ptr<ProviderContainer>> kept;
    auto controller = std::make_shared<UpdateController>(std::make_shared<DesktopUpdateInstaller>(),
                                                         std::make_shared<IdleDownloader>(), UpdatePlatform::macos);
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
    auto* card = new UpdateCard(*kept.back(), a, frame);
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

} // namespace tolm::screens
