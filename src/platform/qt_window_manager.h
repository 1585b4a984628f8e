#pragma once
// The window manager and display list over Qt: the host program's main
// window (a QWidget) and QGuiApplication's screens.

#include "platform/dock_badge.h"
#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tolm {

class QtWindowManager final : public WindowManager {
public:
    // The window stays the caller's until destroy(), which deletes it.
    QtWindowManager(QWidget* window, std::shared_ptr<DockBadge> badge);
    ~QtWindowManager() override;

    void setPreventClose(bool prevent) override { preventClose_ = prevent; }
    bool isPreventClose() const override { return preventClose_; }
    void show() override;
    void hide() override;
    void minimize() override;
    void maximize() override;
    bool isVisible() const override;
    bool isMaximized() const override;
    QRectF bounds() const override;
    void setBounds(const QRectF& rect) override;
    void setSize(const QSizeF& size) override;
    void center() override;
    void setMinimumSize(const QSizeF& size) override;
    void setTitle(const QString& title) override;
    void setBrightness(WindowBrightness brightness) override { brightness_ = brightness; }
    void setBadgeLabel(const QString& label) override;
    void destroy() override;

    QWidget* window() const { return window_; }
    WindowBrightness brightness() const { return brightness_; }

private:
    class Filter;
    QWidget& live() const;  // throws when the window is gone

    QPointer<QWidget> window_;
    std::unique_ptr<Filter> filter_;
    std::shared_ptr<DockBadge> badge_;
    bool preventClose_ = false;
    WindowBrightness brightness_ = WindowBrightness::light;
};

class QtDisplays final : public Displays {
public:
    std::vector<DisplayInfo> list() const override;
};

} // namespace tolm
