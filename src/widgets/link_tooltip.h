#pragma once
// The real address of a link whose words hide it, shown after the pointer
// rested on the link for a second: a small label floating in the window's
// root, 20 px under the pointer, no wider than 400 px (long addresses wrap),
// in the toast colours at 12 px. It never takes the pointer, so it cannot
// steal the hover. One per message text; a new show hides the old first.
// Element key: "link-tooltip".

#include <QPointer>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

namespace tolm {

class Clock;
class TimerHandle;

class LinkTooltipEntry final : public QWidget {
public:
    LinkTooltipEntry(QWidget* root, QString text);
    const QString& text() const { return text_; }
    // Lays the text out for the theme in force; returns the box's size.
    QSize measure();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

class LinkTooltip {
public:
    static constexpr std::chrono::milliseconds kWait{1000};

    // clock: the 1 s wait (none: the system clock).
    explicit LinkTooltip(std::shared_ptr<Clock> clock = nullptr);
    ~LinkTooltip();
    LinkTooltip(const LinkTooltip&) = delete;
    LinkTooltip& operator=(const LinkTooltip&) = delete;

    // context: the message text's widget; position: the pointer on the screen.
    void show(QWidget* context, const QString& text, QPoint position);
    void hide();

    bool waiting() const { return timer_ != nullptr; }
    // The floating entry while shown.
    LinkTooltipEntry* entry() const { return entry_.data(); }

private:
    void fire();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TimerHandle> timer_;
    QPointer<QWidget> context_;
    QString text_;
    QPoint position_;
    QPointer<LinkTooltipEntry> entry_;
};

} // namespace tolm
