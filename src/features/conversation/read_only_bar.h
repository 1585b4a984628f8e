#pragma once
// The one-button bar in place of the message input where the user does not
// write: by default the mute switch of a chat the user may not post in
// ("Mute" / "Unmute"), or a label and an action of the caller's own (the
// unblock bar). A 44 px translucent bar with rounded ends, 7 px from the
// sides and 9 px above the bottom; the whole bar is the tap area.
// Element key: "read-only-bar" unless the caller gives its own.

#include <QPushButton>

#include <functional>
#include <optional>

namespace tolm {

class ReadOnlyBar : public QPushButton {
    Q_OBJECT
public:
    explicit ReadOnlyBar(QWidget* parent = nullptr);

    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // Replaces the mute texts.
    void setLabel(std::optional<QString> label);
    // Replaces the mute switch.
    std::function<void()> onTap;
    // The wanted muted flag: the opposite of the shown one.
    std::function<void(bool muted)> onMutedChange;

    QString shownText() const;
    // The bar's own rectangle inside the widget.
    QRectF barRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tapped();

    bool muted_ = false;
    std::optional<QString> label_;
};

} // namespace tolm
