/*
 * Supplies the flat and icon buttons and the bar colours of a conversation screen, and the banner
 * shown for a login state. EndedBanner keeps the network, the state and the text made from them;
 * its pill stores no text but fetches it on each paint, and hands a tap back to be emitted as
 * tapped. A change of login therefore runs through refresh, which rebuilds the text and asks the
 * pill to repaint.
 */
#include "features/conversation/conversation_chrome.h"
#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {
namespace {

// The banner's pill: the whole of it is the tap area.
class BannerPill final : public QWidget {
public:
    BannerPill(std::function<QString()> text, std::function<void()> tap, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), tap_(std::move(tap)) {
        setObjectName(QStringLiteral("telegram-ended-banner"));
        setCursor(Qt::PointingHandCursor);
        setScaledFixedHeight(this, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlassPanel(p, QRectF(rect()), 20, theme.colors.bottomBar, theme, false);
        const TextStyle& style = theme.text.rowTitleAccent;
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.accentText));
        const QRect box = rect().adjusted(16, 0, -16, 0);
        // 16 is kept free on each side: in a pill 320 wide, text wider than 288 is cut with an
        // ellipsis.
        p.drawText(box, Qt::AlignCenter, p.fontMetrics().elidedText(text_(), Qt::ElideRight, box.width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the pill before release does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap_();
    }

private:
    std::function<QString()> text_;
    std::function<void()> tap_;
};

} // namespace

QPushButton* chromeFlatButton(QWidget* parent, const char* key, const QString& label) {
    auto* b = new QPushButton(label, parent);
    b->setObjectName(QLatin1String(key));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The header's icon buttons are 46 × 46.
QPushButton* chromeIconButton(QWidget* parent, const char* key, Glyph glyph) {
    QPushButton* b = chromeFlatButton(parent, key, QString());
    setButtonGlyph(b, glyph);
    setScaledFixedSize(b, QSizeF(46, 46));
    return b;
}

// Draws nothing itself: it sets palette roles, which the bar's child widgets inherit unless they
// set their own. Starting from the current palette keeps the other roles.
void paintChromeBar(QWidget* bar, const Theme& theme, bool header) {
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, theme.colors.background);
    p.setColor(QPalette::Button, theme.colors.background);
    p.setColor(QPalette::WindowText, theme.colors.titleText);
    // The icon buttons of the headers in the header icon colour.
    p.setColor(QPalette::ButtonText, header ? theme.colors.headerIcon : theme.colors.text);
    bar->setPalette(p);
}

EndedBanner::EndedBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-banner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 0, 6, 6);
    // Must exist before refresh() runs below, which updates it. Both callbacks hold this; the pill
    // is a child and goes with the banner.
    tap_ = new BannerPill([this] { return text_; }, [this] { Q_EMIT tapped(); }, this);
    column->addWidget(tap_);
    setScaledFixedHeight(this, kConversationMetrics.endedBannerHeight);
    refresh();
}

void EndedBanner::setLogin(ChatNetwork network, BridgeLoginState state) {
    network_ = network;
    state_ = state;
    refresh();
}

void EndedBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts are looked up from the widget, so a new parent or language may give other ones.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LocaleChange) refresh();
}

// Any state besides phoneOffline and confirm reaches the text with both flags false.
void EndedBanner::refresh() {
    text_ = endedBannerText(AppLocalizations::of(this), network_, state_ == BridgeLoginState::phoneOffline,
                            state_ == BridgeLoginState::confirm);
    tap_->update();
}

} // namespace tolm
