#pragma once
// Small marks drawn in code so they stay sharp at every size: the network
// badge of bridged chats, the verified rosette, the unread counter pill and
// the delivery check marks. Paint functions serve painted rows; the widgets
// wrap them for layouts.

#include "content/model_enums.h"
#include "widgets/theme/theme.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace tolm {

class AppLocalizations;

// ---- network badge

// A disc in ring, a disc of the network colour, the network glyph. The own
// network has no badge; it draws as Telegram.
void paintNetworkBadge(QPainter& painter, const QRectF& box, ChatNetwork network, const Theme& theme,
                       std::optional<QColor> ring = std::nullopt);
// "Telegram chat" / "Чат Telegram" and likewise for the other networks.
QString networkBadgeLabel(const AppLocalizations& l10n, ChatNetwork network);

// ---- verified rosette

void paintVerifiedRosette(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& tick);
// "Official account" for the service's own accounts, else "Verified account".
QString verifiedBadgeLabel(const AppLocalizations& l10n, bool serviceAccount);

// ---- unread counter

struct BadgeSize {
    double height;   // also the least width
    double padding;  // left and right
    double radius;

    static const BadgeSize chat;
    static const BadgeSize filter;
    static const BadgeSize nav;
    static const BadgeSize desktop;

    bool operator==(const BadgeSize&) const = default;
};

struct UnreadBadgeLook {
    std::int64_t count = 0;
    bool markedUnread = false;
    BadgeSize size = BadgeSize::chat;
    bool muted = false;
    std::optional<QColor> color;
    std::optional<QColor> textColor;
    std::optional<QColor> borderColor;
    // Multiplies the named size's measures (the interface scale); its text
    // style stays the named size's.
    double scale = 1;
};

// The pill's size: empty when there is nothing to show; at least
// height x height, wider for long counts.
QSizeF unreadBadgeSize(const UnreadBadgeLook& look, const Theme& theme);
QColor unreadBadgeFill(const UnreadBadgeLook& look, const Theme& theme);
// Paints the pill with its top-left corner at origin.
void paintUnreadBadge(QPainter& painter, const QPointF& origin, const UnreadBadgeLook& look, const Theme& theme);

// ---- check marks

// The box of the double check for a design size s: s + 5.5 s/14 wide, the
// smaller of s and 12 high.
QSizeF doubleCheckSize(double size);
void paintChecks(QPainter& painter, const QRectF& box, double size, const QColor& color, bool twoTicks);

// ---- widgets

class NetworkBadge : public QWidget {
    Q_OBJECT
public:
    NetworkBadge(ChatNetwork network, double size, std::optional<QColor> ring = std::nullopt,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatNetwork network_;
    std::optional<QColor> ring_;
};

class VerifiedBadge : public QWidget {
    Q_OBJECT
public:
    VerifiedBadge(double size, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class UnreadBadge : public QWidget {
    Q_OBJECT
public:
    explicit UnreadBadge(UnreadBadgeLook look, QWidget* parent = nullptr);
    void setLook(UnreadBadgeLook look);
    const UnreadBadgeLook& look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UnreadBadgeLook look_;
};

class DoubleCheck : public QWidget {
    Q_OBJECT
public:
    DoubleCheck(double size, std::optional<QColor> color = std::nullopt, bool twoTicks = true,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    std::optional<QColor> color_;
    bool twoTicks_;
};

} // namespace tolm
