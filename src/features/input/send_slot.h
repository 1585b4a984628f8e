#pragma once
// The right end of the phone input bar: the attach row and the send or
// microphone button share one slot. With something to send the attach row
// fades away, the slot keeps at least 100 px, and every point of it reaches
// the send button.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace tolm {

struct SendSlotLayout {
    QSizeF size;
    QRectF button;
    std::optional<QRectF> attach;
    std::optional<QRectF> sendArea;  // wide only: the whole slot
};

// wide: send shown while an attach row exists. The size is held within [min, max].
SendSlotLayout layoutSendSlot(bool wide, QSizeF button, std::optional<QSizeF> attach, QSizeF min = {},
                              QSizeF max = {1e9, 1e9});

// A child faded and scaled by an animation's progress.
struct FadeScale {
    double progress = 1;
    bool outgoing = false;
    double smallest = 0.5;

    double opacity() const;
    double scale() const { return smallest + (1 - smallest) * progress; }
    // Outgoing and fully faded: takes no hits and is not drawn.
    bool gone() const { return outgoing && opacity() == 0; }
};

enum class SlotHit { none, button, attach };

// A point inside the slot; in wide mode everything reaches the button.
SlotHit hitSendSlot(const SendSlotLayout& layout, bool wide, QPointF at, const FadeScale& attachFade);

// The phone bar's slot: the attach row left of the action buttons (send and
// microphone share one place), placed by layoutSendSlot. While wide, the
// attach row takes no press and every press in the slot goes to the send
// button as a press at its centre, so a long press opens its menu too.
class AttachSendSlot : public QWidget {
    Q_OBJECT
public:
    explicit AttachSendSlot(QWidget* parent = nullptr);

    // Children of the slot, borrowed: the two buttons, the attach row and
    // an overlay that covers the slot (the buttons' swap).
    void setButtons(QWidget* send, QWidget* mic);
    void setAttachRow(QWidget* row);
    void setOverlay(QWidget* overlay);
    // attachAllowed: the attach row exists (not while editing or
    // recording); sending: the bar would send now.
    void setState(bool attachAllowed, bool sending);
    bool wide() const { return allowed_ && sending_; }
    SendSlotLayout placed() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF buttonSize() const;
    SendSlotLayout placeIn(QSizeF size) const;
    void arrange();
    void forward(QMouseEvent* event);

    QPointer<QWidget> send_;
    QPointer<QWidget> mic_;
    QPointer<QWidget> row_;
    QPointer<QWidget> overlay_;
    QWidget* area_;  // the send area, "message-send-area", while wide
    bool allowed_ = true;
    bool sending_ = false;
    bool forwarding_ = false;
};

} // namespace tolm
