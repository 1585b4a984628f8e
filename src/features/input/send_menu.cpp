/*
 * Works out which send choices fit the composer's present state and shows them as a popup menu.
 * The free functions only compute from the inputs given them; SendMenu then makes one action per
 * entry in the order received. A triggered action only stores its entry in chosen_, and hiding the
 * menu posts finished with that value, so the receiver acts once the hide handling has returned.
 */
#include "features/input/send_menu.h"

#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QAction>

#include <utility>

namespace tolm {

// Says whether something may be offered, not that it will be: with canSendWith as the only
// permission, no text and no forwarding, this is true while sendMenuEntries returns an empty list.
bool hasSendMenu(const SendMenuInputs& in) {
    if (in.editing) return false;
    return in.canSendWith || in.canTranslate || in.canSchedule;
}

std::vector<SendMenuEntry> sendMenuEntries(const SendMenuInputs& in) {
    std::vector<SendMenuEntry> out;
    if (!hasSendMenu(in)) return out;
    const bool hasText = !in.text.isEmpty();
    if (in.canTranslate && hasText && !in.translating) out.push_back(SendMenuEntry::translate);
    if (in.canSchedule && hasText) out.push_back(SendMenuEntry::schedule);
    // A forward can go out without any text, so this is the one entry that does not need it. With
    // all three permissions, empty text and forwarding set, the list is just silent.
    if (in.canSendWith && (hasText || in.forwarding)) out.push_back(SendMenuEntry::silent);
    return out;
}

QRect sendMenuAnchor(const QRect& button, int entries) {
    return button.translated(0, -(entries * button.height() + kComposerMetrics.sendMenu.gap));
}

SendMenu::SendMenu(const std::vector<SendMenuEntry>& entries, const Labels& labels, QWidget* parent)
    : QMenu(parent) {
    setObjectName(QStringLiteral("send-menu"));
    setAttribute(Qt::WA_DeleteOnClose);
    const Theme& theme = Theme::of(parent ? parent : this);
    // Each entry stands as tall as the menu asks, in the theme's colours.
    const auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    setStyleSheet(QStringLiteral("QMenu { background: %1; padding: %2px 0; }"
                                 " QMenu::item { min-height: %3px; padding: 0 %4px; color: %5; }"
                                 " QMenu::item:selected { background: %6; }")
                      .arg(css(theme.colors.menuBackground))
                      .arg(theme.metrics.menuPadding)
                      .arg(kComposerMetrics.sendMenu.entryHeight)
                      .arg(theme.metrics.cardMargin)
                      .arg(css(theme.colors.menuText))
                      .arg(css(theme.colors.splash)));
    for (const SendMenuEntry entry : entries) {
        QAction* action = nullptr;
        switch (entry) {
        case SendMenuEntry::translate:
            action = addAction(labels.translate);
            action->setObjectName(QStringLiteral("translate-draft"));
            break;
        case SendMenuEntry::schedule:
            action = addAction(labels.schedule);
            action->setObjectName(QStringLiteral("send-schedule"));
            break;
        case SendMenuEntry::silent:
            action = addAction(labels.silent);
            action->setObjectName(QStringLiteral("send-silent"));
            break;
        }
        connect(action, &QAction::triggered, this, [this, entry] { chosen_ = entry; });
    }
}

void SendMenu::hideEvent(QHideEvent* event) {
    QMenu::hideEvent(event);
    // A menu can be hidden more than once; the first hide alone posts finished. The queued call is
    // bound to this, so it is dropped if the menu is destroyed before it runs.
    if (std::exchange(finished_, true)) return;
    // The triggered action is noted before the menu hides; the choice is
    // carried out after the menu is gone.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(chosen_); }, Qt::QueuedConnection);
}

} // namespace tolm
