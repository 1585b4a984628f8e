#pragma once
// The desktop chat screen's side of the emoji, sticker and GIF tabs: the
// pop-up panel over the screen with its controller, the composer's emoji
// button driving it (hover opens, a click moves the tabs into the desktop
// home's third column where the window has room, or takes them out again),
// and the compose target the screen publishes while it is active.

#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/settings.h"
#include "features/panels/compose_target.h"
#include "features/panels/tabbed_selector.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

class QAbstractButton;
class QWidget;

namespace tolm {
class DesktopColumnScope;
class DesktopWindow;
class SettingsController;
}

namespace tolm::panels {

class TabbedPanel;
class TabbedPanelController;

// The emoji button's click on the desktop: the pop-up panel, or the third
// column opened (the window widened as far as it may) or closed (the window
// narrowed by what it was widened). k: window pixels per app pixel.
// settings: as they were at the click; control: where the column's widths go.
QCoro::Task<void> emojiButtonClick(std::shared_ptr<DesktopWindow> window, AppSettings settings,
                                   std::shared_ptr<SettingsController> control, QPointer<DesktopColumnScope> scope,
                                   QPointer<TabbedPanelController> panel, double k);

class ConversationPanels : public QObject {
    Q_OBJECT
public:
    struct Ops {
        std::function<void(const Sticker&)> sendSticker;
        std::function<void(const GifPick&)> sendGif;
    };

    struct Uses {
        TabbedSelectorUses selector;
        std::shared_ptr<ComposeTargetController> targets;  // where the chat publishes its target
        Watched<AppSettings> settings;
        std::shared_ptr<SettingsController> settingsControl;
        std::shared_ptr<DesktopWindow> window;
    };

    // screen: the chat screen the panel lies over; composer: the composer bar
    // holding "message-emoji" and "message-field".
    ConversationPanels(Uses uses, QWidget* screen, QWidget* composer, QString roomId, Ops ops);
    ~ConversationPanels() override;

    TabbedPanelController& controller() const { return *controller_; }
    TabbedPanel* panel() const { return panel_; }
    // The target built from this screen's operations.
    ComposeTarget target() const;
    void setCustomEmoji(CustomEmojiUse use, std::optional<QString> receiver);
    // A text, sticker or GIF went: the pop-up closes.
    void sent();
    void insertEmoji(const QString& emoji);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish(bool active);
    bool thirdShown() const;
    void click();

    Uses uses_;
    QWidget* screen_;
    QWidget* composer_;
    // Held as a plain widget: its events still reach the filter while its
    // destructor runs, when it is no longer a button.
    QPointer<QWidget> button_;
    QString roomId_;
    Ops ops_;
    CustomEmojiUse use_ = CustomEmojiUse::all;
    std::optional<QString> receiver_;
    std::unique_ptr<TabbedPanelController> controller_;
    TabbedPanel* panel_ = nullptr;
    bool active_ = false;
    TaskScope tasks_;
};

} // namespace tolm::panels
