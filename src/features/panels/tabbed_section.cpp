/*
 * Fills a column with the tabbed selector while a compose target exists, over a painted panel
 * background. The target's subscription creates the selector for the first target, hands later
 * ones to it through setTarget() and deletes it when the target goes away. Separately, a timer
 * creates the emoji warm-up, which the section then owns.
 */
#include "features/panels/tabbed_section.h"

#include "widgets/scaled_size.h"

#include "base/clock.h"
#include "data/providers.h"
#include "features/panels/compose_target.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/tabbed_selector.h"
#include "widgets/theme/theme.h"

#include <QPainter>

namespace tolm::panels {

TabbedSection::Uses tabbedSectionUsesOf(ProviderContainer& container) {
    TabbedSection::Uses uses;
    uses.target = watched(container, composeTargetProvider);
    uses.clock = container.read(clockProvider);
    uses.selector = tabbedSelectorUsesOf(container);
    return uses;
}

TabbedSection::TabbedSection(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setFocusPolicy(Qt::NoFocus);
    watch_ = uses_.target.follow([this](const std::optional<ComposeTarget>& target) {
        if (!target) {
            delete selector_;
            selector_ = nullptr;
            update();
            return;
        }
        if (selector_) {
            selector_->setTarget(*target);
            return;
        }
        // Radius 0 gives square corners, and with an empty keepOpen the search focus handlers of
        // the media pages do nothing.
        selector_ = new TabbedSelector(uses_.selector, *target, 0, {}, this);
        selector_->setObjectName(QStringLiteral("tabbed-section"));
        selector_->setGeometry(rect());
        selector_->show();
    });
    warmTimer_ = uses_.clock->startTimer(kWarmUpAfter, [this] {
        warmUp_ = std::make_unique<DesktopEmojiWarmUp>(uses_.selector.emoji, devicePixelRatioF(),
                                                       Theme::of(this).text.composerEmoji.size.value_or(28),
                                                       interfaceScaleOf(this));
    });
}

// The callback uses this and selector_, so it is stopped before the members are destroyed.
TabbedSection::~TabbedSection() { watch_.cancel(); }

void TabbedSection::resizeEvent(QResizeEvent*) {
    if (selector_) selector_->setGeometry(rect());
}

void TabbedSection::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::of(this).colors.panelBackground);
}

} // namespace tolm::panels
