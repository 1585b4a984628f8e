#pragma once
// The desktop home's third column: the tabbed selector of whichever chat
// published the compose target, or only the panel background while none has.
// The selector lives as long as some target does, so a new chat's target
// changes where picks go without resetting the tab or the visited pages.
// Element key: "tabbed-section" (the selector).

#include "base/feed.h"
#include "base/registry/watched.h"
#include "features/panels/compose_target.h"
#include "features/panels/tabbed_selector.h"

#include <QWidget>

#include <chrono>
#include <memory>

namespace tolm {
class Clock;
class ProviderContainer;
class TimerHandle;
}

namespace tolm::panels {

class DesktopEmojiWarmUp;
class TabbedSelector;

class TabbedSection : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        Watched<std::optional<ComposeTarget>> target;  // the chat that takes the picks
        std::shared_ptr<Clock> clock;
        TabbedSelectorUses selector;
    };

    explicit TabbedSection(Uses uses, QWidget* parent = nullptr);
    ~TabbedSection() override;

    TabbedSelector* selector() const { return selector_; }
    // After start, once the app is idle, the emoji list's first screen is
    // drawn ahead of the panel's first opening.
    static constexpr std::chrono::milliseconds kWarmUpAfter{500};
    DesktopEmojiWarmUp* warmUp() const { return warmUp_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Uses uses_;
    TabbedSelector* selector_ = nullptr;
    Subscription watch_;
    std::unique_ptr<TimerHandle> warmTimer_;
    std::unique_ptr<DesktopEmojiWarmUp> warmUp_;
};

TabbedSection::Uses tabbedSectionUsesOf(ProviderContainer& container);

} // namespace tolm::panels
