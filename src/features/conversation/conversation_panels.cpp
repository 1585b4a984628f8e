/*
 * Drives the desktop emoji, sticker and GIF tabs of one chat. Events of the button and the screen
 * enter through eventFilter: hovering opens the pop-up, and showing or hiding the screen sets or
 * clears the room's compose target in the shared controller. A click starts emojiButtonClick,
 * which picks between the pop-up and the third column and stores the new layout in the settings.
 * Picks in the tabs come back through the target's callbacks, which insert into the composer or
 * send and then close the pop-up.
 */
#include "features/conversation/conversation_panels.h"

#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "features/window/desktop_columns.h"
#include "features/window/desktop_window.h"
#include "features/window/interface_scale.h"
#include "features/input/composer_bar.h"
#include "features/panels/tabbed_panel.h"
#include "features/panels/tabbed_selector.h"
#include "widgets/animation_ticker.h"
#include "widgets/desktop_column_scope.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTextEdit>

namespace tolm::panels {

QCoro::Task<void> emojiButtonClick(std::shared_ptr<DesktopWindow> window, AppSettings settings,
                                   std::shared_ptr<SettingsController> control, QPointer<DesktopColumnScope> scope,
                                   QPointer<TabbedPanelController> panel, double k) {
    if (!panel) co_return;
    // Hovering normally has the pop-up open before the click, so a click that finds it closed only
    // opens it. With it open, the click goes on to the third column, or toggles the pop-up when
    // there is one column, no scope or no room.
    if (!scope || !scope->thirdShown()) {
        if (!panel->isOpen()) {
            panel->show();
            co_return;
        }
        if (!scope || scope->oneColumn()) {
            panel->toggle();
            co_return;
        }
        const double width = scope->width();
        const bool room = co_await canShowThirdColumn(*window, width, k);
        // The panel can be destroyed while the window is asked for room, so it is tested again.
        // The scope needs no second test, because its width was read before the wait.
        if (!panel) co_return;
        if (!room) {
            panel->toggle();
            co_return;
        }
        panel->hide(true);
        const ThirdColumnGrowth growth =
            co_await growForThirdColumn(*window, width, settings.desktopListRatio, settings.thirdColumnWidth, k);
        control->setThirdColumn(true, growth.width, growth.extendedBy, growth.listRatio);
        co_return;
    }
    // The scope is set here: every path through the block above returns, and a missing scope
    // enters that block.
    const double width = scope->width();
    const double third = threeColumns(width, settings.desktopListRatio, settings.thirdColumnWidth).third;
    const double ratio =
        co_await shrinkAfterThirdColumn(*window, third, width, settings.thirdExtendedBy, settings.desktopListRatio, k);
    control->setThirdColumn(false, std::nullopt, -1.0, ratio);
}

ConversationPanels::ConversationPanels(Uses uses, QWidget* screen, QWidget* composer, QString roomId, Ops ops)
    : QObject(screen), uses_(std::move(uses)), screen_(screen), composer_(composer), roomId_(std::move(roomId)),
      ops_(std::move(ops)) {
    // The pages ask early whether GIFs are offered, so the first opening knows.
    if (uses_.selector.pages) (void)uses_.selector.pages();
    // The controller comes before the panel, which takes it by reference.
    controller_ = std::make_unique<TabbedPanelController>(AnimationTicker::of(screen).clock());
    panel_ = new TabbedPanel(
        *controller_,
        [this](QWidget* parent) -> QWidget* {
            // The selector belongs to the panel, a child of the screen, and may call back once
            // controller_ is gone; the guarded pointer makes that call do nothing.
            QPointer<TabbedPanelController> held(controller_.get());
            return new TabbedSelector(uses_.selector, target(), 8,
                                      [held](bool hold) {
                                          if (held) held->keepOpen(hold);
                                      },
                                      parent);
        },
        screen);
    auto* button = composer->findChild<QAbstractButton*>(QStringLiteral("message-emoji"));
    button_ = button;
    if (button) {
        button->installEventFilter(this);
        connect(button, &QAbstractButton::clicked, this, [this] { click(); });
    }
    screen->installEventFilter(this);
    // A screen that is already visible sends no further Show event, so its target is published
    // here.
    if (screen->isVisible()) publish(true);
}

ConversationPanels::~ConversationPanels() {
    // The panel is the screen's child and goes with it; the target is this room's no longer.
    uses_.targets->clear(roomId_);
}

ComposeTarget ConversationPanels::target() const {
    ComposeTarget target;
    target.roomId = roomId_;
    target.owner = this;
    // The target is handed to others and can outlive this object, so each callback tests self
    // first. The casts are needed because target() is const while the callbacks change the
    // composer or the panel.
    QPointer<const ConversationPanels> self(this);
    target.insertEmoji = [self](const QString& emoji) {
        if (self) const_cast<ConversationPanels*>(self.data())->insertEmoji(emoji);
    };
    target.insertCustomEmoji = [self](const RecentCustomEmoji& emoji) {
        if (!self) return;
        // The bar keeps a custom emoji as one object that is sent as itself.
        if (auto* bar = qobject_cast<ComposerBar*>(self->composer_)) bar->insertCustomEmoji(emoji);
        else const_cast<ConversationPanels*>(self.data())->insertEmoji(emoji.emoji.alt);
    };
    target.sendSticker = [self](const Sticker& sticker) {
        if (!self) return;
        auto* me = const_cast<ConversationPanels*>(self.data());
        if (me->ops_.sendSticker) me->ops_.sendSticker(sticker);
        me->sent();
    };
    target.sendGif = [self](const GifPick& gif) {
        if (!self) return;
        auto* me = const_cast<ConversationPanels*>(self.data());
        if (me->ops_.sendGif) me->ops_.sendGif(gif);
        me->sent();
    };
    target.customEmojiUse = use_;
    target.receiver = receiver_;
    return target;
}

void ConversationPanels::setCustomEmoji(CustomEmojiUse use, std::optional<QString> receiver) {
    if (use == use_ && receiver == receiver_) return;
    use_ = use;
    receiver_ = std::move(receiver);
    // A published target holds copies of use_ and receiver_, so a change has to be published
    // again. While the screen is hidden nothing is set; the next Show builds the target from the
    // new values.
    if (active_) uses_.targets->set(target());
}

void ConversationPanels::sent() { controller_->hide(); }

void ConversationPanels::insertEmoji(const QString& emoji) {
    auto* field = composer_->findChild<QTextEdit*>(QStringLiteral("message-field"));
    if (!field) return;
    // textCursor() returns a copy: inserting through it replaces any selected text, and
    // setTextCursor then puts the field's own caret behind the emoji. Focus goes back to the field
    // so typing can continue.
    QTextCursor cursor = field->textCursor();
    cursor.insertText(emoji);
    field->setTextCursor(cursor);
    field->setFocus();
}

void ConversationPanels::publish(bool active) {
    active_ = active;
    if (active) uses_.targets->set(target());
    else uses_.targets->clear(roomId_);
}

bool ConversationPanels::thirdShown() const {
    const DesktopColumnScope* scope = DesktopColumnScope::maybeOf(screen_);
    return scope && scope->thirdShown();
}

void ConversationPanels::click() {
    // Settings and scale are read at each click, so the coroutine works on one snapshot even if
    // they change while it waits for the window.
    const AppSettings settings = uses_.settings();
    const double k = windowPixelsPerAppPixel(settings.interfaceScale, realDeviceRatio(screen_));
    tasks_.spawn(emojiButtonClick(uses_.window, settings, uses_.settingsControl, DesktopColumnScope::maybeOf(screen_),
                                  controller_.get(), k));
}

bool ConversationPanels::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_) {
        // With the third column shown, hovering must not open the pop-up as well. Leaving is
        // reported in either layout, and the event still goes on to the button.
        if (event->type() == QEvent::Enter && !thirdShown()) controller_->show();
        else if (event->type() == QEvent::Leave) controller_->leaveButton();
    } else if (watched == screen_) {
        if (event->type() == QEvent::Show) publish(true);
        else if (event->type() == QEvent::Hide) publish(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolm::panels
