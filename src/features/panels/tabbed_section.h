#pragma once
// The desktop home's third column: the tabbed selector of whichever chat
// published the compose target, or only the panel background while none has.
// The selector lives as long as some target does, so a new chat's target
// changes where picks go without resetting the tab or the visited pages.
// Element key: "tabbed-section" (the selector).

#include "base/feed.h"

#include <QWidget>

#include <chrono>
#include <memory>

namespace tolm {
class ProviderContainer;
class TimerHandle;
}

namespace tolm::panels {

class DesktopEmojiWarmUp;
class TabbedSelector;

class TabbedSection : public QWidget {
    Q_OBJECT
public:
    explicit TabbedSection(ProviderContainer& container, QWidget* parent = nullptr);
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
    ProviderContainer& container_;
    TabbedSelector* selector_ = nullptr;
    Subscription watch_;
    std::unique_ptr<TimerHandle> warmTimer_;
    std::unique_ptr<DesktopEmojiWarmUp> warmUp_;
};

} // namespace tolm::panels
